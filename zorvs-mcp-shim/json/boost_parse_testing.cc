// Boost's parser with the bridge's rules, for tests only: the second reader
// parse() is compared with. Boost reports a coarse error code and the offset
// where it stopped; the words come from a scan of the prefix it accepted,
// and a fault inside a string from a walk of that string alone.
#include "boost_parse_testing.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/error.hpp>
#include <boost/json/value_stack.hpp>

#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "number_text.h"
#include "tokenizer.h"

namespace zorvs_mcp::json {

namespace bj = boost::json;

namespace {

// Boost reports an error code and, through the consumed count, the offset of
// the byte where it stopped. Its codes are coarse ("syntax error"), so the
// words come from a scan of the consumed prefix, which Boost accepted and is
// therefore a valid beginning of a JSON text: the scan tracks the open
// containers, what is expected next, and whether it ends inside a string or
// inside a number or literal. This runs only when parsing has failed.

enum class Expect {
  kValue,        // top level, after ':'
  kArrayFirst,   // after '[': a value or ']'
  kArrayNext,    // after ',' in an array: a value
  kObjectFirst,  // after '{': a key or '}'
  kObjectNext,   // after ',' in an object: a key
  kColon,        // after a key
  kComma,        // after a value in a container: ',' or the closing bracket
  kDone,         // after the top-level value
};

// Where Boost stops inside a string depends on how it buffers what it
// reads (in windows of 256 or 4096 bytes, by processor, from the string's
// first escape on, with \u escapes read at once or a digit at a time), not
// only on the string. The bridge places a fault in a string where a reader
// going byte by byte meets it, so a string that Boost stops in is walked
// here once more, a byte at a time, by those rules:
struct StringFault {
  std::string_view words;
  std::size_t at;
};

constexpr std::string_view kControlWords =
    "control character (\\u0000-\\u001F) found while parsing a string";

// The bytes that may follow `lead` as its `k`-th byte (from 1) in a
// well-formed sequence (The Unicode Standard, table 3-7).
std::pair<unsigned, unsigned> utf8_follower_range(unsigned lead, std::size_t k) {
  if (k == 1 && lead == 0xE0) return {0xA0, 0xBF};
  if (k == 1 && lead == 0xED) return {0x80, 0x9F};
  if (k == 1 && lead == 0xF0) return {0x90, 0xBF};
  if (k == 1 && lead == 0xF4) return {0x80, 0x8F};
  return {0x80, 0xBF};
}

std::size_t utf8_length(unsigned lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The first fault of the string whose opening quote is at `open`, or
// nothing, with `end` set past its closing quote.
std::optional<StringFault> walk_string(std::string_view text, std::size_t open, std::size_t& end) {
  const std::size_t n = text.size();
  const StringFault eof{"EOF while parsing a string", n};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The four hex digits of a \u escape from i on, into `unit`.
  const auto read_unit = [&](std::size_t& i, unsigned& unit) -> std::optional<StringFault> {
    unit = 0;
    for (int k = 0; k < 4; ++k, ++i) {
      if (i >= n) return eof;
      const char c = text[i];
      const bool decimal = c >= '0' && c <= '9';
      const bool lower = c >= 'a' && c <= 'f';
      const bool upper = c >= 'A' && c <= 'F';
      if (!decimal && !lower && !upper) return StringFault{"invalid escape", i};
      unit = unit * 16 + static_cast<unsigned>(decimal ? c - '0'
                                               : lower ? c - 'a' + 10
                                                       : c - 'A' + 10);
    }
    return std::nullopt;
  };
  std::size_t i = open + 1;
  while (true) {
    if (i >= n) return eof;
    const unsigned c = byte(i);
    if (c == '"') {
      end = i + 1;
      return std::nullopt;
    }
    if (c < 0x20) return StringFault{kControlWords, i};
    if (c >= 0x80) {
      const std::size_t length = utf8_length(c);
      if (length == 0) return StringFault{"invalid UTF-8", i};
      for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= n) return eof;
        const auto [low, high] = utf8_follower_range(c, k);
        if (byte(i + k) < low || byte(i + k) > high) return StringFault{"invalid UTF-8", i};
      }
      i += length;
      continue;
    }
    if (c != '\\') {
      ++i;
      continue;
    }
    if (++i >= n) return eof;
    const char escape = text[i++];
    if (escape == '"' || escape == '\\' || escape == '/' || escape == 'b' || escape == 'f' ||
        escape == 'n' || escape == 'r' || escape == 't') {
      continue;
    }
    if (escape != 'u') return StringFault{"invalid escape", i - 1};
    unsigned unit;
    if (auto fault = read_unit(i, unit)) return fault;
    // A low surrogate alone, or a high one without the escape of a low one
    // after it, is no code point.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return StringFault{"invalid unicode code point", i - 1};
    if (unit < 0xD800 || unit > 0xDBFF) continue;
    for (const char expected : {'\\', 'u'}) {
      if (i >= n) return eof;
      if (text[i] != expected) return StringFault{"invalid unicode code point", i};
      ++i;
    }
    if (auto fault = read_unit(i, unit)) return fault;
    if (unit < 0xDC00 || unit > 0xDFFF) return StringFault{"invalid unicode code point", i - 1};
  }
}

bool is_token_byte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '+' || c == '-';
}

