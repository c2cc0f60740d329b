#pragma once
// A byte string in code page 437 of at most 32767 bytes. Joining past that
// limit is failure 5; running out of memory while joining or storing is 14.

#include <cstddef>
#include <string>
#include <string_view>

namespace ivra::console {

class CpString {
 public:
  static constexpr std::size_t max_length = 32767;

  CpString() = default;
  // From bytes already in code page 437. Longer than the limit: failure 5.
  CpString(std::string_view bytes);  // NOLINT(google-explicit-constructor)
  CpString(const char* bytes) : CpString(std::string_view(bytes)) {}         // NOLINT
  CpString(const std::string& bytes) : CpString(std::string_view(bytes)) {}  // NOLINT

  std::string_view bytes() const { return bytes_; }
  const std::string& str() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  unsigned char back() const { return static_cast<unsigned char>(bytes_.back()); }

  CpString& operator+=(const CpString& other);
  CpString& operator+=(char byte);
  friend CpString operator+(CpString left, const CpString& right) { return left += right; }

  friend bool operator==(const CpString&, const CpString&) = default;

 private:
  std::string bytes_;
};

}  // namespace ivra::console
