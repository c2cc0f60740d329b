#include "console/item_rule.hpp"

namespace ivra::console {

namespace {

// The blanks around an item: spaces, tabs and line feeds.
constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::size_t skip_blanks(std::string_view line, std::size_t at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  return at;
}

}  // namespace

StringItem take_string_item(std::string_view line) {
  std::size_t at = skip_blanks(line, 0);
  if (at < line.size() && line[at] == '"') {
    const std::size_t start = at + 1;
    const std::size_t close = line.find('"', start);
    if (close == std::string_view::npos) return {line.substr(start), true};
    const std::size_t rest = skip_blanks(line, close + 1);
    return {line.substr(start, close - start), rest == line.size()};
  }
  const std::size_t comma = line.find(',', at);
  std::string_view item = line.substr(at, comma == std::string_view::npos ? comma : comma - at);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return {item, comma == std::string_view::npos};
}

}  // namespace ivra::console
