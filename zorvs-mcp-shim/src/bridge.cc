#include "bridge.h"

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "conn.h"
#include "diagnostics.h"
#include "endpoints.h"
#include "json.h"
#include "launch.h"
#include "line_reader.h"
#include "message.h"
#include "offline.h"
#include "utf8.h"

namespace zorvs_mcp {
namespace {

// Writes `value` and a line feed with one write from `scratch`, which keeps
// its memory for the next answer. An answer that cannot be written, or
// held, is not written; write errors are ignored.
void write_response(Stream& out, const json::Value& value, json::TextBuffer& scratch) {
  scratch.clear();
  try {
    if (json::write(value, scratch)) {
      scratch.push_back('\n');
      (void)out.write(scratch.view());
    }
  } catch (const std::bad_alloc&) {
  }
  scratch.release_if_oversized();
}

// Writes the host's answer as its canonical text and a line feed, in one
// gather write; write errors are ignored.
void write_reply(Stream& out, const Reply& reply) {
  std::vector<std::string_view> spans = reply.text.spans();
  spans.push_back("\n");
  (void)out.write(spans);
}

// "ZORVS_SHIM_NO_AUTOLAUNCH" blocks launching when set to anything but
// nothing or "0"; the value is not trimmed.
bool launch_blocked_at_start(const Env& env) {
  auto value = env.get_var("ZORVS_SHIM_NO_AUTOLAUNCH");
  return value && is_valid_utf8(*value) && !value->empty() && *value != "0";
}

// The line without its "\n" and then one "\r".
std::string_view strip_line_end(std::string_view line) {
  if (line.ends_with('\n')) {
    line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return line;
}

class Bridge {
 public:
  explicit Bridge(Env& env)
      : env_(env),
        out_(env.standard_output()),
        endpoints_(resolve_endpoints(env)),
        launch_blocked_(launch_blocked_at_start(env)) {}

  // Handles one line of valid UTF-8 without its line end. False when it
  // could not be held in memory: the loop then ends as on a read error.
  bool handle_line(std::string_view line) {
    try {
      handle_text(line);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  void handle_text(std::string_view line) {
    if (trim_unicode_space(line).empty()) return;
    auto parsed = json::parse_valid_utf8(line);  // run_bridge checked it
    if (auto* error = std::get_if<json::ParseError>(&parsed)) {
      write_parse_error(error->description);
      return;
    }
    handle_message(std::get<json::Value>(parsed));
  }

  void write_parse_error(const std::string& description) {
    json::Value answer = {
        {"error", {{"code", -32700}, {"message", "parse error: " + description}}},
        {"id", nullptr},
        {"jsonrpc", "2.0"},
    };
    write_response(out_, answer, scratch_);
  }

  bool may_launch(const json::Value& message, bool notification) const {
    auto method = message_method(message);
    return !notification && method != "initialize" && method != "tools/list" &&
           endpoints_.flavor != Flavor::Dev && !launch_blocked_;
  }

  void handle_message(const json::Value& message) {
    const bool notification = is_notification(message);
    const auto method = message_method(message);
    // Only a request is replayed: hosts answer no notification, so replaying
    // one would leave the next exchange reading an answer that never comes.
    if (method == "initialize" && !notification) remembered_initialize_ = message;
    const bool gate_open = may_launch(message, notification);

    ExchangeOutcome outcome = exchange(message, notification);
    if (std::holds_alternative<Unreachable>(outcome)) {
      slot_.reset();
      if (gate_open) {
        auto second = launch_and_exchange(env_, endpoints_.candidates, message, notification, slot_,
                                          remembered());
        if (second) {
          outcome = std::move(*second);
        } else {
          launch_blocked_ = true;
        }
      }
    }

    std::string text;
    if (auto* reply = std::get_if<Reply>(&outcome)) {
      if (method == "tools/list") cache_tool_list(*reply);
      write_reply(out_, *reply);
      if (slot_) slot_->reuse(std::move(*reply));
      return;
    } else if (std::holds_alternative<NoReply>(outcome)) {
      return;
    } else if (auto* failed = std::get_if<Failed>(&outcome)) {
      text = std::move(failed->text);
    } else {
      text = unreachable_message(env_, endpoints_.flavor, endpoints_.candidates);
    }
    if (!notification) write_response(out_, offline_answer(message, text, env_), scratch_);
  }

  // Hands the "result" of a tools/list answer to the tool-list cache, as
  // the reply's text has it.
  void cache_tool_list(const Reply& reply) {
    if (auto result = reply.text.member_value("result")) update_tool_cache(*result, env_);
  }

  ExchangeOutcome exchange(const json::Value& message, bool notification) {
    return try_exchange(env_, slot_, endpoints_.candidates, message, notification, remembered());
  }

  const json::Value* remembered() const {
    return remembered_initialize_ ? &*remembered_initialize_ : nullptr;
  }

  Env& env_;
  Stream& out_;
  const Endpoints endpoints_;
  bool launch_blocked_;
  std::optional<json::Value> remembered_initialize_;
  ConnSlot slot_;
  json::TextBuffer scratch_;  // the bridge's own answers, built here
};

}  // namespace

int run_bridge(Env& env) {
  Bridge bridge(env);
  LineReader reader(env.standard_input());
  json::TextBuffer line;
  while (true) {
    auto result = reader.next(line);
    if (std::holds_alternative<LineReader::End>(result)) break;
    std::string error;
    if (auto* failed = std::get_if<SystemError>(&result)) {
      error = failed->description();
    } else if (!is_valid_utf8(line.view())) {
      error = "stream did not contain valid UTF-8";
    } else if (!bridge.handle_line(strip_line_end(line.view()))) {
      error = SystemError{ENOMEM}.description();
    }
    if (!error.empty()) {
      (void)env.standard_error().write("[zorvs-mcp] stdin read error: " + error + "\n");
      break;
    }
    line.release_if_oversized();
  }
  return 0;
}

}  // namespace zorvs_mcp
