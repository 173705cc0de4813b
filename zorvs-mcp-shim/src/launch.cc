/*
 * Finds the app bundle that holds the running executable and makes sure that app is running,
 * starting it through the host's launcher if it is not. It then probes the socket candidates until
 * one accepts or the deadline passes, and after a settle pause makes one exchange. Each step
 * depends on the one before it: no bundle, a failed launch or no accepting socket before the
 * deadline all give no outcome.
 */
#include "launch.h"

#include "host_contract.h"
#include "utf8.h"

namespace zorvs_mcp {
namespace {

// A lone "/" is kept, so the root never becomes empty; "a//" becomes "a".
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// "X.app" names a bundle; ".app", "app" and ".." do not.
bool is_bundle_name(std::string_view name) {
  // For "a.b.app", rfind finds the dot at 3 and the suffix is "app", so it is a bundle; for ".app"
  // the dot is at 0, so it is not.
  if (name.empty() || name == "." || name == ".." || name == "/") return false;
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "app";
}

}  // namespace

std::optional<std::string> find_launch_target(const Env& env) {
  auto exe = env.executable_path();
  if (!exe) return std::nullopt;
  std::string_view path = without_trailing_slashes(*exe);
  // Walks up one component at a time, so the nearest enclosing bundle wins: for
  // ".../A.app/Contents/Helpers/B.app/Contents/MacOS/shim" it stops at ".../B.app".
  while (!path.empty() && path != "/") {
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (is_bundle_name(name)) return std::string(path);
    // A relative path whose last component has been checked has no parent left to try.
    if (slash == std::string_view::npos) break;
    // A slash at position 0 leaves "/", which ends the loop.
    path = without_trailing_slashes(path.substr(0, slash == 0 ? 1 : slash));
  }
  return std::nullopt;
}

bool app_is_running(Env& env, const std::string& target) {
  std::string pattern = lossy_utf8(target) + "/Contents/MacOS/";
  // Only exit status 0 counts as running; any other status, including pgrep being absent, leads to
  // a launch.
  return env.run_program("/usr/bin/pgrep", {"-f", pattern}) == 0;
}

std::optional<ExchangeOutcome> launch_and_exchange(Env& env, const CandidateList& candidates,
                                                   const json::Value& message, bool is_notification,
                                                   ConnSlot& slot,
                                                   const json::Value* remembered_initialize) {
  auto target = find_launch_target(env);
  if (!target) return std::nullopt;
  if (!app_is_running(env, *target)) {
    auto status = env.run_program(zorvs::host::kLauncher, zorvs::host::launch_arguments(*target));
    if (status != 0) return std::nullopt;
  }
  // The deadline is tested only at the start of a pass, so a pass already under way still
  // finishes.
  const auto deadline = env.now() + kLaunchDeadline;
  while (env.now() < deadline) {
    if (connect_first(env, candidates)) {
      // The probe is closed at once: the host accepts connections that
      // close without data.
      env.sleep_for(kSettlePause);
      // Whatever try_exchange yields, even Unreachable, is returned as an outcome once a probe has
      // connected.
      return try_exchange(env, slot, candidates, message, is_notification, remembered_initialize);
    }
    env.sleep_for(kProbePause);
  }
  return std::nullopt;
}

}  // namespace zorvs_mcp
