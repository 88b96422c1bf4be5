// The floor of start-up: a static C++ program that prints one line, as
// md2script --version does. bench/startup.sh times both.
#include <cstdio>

int main() {
  std::fputs("md2script 1.0.0\n", stdout);
  return 0;
}
