// URL handling of the stand-in platform. A string is a URL when it is a URI
// reference by RFC 3986 (absolute or relative); nothing is repaired or
// normalised, and the absolute string is the text as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "share/src/url.h"

namespace zorvs::share::standin {

std::optional<Url> parse_url(std::string_view text);

// How Foundation reads a string from macOS 14 on unless told not to: the
// bytes no URL may hold (outside the unreserved and reserved characters,
// and a "%" that starts no escape) are percent-encoded first, and the result
// is nothing only when the encoded text is still no URL. Hosts are not
// IDNA-encoded here; their bytes are percent-encoded like the rest.
std::optional<Url> parse_url_encoding_invalid_characters(std::string_view text);

// How Foundation makes a URL from a data representation: any bytes give
// one. Bytes that are a URL give it; any others a URL whose text is those
// bytes and which has no parts to read.
Url lenient_url(std::string_view bytes);

// The "file" URL of an absolute local path.
Url file_url(const std::string& absolute_path);

// The text after the last "." of the last component of `path`; empty when
// there is none.
std::string path_extension(std::string_view path);

}  // namespace zorvs::share::standin
