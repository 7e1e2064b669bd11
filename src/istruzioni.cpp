#include "istruzioni.hpp"

namespace {

Istruzioni cerca() {
#if MOTORE_AVX512
  // The CPU's bits and the system's saving of the wide registers, both,
  // as the compiler's runtime reads them.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
      __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")) {
    return Istruzioni::avx512;
  }
#endif
  return Istruzioni::portabili;
}

}  // namespace

Istruzioni istruzioni_cpu() {
  static const Istruzioni istruzioni = cerca();
  return istruzioni;
}