struct PrefixScan {
  std::vector<char> open;  // 'o' or 'a' per open container, innermost last
  Expect expect = Expect::kValue;
  bool in_token = false;  // inside a number or literal
  std::size_t token_start = 0;
  // The first fault of a string that begins in the prefix, found by
  // walk_string(), which reads it to its end past the prefix if need be.
  std::optional<StringFault> string_fault;
  // Boost stopped inside a string that walk_string() finds no fault in.
  bool stopped_in_good_string = false;

  bool in_object() const { return !open.empty() && open.back() == 'o'; }

  void value_done() { expect = open.empty() ? Expect::kDone : Expect::kComma; }

  void end_token() {
    in_token = false;
    value_done();
  }

  // Scans text[0, prefix).
  void scan(std::string_view text, std::size_t prefix) {
    for (std::size_t i = 0; i < prefix; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (in_token) {
        if (is_token_byte(c)) continue;
        end_token();
      }
      switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
          break;
        case '{':
          open.push_back('o');
          expect = Expect::kObjectFirst;
          break;
        case '[':
          open.push_back('a');
          expect = Expect::kArrayFirst;
          break;
        case '}':
        case ']':
          if (!open.empty()) open.pop_back();
          value_done();
          break;
        case ':':
          expect = Expect::kValue;
          break;
        case ',':
          expect = in_object() ? Expect::kObjectNext : Expect::kArrayNext;
          break;
        case '"': {
          std::size_t end = 0;
          string_fault = walk_string(text, i, end);
          if (string_fault) return;
          if (end > prefix) {
            stopped_in_good_string = true;
            return;
          }
          i = end - 1;
          if (expect == Expect::kObjectFirst || expect == Expect::kObjectNext) {
            expect = Expect::kColon;
          } else {
            value_done();
          }
          break;
        }
        default:
          in_token = true;
          token_start = i;
          break;
      }
    }
  }
};

// Offset of the first byte of `text` from `start` on that differs from the
// literal beginning there (true, false or null), or text.size() when the text
// ends first, or npos when the whole literal matches.
std::size_t literal_mismatch(std::string_view text, std::size_t start) {
  std::string_view word;
  switch (text[start]) {
    case 't':
      word = "true";
      break;
    case 'f':
      word = "false";
      break;
    default:
      word = "null";
      break;
  }
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (start + k >= text.size()) return text.size();
    if (text[start + k] != word[k]) return start + k;
  }
  return std::string_view::npos;
}

