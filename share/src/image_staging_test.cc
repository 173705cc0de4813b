/*
 * Tests writeImage against a TestPlatform. Each stage call replaces the platform's items with one
 * extension item holding one attachment, then runs the staging coroutine to its end. The tests
 * check the returned path, the extension and bytes of the staged file, and the platform's counters
 * for loads, opens and security-scoped access. Case tables share one platform_ across their cases,
 * and SCOPED_TRACE names the failing case.
 */
#include "share/src/image_staging.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "share/src/testing/test_platform.h"

namespace zorvs::share {
namespace {

using testing::Attachment;
using testing::Item;
using testing::TestPlatform;

// Begins with the four bytes extension_for_data maps to "png".
const std::string kPngBytes("\x89PNG\r\n\x1a\nrest", 12);
// Begins with FF D8, which extension_for_data maps to "jpg".
const std::string kJpegBytes("\xFF\xD8\xFF\xE0jfif", 8);
// Matches neither signature, so as data it is staged under "png" with its bytes unchanged.
const std::string kGifBytes("GIF89a\x01\x00", 8);
// The explicit length keeps the NUL and the bytes after it; without it the string would end after
// three characters.
const std::string kTiffBytes("II*\x00tiff", 8);

// A fixture whose platform offers one picture attachment and a scratch
// directory for shared files.
class StagingTest : public ::testing::Test {
 public:
  // Stages the picture an attachment delivering `item` offers.
  std::optional<std::string> stage(LoadedItem item) {
    // The attachment that testing::picture builds around `item`.
    return stage(testing::picture(std::move(item)));
  }
  std::optional<std::string> stage(const Attachment& attachment) {
    // Item 0 with attachment 0 is what provider(0, 0) refers to in the next line and in the load
    // checks.
    platform_.set_items({Item{{}, {}, {attachment}}});
    return platform_.run(writeImage(platform_, platform_.executor(), platform_.provider(0, 0)));
  }

  // A shared file with `name` and `bytes`, as the file URL that loads.
  LoadedItem shared_file(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(files_);
    std::ofstream(files_ + "/" + name, std::ios::binary) << bytes;
    return testing::url_item("file://" + files_ + "/" + name);
  }

  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TestPlatform platform_;
  // Declared after platform_ so that platform_ is already constructed when its home() is read
  // here.
  std::string files_ = platform_.home() + "/files";
};

// Data is named by its leading bytes and a file by its lowercased extension when that extension is
// listed; everything else gets "png". "\x89PN" is 3 bytes, shorter than the 4-byte signature, and
// one FF byte is shorter than FF D8, so both fall to "png". "scan.tif" is unlisted (only "tiff"
// is), and "odd.png" keeps "png" although it holds JPEG bytes.
TEST_F(StagingTest, StagesBytesUnchangedUnderTheRightExtension) {
  struct Case {
    const char* name;
    std::function<LoadedItem(StagingTest&)> item;
    std::string extension;
    std::string bytes;
  };
  const Case cases[] = {
      {"png data", [](StagingTest&) { return testing::bytes_item(kPngBytes); }, "png", kPngBytes},
      {"jpeg data", [](StagingTest&) { return testing::bytes_item(kJpegBytes); }, "jpg",
       kJpegBytes},
      {"gif data", [](StagingTest&) { return testing::bytes_item(kGifBytes); }, "png", kGifBytes},
      {"data shorter than a signature", [](StagingTest&) { return testing::bytes_item("\x89PN"); },
       "png", "\x89PN"},
      {"one FF byte", [](StagingTest&) { return testing::bytes_item("\xFF"); }, "png", "\xFF"},
      {"file with capital JPG",
       [](StagingTest& t) { return t.shared_file("Photo.JPG", kJpegBytes); }, "jpg", kJpegBytes},
      {"file with tif", [](StagingTest& t) { return t.shared_file("scan.tif", kTiffBytes); }, "png",
       kTiffBytes},
      {"file without extension",
       [](StagingTest& t) { return t.shared_file("picture", kJpegBytes); }, "png", kJpegBytes},
      {"file with heic", [](StagingTest& t) { return t.shared_file("live.HeIc", "heic-bytes"); },
       "heic", "heic-bytes"},
      {"png file holding jpeg bytes",
       [](StagingTest& t) { return t.shared_file("odd.png", kJpegBytes); }, "png", kJpegBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> path = stage(c.item(*this));
    ASSERT_TRUE(path);
    EXPECT_EQ(std::filesystem::path(*path).extension().string(), "." + c.extension);
    EXPECT_EQ(contents(*path), c.bytes);
  }
}

TEST_F(StagingTest, StagesAnImageObjectAsPng) {
  // 2×1 pixels at 4 bytes each; the second alpha of 128 means an encoding that dropped or changed
  // alpha would fail the comparison.
  Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128};
  std::optional<std::string> path = stage(testing::image_item(2, 1, rgba));
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->ends_with(".png"));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path->c_str()));
  // Set after begin_read so that finish_read converts to 4 bytes per pixel; PNG_IMAGE_SIZE then
  // gives 8 bytes.
  image.format = PNG_FORMAT_RGBA;
  Bytes decoded(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
  EXPECT_EQ(decoded, rgba);
}

