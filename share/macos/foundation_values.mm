#include "share/macos/foundation_values.h"

#include <memory>

namespace zorvs::share::macos {
namespace {

// The NSURL behind a Url. A security-scoped file URL grants access only as
// the very object the provider delivered.
struct NativeUrl {
  NSURL* url;
};

}  // namespace

std::string utf8(NSString* string) {
  NSData* data = [string dataUsingEncoding:NSUTF8StringEncoding];
  if (!data) return std::string();
  return std::string(static_cast<const char*>(data.bytes), data.length);
}

NSString* ns_string(std::string_view text) {
  return [[NSString alloc] initWithBytes:text.data()
                                  length:text.size()
                                encoding:NSUTF8StringEncoding];
}

Bytes bytes_of(NSData* data) {
  const auto* bytes = static_cast<const std::uint8_t*>(data.bytes);
  return Bytes(bytes, bytes + data.length);
}

NSData* ns_data(const Bytes& bytes) {
  return [NSData dataWithBytes:bytes.data() length:bytes.size()];
}

NSURL* strict_url(NSString* string) {
  if (@available(macOS 14.0, *)) {
    return [NSURL URLWithString:string encodingInvalidCharacters:NO];
  }
  return [NSURL URLWithString:string];
}

Url url_of(NSURL* url) {
  Url converted;
  converted.absolute_string = utf8(url.absoluteString);
  if (NSString* scheme = url.scheme) converted.scheme = utf8(scheme);
  converted.path_extension = utf8(url.pathExtension);
  if (url.isFileURL) {
    // Valid only in the current autorelease pool: copied at once.
    const char* path = url.fileSystemRepresentation;
    if (path) converted.file_path = std::string(path);
  }
  converted.native = std::make_shared<const NativeUrl>(NativeUrl{url});
  return converted;
}

NSURL* ns_url(const Url& url) {
  if (url.native) return static_cast<const NativeUrl*>(url.native.get())->url;
  NSString* text = ns_string(url.absolute_string);
  return text ? strict_url(text) : nil;
}

}  // namespace zorvs::share::macos
