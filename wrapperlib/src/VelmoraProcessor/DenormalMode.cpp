/*
 * Switches the SSE control bits that turn denormals into zero, for the calling thread only, since
 * each thread has its own MXCSR.
 */
#include "wrapperlib/src/VelmoraProcessor/DenormalMode.h"

#include <xmmintrin.h>

namespace WrapperLib
{
namespace
{
constexpr unsigned int kFlushToZero = 1u << 15;
constexpr unsigned int kDenormalsAreZero = 1u << 6;
constexpr unsigned int kFlushBits = kFlushToZero | kDenormalsAreZero;
} // namespace

ScopedDenormalFlush::ScopedDenormalFlush()
{
    SetFlushing(true);
}

ScopedDenormalFlush::~ScopedDenormalFlush()
{
    SetFlushing(false);
}

bool ScopedDenormalFlush::IsFlushing()
{
    return (_mm_getcsr() & kFlushBits) != 0;
}

void ScopedDenormalFlush::SetFlushing(bool flush)
{
    const unsigned int csr = _mm_getcsr();
    // Both bits change together; the others, such as rounding mode and exception masks, are
    // written back as read.
    _mm_setcsr(flush ? (csr | kFlushBits) : (csr & ~kFlushBits));
}
} // namespace WrapperLib
