/*
 * Tests parse_share_request from both sides. Valid requests are checked through the
 * StandinItemProvider each attachment becomes, by asking it for the item or representation under a
 * type identifier. Malformed ones are checked by looking for an expected fragment in the error
 * description. The fixture owns the CompletionThreads handed to every parse.
 */
#include "share/src/standin/share_request.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "share/src/standin/standin_item_provider.h"

namespace zorvs::share::standin {
namespace {

class ShareRequestTest : public ::testing::Test {
 protected:
  // Parses a request expected to be valid; an error becomes a test failure plus an empty list, so
  // later size assertions fail instead of std::get throwing.
  std::vector<InputItem> parse(std::string_view json) {
    RequestResult result = parse_share_request(json, threads_);
    if (const auto* error = std::get_if<RequestError>(&result)) {
      ADD_FAILURE() << error->description;
      return {};
    }
    return std::move(std::get<std::vector<InputItem>>(result));
  }
  // The "(parsed)" text for valid input contains none of the expected messages, so a case that
  // parses by mistake fails and shows what it gave.
  std::string error_of(std::string_view json) {
    RequestResult result = parse_share_request(json, threads_);
    const auto* error = std::get_if<RequestError>(&result);
    return error ? error->description : "(parsed)";
  }
  // The static_cast relies on parse_share_request building every attachment as a
  // StandinItemProvider; at() throws on a missing item or attachment index instead of reading past
  // the end.
  static const StandinItemProvider& attachment(const std::vector<InputItem>& items, size_t item,
                                               size_t index) {
    return static_cast<const StandinItemProvider&>(
        *std::get<ExtensionItem>(items.at(item)).attachments.at(index));
  }

  CompletionThreads threads_;
};

TEST_F(ShareRequestTest, ReadsItemsTitlesContentAndAttachments) {
  // Covers every loaded-item kind except temporaryCopy in one request; item 1 is an empty object
  // and item 2 has a null title, and both still count as ExtensionItems.
  auto items = parse(R"({"items": [
      {"title": "T", "contentText": "C", "attachments": [
        {"conforms": ["public.url"], "load": {"public.url": {"url": "https://e.org/"}}},
        {"conforms": ["public.png"], "load": {"public.png": {"data": "iVBORw=="}}},
        {"conforms": ["public.plain-text"], "load": {"public.plain-text": {"string": "s"},
                                                    "public.url": {"urlData": "https://d.org/"}}},
        {"conforms": ["public.file-url"], "load": {"public.file-url": {"file": "/tmp/x.JPG"}}},
        {"conforms": ["public.image"], "load": {"public.image": {"image": {"width": 1, "height": 1, "rgba": "AAAA/w=="}}}},
        {"load": {"public.url": {"error": "gone"}, "public.text": {}}}
      ]},
      {},
      {"title": null}
    ]})");
  ASSERT_EQ(items.size(), 3u);
  const auto& first = std::get<ExtensionItem>(items[0]);
  EXPECT_EQ(first.attributed_title, "T");
  EXPECT_EQ(first.attributed_content_text, "C");
  ASSERT_EQ(first.attachments.size(), 6u);
  EXPECT_EQ(std::get<Url>(attachment(items, 0, 0).item_for("public.url")).absolute_string,
            "https://e.org/");
  // This attachment lists public.png as its type and holds its load under public.png, yet the test
  // expects a public.image query and request to be answered by that load.
  EXPECT_TRUE(attachment(items, 0, 1).has_item_conforming_to("public.image"));
  EXPECT_EQ(std::get<Bytes>(attachment(items, 0, 1).item_for("public.image")),
            (Bytes{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(std::get<std::string>(attachment(items, 0, 2).item_for("public.plain-text")), "s");
  EXPECT_EQ(
      std::get<Bytes>(attachment(items, 0, 2).item_for("public.url")),
      Bytes(std::string_view("https://d.org/").begin(), std::string_view("https://d.org/").end()));
  Url file = std::get<Url>(attachment(items, 0, 3).item_for("public.file-url"));
  EXPECT_EQ(file.file_path, "/tmp/x.JPG");
  EXPECT_EQ(file.path_extension, "JPG");
  auto image = std::get<std::shared_ptr<const ImageObject>>(
      attachment(items, 0, 4).item_for("public.image"));
  // The 1 by 1 image carries exactly the 4 RGBA bytes it needs, and png_data() is expected to
  // produce data from them.
  EXPECT_TRUE(image && image->png_data());
  // With no "conforms", the attachment is expected to conform to nothing even though its load has
  // a public.url entry; item_for still returns the recorded error.
  EXPECT_FALSE(attachment(items, 0, 5).has_item_conforming_to("public.url"));
  EXPECT_EQ(std::get<LoadError>(attachment(items, 0, 5).item_for("public.url")).description,
            "gone");
  EXPECT_TRUE(
      std::holds_alternative<NothingDelivered>(attachment(items, 0, 5).item_for("public.text")));
  EXPECT_EQ(std::get<ExtensionItem>(items[1]).attributed_title, std::nullopt);
  EXPECT_TRUE(std::get<ExtensionItem>(items[1]).attachments.empty());
}

TEST_F(ShareRequestTest, AnItemThatIsNoObjectIsAForeignInputItem) {
  auto items = parse(R"({"items": [{"title": "T"}, "stray"]})");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<ForeignInputItem>(items[1]));
  // An absent "items" and an empty array both give no items and no error.
  EXPECT_TRUE(parse(R"({})").empty());
  EXPECT_TRUE(parse(R"({"items": []})").empty());
}

TEST_F(ShareRequestTest, RelativeFilePathsAreTakenFromTheCurrentDirectory) {
  auto items = parse(
      R"({"items": [{"attachments": [{"load": {"public.file-url": {"file": "pic.png"}}}]}]})");
  Url file = std::get<Url>(attachment(items, 0, 0).item_for("public.file-url"));
  // Compares against current_path() at run time, so it holds from whatever directory the test runs
  // in.
  EXPECT_EQ(file.file_path, (std::filesystem::current_path() / "pic.png").string());
}

TEST_F(ShareRequestTest, ATemporaryCopyIsAFileThatIsCopiedForItsLoad) {
  auto items = parse(
      R"({"items": [{"attachments": [{"load": {"public.image": {"temporaryCopy": "/p/a.png"},
                                               "public.url": {"file": "/p/a.png"}}}]}]})");
  // The same path under two types: only the temporaryCopy entry is flagged, and both hold the path
  // as a file URL.
  Representation copy = attachment(items, 0, 0).representation_for("public.image");
  EXPECT_TRUE(copy.temporary_copy);
  EXPECT_EQ(std::get<Url>(copy.item).file_path, "/p/a.png");
  EXPECT_FALSE(attachment(items, 0, 0).representation_for("public.url").temporary_copy);
}

