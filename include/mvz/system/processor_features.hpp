// What the processor the program runs on can do beyond the instruction set
// the program is built for: a few passes have faster forms for newer
// processors, chosen once at run time.
#pragma once

namespace mvz::system {

// Whether this processor (and the kernel, which must save the wider
// registers) runs AVX2 with BMI1 and BMI2. Always false off x86-64.
bool ProcessorHasAvx2();

}  // namespace mvz::system
