#include "tokenizer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "number_text.h"
#include "string_scan.h"

namespace zorvs_mcp::json {
namespace {

// The code unit of the four hex digits at p, or -1.
long hex4(const char* p) {
  long unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hex_digit(p[i]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

char* put_utf8(char* out, unsigned long cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Decodes the \u escape (one code unit, or a surrogate pair) at p into out.
// Advances p past it; null when it is not one.
char* unicode_escape(const char*& p, const char* end, char* out) {
  if (end - p < 6) return nullptr;
  const long unit = hex4(p + 2);
  if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return nullptr;
  if (unit < 0xD800 || unit > 0xDBFF) {
    p += 6;
    return put_utf8(out, static_cast<unsigned long>(unit));
  }
  if (end - p < 12 || p[6] != '\\' || p[7] != 'u') return nullptr;
  const long low = hex4(p + 8);
  if (low < 0xDC00 || low > 0xDFFF) return nullptr;
  p += 12;
  return put_utf8(out, 0x10000 + ((static_cast<unsigned long>(unit) - 0xD800) << 10) +
                           (static_cast<unsigned long>(low) - 0xDC00));
}

}  // namespace

// The string token whose opening quote is at p: what stands between its
// quotes, with p moved past the closing one, or nothing when it does not
// end. A quote ends it unless an odd number of backslashes stands before it.
std::optional<std::string_view> scan_string(const char*& p, const char* end) {
  const char* const start = p + 1;
  for (const char* q = start;; ++q) {
    q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(end - q)));
    if (q == nullptr) return std::nullopt;
    const char* run = q;
    while (run != start && run[-1] == '\\') --run;
    if ((q - run) % 2 == 0) {
      p = q + 1;
      return std::string_view(start, static_cast<std::size_t>(q - start));
    }
  }
}

// Writes the unescaped `raw` (as scan_string() found it) to out, which has
// room for raw.size() bytes. Returns the end of what was written, or null at
// a control character, a bad escape or a lone surrogate.
char* unescape(std::string_view raw, char* out) {
  const char* p = raw.data();
  const char* const end = p + raw.size();
  while (true) {
    // Unescaping never lengthens, so out has room for the rest of raw.
    const std::size_t run = copy_plain_run(p, static_cast<std::size_t>(end - p), out);
    p += run;
    out += run;
    if (p == end) return out;
    if (*p != '\\') return nullptr;  // a control character: quotes here are escaped
    if (end - p < 2) return nullptr;
    char c;
    switch (p[1]) {
      case '"':
        c = '"';
        break;
      case '\\':
        c = '\\';
        break;
      case '/':
        c = '/';
        break;
      case 'b':
        c = '\b';
        break;
      case 'f':
        c = '\f';
        break;
      case 'n':
        c = '\n';
        break;
      case 'r':
        c = '\r';
        break;
      case 't':
        c = '\t';
        break;
      case 'u':
        out = unicode_escape(p, end, out);
        if (out == nullptr) return nullptr;
        continue;
      default:
        return nullptr;
    }
    *out++ = c;
    p += 2;
  }
}

namespace {

// Bytes that may continue a number or literal: one of them right after a
// complete number makes the whole an invalid number.
bool is_token_byte(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
         c == '-';
}

}  // namespace

std::string describe_at(std::string_view what, std::string_view text, std::size_t pos) {
  std::size_t line = 1;
  std::size_t column = 0;
  if (!text.empty()) {
    if (pos >= text.size()) pos = text.size() - 1;  // end of input: the last byte
    const std::string_view before = text.substr(0, pos);
    line += static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t nl = before.rfind('\n');
    column = pos - (nl == std::string_view::npos ? 0 : nl + 1) + 1;
  }
  std::string out;
  out.reserve(what.size() + 40);
  out.append(what).append(" at line ").append(std::to_string(line));
  out.append(" column ").append(std::to_string(column));
  return out;
}

bool Tokenizer::fail(std::string_view what, const char* at) {
  if (!has_fault()) {
    fault_what_ = what;
    fault_at_ = at;
  }
  return false;
}

std::optional<ParseError> Tokenizer::fault() const {
  if (!has_fault()) return std::nullopt;
  return ParseError{
      describe_at(fault_what_, text_, static_cast<std::size_t>(fault_at_ - text_.data()))};
}

bool Tokenizer::number(Value& out) {
  const char* const start = p_;
  const auto digits = [this]() {
    if (p_ == end_) return fail(kEofValue, end_);
    if (!is_digit(*p_)) return fail("invalid number", p_);
    while (p_ != end_ && is_digit(*p_)) ++p_;
    return true;
  };
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  if (p_ == end_) return fail(kEofValue, end_);
  if (!is_digit(*p_)) return fail("invalid number", p_);
  std::uint64_t magnitude = 0;
  bool fits = true;
  if (*p_ == '0') {
    ++p_;
  } else {
    for (; p_ != end_ && is_digit(*p_); ++p_) {
      const auto digit = static_cast<std::uint64_t>(*p_ - '0');
      fits = fits && magnitude <= (UINT64_MAX - digit) / 10;
      magnitude = magnitude * 10 + digit;
    }
  }
  bool integer = true;
  if (p_ != end_ && *p_ == '.') {
    integer = false;
    ++p_;
    if (!digits()) return false;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    integer = false;
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (!digits()) return false;
  }
  if (integer && fits && !negative) {
    if (magnitude <= static_cast<std::uint64_t>(INT64_MAX)) {
      out = static_cast<std::int64_t>(magnitude);
    } else {
      out = magnitude;
    }
  } else if (integer && fits && magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
    out = static_cast<std::int64_t>(0 - magnitude);  // wraps to INT64_MIN at the border
  } else {
    // A fraction, an exponent, or an integer beyond 64 bits.
    const auto d = read_double(std::string_view(start, static_cast<std::size_t>(p_ - start)));
    if (!d) return fail("number out of range", start);
    out = *d;
  }
  if (p_ != end_ && is_token_byte(*p_)) return fail("invalid number", p_);
  return true;
}

// The strings the fast paths refuse are walked again here a byte at a time,
// only to find the first fault and say where a reader going from the
// string's opening quote meets it. The place and the words depend on the
// string's own bytes alone, never on where the string stands in the text:
//   - a byte below 0x20: "control character ..." at that byte;
//   - a backslash followed by a byte that begins no escape, or a \u escape
//     with a byte among its four that is no hex digit: "invalid escape" at
//     that byte;
//   - a \u escape of a low surrogate with no high one before it, or a high
//     surrogate's escape followed by one that is not of a low surrogate:
//     "invalid unicode code point" at the escape's last digit; a high
//     surrogate's escape followed by anything but "\u": at the first byte
//     that is not;
//   - in a text not known to be UTF-8, an ill-formed sequence: "invalid
//     UTF-8" at its first byte;
//   - the end of the text anywhere in the string, a sequence or an escape
//     whose bytes were right so far included: "EOF while parsing a string".
struct Tokenizer::StringWalk {
  Tokenizer& t;
  const char* q;  // the byte to read next

