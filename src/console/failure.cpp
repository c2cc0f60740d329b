#include "console/failure.hpp"

namespace ivra::console {

std::string_view failure_message(int number) {
  switch (number) {
    case failure::illegal_function_call:
      return "Illegal function call";
    case failure::out_of_memory:
      return "Out of memory";
    case failure::out_of_string_space:
      return "Out of string space";
    case failure::string_formula_too_complex:
      return "String formula too complex";
    case failure::input_past_end:
      return "Input past end of file";
    case failure::out_of_stack_space:
      return "Out of stack space";
    case failure::string_space_corrupt:
      return "String space corrupt";
    case failure::dos_arena_error:
      return "DOS memory-arena error";
    case failure::far_heap_corrupt:
      return "Far heap corrupt";
    default:
      return "Unprintable error";
  }
}

const char* Failure::what() const noexcept {
  return failure_message(number_).data();
}

}  // namespace ivra::console
