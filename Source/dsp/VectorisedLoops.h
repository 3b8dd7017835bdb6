// What lets the chain's and the room's loops vectorise: a compiler setting, and the mark of passes built for several instruction sets.
#pragma once

// Included first by the files whose loops are meant to vectorise.
//
// GCC, unlike Clang and MSVC, assumes by default that a float operation may
// trap, and then keeps every comparison in a loop as a branch, which stops it
// vectorising. Nothing in those files reads the floating-point exception
// flags. The pragma must come before every include, so that the inline
// functions these files use are compiled alike and can still be inlined.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC optimize ("no-trapping-math")
#endif

// The hottest passes are compiled twice, for AVX2 and for the baseline
// instruction set, and the loader picks the one the processor runs. The
// AVX2 target leaves out fused multiply-add, so GCC contracts nothing and
// both give the same results.
#if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__) && defined (__linux__)
 #define GYREX_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define GYREX_VECTOR_CLONES
#endif
