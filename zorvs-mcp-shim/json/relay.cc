// relay() of json.h: one reply line from its text to its canonical text,
// without building the value in between.
//
// Why: a reply from the host is read only to be written again, and the
// large ones (tool results of megabytes) are mostly strings that need no
// change. bench/json_bench.cc measures the gain: relaying takes about two
// thirds of the time parsing and writing take for a 10 MB tool result, and
// half for a tools/list answer.
//
// How, following one reply:
//   1. relay() runs a Rewriter over the line once it is known to be UTF-8.
//      A Rewriter is the tokenizer (tokenizer.h) with a writer attached:
//      each token it reads is written at once, as write() would write it.
//   2. A string is scanned 32 bytes at a time (string_scan.h). When its
//      escapes are all ones the writer uses, its bytes are already the
//      written form: copied, or, for a long one, borrowed from the line
//      (Relayed::borrowed) and never copied. Any other string is decoded
//      and written again.
//   3. Object members must come out in key order. A member whose key sorts
//      before short members already written takes their place, and they
//      are written after it (place_key); past that, the object is put in
//      order once its end is read, moving only the members out of place
//      (put_in_key_order).
//   4. A fault stops it with the tokenizer's description, the one parse()
//      gives. On a key with an escape in it or a key given twice it gives
//      up, and relay() parses the line and writes the value instead.
#include "json.h"

#include <boost/json/object.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "string_scan.h"
#include "tokenizer.h"
#include "utf8.h"
#include "write.h"

namespace zorvs_mcp::json {
namespace {

// Length of the escape at p (a backslash) when the writer writes it so: \"
// \\ \b \t \n \f \r, or \u00xx in lower-case hex for another control
// character; 0 for any other escape.
inline std::size_t written_escape_length(const char* p, const char* end) {
  // By the byte after the backslash: 2 for the escapes written short, 6 for
  // \u, to be looked at further.
  static constexpr auto kLength = [] {
    std::array<std::uint8_t, 256> length{};
    for (const char c : std::string_view("\"\\btnfr")) length[static_cast<unsigned char>(c)] = 2;
    length['u'] = 6;
    return length;
  }();
  if (end - p < 2) return 0;
  const std::size_t length = kLength[static_cast<unsigned char>(p[1])];
  if (length != 6) return length;
  if (end - p < 6 || p[2] != '0' || p[3] != '0' || (p[4] != '0' && p[4] != '1')) return 0;
  const bool lower_hex = is_digit(p[5]) || (p[5] >= 'a' && p[5] <= 'f');
  if (!lower_hex) return 0;
  const int unit = (p[4] - '0') * 16 + hex_digit(p[5]);
  const bool has_short_form =
      unit == '\b' || unit == '\t' || unit == '\n' || unit == '\f' || unit == '\r';
  return has_short_form ? 0 : 6;
}

class Rewriter : Tokenizer {
 public:
  // `text` is valid UTF-8. Strings of `min_borrowed` bytes or more are
  // borrowed into `borrowed`. The places of the top-level object's members
  // go to `top_members`.
  Rewriter(std::string_view text, TextBuffer& out, std::size_t min_borrowed,
           std::vector<Borrowed>* borrowed, std::vector<Relayed::Member>* top_members)
      : Tokenizer(text, /*check_utf8=*/false),
        out_(out),
        min_borrowed_(min_borrowed),
        borrowed_(borrowed),
        top_members_(top_members) {}

  // Appends the written form of the text to out; false when it gives up
  // or meets a fault.
  bool run() { return value(Slot::kValue, 0) && end_of_text(); }

  using Tokenizer::fault;

 private:
  // A member of an object being written, as offsets in out_, which may move
  // as it grows.
  struct Member {
    std::size_t begin;       // its key's opening quote
    std::size_t end;         // past its value
    std::size_t key_length;  // between the key's quotes
  };

  // The value at the cursor, within `depth` containers.
  bool value(Slot slot, int depth) {
    switch (value_start(slot, depth)) {
      case Kind::kFault:
        return false;
      case Kind::kObject:
        return object(depth + 1);
      case Kind::kArray:
        return array(depth + 1);
      case Kind::kString:
        return string();
      case Kind::kNumber: {
        Value n;
        return number(n) && write(n, out_);
      }
      case Kind::kLiteral: {
        std::string_view word;
        if (!literal(word)) return false;
        out_.append(word.data(), word.size());
        return true;
      }
    }
    return false;
  }

