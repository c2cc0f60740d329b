// The JSON writer: every string comes out as valid JSON whatever its bytes,
// with nothing in it that acts on a terminal; and the outcome object has
// the contract's fields in their order.
#include "options/json.hpp"

#include <gtest/gtest.h>

#include "options/outcome_json.hpp"

namespace ivra::options {
namespace {

TEST(Json, StringsAreEscapedAndAlwaysValid) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", R"("")"},
      {R"(C:\PPE\ivra.ppe)", R"("C:\\PPE\\ivra.ppe")"},
      {R"(say "yes")", R"("say \"yes\"")"},
      {"tab\tnew\nline\rend", R"("tab\tnew\nline\rend")"},
      // Escape, BEL, NUL and DEL would act on a terminal or end a C string.
      {std::string("\x1b]2;x\x07\0\x7f", 8), R"("\u001b]2;x\u0007\u0000\u007f")"},
      // UTF-8 as it is, of every length.
      {"Caf\xC3\xA9 \xE2\x96\x91 \xF0\x9F\x98\x80",
       "\"Caf\xC3\xA9 \xE2\x96\x91 \xF0\x9F\x98\x80\""},
      // What is not UTF-8 becomes U+FFFD, byte by byte: a stray byte, a
      // lead byte cut short, an overlong form, a surrogate, past U+10FFFF.
      {"a\x82z", "\"a\xEF\xBF\xBDz\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.in), c.out) << c.in;
}

TEST(Json, AnObjectKeepsItsFieldsInOrder) {
  JsonObject inner;
  inner.text("a", "x").null("b");
  JsonObject object;
  object.text("s", "v")
      .number("n", -3)
      .number("none", std::optional<long long>())
      .boolean("t", true)
      .boolean("f", false)
      .boolean("u", std::nullopt)
      .text_or_null("maybe", std::nullopt)
      .object("o", inner);
  EXPECT_EQ(object.str(), R"({"s":"v","n":-3,"none":null,"t":true,"f":false,"u":null,"maybe":null,)"
                          R"("o":{"a":"x","b":null}})");
  EXPECT_EQ(JsonObject().str(), "{}");
}

TEST(Json, TheOutcomeObjectHasTheContractsFields) {
  installer::Outcome o;
  o.kind = installer::OutcomeKind::installed;
  o.command = R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe")";
  // Entry 418's bytes are code page 437: 0x82 is é, 0x01 its picture ☺.
  Observed seen{std::string("Caf\x82\x01"), std::string(R"(!C:\PPE\ivra.ppe)"), true};
  EXPECT_EQ(
      outcome_json(o, seen, 0),
      R"({"action":"install","outcome":"changed","dry_run":false,"reason":null,"status":0,)"
      "\"entry\":{\"before\":\"Caf\xC3\xA9\xE2\x98\xBA\",\"after\":\"!C:\\\\PPE\\\\ivra.ppe\"},"
      R"("ppe_found":true,"command":"C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 )"
      R"(\"!C:\\PPE\\ivra.ppe\"","utility_status":0})");
  // Stopped at a question: no command, nothing of the board read.
  installer::Outcome stopped;
  stopped.kind = installer::OutcomeKind::break_key;
  EXPECT_EQ(outcome_json(stopped, {}, 1),
            R"({"action":"install","outcome":"failed","dry_run":false,"reason":"stopped",)"
            R"("status":1,"entry":{"before":null,"after":null},"ppe_found":null,"command":null,)"
            R"("utility_status":null})");
}

}  // namespace
}  // namespace ivra::options
