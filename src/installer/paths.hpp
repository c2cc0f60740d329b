#pragma once
// The three questions asked inside the credit box.

#include "console/console.hpp"
#include "installer/state.hpp"

namespace ivra::installer {

// The prompts, 22 characters each, as code page 437 bytes.
inline constexpr std::string_view kPromptMkt = "  P\x83TH W\x88R\x88 F\x93\x96ND MKT ";
inline constexpr std::string_view kPromptPcbtext = "   P\x83TH PCBT\x88XT F\x8CL\x88  ";
inline constexpr std::string_view kPromptPpe = "  P\x83TH W\x88R\x88 F\x93\x96ND pp\x88 ";
static_assert(kPromptMkt.size() == 22 && kPromptPcbtext.size() == 22 && kPromptPpe.size() == 22);

// Appends a backslash unless the text already ends in one.
void ensure_trailing_backslash(console::CpString& dir);
void ask_path(console::Console& console, std::string_view prompt, console::CpString& target);
void ask_paths(console::Console& console, InstallerState& state);

}  // namespace ivra::installer
