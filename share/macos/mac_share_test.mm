// The extension's platform over Foundation and AppKit themselves: real item
// providers and extension items answer the share requests of
// share/src/testing/share_requests.json, which the stand-in answers in its
// own test, and must open the same URLs. Only the open is recorded; the
// container is a temporary directory here, as the real one of the app group
// belongs to the installed app, and is only looked up.
#import <AppKit/AppKit.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host-contract/url_query.h"
#include "host_contract.h"
#include "share/macos/foundation_values.h"
#include "share/macos/mac_context.h"
#include "share/macos/mac_platform.h"
#include "share/macos/main_queue.h"
#include "share/src/share_handover.h"

namespace zorvs::share::macos {
namespace {

namespace fs = std::filesystem;

// MacPlatform as the extension has it, but for the open, which is recorded,
// and the container, which is `container`.
class RecordingPlatform final : public SharePlatform {
 public:
  RecordingPlatform(NSArray* input_items, std::string container)
      : context_(input_items,
                 ^{
                   ++completions;
                 }),
        container_(std::move(container)) {}

  std::vector<std::string> opened;
  int completions = 0;

  ExtensionContext* extension_context() override { return &context_; }
  std::optional<Url> parse_url(std::string_view text) override { return mac_.parse_url(text); }
  std::optional<Url> url_from_data_representation(const Bytes& bytes) override {
    return mac_.url_from_data_representation(bytes);
  }
  std::optional<std::string> app_group_container(std::string_view) override { return container_; }
  void create_directories(const std::string& path) override { mac_.create_directories(path); }
  bool start_security_scoped_access(const Url& url) override {
    return mac_.start_security_scoped_access(url);
  }
  void stop_security_scoped_access(const Url& url) override {
    mac_.stop_security_scoped_access(url);
  }
  std::optional<zorvs::files::RegularFile> open_file(const Url& url) override {
    return mac_.open_file(url);
  }
  std::optional<Bytes> read_file(const zorvs::files::RegularFile& file) override {
    return mac_.read_file(file);
  }
  bool write_atomically(const std::string& path, const Bytes& bytes) override {
    return mac_.write_atomically(path, bytes);
  }
  std::string random_uuid() override { return mac_.random_uuid(); }
  void open_url(const Url& url, Completion<OpenOutcome> done) override {
    opened.push_back(url.absolute_string);
    done(OpenOutcome{true, ""});
  }

