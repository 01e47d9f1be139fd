/*
 * Compares the forward real transform with a Fourier sum worked out term by term, then checks the
 * status codes for bad arguments and the set-up from several threads. Transform asks for the
 * buffer sizes, allocates and initialises in its constructor and undoes this in its destructor, so
 * a test only passes on its spec and work memory. The reference is summed in double precision,
 * which keeps its own rounding far below the tolerance.
 */
#include "platform/IppFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace
{
// A transform made and released the way the spectrum does it.
struct Transform
{
    explicit Transform(int order)
    {
        int specSize = 0;
        int specBufferSize = 0;
        int bufferSize = 0;
        // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be
        // used in a constructor. The tests therefore check spec themselves.
        EXPECT_EQ(
            ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &specSize, &specBufferSize, &bufferSize),
            ippStsNoErr);
        specMemory = ippsMalloc_8u(specSize);
        Ipp8u* init = ippsMalloc_8u(specBufferSize);
        work = ippsMalloc_8u(bufferSize);
        EXPECT_EQ(ippsFFTInit_R_32f(&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, specMemory, init), ippStsNoErr);
        // Needed during initialisation only, while specMemory and work stay until the destructor.
        ippsFree(init);
    }
    ~Transform()
    {
        // Comes before the memory that the spec was set up in is freed.
        ippsFFTRelease_R_32f(spec);
        ippsFree(specMemory);
        ippsFree(work);
    }
    IppsFFTSpec_R_32f* spec = nullptr;
    Ipp8u* specMemory = nullptr;
    Ipp8u* work = nullptr;
};

// Gives bins 0 to n/2, unscaled; for real input the others are their mirror images. The angle
// index i*k is kept modulo n by adding k each time, and as k is at most n/2 one subtraction is
// enough: with n = 16 and k = 5 it runs 0, 5, 10, 15, 4. The cost grows with n squared.
std::vector<std::complex<double>> DirectDft(const std::vector<float>& input)
{
    const std::size_t n = input.size();
    std::vector<double> cosines(n);
    std::vector<double> sines(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double angle = -2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        cosines[i] = std::cos(angle);
        sines[i] = std::sin(angle);
    }
    std::vector<std::complex<double>> out(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        double re = 0.0;
        double im = 0.0;
        std::size_t phase = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            re += input[i] * cosines[phase];
            im += input[i] * sines[phase];
            phase += k;
            if (phase >= n)
                phase -= n;
        }
        out[k] = {re, im};
    }
    return out;
}
} // namespace

TEST(IppFftTest, ForwardTransformMatchesADirectDft)
{
    for (const int order : {4, 10, 14})
    {
        const int size = 1 << order;
        Transform transform(order);
        ASSERT_NE(transform.spec, nullptr);
        Ipp32f* input = ippsMalloc_32f(size);
        // The result holds size/2 + 1 complex bins as pairs of floats, so it needs size + 2
        // places: 18 for size 16, where 20 are allocated.
        Ipp32f* output = ippsMalloc_32f(size + 4);
        std::mt19937 random(static_cast<unsigned>(order));
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        std::vector<float> samples(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            samples[static_cast<std::size_t>(i)] = uniform(random) + 0.5f * std::sin(0.05f * static_cast<float>(i));
        std::copy(samples.begin(), samples.end(), input);
        ASSERT_EQ(ippsFFTFwd_RToCCS_32f(input, output, transform.spec, transform.work), ippStsNoErr);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), input)) << "input changed";

        const auto reference = DirectDft(samples);
        double largest = 0.0;
        for (const auto& bin : reference)
            largest = std::max(largest, std::abs(bin));
        double worst = 0.0;
        for (std::size_t k = 0; k < reference.size(); ++k)
        {
            const std::complex<double> got(output[2 * k], output[2 * k + 1]);
            worst = std::max(worst, std::abs(got - reference[k]));
        }
        // Measured against the largest bin, since a bin near zero would turn harmless rounding
        // into a huge relative error.
        EXPECT_LE(worst / largest, 1e-4) << size;
        ippsFree(input);
        ippsFree(output);
    }
}

TEST(IppFftTest, BadArgumentsAreRefused)
{
    int a = 0;
    int b = 0;
    int c = 0;
    EXPECT_EQ(ippsFFTGetSize_R_32f(0, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &a, &b, &c), ippStsFftOrderErr);
    EXPECT_EQ(ippsFFTGetSize_R_32f(4, 3, ippAlgHintFast, &a, &b, &c), ippStsFftFlagErr);
    EXPECT_EQ(ippsFFTGetSize_R_32f(4, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, nullptr, &b, &c), ippStsNullPtrErr);
    IppsFFTSpec_R_32f* spec = nullptr;
    EXPECT_EQ(ippsFFTInit_R_32f(&spec, 4, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, nullptr, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTFwd_RToCCS_32f(nullptr, nullptr, nullptr, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTRelease_R_32f(nullptr), ippStsNoErr);
    EXPECT_EQ(ippsMalloc_32f(0), nullptr);
    EXPECT_EQ(ippsZero_32f(nullptr, 4), ippStsNullPtrErr);
}

// Plans made and destroyed from several threads at once go through the one planner lock.
TEST(IppFftTest, TransformsAreMadeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 20; ++i)
            {
                // Orders run from 6 to 10 and each thread starts at a different one: thread 3
                // begins with 9, then 10, then 6.
                Transform transform(6 + (t + i) % 5);
                EXPECT_NE(transform.spec, nullptr);
            }
        });
    for (auto& thread : threads)
        thread.join();
}
