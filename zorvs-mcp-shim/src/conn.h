// The one connection to the host socket and the exchange of one message
// over it: lazy connect over the candidates, replay of the remembered
// initialize request on every new connection, one line each way.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "endpoints.h"
#include "env.h"
#include "json.h"
#include "line_reader.h"

namespace zorvs_mcp {

// Why a send or a receive failed. Only `InvalidData` and `TooLarge`
// descriptions ever reach the client (inside a `Failed` outcome).
struct IoError {
  enum class Kind {
    InvalidData,    // the answer is not UTF-8 or not JSON
    TooLarge,       // the answer cannot be held in memory; the rest is unread
    UnexpectedEof,  // the host closed the connection
    Other,
  };
  Kind kind;
  std::string description;
};

// Connects to the first candidate that accepts, or gives nothing when none
// does.
std::unique_ptr<Stream> connect_first(Env& env, const CandidateList& candidates);

// A host's answer as the bridge passes it on: the line as received, and its
// canonical text, which borrows the line's long strings instead of copying
// them. Whoever holds a Reply owns both; moving it leaves the line's bytes
// where they are, so the borrowed stretches stay valid.
struct Reply {
  json::TextBuffer line;
  json::Relayed text;
};

class Conn {
 public:
  explicit Conn(std::unique_ptr<Stream> stream);

  // Writes `message` as one compact line.
  std::optional<IoError> send(const json::Value& message);
  // Reads one line and relays it: the reply, or why there is none.
  std::variant<Reply, IoError> recv();
  // Takes back a reply that has been written: its buffers, with the memory
  // pages behind them, take the next answer, rather than pages that must be
  // faulted in afresh for every large answer.
  void reuse(Reply reply);

 private:
  std::unique_ptr<Stream> stream_;
  LineReader reader_;
  Reply spare_;
};

using ConnSlot = std::optional<Conn>;

struct NoReply {};
struct Failed {
  std::string text;  // "invalid response body: ..."
};
struct Unreachable {};

using ExchangeOutcome = std::variant<Reply, NoReply, Failed, Unreachable>;

// Delivers `message` to the host and, unless it is a notification, reads the
// host's answer. Opens a connection into `slot` when it is empty. Empties it
// only when an answer too large to hold was left half read, since whatever
// came next on that connection would be read as the next answer.
ExchangeOutcome try_exchange(Env& env, ConnSlot& slot, const CandidateList& candidates,
                             const json::Value& message, bool is_notification,
                             const json::Value* remembered_initialize);

}  // namespace zorvs_mcp