std::string describe_eof(const PrefixScan& s, std::string_view text) {
  const std::size_t end = text.size();
  switch (s.expect) {
    case Expect::kArrayFirst:
      return describe_at("EOF while parsing a list", text, end);
    case Expect::kObjectFirst:
    case Expect::kColon:
      return describe_at("EOF while parsing an object", text, end);
    case Expect::kComma:
      return describe_at(s.in_object() ? "EOF while parsing an object" : "EOF while parsing a list",
                         text, end);
    default:
      break;
  }
  return describe_at("EOF while parsing a value", text, end);
}

std::string describe(std::string_view text, std::size_t pos, const bj::error_code& ec,
                     std::size_t out_of_range_at) {
  if (out_of_range_at != std::string_view::npos) {
    return describe_at("number out of range", text, out_of_range_at);
  }
  if (ec == bj::error::too_deep) return describe_at("recursion limit exceeded", text, pos);

  PrefixScan s;
  s.scan(text, pos);
  if (s.string_fault) return describe_at(s.string_fault->words, text, s.string_fault->at);
  if (s.stopped_in_good_string) {
    return describe_at("(Boost stopped in a string without a fault)", text, pos);
  }

  if (ec == bj::error::exponent_overflow) {
    return describe_at("number out of range", text, s.in_token ? s.token_start : pos);
  }
  if (ec == bj::error::object_too_large || ec == bj::error::array_too_large) {
    return describe_at("container too large", text, pos);
  }
  if (ec == bj::error::key_too_large || ec == bj::error::string_too_large) {
    return describe_at("string too large", text, pos);
  }

  // Inside a number or literal that the offending byte may belong to.
  if (s.in_token) {
    const char first = text[s.token_start];
    if (first == 't' || first == 'f' || first == 'n') {
      const std::size_t m = literal_mismatch(text, s.token_start);
      if (m == text.size()) return describe_at("EOF while parsing a value", text, m);
      if (m != std::string_view::npos) return describe_at("expected ident", text, m);
      s.end_token();  // a complete literal: go on with what follows it
    } else {
      const auto last = static_cast<unsigned char>(text[pos - 1]);
      const bool complete = last >= '0' && last <= '9';
      if (pos >= text.size()) {
        if (!complete) return describe_at("EOF while parsing a value", text, pos);
      } else if (!complete || is_token_byte(static_cast<unsigned char>(text[pos]))) {
        return describe_at("invalid number", text, pos);
      }
      s.end_token();
    }
  }

  if (pos >= text.size()) return describe_eof(s, text);
  const auto c = static_cast<unsigned char>(text[pos]);

  switch (s.expect) {
    case Expect::kValue:
    case Expect::kArrayFirst:
    case Expect::kArrayNext:
      if (c == ']' && s.expect == Expect::kArrayNext) {
        return describe_at("trailing comma", text, pos);
      }
      if (c == 't' || c == 'f' || c == 'n') {
        const std::size_t m = literal_mismatch(text, pos);
        if (m == text.size()) return describe_at("EOF while parsing a value", text, m);
        if (m != std::string_view::npos) return describe_at("expected ident", text, m);
      }
      if (c == '-' || (c >= '0' && c <= '9')) return describe_at("invalid number", text, pos);
      return describe_at("expected value", text, pos);
    case Expect::kObjectFirst:
    case Expect::kObjectNext:
      if (c == '}' && s.expect == Expect::kObjectNext) {
        return describe_at("trailing comma", text, pos);
      }
      return describe_at("key must be a string", text, pos);
    case Expect::kColon:
      return describe_at("expected `:`", text, pos);
    case Expect::kComma:
      return describe_at(s.in_object() ? "expected `,` or `}`" : "expected `,` or `]`", text, pos);
    case Expect::kDone:
      break;
  }
  return describe_at("trailing characters", text, pos);
}

}  // namespace