TEST_F(ShareRequestTest, NamesWhatIsWrongAndWhere) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"", "not valid JSON at line 1, column 1"},
      {"{\"items\": [\n  {\"title\": }]}", "not valid JSON at line 2, column 13"},
      {"{} {}", "not valid JSON"},
      {"[]", "the request must be a JSON object"},
      {R"({"itmes": []})", "unknown member \"itmes\" in the request"},
      {R"({"items": {}})", "\"items\" must be an array"},
      {R"({"items": [{"title": 5}]})", "items[0].title must be a string"},
      {R"({"items": [{"contentText": []}]})", "items[0].contentText must be a string"},
      {R"({"items": [{"content": "x"}]})", "unknown member \"content\" in items[0]"},
      {R"({"items": [{"attachments": {}}]})", "items[0].attachments must be an array"},
      {R"({"items": [{"attachments": [1]}]})", "items[0].attachments[0] must be an object"},
      {R"({"items": [{"attachments": [{"conforms": "public.url"}]}]})",
       "items[0].attachments[0].conforms must be an array of strings"},
      {R"({"items": [{"attachments": [{"load": []}]}]})",
       "items[0].attachments[0].load must be an object"},
      {R"({"items": [{"attachments": [{"load": {"public.url": {"link": "x"}}}]}]})",
       "items[0].attachments[0].load[\"public.url\"] must be {} or an object with one of"},
      {R"({"items": [{"attachments": [{"load": {"public.url": {"url": "a", "string": "b"}}}]}]})",
       "items[0].attachments[0].load[\"public.url\"] must be {} or an object with one of"},
      {R"({"items": [{"attachments": [{"load": {"public.url": {"url": "not a url"}}}]}]})",
       "items[0].attachments[0].load[\"public.url\"].url is not a URL: \"not a url\""},
      {R"({"items": [{"attachments": [{"load": {"public.png": {"data": "***"}}}]}]})",
       "load[\"public.png\"].data is not valid base64"},
      {R"({"items": [{"attachments": [{"load": {"public.png": {"data": 12}}}]}]})",
       "load[\"public.png\"].data must be a string"},
      {R"({"items": [{"attachments": [{"load": {"public.png": {"file": ""}}}]}]})",
       "load[\"public.png\"].file must be a file path"},
      {R"({"items": [{"attachments": [{"load": {"i": {"image": {"width": 2, "height": 1, "rgba": "AAAA"}}}}]}]})",
       "load[\"i\"].image.rgba holds 3 bytes, not width * height * 4"},
      {R"({"items": [{"attachments": [{"load": {"i": {"image": {"width": -1, "height": 1, "rgba": ""}}}}]}]})",
       "load[\"i\"].image.width must be an integer from 0 to 4294967295"},
      {R"({"items": [{"attachments": [{"load": {"i": {"image": {"width": 1.5, "height": 1, "rgba": ""}}}}]}]})",
       "load[\"i\"].image.width must be an integer"},
      {R"({"items": [{"attachments": [{"load": {"i": {"image": {"width": 1, "rgba": ""}}}}]}]})",
       "load[\"i\"].image.height must be an integer"},
      {R"({"items": [{"attachments": [{"load": {"i": {"image": {"width": 0, "height": 0}}}}]}]})",
       "load[\"i\"].image.rgba must be base64 text"},
      {R"({"items": [{"attachments": [{"load": {"i": {"image": []}}}]}]})",
       "load[\"i\"].image must be an object"},
  };
  // Each mismatch prints the input and the description it actually gave.
  for (const Case& c : cases) {
    std::string error = error_of(c.json);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\n  gave: " << error;
  }
}

}  // namespace
}  // namespace zorvs::share::standin
