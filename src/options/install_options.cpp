#include "options/install_options.hpp"

#include <cstdint>

#include "console/item_rule.hpp"
#include "console/line_editor.hpp"
#include "platform/cp437.hpp"

namespace ivra::options {

namespace {

constexpr std::size_t kPpe = 2;  // the third question's option

std::optional<std::size_t> answer_option(std::string_view name) {
  for (std::size_t i = 0; i < kAnswerOptions.size(); ++i)
    if (kAnswerOptions[i] == name) return i;
  return std::nullopt;
}

// "--a", "--a and --b", "--a, --b and --c"
std::string listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// The next UTF-8 character of `text` at `at`, moving `at` past it; empty
// for a byte sequence that is not one.
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  std::size_t more = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + more > text.size()) return std::nullopt;
  for (std::size_t i = 0; i < more; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (value < kLeast[more] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
    return std::nullopt;
  return value;
}

// The switch an option without a value sets; null for another option.
bool* flag_option(std::string_view name, InstallOptions& options, bool& uninstall) {
  if (name == "--dry-run") return &options.dry_run;
  if (name == "--uninstall") return &uninstall;
  if (name == "--require-ppe") return &options.require_ppe;
  if (name == "--json") return &options.json;
  if (name == "--quiet" || name == "-q") return &options.quiet;
  return nullptr;
}

// A value given as the next argument is not one that is empty or starts
// with "-": those can only be given after "=".
std::optional<std::string> separate_value_problem(std::string_view name, std::string_view value) {
  const std::string option(name);
  if (value.empty())
    return option + " needs a folder, not an empty argument (an empty answer is " + option + "=)";
  if (value.front() == '-') {
    return option + " needs a folder, not " + std::string(value) +
           " (a folder whose name starts with \"-\" is given as " + option + "=" +
           std::string(value) + ")";
  }
  return std::nullopt;
}

}  // namespace

TypedAnswer typed_answer(std::string_view utf8) {
  TypedAnswer answer;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto character = next_utf8(utf8, at);
    if (!character) {
      answer.problem = "is not UTF-8 text";
      return answer;
    }
    const auto byte = platform::cp437_from_unicode(*character);
    if (!byte) {
      answer.problem = "holds a character that code page 437 has not";
      return answer;
    }
    // At a question these are editing keys, not text.
    if (*byte < 32 || *byte == 127) {
      answer.problem = "holds a control character";
      return answer;
    }
    answer.bytes += static_cast<char>(*byte);
  }
  if (answer.bytes.size() > console::LineState::max_text) {
    answer.problem = "is longer than the " + std::to_string(console::LineState::max_text) +
                     " characters an answer holds";
  } else if (!console::take_string_item(answer.bytes).ends_line) {
    // At the question it would be answered with "Redo from start".
    answer.problem =
        "is not one answer: a comma goes between double quotes, and nothing after them";
  }
  return answer;
}

SplitCommandLine split_command_line(int argc, const char* const* argv) {
  SplitCommandLine split;
  auto misuse = [&](std::string problem) {
    if (!split.problem) split.problem = std::move(problem);
  };
  std::array<std::optional<std::string_view>, 3> given;
  bool uninstall = false;
  split.rest.push_back(argc > 0 ? argv[0] : "ivra-install");
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The end of the options, or an operand: the common parser's to judge.
    if (arg == "--" || arg.size() < 2 || arg[0] != '-') break;
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = arg.substr(equals + 1);
    if (const auto which = answer_option(name)) {
      if (!value) {
        if (i + 1 >= argc) {
          misuse(std::string(name) + " needs a folder");
          continue;
        }
        value = argv[++i];
        // A forgotten folder would otherwise take the next option as one
        // (--ppe-dir --dry-run, a real install). Such a value is still
        // taken, so that it is not read as an option either.
        if (const auto problem = separate_value_problem(name, *value)) {
          misuse(*problem);
          continue;
        }
      }
      if (given[*which]) misuse(std::string(name) + " is given more than once");
      given[*which] = value;
    } else if (bool* flag = flag_option(name, split.options, uninstall)) {
      if (value) misuse(std::string(name) + " takes no value");
      *flag = true;
    } else {
      split.rest.push_back(argv[i]);
    }
  }
  for (; i < argc; ++i) split.rest.push_back(argv[i]);

  split.options.job = uninstall ? Job::uninstall : Job::install;
  // An uninstall sets the entry back through the utility, in the text
  // file: it has no use for the PPE's folder.
  if (uninstall && given[kPpe]) misuse("--ppe-dir has no use with --uninstall");
  if (uninstall && split.options.require_ppe) misuse("--require-ppe has no use with --uninstall");
  const std::size_t wanted = uninstall ? 2 : 3;
  std::vector<std::string_view> present;
  std::vector<std::string_view> missing;
  for (std::size_t q = 0; q < wanted; ++q)
    (given[q] ? present : missing).push_back(kAnswerOptions[q]);
  if (!present.empty() && !missing.empty()) {
    std::vector<std::string_view> all(kAnswerOptions.begin(), kAnswerOptions.begin() + wanted);
    misuse(listed(all) + " go together" + (uninstall ? " with --uninstall" : "") +
           "; missing: " + listed(missing));
  }
  if (missing.empty()) {
    for (std::size_t q = 0; q < wanted; ++q) {
      TypedAnswer answer = typed_answer(*given[q]);
      if (answer.problem) {
        misuse(std::string(kAnswerOptions[q]) + " " + std::string(*given[q]) + " " +
               *answer.problem);
      }
      split.options.answers.push_back(std::move(answer.bytes));
    }
  }
  // Quiet, nobody is there to answer.
  if (split.options.quiet && !missing.empty())
    misuse("--quiet needs the answers as options: " + listed(missing));
  if (split.problem) split.options.answers.clear();
  return split;
}

}  // namespace ivra::options
