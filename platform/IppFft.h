#pragma once

// The real-FFT and aligned-memory calls of the vector library the displays were written against, on FFTW
// single precision. Plans are made with FFTW_ESTIMATE (deterministic, no timing runs) under one planner
// mutex for the process, and no system wisdom is loaded. Memory comes from fftwf_malloc, so every buffer
// has the alignment the plans expect.

#include <cstdint>

using Ipp8u = std::uint8_t;
using Ipp32f = float;

enum IppStatus : int
{
    ippStsNoErr = 0,
    ippStsSizeErr = -6,
    ippStsNullPtrErr = -8,
    ippStsMemAllocErr = -9,
    ippStsFftOrderErr = -15,
    ippStsFftFlagErr = -16,
};

enum IppHintAlgorithm : int
{
    ippAlgHintNone = 0,
    ippAlgHintFast = 1,
    ippAlgHintAccurate = 2,
};

// Normalisation flags; the forward transform is never scaled.
constexpr int IPP_FFT_DIV_FWD_BY_N = 1;
constexpr int IPP_FFT_DIV_INV_BY_N = 2;
constexpr int IPP_FFT_DIV_BY_SQRTN = 4;
constexpr int IPP_FFT_NODIV_BY_ANY = 8;

// A prepared transform of 2^order real samples; it lives inside the caller's spec memory.
struct IppsFFTSpec_R_32f;

// Orders from 1 to this one are accepted.
constexpr int kIppFftMaxOrder = 27;

// Sizes of the spec memory, the initialisation buffer and the work buffer for 2^order points.
IppStatus ippsFFTGetSize_R_32f(int order, int flag, IppHintAlgorithm hint, int* specSize, int* specBufferSize,
                               int* bufferSize);
// Builds the transform in specMemory (at least the spec size); specBuffer may be null.
IppStatus ippsFFTInit_R_32f(IppsFFTSpec_R_32f** spec, int order, int flag, IppHintAlgorithm hint, Ipp8u* specMemory,
                            Ipp8u* specBuffer);
// Forward transform, unscaled: 2^order inputs, then re0, im0, re1, im1 ... up to the Nyquist bin (2^order + 2
// floats). Both arrays come from ippsMalloc_32f; work may be null.
IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* source, Ipp32f* destination, const IppsFFTSpec_R_32f* spec, Ipp8u* work);
// Ours: destroys the transform before its spec memory is freed. A null spec is ignored.
IppStatus ippsFFTRelease_R_32f(IppsFFTSpec_R_32f* spec);

Ipp8u* ippsMalloc_8u(int length);
Ipp32f* ippsMalloc_32f(int length);
void ippsFree(void* memory);
IppStatus ippsZero_32f(Ipp32f* destination, int length);
IppStatus ippsCopy_32f(const Ipp32f* source, Ipp32f* destination, int length);
