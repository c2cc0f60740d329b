#pragma once
// A JSON object written on one line, for scripts: strings, numbers, true,
// false, null and nested objects, in the order given. Strings are taken as
// UTF-8; what is not UTF-8 becomes U+FFFD, so that the line is always valid
// JSON, and every control character is escaped, so that nothing of a value
// acts on a terminal.

#include <optional>
#include <string>
#include <string_view>

namespace ivra::options {

// `text` as a JSON string, with its quotes.
std::string json_string(std::string_view text);

class JsonObject {
 public:
  JsonObject& text(std::string_view name, std::string_view value);
  JsonObject& text_or_null(std::string_view name, const std::optional<std::string>& value);
  JsonObject& number(std::string_view name, long long value);
  JsonObject& number(std::string_view name, std::optional<long long> value);
  JsonObject& boolean(std::string_view name, std::optional<bool> value);
  JsonObject& null(std::string_view name);
  JsonObject& object(std::string_view name, const JsonObject& value);

  // "{...}", no line end.
  std::string str() const { return body_ + "}"; }

 private:
  JsonObject& raw(std::string_view name, std::string_view value);
  std::string body_ = "{";
};

}  // namespace ivra::options
