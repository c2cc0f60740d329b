#pragma once
// A refusal of the command interpreter itself, rather than of the program it
// was asked to run: the message for standard error and the status that
// ivra-command ends with, so that a caller can tell which one failed.

#include <string>

#include "platform/interpreter_status.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {

class CommandError : public ToolError {
 public:
  CommandError(platform::InterpreterStatus status, const std::string& message)
      : ToolError(message), status_(status) {}
  platform::InterpreterStatus status() const { return status_; }

 private:
  platform::InterpreterStatus status_;
};

}  // namespace ivra::tools
