#pragma once

// Hot pixel loops are compiled for AVX-512, for AVX2 and for plain x86-64;
// the program picks one when it loads (GCC function clones). ThreadSanitizer
// builds leave the clones out: their resolvers run before its runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TESSARY_CPU_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define TESSARY_CPU_CLONES
#endif

// Library code (Qt's string hashing among it) may return with the upper
// halves of the vector registers still in use. Until something clears them,
// the plain x86-64 code that follows runs slower, the calls into the maths
// library most of all; a loop that runs on after such calls clears them first.
inline void ClearUpperVectorHalves()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        asm volatile("vzeroupper");
#endif
}
