/*
 * Words an error number as strerror's text followed by "(os error N)".
 */
#include "env.h"

#include <cstring>

namespace zorvs_mcp {

std::string SystemError::description() const {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zorvs_mcp