  // Writes the closing bracket of a container whose last item has been
  // read, unless that ended in a fault.
  bool close(char bracket) {
    if (has_fault()) return false;
    out_.push_back(bracket);
    return true;
  }

  bool array(int depth) {
    out_.push_back('[');
    if (!first_element()) return close(']');
    Slot slot = Slot::kValue;
    while (true) {
      if (!value(slot, depth)) return false;
      slot = Slot::kNextElement;
      if (!next_element()) break;
      out_.push_back(',');
    }
    return close(']');
  }

  // An object's members are recorded in members_ from `base` on while it is
  // read, in the order they stand in out_.
  bool object(int depth) {
    const std::size_t open = out_.size();
    out_.push_back('{');
    if (!first_key()) return close('}');
    const std::size_t base = members_.size();
    bool in_order = true;  // members_[base] on are in key order
    while (true) {
      if (!member(base, in_order, depth)) return false;
      if (!next_key()) break;
      out_.push_back(',');
    }
    if (depth == 1 && top_members_ != nullptr) record_top_members(base, open);
    if (has_fault() || !put_in_key_order(base)) return false;
    members_.resize(base);
    return close('}');
  }

  // Reads one member and writes it: where its key goes among the members
  // from members_[base] on while they are in key order (`in_order`), and
  // after them once they are not.
  bool member(std::size_t base, bool& in_order, int depth) {
    Member member{};
    member.begin = out_.size();
    if (!write_key(member)) return false;
    std::size_t place = members_.size();
    const std::size_t later_from = later_.size();
    if (in_order) {
      place = place_key(base, member);
      if (place == kKeyTwice) return false;
      in_order = place != kOutOfOrder;
      if (!in_order) place = members_.size();
    }
    if (!colon()) return false;
    out_.push_back(':');
    if (!value(Slot::kValue, depth)) return false;
    member.end = out_.size();
    if (place < members_.size()) put_back_later(place, member.end, later_from);
    members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(place), member);
    return true;
  }

  // Writes the key at the cursor into `member`. Keys sort by their bytes
  // unescaped, which are the written ones only when nothing in them is
  // escaped: false for any other key, to give up.
  bool write_key(Member& member) {
    if (!string(/*may_borrow=*/false)) return false;
    member.key_length = out_.size() - member.begin - 2;
    return std::memchr(out_.data() + member.begin + 1, '\\', member.key_length) == nullptr;
  }

  // Records where the members from members_[base] on will lie once they
  // are in key order after the '{' at `open`: one after another, with a
  // comma between them.
  void record_top_members(std::size_t base, std::size_t open) {
    sorted_.assign(members_.begin() + static_cast<std::ptrdiff_t>(base), members_.end());
    std::sort(sorted_.begin(), sorted_.end(),
              [this](const Member& a, const Member& b) { return key(a) < key(b); });
    std::size_t at = open + 1;
    for (const Member& m : sorted_) {
      const std::size_t end = at + (m.end - m.begin);
      top_members_->push_back({at, at + m.key_length + 3, end});  // after "key":
      at = end + 1;
    }
  }

  std::string_view key(const Member& m) const {
    return out_.view().substr(m.begin + 1, m.key_length);
  }

  static constexpr std::size_t kKeyTwice = SIZE_MAX;
  static constexpr std::size_t kOutOfOrder = SIZE_MAX - 1;
  // Members that sort after a new key are moved out of its way only while
  // they are this short; past that the object is put in order at its end.
  static constexpr std::size_t kMaxMoved = 4096;

  // Where `member`, whose key has just been written after the members from
  // members_[base] on (in key order), goes among them. Members with later
  // keys are moved to the end of later_ and out_ is cut back to where the
  // first of them began, with the key written there, so that the member's
  // value is written in its place; kOutOfOrder when they are too long to
  // move, kKeyTwice when the key is there already.
  std::size_t place_key(std::size_t base, Member& member) {
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
    const std::string_view new_key = key(member);
    if (first == members_.end() || key(members_.back()) < new_key) return members_.size();
    const auto after =
        std::upper_bound(first, members_.end(), new_key,
                         [this](std::string_view k, const Member& m) { return k < key(m); });
    if (after != first && key(*std::prev(after)) == new_key) return kKeyTwice;
    if (after == members_.end()) return members_.size();
    const std::size_t from = after->begin;
    if (member.begin - from > kMaxMoved) return kOutOfOrder;
    // later_ takes the members with their commas, then the key comes first.
    fill_borrowed(from, member.begin);
    later_.append(out_.data() + from, member.begin - from);
    const std::size_t key_size = out_.size() - member.begin;
    std::memmove(out_.data() + from, out_.data() + member.begin, key_size);
    out_.resize(from + key_size);
    member.begin = from;
    return static_cast<std::size_t>(after - members_.begin());
  }

