#pragma once
// Flushing of denormal numbers by the floating-point unit of the calling thread.

namespace WrapperLib
{
// Flushes denormals to zero (inputs and results) while alive; on the way out the thread is put back to
// the default mode, in which denormals are kept, whatever the mode was before.
class ScopedDenormalFlush
{
public:
    ScopedDenormalFlush();
    ~ScopedDenormalFlush();
    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

    // Whether the calling thread currently flushes denormals (either flag set).
    static bool IsFlushing();
    static void SetFlushing(bool flush);
};
} // namespace WrapperLib
