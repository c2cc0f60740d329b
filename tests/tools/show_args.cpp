// A test program that shows what it was given: each argument in brackets on
// a line of its own, then its standard input copied to standard output. It
// ends with the exit status named by SHOW_ARGS_EXIT, 0 when unset.

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  for (int c = std::getchar(); c != EOF; c = std::getchar()) std::putchar(c);
  const char* status = std::getenv("SHOW_ARGS_EXIT");
  return status == nullptr ? 0 : std::atoi(status);
}
