#pragma once
// The listing of a PCBTEXT file, one line per record, as the board's own
// listing tool writes it.

#include <cstddef>
#include <string>

#include "tools/pcbtext.hpp"

namespace ivra::tools {

// The record number right-aligned in five columns, a blank, the colour
// digit, and a blank and the text without its trailing blanks when there is
// any; no line end.
std::string listing_line(const PcbText& file, std::size_t record);

// Every record from the header on, each line ended by CR LF as a DOS text
// file is.
std::string listing(const PcbText& file);

}  // namespace ivra::tools
