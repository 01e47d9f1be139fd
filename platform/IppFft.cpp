/*
 * Runs forward real FFTs on FFTW behind a size, init, transform, release sequence. The caller
 * allocates the spec memory, init places the object and its plan inside it, and release must run
 * before that memory is freed. Making and destroying plans share one mutex, while transforms run
 * without it.
 */
#include "platform/IppFft.h"

#include <fftw3.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

struct IppsFFTSpec_R_32f
{
    fftwf_plan plan = nullptr;
    int order = 0;
};

namespace
{
// FFTW's planner keeps global state and is not thread-safe, so plan creation and destruction both
// take this lock; the static is built on first use.
std::mutex& PlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool ValidFlag(int flag)
{
    return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN ||
           flag == IPP_FFT_NODIV_BY_ANY;
}
} // namespace

IppStatus ippsFFTGetSize_R_32f(int order, int flag, IppHintAlgorithm, int* specSize, int* specBufferSize,
                               int* bufferSize)
{
    if (specSize == nullptr || specBufferSize == nullptr || bufferSize == nullptr)
        return ippStsNullPtrErr;
    if (order < 1 || order > kIppFftMaxOrder)
        return ippStsFftOrderErr;
    if (!ValidFlag(flag))
        return ippStsFftFlagErr;
    *specSize = static_cast<int>(sizeof(IppsFFTSpec_R_32f) + alignof(IppsFFTSpec_R_32f));
    *specBufferSize = 0;
    *bufferSize = 0;
    return ippStsNoErr;
}

IppStatus ippsFFTInit_R_32f(IppsFFTSpec_R_32f** spec, int order, int flag, IppHintAlgorithm, Ipp8u* specMemory, Ipp8u*)
{
    if (spec == nullptr || specMemory == nullptr)
        return ippStsNullPtrErr;
    *spec = nullptr;
    if (order < 1 || order > kIppFftMaxOrder)
        return ippStsFftOrderErr;
    if (!ValidFlag(flag))
        return ippStsFftFlagErr;
    // Order 3 means 8 samples and 8 / 2 + 1 = 5 complex bins, which is 10 floats of output.
    const int size = 1 << order;
    float* in = fftwf_alloc_real(static_cast<size_t>(size));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1));
    fftwf_plan plan = nullptr;
    if (in != nullptr && out != nullptr)
    {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        plan = fftwf_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE);
    }
    // The arrays served only for planning and can go, because each transform passes its own; those
    // must have the same alignment as these.
    fftwf_free(in);
    fftwf_free(out);
    // Covers a failed allocation as well as a planner that returned no plan.
    if (plan == nullptr)
        return ippStsMemAllocErr;
    void* place = specMemory;
    // Must match the size reported by ippsFFTGetSize_R_32f. The extra alignment bytes let the
    // object move up to an aligned address when specMemory is not aligned itself.
    std::size_t room = sizeof(IppsFFTSpec_R_32f) + alignof(IppsFFTSpec_R_32f);
    place = std::align(alignof(IppsFFTSpec_R_32f), sizeof(IppsFFTSpec_R_32f), place, room);
    auto* made = new (place) IppsFFTSpec_R_32f;
    made->plan = plan;
    made->order = order;
    *spec = made;
    return ippStsNoErr;
}

IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* source, Ipp32f* destination, const IppsFFTSpec_R_32f* spec, Ipp8u*)
{
    if (source == nullptr || destination == nullptr || spec == nullptr || spec->plan == nullptr)
        return ippStsNullPtrErr;
    // An out-of-place real transform leaves its input alone.
    fftwf_execute_dft_r2c(spec->plan, const_cast<float*>(source), reinterpret_cast<fftwf_complex*>(destination));
    return ippStsNoErr;
}

IppStatus ippsFFTRelease_R_32f(IppsFFTSpec_R_32f* spec)
{
    if (spec == nullptr)
        return ippStsNoErr;
    if (spec->plan != nullptr)
    {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        fftwf_destroy_plan(spec->plan);
    }
    // Placement new needs an explicit destructor call; the bytes still belong to the caller, who
    // frees them afterwards.
    spec->~IppsFFTSpec_R_32f();
    return ippStsNoErr;
}

Ipp8u* ippsMalloc_8u(int length)
{
    return length > 0 ? static_cast<Ipp8u*>(fftwf_malloc(static_cast<size_t>(length))) : nullptr;
}

Ipp32f* ippsMalloc_32f(int length)
{
    return length > 0 ? fftwf_alloc_real(static_cast<size_t>(length)) : nullptr;
}

void ippsFree(void* memory)
{
    fftwf_free(memory);
}

IppStatus ippsZero_32f(Ipp32f* destination, int length)
{
    if (destination == nullptr)
        return ippStsNullPtrErr;
    if (length < 1)
        return ippStsSizeErr;
    std::memset(destination, 0, static_cast<size_t>(length) * sizeof(float));
    return ippStsNoErr;
}

IppStatus ippsCopy_32f(const Ipp32f* source, Ipp32f* destination, int length)
{
    if (source == nullptr || destination == nullptr)
        return ippStsNullPtrErr;
    if (length < 1)
        return ippStsSizeErr;
    // memmove keeps the copy correct when the two ranges overlap.
    std::memmove(destination, source, static_cast<size_t>(length) * sizeof(float));
    return ippStsNoErr;
}
