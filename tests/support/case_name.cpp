/*
 * Turns any text into a name made of ASCII letters, digits and underscores. case_name walks the
 * text from left to right and cuts it into words: a run of letters and digits, a key name in angle
 * brackets, which key_word spells, or a single other byte, which word_of spells. The words are
 * then joined, so the result depends on the text alone.
 */
#include "support/case_name.hpp"

#include <cstdio>
#include <vector>

namespace ivra::test {

namespace {

// Written out as ASCII ranges, so the locale has no say and a negative char is simply refused.
bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string word_of(char c) {
  switch (c) {
    case ' ':
      return "sp";
    case '\t':
      return "tab";
    case '\n':
      return "lf";
    case '\r':
      return "cr";
    case '"':
      return "q";
    case '\'':
      return "apos";
    case ',':
      return "comma";
    case '.':
      return "dot";
    case ':':
      return "colon";
    case ';':
      return "semi";
    case '\\':
      return "bsl";
    case '/':
      return "slash";
    case '-':
      return "minus";
    case '+':
      return "plus";
    case '=':
      return "eq";
    case '_':
      return "us";
    case '(':
      return "lp";
    case ')':
      return "rp";
    case '[':
      return "lbr";
    case ']':
      return "rbr";
    case '{':
      return "lbrace";
    case '}':
      return "rbrace";
    case '<':
      return "lt";
    case '>':
      return "gt";
    case '^':
      return "caret";
    case '@':
      return "at";
    case '!':
      return "bang";
    case '?':
      return "qm";
    case '*':
      return "star";
    case '#':
      return "hash";
    case '$':
      return "dollar";
    case '%':
      return "pct";
    case '&':
      return "amp";
    case '|':
      return "bar";
    case '~':
      return "tilde";
    case '`':
      return "bq";
    default: {
      char hex[8];
      // Without the cast a negative char would be widened with its sign and print as FFFFFF83
      // rather than 83.
      std::snprintf(hex, sizeof hex, "x%02X", static_cast<unsigned char>(c));
      return hex;
    }
  }
}

// A key name of the notation, without its brackets, as one word.
std::string key_word(std::string_view name) {
  std::string out;
  // The length test leaves a bare "C-" to become Cminus, and a single modifier is taken off: "C-R"
  // gives CtrlR, "A--" gives Altminus.
  if (name.size() > 2 && name[1] == '-') {
    if (name[0] == 'C') out = "Ctrl";
    if (name[0] == 'A') out = "Alt";
    if (name[0] == 'S') out = "Shift";
    if (!out.empty()) name.remove_prefix(2);
  }
  for (char c : name) out += is_alnum(c) ? std::string(1, c) : word_of(c);
  return out;
}

}  // namespace

std::string case_name(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (is_alnum(c)) {
      std::size_t end = i;
      while (end < text.size() && is_alnum(text[end])) ++end;
      words.emplace_back(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '<') {
      const std::size_t close = text.find('>', i + 1);
      // "<>" holds no name, so it becomes lt_gt; a '<' that is never closed becomes lt.
      if (close != std::string_view::npos && close > i + 1) {
        words.push_back(key_word(text.substr(i + 1, close - i - 1)));
        i = close + 1;
        continue;
      }
    }
    words.push_back(word_of(c));
    ++i;
  }
  // front() below needs at least one word.
  if (words.empty()) return "empty";
  std::string out = words.front();
  for (std::size_t w = 1; w < words.size(); ++w) out += "_" + words[w];
  return out;
}

}  // namespace ivra::test
