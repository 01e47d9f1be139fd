#pragma once

// Runtime choice of some of the engine's hot loops: each is compiled twice from one body, for the baseline
// x86-64 instruction set and for x86-64-v3 (AVX2, FMA, BMI2, SSE4.1's rounding). The same operations in the
// same order either way (the build never contracts into fused multiply-adds), so both give the same output
// bit for bit; the wider set only encodes them better (a floor or truncation in one instruction, three-operand
// forms). The processor is asked once, when the library loads; every x86-64 processor runs the baseline.

// On a function: compiled for the x86-64-v3 set; call it only when UseWideKernels() is true.
#define ZORVEK_WIDE_KERNEL \
    [[gnu::target("sse3,ssse3,sse4.1,sse4.2,popcnt,cx16,sahf,avx,avx2,bmi,bmi2,f16c,fma,lzcnt,movbe,xsave")]]

namespace dsp::cpu
{
// True when the processor runs x86-64-v3 and the baseline has not been forced.
bool UseWideKernels() noexcept;
// Tests: false runs the baseline loops even on a processor with the wider set.
void AllowWideKernels(bool allowed) noexcept;

// False while a test asks for the reference arithmetic: the evaluation order the engine had before its
// reordered loops and skipped sections, kept to compare renders against.
bool UseFastArithmetic() noexcept;
void AllowFastArithmetic(bool allowed) noexcept;
} // namespace dsp::cpu