namespace {

// Boost's basic_parser does the syntax and builds the tree through a
// value_stack, exactly as boost::json::stream_parser does, with one change in
// the handler: doubles are converted from their text with read_double.
// Boost 1.81's own conversion is not correctly rounded (about a quarter of
// all shortest round-trip texts read back as a neighbouring double), and it
// turns 1e400 into infinity, which the bridge rejects.

class Handler {
 public:
  static constexpr std::size_t max_object_size = bj::object::max_size();
  static constexpr std::size_t max_array_size = bj::array::max_size();
  static constexpr std::size_t max_key_size = bj::string::max_size();
  static constexpr std::size_t max_string_size = bj::string::max_size();

  Handler(const char* base, unsigned char* temp, std::size_t temp_size)
      : st(bj::storage_ptr(), temp, temp_size), base_(base) {}

  bj::value_stack st;

  // Offset of the first byte of a number too large for a double, if any.
  std::size_t out_of_range_at() const { return out_of_range_at_; }

  bool on_document_begin(bj::error_code&) { return true; }
  bool on_document_end(bj::error_code&) { return true; }
  bool on_object_begin(bj::error_code&) { return true; }
  bool on_object_end(std::size_t n, bj::error_code&) {
    st.push_object(n);
    return true;
  }
  bool on_array_begin(bj::error_code&) { return true; }
  bool on_array_end(std::size_t n, bj::error_code&) {
    st.push_array(n);
    return true;
  }
  bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
    st.push_chars(s);
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, bj::error_code&) {
    st.push_key(s);
    return true;
  }
  bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
    st.push_chars(s);
    return true;
  }
  bool on_string(bj::string_view s, std::size_t, bj::error_code&) {
    st.push_string(s);
    return true;
  }
  bool on_number_part(bj::string_view s, bj::error_code&) {
    if (number_.empty()) number_start_ = s.data();
    number_.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t i, bj::string_view, bj::error_code&) {
    number_.clear();
    st.push_int64(i);
    return true;
  }
  bool on_uint64(std::uint64_t u, bj::string_view, bj::error_code&) {
    number_.clear();
    st.push_uint64(u);
    return true;
  }
  bool on_double(double, bj::string_view s, bj::error_code& ec) {
    const char* start = s.data();
    std::string_view text(s.data(), s.size());
    if (!number_.empty()) {  // only when the number arrived in parts
      start = number_start_;
      number_.append(s.data(), s.size());
      text = number_;
    }
    const std::optional<double> d = read_double(text);
    if (!d) {
      out_of_range_at_ = static_cast<std::size_t>(start - base_);
      ec = bj::error::exponent_overflow;
      return false;
    }
    number_.clear();
    st.push_double(*d);
    return true;
  }
  bool on_bool(bool b, bj::error_code&) {
    st.push_bool(b);
    return true;
  }
  bool on_null(bj::error_code&) {
    st.push_null();
    return true;
  }
  bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
  bool on_comment(bj::string_view, bj::error_code&) { return true; }

 private:
  const char* base_;
  std::size_t out_of_range_at_ = std::string_view::npos;
  std::string number_;  // number text collected from parts (rare)
  const char* number_start_ = nullptr;
};

}  // namespace

ParseResult parse_with_boost(std::string_view text) {
  bj::parse_options options;
  options.max_depth = kMaxDepth - 1;  // Boost fails beyond max_depth levels
  unsigned char temp[4096];
  bj::basic_parser<Handler> parser(options, text.data(), temp, sizeof temp);
  bj::error_code ec;
  std::size_t consumed = 0;
  try {
    parser.handler().st.reset();
    consumed = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && consumed == text.size()) return parser.handler().st.release();
  } catch (const std::bad_alloc&) {
    return ParseError{describe_at("out of memory", text, text.size())};
  } catch (const std::length_error&) {
    return ParseError{describe_at("out of memory", text, text.size())};
  }
  return ParseError{describe(text, consumed, ec, parser.handler().out_of_range_at())};
}

}  // namespace zorvs_mcp::json
