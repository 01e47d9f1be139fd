#pragma once

#include <cmath>

namespace dsp
{
// 10^x for the exponent of the call before, kept: a gain read once per block usually repeats it. The same
// value as std::pow(10.0f, x) for every x (a not-a-number never matches and is computed again).
class PowerOfTenCache
{
public:
    float operator()(float x) noexcept
    {
        if (!(x == mExponent))
        {
            mExponent = x;
            mValue = std::pow(10.0f, x);
        }
        return mValue;
    }

private:
    float mExponent = 0.0f;
    float mValue = 1.0f;
};
} // namespace dsp
