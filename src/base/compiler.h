// Hints for the inner loops, where inlining and the tests left out decide the speed.
#pragma once

#if defined(__GNUC__)
#define TOLVEK_INLINE [[gnu::always_inline]] inline
// What the compiler may take as true, to leave out a test the code's logic makes needless.
#define TOLVEK_ASSUME(condition)               \
  do {                                         \
    if (!(condition)) __builtin_unreachable(); \
  } while (false)
#else
#define TOLVEK_INLINE inline
#define TOLVEK_ASSUME(condition) \
  do {                           \
  } while (false)
#endif