  // Writes back the members place_key() moved to later_ from `later_from`
  // on, after the one that now ends at `end`, and moves their records along.
  void put_back_later(std::size_t place, std::size_t end, std::size_t later_from) {
    out_.push_back(',');
    out_.append(later_.data() + later_from, later_.size() - later_from - 1);  // not its last comma
    later_.resize(later_from);
    const std::size_t shift = end + 1 - members_[place].begin;
    for (auto m = members_.begin() + static_cast<std::ptrdiff_t>(place); m != members_.end(); ++m) {
      m->begin += shift;
      m->end += shift;
    }
  }

  // Puts the members from members_[base] on, written one after another with
  // commas between them, in ascending byte order of their keys. False for a
  // key given twice.
  bool put_in_key_order(std::size_t base) {
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
    const auto by_key = [this](const Member& a, const Member& b) { return key(a) < key(b); };
    const auto not_before = [&](const Member& a, const Member& b) { return !by_key(a, b); };
    if (std::adjacent_find(first, members_.end(), not_before) == members_.end()) return true;
    sorted_.assign(first, members_.end());
    std::sort(sorted_.begin(), sorted_.end(), by_key);
    if (std::adjacent_find(sorted_.begin(), sorted_.end(), not_before) != sorted_.end()) {
      return false;
    }
    rearrange(base);
    return true;
  }

  static std::size_t length(const Member& m) { return m.end - m.begin; }

  // The members of sorted_ that are not where key order puts them,
  // sorted_[lo, hi), and the stretch of out_ they fill, [begin, end).
  struct OutOfPlace {
    std::size_t lo, hi;
    std::size_t begin, end;
  };

  OutOfPlace out_of_place(std::size_t base) const {
    const auto in_place = [&](std::size_t i) {
      return sorted_[i].begin == members_[base + i].begin;
    };
    std::size_t lo = 0;
    while (in_place(lo)) ++lo;
    std::size_t hi = sorted_.size();
    while (in_place(hi - 1)) --hi;
    return {lo, hi, members_[base + lo].begin, members_[base + hi - 1].end};
  }

  // Rewrites the members from members_[base] on in the order of sorted_.
  // Those already in their place at either end stay where they are. Of the
  // rest, the longest (a tool result's text, as a rule) moves once within
  // out_, and the others are copied out to moved_ and back around it.
  void rearrange(std::size_t base) {
    const OutOfPlace span = out_of_place(base);
    std::size_t longest = span.lo;
    for (std::size_t i = span.lo; i < span.hi; ++i) {
      if (length(sorted_[i]) > length(sorted_[longest])) longest = i;
    }
    std::size_t longest_at = span.begin;  // after the members before it and their commas
    for (std::size_t i = span.lo; i < longest; ++i) longest_at += length(sorted_[i]) + 1;
    move_borrowed(span, sorted_[longest], longest_at);
    moved_.clear();
    for (std::size_t i = span.lo; i < span.hi; ++i) {
      if (i != longest) moved_.append(out_.data() + sorted_[i].begin, length(sorted_[i]));
    }
    std::memmove(out_.data() + longest_at, out_.data() + sorted_[longest].begin,
                 length(sorted_[longest]));
    copy_back_around(span, longest);
  }

  // The borrowed stretches in the span are about to move: those of the
  // longest member move with it to `longest_at`; the others' bytes are
  // filled in, since they are copied out and back.
  void move_borrowed(const OutOfPlace& span, const Member& longest, std::size_t longest_at) {
    if (borrowed_ == nullptr) return;
    std::erase_if(*borrowed_, [&](Borrowed& b) {
      if (b.at < span.begin || b.at >= span.end) return false;
      if (b.at >= longest.begin && b.at < longest.end) {
        b.at = b.at - longest.begin + longest_at;
        return false;
      }
      std::memcpy(out_.data() + b.at, b.from, b.size);
      return true;
    });
  }

