// Inlining hints for the inner loops, where inlining decides the speed.
#pragma once

#if defined(__GNUC__)
#define TOLVEK_INLINE [[gnu::always_inline]] inline
// After a lambda's parameters: kept out of the loop that calls it.
#define TOLVEK_COLD_LAMBDA __attribute__((noinline, cold))
#else
#define TOLVEK_INLINE inline
#define TOLVEK_COLD_LAMBDA
#endif
