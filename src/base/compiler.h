// Inlining hints for the inner loops, where inlining decides the speed.
#pragma once

#if defined(__GNUC__)
#define TOLVEK_INLINE [[gnu::always_inline]] inline
// After a lambda's parameters: kept out of the loop that calls it.
#define TOLVEK_COLD_LAMBDA __attribute__((noinline, cold))
// What the compiler may take as true, to leave out a test the code's logic makes needless.
#define TOLVEK_ASSUME(condition)               \
  do {                                         \
    if (!(condition)) __builtin_unreachable(); \
  } while (false)
#else
#define TOLVEK_INLINE inline
#define TOLVEK_COLD_LAMBDA
#define TOLVEK_ASSUME(condition) \
  do {                           \
  } while (false)
#endif