  bool at_end() const { return q == t.end_; }
  bool eof() { return t.fail(kEofString, t.end_); }

  bool run() {
    while (true) {
      if (at_end()) return eof();
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"') return true;
      if (c < 0x20) return t.fail(kControl, q);
      if (c == '\\') {
        if (!escape()) return false;
      } else if (c >= 0x80 && t.check_utf8_) {
        if (!utf8()) return false;
      } else {
        ++q;
      }
    }
  }

  // Steps over the escape at q (a backslash), or records its fault.
  bool escape() {
    ++q;
    if (at_end()) return eof();
    if (std::string_view("\"\\/bfnrt").find(*q) != std::string_view::npos) {
      ++q;
      return true;
    }
    if (*q != 'u') return t.fail(kBadEscape, q);
    ++q;
    const auto unit = hex4();
    if (!unit) return false;
    if (is_low_surrogate(*unit)) return t.fail(kBadCodePoint, q - 1);
    if (!is_high_surrogate(*unit)) return true;
    // A high surrogate: the escape of a low one must follow.
    for (const char expected : {'\\', 'u'}) {
      if (at_end()) return eof();
      if (*q != expected) return t.fail(kBadCodePoint, q);
      ++q;
    }
    const auto low = hex4();
    if (!low) return false;
    if (!is_low_surrogate(*low)) return t.fail(kBadCodePoint, q - 1);
    return true;
  }

  // The code unit of the four hex digits at q, with q moved past them, or
  // nothing with the fault of the first that is not one recorded.
  std::optional<unsigned> hex4() {
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i, ++q) {
      if (at_end()) return eof(), std::nullopt;
      const int digit = hex_digit(*q);
      if (digit < 0) return t.fail(kBadEscape, q), std::nullopt;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
  }

  static bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
  static bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

  // Steps over the UTF-8 sequence at q (a byte from 0x80 up), or records
  // its fault. The second byte's range is narrower after some leads: it
  // rules out overlongs, surrogates and code points above U+10FFFF.
  bool utf8() {
    const auto lead = static_cast<unsigned char>(*q);
    if (lead < 0xC2 || lead > 0xF4) return t.fail(kBadUtf8, q);
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (std::size_t i = 1; i < length; ++i) {
      if (q + i == t.end_) return eof();
      const auto c = static_cast<unsigned char>(q[i]);
      if (c < low || c > high) return t.fail(kBadUtf8, q);
      low = 0x80;
      high = 0xBF;
    }
    q += length;
    return true;
  }
};

bool Tokenizer::string_fault() {
  StringWalk walk{*this, p_ + 1};
  if (!walk.run()) return false;
  p_ = walk.q + 1;
  return true;
}

}  // namespace zorvs_mcp::json
