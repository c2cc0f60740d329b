#include "console/cp_string.hpp"

#include <new>

#include "console/failure.hpp"

namespace ivra::console {

namespace {
void check_length(std::size_t n) {
  if (n > CpString::max_length) throw Failure(failure::illegal_function_call);
}
}  // namespace

CpString::CpString(std::string_view bytes) {
  check_length(bytes.size());
  try {
    bytes_.assign(bytes);
  } catch (const std::bad_alloc&) {
    throw Failure(failure::out_of_string_space);
  }
}

CpString& CpString::operator+=(const CpString& other) {
  check_length(bytes_.size() + other.bytes_.size());
  try {
    bytes_ += other.bytes_;
  } catch (const std::bad_alloc&) {
    throw Failure(failure::out_of_string_space);
  }
  return *this;
}

CpString& CpString::operator+=(char byte) {
  check_length(bytes_.size() + 1);
  try {
    bytes_ += byte;
  } catch (const std::bad_alloc&) {
    throw Failure(failure::out_of_string_space);
  }
  return *this;
}

}  // namespace ivra::console
