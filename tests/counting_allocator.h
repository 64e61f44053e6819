#pragma once

// Replaces the global allocation functions of a test program with ones that count, per thread,
// so that a test can show that a piece of code allocates nothing. Include it in exactly one
// source file of the program.

#include <cstdlib>
#include <new>

namespace kalvestrin::testing {
// Per thread, so that work on other threads does not count against the code under test.
inline thread_local long allocationsOnThisThread = 0;
}  // namespace kalvestrin::testing

// They pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  ++kalvestrin::testing::allocationsOnThisThread;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
