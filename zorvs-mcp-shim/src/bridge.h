// The bridge's main loop: reads client messages line by line, relays each to
// the host, and writes back the host's answer or one built offline.
#pragma once

#include "env.h"

namespace zorvs_mcp {

// Runs the loop over `env`'s standard streams until standard input ends or
// fails. Always returns 0.
int run_bridge(Env& env);

}  // namespace zorvs_mcp
