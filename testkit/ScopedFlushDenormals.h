#pragma once

#include <xmmintrin.h>

namespace testkit
{
// Flush-to-zero and denormals-are-zero for the scope, as on the engine's audio thread.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr(mSaved); }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    unsigned mSaved;
};
} // namespace testkit
