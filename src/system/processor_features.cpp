#include "mvz/system/processor_features.hpp"

namespace mvz::system {

bool ProcessorHasAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // The compiler's own check asks the processor (cpuid) and the kernel
  // (xgetbv: the wider registers are saved on a switch) once.
  // Asked before the runtime's own constructors have run, the answers
  // need the check made first; making it again costs nothing.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace mvz::system
