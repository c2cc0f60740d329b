#pragma once
// The one way a host stand-in refuses: a message for standard error, after
// which the tool ends with exit status 1 and has changed nothing.

#include <stdexcept>
#include <string>

namespace ivra::tools {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ivra::tools