  // Writes the members of the span but the longest back from moved_ in key
  // order, with a comma after each but the last, around the longest, which
  // stands in its place already.
  void copy_back_around(const OutOfPlace& span, std::size_t longest) {
    char* o = out_.data() + span.begin;
    const char* from = moved_.data();
    for (std::size_t i = span.lo; i < span.hi; ++i) {
      if (i != span.lo) *o++ = ',';
      const std::size_t n = length(sorted_[i]);
      if (i != longest) {
        std::memcpy(o, from, n);
        from += n;
      }
      o += n;
    }
  }

  // Writes the string token at p_. A token whose escapes are all the
  // writer's own is written as it stands: it is scanned a block at a time
  // and then copied or borrowed. Any other token is decoded and written
  // again. Keys are never borrowed: objects compare and move them.
  bool string(bool may_borrow = true) {
    const char* const start = p_;
    if (string_scanned(may_borrow)) return true;
    // The scan refuses only strings with a fault, which the walk records;
    // should it find none, the string is written again from its bytes.
    p_ = start;
    if (!string_fault()) return false;
    p_ = start;
    return rewrite_string();
  }

  // Writes the string token at p_ as it stands when its escapes are all the
  // writer's own, or writes it again; false when it has a fault. The token
  // is scanned a block of 32 bytes at a time, each block's bytes classified
  // as bit masks (string_scan.h), and its escapes are checked by class, not
  // one by one: tool results have one every eight bytes or so.
  bool string_scanned(bool may_borrow) {
    const char* const in = p_;
    const std::size_t size = static_cast<std::size_t>(end_ - in);
    std::uint32_t carry = 0;  // whether the block before ends in an escaping backslash
    for (std::size_t block = 1; block < size; block += kBlockSize) {
      const std::size_t left = size - block;
      const BlockBytes bytes =
          left >= kBlockSize ? NativeScan::scan(in + block) : scan_last(in + block, left);
      const std::uint32_t escaped = escaped_bytes(bytes.backslashes, carry);
      const std::uint32_t quotes = bytes.quotes & ~escaped;
      // The bytes before the closing quote, if it is in this block.
      const std::uint32_t in_token = quotes != 0 ? (quotes & (0u - quotes)) - 1 : ~0u;
      if ((bytes.controls & in_token) != 0) return false;
      // Escaped bytes outside the short escapes: \u, written as it is when
      // it is \u00xx for a control character, or an escape to write again.
      for (std::uint32_t other = escaped & ~bytes.short_escapes & in_token; other != 0;
           other &= other - 1) {
        const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(other));
        if (written_escape_length(in + at - 1, end_) != 6) return rewrite_string();
      }
      if (quotes != 0) {
        const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(quotes));
        return put_as_it_stands(at + 1, may_borrow);
      }
    }
    return false;  // no closing quote
  }

  // Writes the `length` bytes at p_, a token in written form, and steps over
  // them: copied, or borrowed where long enough, with room left for them.
  bool put_as_it_stands(std::size_t length, bool may_borrow) {
    const std::size_t at = out_.size();
    if (may_borrow && length >= min_borrowed_) {
      borrowed_->push_back({at, p_, length});
      // Room for the rest of the text as well, so that the block seldom
      // moves, which would copy the room.
      out_.resize(at + static_cast<std::size_t>(end_ - p_) + kRoomAfterBorrowed);
      out_.resize(at + length);
    } else {
      out_.append(p_, length);
    }
    p_ += length;
    return true;
  }

  // Fills in the borrowed stretches of out_ that begin in [from, to), which
  // is about to move, and forgets them.
  void fill_borrowed(std::size_t from, std::size_t to) {
    if (borrowed_ == nullptr) return;
    std::erase_if(*borrowed_, [&](const Borrowed& b) {
      if (b.at < from || b.at >= to) return false;
      std::memcpy(out_.data() + b.at, b.from, b.size);
      return true;
    });
  }

  bool rewrite_string() {
    const auto raw = scan_string(p_, end_);
    if (!raw || !is_valid_utf8(*raw)) return false;
    decoded_.resize(raw->size());
    const char* end = unescape(*raw, decoded_.data());
    if (end == nullptr) return false;
    write_string({decoded_.data(), static_cast<std::size_t>(end - decoded_.data())}, out_);
    return true;
  }

  TextBuffer& out_;
  std::vector<Member> members_;  // of the objects being written, outermost first
  std::vector<Member> sorted_;
  static constexpr std::size_t kRoomAfterBorrowed = 4096;

  const std::size_t min_borrowed_;
  std::vector<Borrowed>* const borrowed_;
  std::vector<Relayed::Member>* const top_members_;
  std::string moved_;
  std::string later_;  // members moved out of a new member's way, innermost object last
  std::string decoded_;
};

