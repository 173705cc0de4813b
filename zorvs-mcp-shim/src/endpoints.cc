/*
 * Adapts the bridge's Env to the host contract: a view forwards variable, home and temp-directory
 * lookups, and the contract's functions then decide the flavor, the data and legacy directories,
 * and the socket candidates. parse_flavor falls back to Auto when the variable is unset or not
 * valid UTF-8.
 */
#include "endpoints.h"

#include "utf8.h"

namespace zorvs_mcp {
namespace {

// The host contract looks the directories up through this view of the Env.
class EnvDirectories final : public zorvs::host::UserDirectories {
 public:
  explicit EnvDirectories(const Env& env) : env_(env) {}
  std::optional<std::string> get_var(const char* name) const override { return env_.get_var(name); }
  std::optional<std::string> user_home() const override { return env_.user_home(); }
  std::optional<std::string> user_temp_dir() const override { return env_.user_temp_dir(); }

 private:
  // Held by reference: each view is a temporary built for one contract call, so the Env outlives
  // it.
  const Env& env_;
};

}  // namespace

Flavor parse_flavor(const std::optional<std::string>& value) {
  // Unicode blanks are trimmed before the contract maps the name.
  if (!value || !is_valid_utf8(*value)) return Flavor::Auto;
  return zorvs::host::flavor_named(trim_unicode_space(*value));
}

std::string zorvs_dir(const Env& env) {
  return zorvs::host::app_data_dir(EnvDirectories(env));
}

std::string legacy_dir(const Env& env) {
  return zorvs::host::legacy_dir(EnvDirectories(env));
}

Endpoints resolve_endpoints(const Env& env) {
  const Flavor flavor = parse_flavor(env.get_var("ZORVS_MCP_FLAVOR"));
  return {flavor, zorvs::host::socket_candidates(flavor, EnvDirectories(env))};
}

std::optional<std::string_view> build_name(const std::string& path) {
  // A std::string can hold NUL bytes that a C path would cut short, so such a path is refused
  // instead of being truncated to a different socket.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return std::string_view(path);
}

}  // namespace zorvs_mcp
