// The instruction sets that the byte loops of the tokenizer and of the page
// text may run: the portable code, on every platform, and 64 bytes at a time
// with AVX-512 (F, BW, VBMI, VBMI2) where the compiler can emit it for one
// function and the processor runs it. Both give the same bytes; the choice
// is made once, from the processor, and tests may ask for either.
//
// No state but the processor's answer, read once: any thread may call these.
#pragma once

// Whether this compiler builds the AVX-512 loops: GCC and clang on x86-64,
// which emit them for one function at a time (a `target` attribute), so the
// rest of the program runs on any x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MOTORE_AVX512 1
// The attribute of a function that uses them.
#define MOTORE_CON_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
#else
#define MOTORE_AVX512 0
#endif

enum class Istruzioni { portabili, avx512 };

// The widest set this processor and this build run. A processor emulator
// that hides AVX-512 (as Valgrind does) gets the portable code.
Istruzioni istruzioni_cpu();
