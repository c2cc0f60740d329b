// The string item taken from a typed line, and whether the line ends with it.
#include "console/item_rule.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.hpp"

namespace ivra::console {
namespace {

struct ItemCase {
  std::string line;
  std::string item;
  bool ends_line;
};

void PrintTo(const ItemCase& c, std::ostream* os) {
  *os << "line " << testing::PrintToString(c.line);
}

class ItemRule : public testing::TestWithParam<ItemCase> {};

TEST_P(ItemRule, TakesOneItem) {
  const ItemCase& c = GetParam();
  const StringItem got = take_string_item(c.line);
  EXPECT_EQ(std::string(got.item), c.item) << "line [" << c.line << "]";
  EXPECT_EQ(got.ends_line, c.ends_line) << "line [" << c.line << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRule,
    testing::Values(
        // Blanks: spaces, tabs and line feeds before the item; only spaces after.
        ItemCase{"", "", true}, ItemCase{"   ", "", true}, ItemCase{" \t\n ", "", true},
        ItemCase{"  C:\\PCB\\", "C:\\PCB\\", true}, ItemCase{"C:\\PCB   ", "C:\\PCB", true},
        ItemCase{"ab \t", "ab \t", true}, ItemCase{"a b  c ", "a b  c", true},
        ItemCase{"MiXeD", "MiXeD", true},
        // Commas outside quotes end the item and leave text after it.
        ItemCase{"a,b", "a", false}, ItemCase{"a b , c", "a b", false}, ItemCase{",", "", false},
        ItemCase{"abc,", "abc", false},
        // Quotes keep everything inside them.
        ItemCase{"\"a, b \"", "a, b ", true}, ItemCase{"  \"x\"  \t", "x", true},
        ItemCase{"\"\"", "", true}, ItemCase{"\"x\" y", "x", false}, ItemCase{"\"x\",", "x", false},
        ItemCase{"\"x\"\"", "x", false},
        // A lone quote takes the rest of the line, trailing blanks included.
        ItemCase{"\"abc  ", "abc  ", true}, ItemCase{"\"", "", true},
        // A quote that is not the first character is an ordinary one.
        ItemCase{"ab\"c\"", "ab\"c\"", true}, ItemCase{"a\"b,c\"", "a\"b", false}),
    [](const auto& p) { return test::case_name(p.param.line); });

}  // namespace
}  // namespace ivra::console
