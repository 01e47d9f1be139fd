#pragma once
// Caps the size of files this process may write, for tests of writes that fail half-way (EFBIG); the
// SIGXFSZ the kernel sends is ignored meanwhile. Both are restored on destruction.
#include <sys/resource.h>

#include <csignal>

namespace testkit
{
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = mSaved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mPreviousHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit mSaved {};
    void (*mPreviousHandler)(int) = SIG_DFL;
};
} // namespace testkit
