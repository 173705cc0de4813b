/*
 * Carries JSON-RPC messages between the bridge and the host over one socket connection.
 * connect_first tries candidate paths in order, and a Conn writes each message as one compact line
 * and reads each answer as one line. Each answer is relayed into canonical text that points into
 * the received line for long strings instead of copying them. reuse hands a written reply back as
 * spare_, so the next recv fills the same buffers. try_exchange ties this together: it connects
 * lazily, replays the remembered initialize, and maps each IoError kind to an outcome.
 */
#include "conn.h"

#include <cerrno>
#include <new>
#include <utility>

#include "message.h"
#include "utf8.h"

namespace zorvs_mcp {
namespace {

// A string of a reply this long is written from where it was read rather
// than copied: tool results (file contents, pictures as base64) are.
constexpr std::size_t kMinBorrowed = 64 << 10;

IoError too_large() {
  return {IoError::Kind::TooLarge, SystemError{ENOMEM}.description()};
}

// Relays the received `line` into `reply`, or says why it cannot be.
std::optional<IoError> relay_line(Reply& reply) {
  // The view is taken from the reply's own buffer, so borrowed spans stay valid when the reply is
  // moved.
  const std::string_view line = reply.line.view();
  auto error = json::relay(line, kMinBorrowed, reply.text);
  if (!error) return std::nullopt;
  // A line that is not UTF-8 gets that as its reason in place of the JSON parser's position
  // message, whichever error the relay reported.
  if (!is_valid_utf8(line)) error->description = "stream did not contain valid UTF-8";
  return IoError{IoError::Kind::InvalidData, std::move(error->description)};
}

}  // namespace

std::unique_ptr<Stream> connect_first(Env& env, const CandidateList& candidates) {
  for (const std::string& candidate : candidates) {
    auto name = build_name(candidate);
    if (!name) continue;
    if (auto stream = env.connect(std::string(*name))) return stream;
  }
  return nullptr;
}

Conn::Conn(std::unique_ptr<Stream> stream) : stream_(std::move(stream)), reader_(*stream_) {}

std::optional<IoError> Conn::send(const json::Value& message) {
  std::string line;
  try {
    if (!json::write(message, line)) {
      return IoError{IoError::Kind::InvalidData, "value cannot be serialized"};
    }
    line.push_back('\n');
  } catch (const std::bad_alloc&) {
    return too_large();
  }
  if (auto error = stream_->write(line)) return IoError{IoError::Kind::Other, error->description()};
  return std::nullopt;
}

std::variant<Reply, IoError> Conn::recv() {
  // Starts from the spare's buffers; its text parts are cleared because they still refer to the
  // previous line.
  Reply reply = std::move(spare_);
  reply.text.written.clear();
  reply.text.borrowed.clear();
  reply.text.members.clear();
  auto read = reader_.next(reply.line);
  if (auto* error = std::get_if<SystemError>(&read)) {
    if (error->code == ENOMEM) return too_large();
    return IoError{IoError::Kind::Other, error->description()};
  }
  // An empty read means the host closed with nothing pending; a last line without a line feed
  // still has a size and is relayed.
  if (reply.line.size() == 0) {
    return IoError{IoError::Kind::UnexpectedEof, "bridge closed connection"};
  }
  try {
    // Running out of memory while relaying counts as TooLarge, like a failed read.
    if (auto error = relay_line(reply)) return std::move(*error);
  } catch (const std::bad_alloc&) {
    return too_large();
  }
  return reply;
}

void Conn::reuse(Reply reply) {
  // One huge answer does not pin its memory for the rest of the session.
  reply.line.release_if_oversized();
  // Only the line and the written text can hold large allocations here, so only those are trimmed.
  reply.text.written.release_if_oversized();
  spare_ = std::move(reply);
}

ExchangeOutcome try_exchange(Env& env, ConnSlot& slot, const CandidateList& candidates,
                             const json::Value& message, bool is_notification,
                             const json::Value* remembered_initialize) {
  if (!slot) {
    auto stream = connect_first(env, candidates);
    if (!stream) return Unreachable{};
    slot.emplace(std::move(stream));
    // Every connection begins with initialize, so replay the client's.
    if (remembered_initialize && message_method(message) != "initialize") {
      // The initialize's answer is read and thrown away so it is not taken for the answer to
      // `message`; a failed send skips the read.
      if (!slot->send(*remembered_initialize)) (void)slot->recv();
    }
  }
  // A failed send is treated as the host being gone.
  if (slot->send(message)) return Unreachable{};
  if (is_notification) return NoReply{};
  auto answer = slot->recv();
  if (auto* reply = std::get_if<Reply>(&answer)) return std::move(*reply);
  IoError& error = std::get<IoError>(answer);
  // InvalidData leaves the connection in place because the whole line was consumed; EOF and Other
  // fall through to Unreachable without emptying the slot here.
  switch (error.kind) {
    case IoError::Kind::TooLarge:
      slot.reset();
      [[fallthrough]];
    case IoError::Kind::InvalidData:
      return Failed{"invalid response body: " + std::move(error.description)};
    case IoError::Kind::UnexpectedEof:
    case IoError::Kind::Other:
      break;
  }
  return Unreachable{};
}

}  // namespace zorvs_mcp
