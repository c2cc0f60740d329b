#pragma once
// Processes a test leaves behind. A program that starts another in the
// background and ends (or is killed) without it leaves an orphan, which the
// kernel hands to the nearest subreaper: while a test adopts orphans, that
// is the test process itself, so every such orphan is one of its children
// and can be found there.

#include <chrono>
#include <string>

namespace ivra::test {

// From now on, orphans of the processes this one starts become its children.
void adopt_orphans();

// The children of this process still running once `patience` has passed
// for the ending ones to end, one "pid command line" per line; empty when
// none is left. Those that end are reaped, and those left over are killed
// and reaped, so that one test's leftover never reaches the next.
std::string processes_left_behind(std::chrono::milliseconds patience = std::chrono::seconds(10));

}  // namespace ivra::test
