// Hints for the inner loops, where inlining and the tests left out decide the speed.
#pragma once

#if defined(__GNUC__)
#define TOLVEK_INLINE [[gnu::always_inline]] inline
// The same for a lambda, written after its parameters.
#define TOLVEK_INLINE_LAMBDA __attribute__((always_inline))
// What the compiler may take as true, to leave out a test the code's logic makes needless.
#define TOLVEK_ASSUME(condition)               \
  do {                                         \
    if (!(condition)) __builtin_unreachable(); \
  } while (false)
#else
#define TOLVEK_INLINE inline
#define TOLVEK_INLINE_LAMBDA
#define TOLVEK_ASSUME(condition) \
  do {                           \
  } while (false)
#endif
