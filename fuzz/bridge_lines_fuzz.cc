// The bridge's line handling: arbitrary bytes on standard input, relayed to a
// scripted host that also misbehaves on request, never crash the bridge, and
// every line it writes to standard output is one valid JSON text in the
// bridge's compact form. The loop runs in this process over an Env in
// memory, whose host answers on the bridge's socket path.
#include <boost/json.hpp>

#include <string>
#include <string_view>

#include "bridge.h"
#include "fake_env.h"
#include "fuzz/fuzz_target.h"
#include "host_contract.h"
#include "json.h"
#include "message.h"

namespace {

using zorvs::fuzz::require;
namespace json = zorvs_mcp::json;

// What the host writes back to a request, and whether it then closes the
// connection. A method naming one of the faults below makes the host
// misbehave in that way; any other request is echoed.
struct HostTurn {
  std::string bytes;
  bool close = false;
};

HostTurn host_turn(const json::Value& message) {
  const std::string_view method = zorvs_mcp::message_method(message).value_or("");
  auto names = [method](std::string_view fault) {
    return method.find(fault) != std::string_view::npos;
  };
  if (names("fault/close")) return {"", true};
  if (names("fault/cut")) return {"{\"id\":1,\"res", true};
  if (names("fault/text")) return {"not json\n"};
  if (names("fault/bytes")) return {"\"\xFF\xFE\"\n"};
  if (names("fault/blank")) return {"\n"};
  if (names("fault/deep")) return {std::string(1000, '[') + std::string(1000, ']') + "\n"};
  const json::Value* id = zorvs_mcp::message_id(message);
  json::Value answer = {
      {"id", id ? *id : json::Value(nullptr)}, {"jsonrpc", "2.0"}, {"result", {{"echo", method}}}};
  std::string line = json::to_text(answer) + "\n";
  if (names("fault/two")) return {line + line};
  if (names("fault/unterminated")) return {line.substr(0, line.size() - 1), true};
  return {line};
}

// Answers what the bridge waits for: every request, and the initialize that
// opens a connection, which the bridge replays on each new one.
zorvs_mcp::testing::Answer serve_line(bool opening_line, const std::string& line) {
  auto parsed = json::parse(line);
  const auto* message = std::get_if<json::Value>(&parsed);
  require(message != nullptr, "the bridge sends the host valid JSON lines");
  const bool opening = opening_line && zorvs_mcp::message_method(*message) == "initialize";
  if (!opening && zorvs_mcp::is_notification(*message)) return {};
  HostTurn turn = host_turn(*message);
  return {turn.bytes, turn.close};
}

void check_answers(std::string_view out) {
  require(out.empty() || out.back() == '\n', "every answer ends with a line feed");
  boost::json::parse_options any_depth;
  any_depth.max_depth = std::size_t{1} << 20;
  for (size_t nl; (nl = out.find('\n')) != std::string_view::npos; out.remove_prefix(nl + 1)) {
    const std::string_view line = out.substr(0, nl);
    boost::system::error_code ec;
    (void)boost::json::parse(line, ec, {}, any_depth);
    require(!ec, "every answer is valid JSON");
    auto parsed = json::parse(line);
    const auto* value = std::get_if<json::Value>(&parsed);
    require(value && json::to_text(*value) == line, "every answer is written in compact form");
  }
}

void check_error_output(std::string_view err) {
  if (err.empty()) return;
  require(err.starts_with("[zorvs-mcp] stdin read error: ") && err.ends_with("\n") &&
              err.find('\n') == err.size() - 1,
          "standard error holds at most the one read-error line");
}

}  // namespace

ZORVS_FUZZ_TARGET(bridge_lines) {
  zorvs_mcp::testing::FakeEnv env;
  env.vars = {{"HOME", "/h"}, {"ZORVS_SHIM_NO_AUTOLAUNCH", "1"}};
  env.in.input.assign(reinterpret_cast<const char*>(data), size);
  auto& host = env.hosts["/h/Library/Application Support/" +
                         std::string(zorvs::host::kAppIdentifier) + "/mcp.sock"];
  host.answer = [&host](const std::string& line) {
    return serve_line(host.transcript.back().size() == 1, line);
  };
  require(zorvs_mcp::run_bridge(env) == 0, "the loop always returns 0");
  check_answers(env.out.output);
  check_error_output(env.err.output);
  require(env.runs.empty(), "no program is started while launching is blocked");
  return 0;
}
