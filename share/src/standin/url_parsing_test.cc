/*
 * Checks the URL functions against tables of inputs and expected results. The tables cover which
 * texts parse and what scheme, extension and file path they give, and which texts are refused.
 * They also cover what the encoding parser produces, that lenient_url takes any bytes, and that
 * file_url's text parses back to the same path. A last table covers path_extension.
 */
#include "share/src/standin/url_parsing.h"

#include <gtest/gtest.h>

namespace zorvs::share::standin {
namespace {

TEST(ParseUrl, AcceptsUriReferencesAndReadsTheirParts) {
  struct Case {
    std::string text;
    std::optional<std::string> scheme;
    std::string extension;
    std::optional<std::string> file_path;
  };
  const Case cases[] = {
      {"https://example.com/a/b.html?q=1#top", "https", "html", std::nullopt},
      {"http:", "http", "", std::nullopt},
      {"HTTP://E.ORG/", "HTTP", "", std::nullopt},
      {"mailto:someone@example.com", "mailto", "com", std::nullopt},
      {"relative/path.JPG", std::nullopt, "JPG", std::nullopt},
      {"//host/x", std::nullopt, "", std::nullopt},
      {"file:///tmp/My%20Photo.JPG", "file", "JPG", "/tmp/My Photo.JPG"},
      {"file://localhost/tmp/a.png", "file", "png", "/tmp/a.png"},
      {"file://otherhost/tmp/a.png", "file", "png", std::nullopt},
      {"https://[::1]:8080/", "https", "", std::nullopt},
      {"zorvs://share?text=a%26b&url=https://x.org/?q%3D1", "zorvs", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Url> url = parse_url(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absolute_string, c.text);
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->path_extension, c.extension);
    EXPECT_EQ(url->file_path, c.file_path);
  }
}

TEST(ParseUrl, RejectsWhatIsNoUriReference) {
  // Each text breaks a rule. Some hold a space, bytes outside the allowed set, a bad or short
  // escape, or a bracket outside an authority. Others have a second "#", a scheme starting with a
  // digit, or a leading colon.
  for (const char* text : {"", "http is fun", "https://e.org/a b", "1http://e.org/", "a:b:c/d e",
                           "https://e.org/%zz", "https://e.org/%4", "x#a#b", "caf\xC3\xA9.org",
                           "https://e.org/<tag>", "path/[x]", "https://e.org/\"q\"", ":nothing"}) {
    EXPECT_EQ(parse_url(text), std::nullopt) << text;
  }
}

TEST(ParseUrlEncodingInvalidCharacters, EncodesWhatNoUrlMayHoldThenParses) {
  struct Case {
    std::string text;
    std::optional<std::string> absolute;
  };
  // Existing escapes such as "%41" are kept, while "%zz" becomes "%25zz". Two "#" and the empty
  // text still fail after encoding.
  const Case cases[] = {
      {"https://e.org/a?b=c#d", "https://e.org/a?b=c#d"},
      {"https://e.org/a b", "https://e.org/a%20b"},
      {"http is fun", "http%20is%20fun"},
      {"100%", "100%25"},
      {"https://e.org/%41%zz", "https://e.org/%41%25zz"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"https://e.org/<tag>\"q\"", "https://e.org/%3Ctag%3E%22q%22"},
      {"x#a#b", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Url> url = parse_url_encoding_invalid_characters(c.text);
    EXPECT_EQ(url ? std::optional(url->absolute_string) : std::nullopt, c.absolute);
  }
}

TEST(LenientUrl, MakesAUrlOfAnyBytes) {
  Url url = lenient_url("https://e.org/p.png");
  EXPECT_EQ(url.scheme, "https");
  EXPECT_EQ(url.path_extension, "png");
  // The empty byte string gives a URL with empty text, although parse_url refuses it.
  for (std::string bytes : {"not a url", "", "https://e.org/a b", "\xFF\xFE"}) {
    SCOPED_TRACE(bytes);
    Url any = lenient_url(bytes);
    EXPECT_EQ(any.absolute_string, bytes);
    EXPECT_EQ(any.scheme, std::nullopt);
    EXPECT_EQ(any.file_path, std::nullopt);
  }
}

TEST(FileUrl, EncodesThePathAndKeepsItForReading) {
  // The space and "#" are encoded, and parse_url decodes them back to the same file path.
  Url url = file_url("/tmp/My Photo #1.Jpeg");
  EXPECT_EQ(url.absolute_string, "file:///tmp/My%20Photo%20%231.Jpeg");
  EXPECT_EQ(url.scheme, "file");
  EXPECT_EQ(url.path_extension, "Jpeg");
  EXPECT_EQ(url.file_path, "/tmp/My Photo #1.Jpeg");
  std::optional<Url> reparsed = parse_url(url.absolute_string);
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(reparsed->file_path, url.file_path);
}

TEST(PathExtension, IsTheTextAfterTheLastDotOfTheLastComponent) {
  // A dot in a directory name does not count, and a trailing dot gives an empty extension.
  EXPECT_EQ(path_extension("/a.b/c"), "");
  EXPECT_EQ(path_extension("/a/c.tar.GZ"), "GZ");
  EXPECT_EQ(path_extension("/a/c."), "");
  EXPECT_EQ(path_extension("noext"), "");
}

}  // namespace
}  // namespace zorvs::share::standin
