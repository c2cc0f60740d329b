#pragma once
// How one string item is taken from a typed line: leading blanks skipped, an
// optional pair of double quotes that keeps everything inside, otherwise up
// to the first comma with trailing spaces dropped. A line with anything left
// after its item is not an answer, and is typed again.

#include <string_view>

namespace ivra::console {

struct StringItem {
  std::string_view item;  // a view into the line it was taken from
  bool ends_line = true;  // nothing but blanks after a closing quote, no comma
};

StringItem take_string_item(std::string_view line);

}  // namespace ivra::console
