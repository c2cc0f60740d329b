#pragma once
// The three questions asked inside the credit box.

#include <functional>

#include "console/console.hpp"
#include "installer/state.hpp"
#include "platform/cp437.hpp"

namespace ivra::installer {

using namespace platform::literals;

// The prompts, 22 characters each.
inline constexpr std::string_view kPromptMkt = "  PâTH WêRê FôûND MKT "_cp437;
inline constexpr std::string_view kPromptPcbtext = "   PâTH PCBTêXT FîLê  "_cp437;
inline constexpr std::string_view kPromptPpe = "  PâTH WêRê FôûND ppê "_cp437;
static_assert(kPromptMkt.size() == 22 && kPromptPcbtext.size() == 22 && kPromptPpe.size() == 22);

// Appends a backslash unless the text already ends in one.
void ensure_trailing_backslash(console::CpString& dir);
void ask_path(console::Console& console, std::string_view prompt, console::CpString& target);
// The three questions in order. `asking` is told the number (1 to 3) of each
// question as it is asked, so that a run that ends there can say where.
void ask_paths(console::Console& console, InstallerState& state,
               const std::function<void(int question)>& asking = {});

}  // namespace ivra::installer
