#pragma once
// Run-time failures. Every failure is a number; 1 to 255 can be routed to the
// abort screen, larger numbers are internal and only ever reported.

#include <exception>
#include <string_view>
#include <utility>

namespace ivra::console {

namespace failure {
inline constexpr int illegal_function_call = 5;
inline constexpr int out_of_memory = 7;
inline constexpr int out_of_string_space = 14;
inline constexpr int string_formula_too_complex = 16;
inline constexpr int input_past_end = 62;
// Internal failures.
inline constexpr int out_of_stack_space = 256;
inline constexpr int string_space_corrupt = 257;
inline constexpr int dos_arena_error = 258;
inline constexpr int far_heap_corrupt = 259;
}  // namespace failure

constexpr bool is_routable(int number) {
  return number >= 1 && number <= 255;
}

// The message of a failure number; "Unprintable error" for one without.
std::string_view failure_message(int number);

class Failure : public std::exception {
 public:
  explicit Failure(int number) : number_(number) {}
  int number() const { return number_; }
  const char* what() const noexcept override;

 private:
  int number_;
};

// Not failures: the ways the console itself ends the program.
enum class StopReason {
  break_key,    // Ctrl+C / Ctrl+Break while a line was typed: "*Break*" already written
  input_ended,  // the end of redirected standard input while keys were polled
  // SIGTERM or SIGHUP while the command ran: passed on to it, waited for;
  // the program is to die of it with nothing more drawn.
  ending_signal,
  // A dry run reached the command, which was shown and not started.
  dry_run,
};

class Stop : public std::exception {
 public:
  explicit Stop(StopReason reason) : reason_(reason) {}
  StopReason reason() const { return reason_; }
  const char* what() const noexcept override { return "program stop"; }

 private:
  StopReason reason_;
};

}  // namespace ivra::console