// After each case, nothing may be staged. An empty file and zero bytes of data both reach
// writeImage's empty-bytes check.
TEST_F(StagingTest, StagesNothingAndWritesNoFileWhenThereIsNoPicture) {
  struct Case {
    const char* name;
    std::function<LoadedItem(StagingTest&)> item;
  };
  const Case cases[] = {
      {"zero bytes of data", [](StagingTest&) { return testing::bytes_item(""); }},
      {"an empty file", [](StagingTest& t) { return t.shared_file("empty.png", ""); }},
      {"a missing file",
       [](StagingTest& t) { return testing::url_item("file://" + t.files_ + "/gone.png"); }},
      {"a remote URL", [](StagingTest&) { return testing::url_item("https://e.org/a.png"); }},
      {"a path that decodes to a NUL byte",
       [](StagingTest& t) {
         // A readable file exists at the path the URL would name if cut at the NUL, so staging it
         // would show that the NUL was not refused.
         t.shared_file("secret", kPngBytes);
         return testing::url_item("file://" + t.files_ + "/secret%00.png");
       }},
      {"a directory",
       [](StagingTest& t) {
         std::filesystem::create_directories(t.files_ + "/folder.png");
         return testing::url_item("file://" + t.files_ + "/folder.png");
       }},
      {"an image object without PNG form",
       [](StagingTest&) { return testing::image_item(0, 0, {}); }},
      {"a string", [](StagingTest&) { return LoadedItem{std::string("picture")}; }},
      {"a load error", [](StagingTest&) { return LoadedItem{LoadError{"no"}}; }},
      {"nothing delivered", [](StagingTest&) { return LoadedItem{NothingDelivered{}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stage(c.item(*this)), std::nullopt);
    EXPECT_EQ(platform_.staged_files(), std::vector<std::string>{});
  }
}

// Two stages of the same bytes must give two different names in the staging directory, each an
// absolute path whose file name is a lowercase 8-4-4-4-12 hex UUID.
TEST_F(StagingTest, EachShareIsANewFileNamedByALowercaseUuid) {
  std::optional<std::string> first = stage(testing::bytes_item(kPngBytes));
  std::optional<std::string> second = stage(testing::bytes_item(kPngBytes));
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  const std::regex name("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png");
  for (const std::string& path : {*first, *second}) {
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), platform_.staging_directory());
    EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(), name)) << path;
    EXPECT_EQ(path.front(), '/');
  }
  EXPECT_EQ(platform_.staged_files().size(), 2u);
}

TEST_F(StagingTest, AFailedWriteGivesNoPathAndLeavesNoFile) {
  platform_.fail_writes = true;
  EXPECT_EQ(stage(testing::bytes_item(kPngBytes)), std::nullopt);
  EXPECT_EQ(platform_.staged_files(), std::vector<std::string>{});
}

// writeImage returns before load_item when there is no container, so the provider records no load.
TEST_F(StagingTest, WithoutAContainerTheProviderIsNotEvenLoaded) {
  platform_.remove_container();
  EXPECT_EQ(stage(testing::bytes_item(kPngBytes)), std::nullopt);
  EXPECT_TRUE(platform_.provider(0, 0).loads().empty());
}

// The path fails the starts_with('/') check, so writeImage returns before loading.
TEST_F(StagingTest, ARelativeContainerGivesNoPathAndThePictureIsNotLoaded) {
  platform_.set_container("Library/Group Containers/group");
  EXPECT_EQ(stage(testing::bytes_item(kPngBytes)), std::nullopt);
  EXPECT_TRUE(platform_.provider(0, 0).loads().empty());
}

// The file a provider hands over may be a temporary copy that is removed as
// soon as the load's completion handler returns: it is opened before then.
TEST_F(StagingTest, StagesAFileThatIsGoneOnceItsLoadHasReturned) {
  std::string original = files_ + "/Photo.JPG";
  shared_file("Photo.JPG", kJpegBytes);
  std::optional<std::string> path = stage(testing::temporary_copy_picture(original));
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->ends_with(".jpg"));
  EXPECT_EQ(contents(*path), kJpegBytes);
  // The file was read through the handle opened in on_delivery, while the load's handler had not
  // yet returned.
  EXPECT_EQ(platform_.files_opened_in_delivery(), 1);
  EXPECT_EQ(platform_.files_opened_later(), 0);
}

// The open of a missing file fails after access was granted, and the access is still stopped once.
TEST_F(StagingTest, EndsSecurityScopedAccessItWasGrantedEvenWhenTheOpenFails) {
  EXPECT_EQ(stage(testing::url_item("file://" + files_ + "/missing.png")), std::nullopt);
  EXPECT_EQ(platform_.scope_starts(), 1);
  EXPECT_EQ(platform_.scope_stops(), 1);
  // Without a grant, nothing is stopped: the count stays at 1 from the first stage.
  platform_.grant_security_scope = false;
  EXPECT_TRUE(stage(shared_file("ok.png", kPngBytes)));
  EXPECT_EQ(platform_.scope_stops(), 1);
}

// writeImage asks for uti::kImage while the attachment lists only "public.png"; staging must still
// get those bytes.
TEST_F(StagingTest, LoadsThePictureOfAProviderThatOnlyListsASpecificImageType) {
  Attachment png_only{{"public.png"}, {{"public.png", testing::bytes_item(kPngBytes)}}};
  std::optional<std::string> path = stage(png_only);
  ASSERT_TRUE(path);
  EXPECT_EQ(contents(*path), kPngBytes);
}

}  // namespace
}  // namespace zorvs::share