// Writes `value` as write() does, recording where the members of a
// top-level object lie.
void write_recording_members(const Value& value, Relayed& relayed) {
  TextBuffer& out = relayed.written;
  const auto* object = value.if_object();
  if (object == nullptr) {
    write(value, out);
    return;
  }
  std::vector<const boost::json::key_value_pair*> sorted;
  for (const auto& member : *object) sorted.push_back(&member);
  std::sort(sorted.begin(), sorted.end(),
            [](const auto* a, const auto* b) { return a->key() < b->key(); });
  out.push_back('{');
  for (const auto* member : sorted) {
    if (member != sorted.front()) out.push_back(',');
    const std::size_t key = out.size();
    write_string(member->key(), out);
    out.push_back(':');
    const std::size_t at = out.size();
    write(member->value(), out);  // what parses always writes
    relayed.members.push_back({key, at, out.size()});
  }
  out.push_back('}');
}

// What rewrite() came to: the text written, a fault met, or neither
// (it gave up).
struct Rewritten {
  bool done;
  std::optional<ParseError> fault;
};

// Appends the canonical text of `line` to `relayed`, from text to text.
// A line that is not UTF-8 is left to parse(), which says where it is not.
Rewritten rewrite(std::string_view line, std::size_t min_borrowed, Relayed& relayed) {
  if (!is_valid_utf8(line)) return {false, std::nullopt};
  Rewriter rewriter(line, relayed.written, min_borrowed, &relayed.borrowed, &relayed.members);
  const bool done = rewriter.run();
  return {done, rewriter.fault()};
}

// The road where rewrite() gave up: the value parsed, then written.
std::optional<ParseError> relay_through_value(std::string_view line, Relayed& relayed) {
  auto parsed = parse(line);
  if (auto* error = std::get_if<ParseError>(&parsed)) return std::move(*error);
  write_recording_members(std::get<Value>(parsed), relayed);
  return std::nullopt;
}

}  // namespace

std::optional<ParseError> relay(std::string_view line, std::size_t min_borrowed, Relayed& relayed) {
  const std::size_t written = relayed.written.size();
  const std::size_t borrowed = relayed.borrowed.size();
  const auto undo = [&] {
    relayed.written.resize(written);
    relayed.borrowed.resize(borrowed);
    relayed.members.clear();
  };
  relayed.members.clear();
  try {
    const Rewritten rewritten = rewrite(line, min_borrowed, relayed);
    if (rewritten.done) return std::nullopt;
    if (rewritten.fault) {
      undo();
      return rewritten.fault;
    }
  } catch (const std::bad_alloc&) {
    // parse() runs into the same limit and describes it.
  } catch (const std::length_error&) {
  }
  undo();
  return relay_through_value(line, relayed);
}

namespace {

// The text of written[begin, end) with the borrowed stretches in it filled
// in; a borrowed stretch lies wholly inside or outside the range.
std::vector<std::string_view> spans_between(const Relayed& relayed, std::size_t begin,
                                            std::size_t end) {
  const std::string_view out = relayed.written.view();
  std::vector<std::string_view> result;
  std::size_t done = begin;
  for (const Borrowed& b : relayed.borrowed) {
    if (b.at < begin || b.at >= end) continue;
    if (b.at > done) result.push_back(out.substr(done, b.at - done));
    result.emplace_back(b.from, b.size);
    done = b.at + b.size;
  }
  if (done < end) result.push_back(out.substr(done, end - done));
  return result;
}

}  // namespace

std::vector<std::string_view> Relayed::spans() const {
  return spans_between(*this, 0, written.size());
}

std::optional<std::vector<std::string_view>> Relayed::member_value(std::string_view key) const {
  TextBuffer token;
  write_string(key, token);
  token.push_back(':');
  for (const Member& m : members) {
    if (written.view().substr(m.key, m.value - m.key) == token.view()) {
      return spans_between(*this, m.value, m.end);
    }
  }
  return std::nullopt;
}

}  // namespace zorvs_mcp::json
