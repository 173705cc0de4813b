/*
 * Builds answers to a JSON-RPC request without the host, keyed on its method. Initialize echoes
 * the client's protocol version, and tools/list serves the last known tool list. Tools/call
 * returns a text result marked as an error, and any other method gets an error carrying the given
 * reason. The tool-list cache is written by update_tool_cache and read back by offline_tool_list,
 * both through tool_cache_path.
 */
#include "offline.h"

#include "endpoints.h"
#include "files.h"
#include "message.h"
#include "utf8.h"

namespace zorvs_mcp {
namespace {

constexpr std::string_view kCacheFileName = "mcp-tools-cache.json";
constexpr std::string_view kSeedFileName = "tools-seed.json";
constexpr std::string_view kDefaultProtocolVersion = "2025-06-18";

// A file that is not valid UTF-8 is treated as missing.
std::optional<std::string> read_utf8_file(const Env& env, const std::string& path) {
  auto content = env.read_file(path);
  if (!content || !is_valid_utf8(*content)) return std::nullopt;
  return content;
}

// Unparseable text, or text without a non-empty tools array, gives nothing, so the caller moves on
// to the next source.
std::optional<json::Value> usable_tools_in(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto parsed = json::parse(*text);
  auto* value = std::get_if<json::Value>(&parsed);
  if (!value) return std::nullopt;
  return non_empty_tools(std::move(*value));
}

// The last known tool list: the cache, the legacy cache when the cache
// cannot be read at all, the seed shipped beside the executable, or none.
json::Value offline_tool_list(const Env& env) {
  // The legacy cache is read only when the current one cannot be read or is not UTF-8. A readable
  // cache with an empty list goes straight on to the seed.
  auto cache = read_utf8_file(env, tool_cache_path(env));
  if (!cache) cache = read_utf8_file(env, legacy_dir(env) + "/" + std::string(kCacheFileName));
  if (auto tools = usable_tools_in(cache)) return std::move(*tools);

  if (auto exe = env.executable_path()) {
    if (auto dir = parent_dir(*exe)) {
      // This avoids a doubled slash when the executable lies in "/": the path becomes
      // "/tools-seed.json".
      std::string seed_path = *dir == "/" ? "/" : *dir + "/";
      seed_path.append(kSeedFileName);
      if (auto tools = usable_tools_in(read_utf8_file(env, seed_path))) return std::move(*tools);
    }
  }
  // With no usable source, tools/list still gets a result, an empty tools array.
  return json::Value{{"tools", json::Value(boost::json::array_kind)}};
}

json::Value initialize_result(const json::Value& request) {
  // The default applies when params or its protocolVersion is missing or not a string.
  std::string_view version = kDefaultProtocolVersion;
  const auto* object = request.if_object();
  const auto* params = object ? object->if_contains("params") : nullptr;
  if (params && params->is_object()) {
    const auto* given = params->get_object().if_contains("protocolVersion");
    if (given && given->is_string()) version = given->get_string();
  }
  return json::Value{
      {"capabilities", {{"tools", json::Value(boost::json::object_kind)}}},
      {"protocolVersion", version},
      {"serverInfo", {{"name", "zorvs"}, {"version", "0.1.0"}}},
  };
}

}  // namespace

std::string tool_cache_path(const Env& env) {
  return zorvs_dir(env) + "/" + std::string(kCacheFileName);
}

std::optional<json::Value> non_empty_tools(json::Value value) {
  const auto* object = value.if_object();
  const auto* tools = object ? object->if_contains("tools") : nullptr;
  // A "tools" that is missing, not an array or empty rejects the whole value.
  if (!tools || !tools->is_array() || tools->get_array().empty()) return std::nullopt;
  return value;
}

json::Value offline_answer(const json::Value& request, std::string_view text, const Env& env) {
  const json::Value* id = message_id(request);
  boost::json::object answer;
  // A request without an id is answered with a null id.
  answer["id"] = id ? *id : json::Value(nullptr);
  answer["jsonrpc"] = "2.0";
  auto method = message_method(request);
  if (method == "initialize") {
    answer["result"] = initialize_result(request);
  } else if (method == "tools/list") {
    answer["result"] = offline_tool_list(env);
  } else if (method == "tools/call") {
    answer["result"] = {{"content", {{{"text", text}, {"type", "text"}}}}, {"isError", true}};
  } else {
    answer["error"] = {{"code", -32603}, {"message", text}};
  }
  return answer;
}

void update_tool_cache(std::span<const std::string_view> result, Env& env) {
  const std::string path = tool_cache_path(env);
  // The directory is created first so that the first write can succeed. Its result is not checked.
  if (auto dir = parent_dir(path)) env.create_directories(*dir);
  env.replace_file(path, result);
}

}  // namespace zorvs_mcp
