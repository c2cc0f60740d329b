#pragma once
// The two ways the installer ends itself: the orderly end, and the report of
// a failure that the error route does not take.

#include <exception>

#include "console/console.hpp"

namespace ivra::installer {

// Thrown by end_program to unwind the run back to run_installer, which hands
// the exit status to main. Nothing catches it on the way.
struct ProgramEnded {};

// The row both result screens leave the cursor on, for the system prompt;
// the outcome line takes it on a terminal after every other ending too.
inline constexpr int kPromptRow = 23;

// The program's module name in the failure report, an eight-character field.
inline constexpr std::string_view kModuleName = "IVRAINST";

// The orderly end. With a failure or a break pending, and both standard
// streams the console, the key prompt comes first. Never returns.
[[noreturn]] void end_program(console::Console& console, bool pending);

// The report of failure `number` at driver step `step`, then the end.
[[noreturn]] void failure_report(console::Console& console, int number, int step);

// The report's text, without the line advances around it.
std::string failure_report_text(int number, int step);

}  // namespace ivra::installer
