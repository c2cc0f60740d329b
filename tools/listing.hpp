#pragma once
// The listing of a PCBTEXT file, one line per record, as the board's own
// listing tool writes it.

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/pcbtext.hpp"

namespace ivra::tools {

// The record number right-aligned in five columns, a blank, the colour
// digit, and a blank and the text without its trailing blanks when there is
// any; no line end.
std::string listing_line(const PcbText& file, std::size_t record);

// A record's text for a terminal: each byte as its code page 437 picture in
// UTF-8, control bytes included (byte 0 as the symbol for null), so that
// nothing in it acts on the terminal.
std::string terminal_text(std::string_view text);

// Every record from the header on, each line ended by CR LF as a DOS text
// file is.
std::string listing(const PcbText& file);

}  // namespace ivra::tools