 private:
  MacPlatform mac_{[[NSViewController alloc] initWithNibName:nil bundle:nil]};
  MacContext context_;
  std::string container_;
};

// An image object of `width` x `height` pixels, 4 bytes (RGBA) each.
NSImage* image(NSDictionary* description) {
  NSInteger width = [description[@"width"] integerValue];
  NSInteger height = [description[@"height"] integerValue];
  NSData* rgba = [[NSData alloc] initWithBase64EncodedString:description[@"rgba"] options:0];
  NSBitmapImageRep* bitmap =
      [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                              pixelsWide:width
                                              pixelsHigh:height
                                           bitsPerSample:8
                                         samplesPerPixel:4
                                                hasAlpha:YES
                                                isPlanar:NO
                                          colorSpaceName:NSDeviceRGBColorSpace
                                             bytesPerRow:width * 4
                                            bitsPerPixel:32];
  memcpy(bitmap.bitmapData, rgba.bytes, rgba.length);
  NSImage* image = [[NSImage alloc]
      initWithSize:NSMakeSize(static_cast<CGFloat>(width), static_cast<CGFloat>(height))];
  [image addRepresentation:bitmap];
  return image;
}

// What one entry of "load" delivers: {"error": ...} an error, {} nothing,
// anything else the object a host app would hand over.
void load(NSDictionary* entry, NSItemProviderCompletionHandler completion) {
  NSString* kind = entry.allKeys.firstObject;
  if (!kind) return completion(nil, nil);
  id value = entry[kind];
  if ([kind isEqual:@"error"]) {
    return completion(nil, [NSError errorWithDomain:@"zorvs.test" code:1 userInfo:nil]);
  }
  id<NSSecureCoding> item = nil;
  if ([kind isEqual:@"url"]) item = [NSURL URLWithString:value];
  if ([kind isEqual:@"urlData"]) item = [value dataUsingEncoding:NSUTF8StringEncoding];
  if ([kind isEqual:@"string"]) item = value;
  if ([kind isEqual:@"data"]) item = [[NSData alloc] initWithBase64EncodedString:value options:0];
  if ([kind isEqual:@"file"]) item = [NSURL fileURLWithPath:value];
  if ([kind isEqual:@"image"]) item = image(value);
  completion(item, nil);
}

// A provider that offers each representation of "load" under its type. A
// temporary copy is a file representation, whose file the provider hands
// over as it does for any host app.
NSItemProvider* provider(NSDictionary* attachment) {
  NSItemProvider* provider = [[NSItemProvider alloc] init];
  NSDictionary* loads = attachment[@"load"];
  for (NSString* type in loads) {
    NSDictionary* entry = loads[type];
    if (NSString* path = entry[@"temporaryCopy"]) {
      [provider
          registerFileRepresentationForTypeIdentifier:type
                                          fileOptions:0
                                           visibility:NSItemProviderRepresentationVisibilityAll
                                          loadHandler:^NSProgress*(
                                              void (^completion)(NSURL*, BOOL, NSError*)) {
                                            completion([NSURL fileURLWithPath:path], NO, nil);
                                            return nil;
                                          }];
    } else {
      [provider registerItemForTypeIdentifier:type
                                  loadHandler:^(NSItemProviderCompletionHandler completion, Class,
                                                NSDictionary*) {
                                    load(entry, completion);
                                  }];
    }
  }
  return provider;
}

NSAttributedString* _Nullable attributed(NSString* _Nullable text) {
  return text ? [[NSAttributedString alloc] initWithString:text] : nil;
}

// The request's items: an object is an extension item, anything else stays
// what it is, an input item of another kind.
NSArray* input_items(NSDictionary* request) {
  NSMutableArray* items = [NSMutableArray array];
  for (id described in request[@"items"]) {
    if (![described isKindOfClass:[NSDictionary class]]) {
      [items addObject:described];
      continue;
    }
    NSExtensionItem* item = [[NSExtensionItem alloc] init];
    item.attributedTitle = attributed(described[@"title"]);
    item.attributedContentText = attributed(described[@"contentText"]);
    NSMutableArray* attachments = [NSMutableArray array];
    for (NSDictionary* attachment in described[@"attachments"]) {
      [attachments addObject:provider(attachment)];
    }
    item.attachments = attachments;
    [items addObject:item];
  }
  return items;
}

// Runs one handover on the main queue, as the extension does, until it has
// ended or ten seconds have passed.
bool hand_over(RecordingPlatform& platform) {
  MainQueue queue;
  ShareHandover handover(platform, queue);
  Task<> task = handover.handOver();
  task.start();
  NSDate* limit = [NSDate dateWithTimeIntervalSinceNow:10];
  while (!task.done() && [limit timeIntervalSinceNow] > 0) {
    [[NSRunLoop mainRunLoop] runMode:NSDefaultRunLoopMode
                          beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.05]];
  }
  return task.done();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(MacShare, AnswersEveryShareRequestAsTheStandinDoes) {
  NSData* table_json = [NSData dataWithContentsOfFile:@SHARE_REQUESTS_JSON];
  ASSERT_TRUE(table_json);
  NSDictionary* table = [NSJSONSerialization JSONObjectWithData:table_json options:0 error:nil];
  for (NSDictionary* entry in table[@"cases"]) {
    SCOPED_TRACE(utf8(entry[@"name"]));
    fs::path root =
        fs::temp_directory_path() / ("zorvs-mac-share-" + utf8([NSUUID UUID].UUIDString));
    fs::create_directories(root / "files");
    std::ofstream(root / "files" / "Photo.JPG", std::ios::binary) << "\xFF\xD8\xFF\xE0jfif";
    NSData* request_json = [NSJSONSerialization dataWithJSONObject:entry[@"request"]
                                                           options:0
                                                             error:nil];
    std::string request =
        replace_all(std::string(static_cast<const char*>(request_json.bytes), request_json.length),
                    "{dir}", (root / "files").string());
    NSDictionary* parsed =
        [NSJSONSerialization JSONObjectWithData:ns_data(Bytes(request.begin(), request.end()))
                                        options:0
                                          error:nil];

    RecordingPlatform platform(input_items(parsed), (root / "container").string());
    ASSERT_TRUE(hand_over(platform));

    std::string expected = utf8(entry[@"url"]);
    std::vector<fs::path> staged;
    std::error_code none_staged;
    for (const auto& file : fs::directory_iterator(root / "container" / "share", none_staged)) {
      staged.push_back(file.path());
    }
    if (NSString* extension = entry[@"staged"]) {
      ASSERT_EQ(staged.size(), 1u);
      EXPECT_EQ(staged[0].extension().string(), "." + utf8(extension));
      expected = replace_all(expected, "{image}", host::encode_query_component(staged[0].string()));
    } else {
      EXPECT_TRUE(staged.empty());
    }
    EXPECT_EQ(platform.opened, std::vector<std::string>{expected});
    EXPECT_EQ(platform.completions, 1);
    fs::remove_all(root);
  }
}

// The container the system gives for the group, whether or not the process
// has the entitlement: the usual place in the user's Library on macOS.
TEST(MacShare, LooksUpTheAppGroupContainer) {
  MacPlatform platform([[NSViewController alloc] initWithNibName:nil bundle:nil]);
  std::optional<std::string> container = platform.app_group_container(host::kAppGroupIdentifier);
  ASSERT_TRUE(container);
  EXPECT_TRUE(
      container->ends_with("/Library/Group Containers/" + std::string(host::kAppGroupIdentifier)))
      << *container;
}

// Text is read strictly on every release, so that it is never repaired into
// a link; a file URL's path is the form open(2) takes.
TEST(MacShare, ReadsUrlsAsTheLogicNeeds) {
  MacPlatform platform([[NSViewController alloc] initWithNibName:nil bundle:nil]);
  EXPECT_EQ(platform.parse_url("https://example.com/a b"), std::nullopt);
  EXPECT_EQ(platform.parse_url("http is fun"), std::nullopt);
  std::optional<Url> link = platform.parse_url("https://example.com/a%20b");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->absolute_string, "https://example.com/a%20b");
  EXPECT_EQ(link->scheme, "https");

  Url file = url_of([NSURL fileURLWithPath:@"/tmp/My Photo #1.JPG"]);
  EXPECT_EQ(file.file_path, "/tmp/My Photo #1.JPG");
  EXPECT_EQ(file.path_extension, "JPG");
  EXPECT_EQ(url_of([NSURL URLWithString:@"https://e.org/a.png"]).file_path, std::nullopt);
}

}  // namespace
}  // namespace zorvs::share::macos
