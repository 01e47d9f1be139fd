/*
 * Stores each parameter as a normalised value in 0..1 and works out the rest on demand: the taper
 * turns it into a real value, and the display delegate turns that into text. The constructor and
 * later edits share one clamping setter. The manager owns the parameters and hands out plain
 * pointers that stay valid until RemoveAll or its destruction.
 */
#include "platform/aax/AaxParameter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

double AAX_CBinaryTaperDelegate::NormalizedToReal(double normalized) const
{
    return normalized >= 0.5 ? 1.0 : 0.0;
}

double AAX_CBinaryTaperDelegate::RealToNormalized(double real) const
{
    return real >= 0.5 ? 1.0 : 0.0;
}

AAX_CLinearTaperDelegate::AAX_CLinearTaperDelegate(double minValue, double maxValue, double precision)
    : mMin(minValue), mMax(maxValue), mPrecision(precision)
{
}

double AAX_CLinearTaperDelegate::NormalizedToReal(double normalized) const
{
    double real = mMin + std::clamp(normalized, 0.0, 1.0) * (mMax - mMin);
    // Multiples count from zero, not from mMin. With 20 to 220 and precision 0.5, an input of
    // 0.333 gives 86.6, which is 173.2 steps, rounds to 173 and comes back as 86.5.
    if (mPrecision > 0.0)
        real = std::round(real / mPrecision) * mPrecision;
    return real;
}

double AAX_CLinearTaperDelegate::RealToNormalized(double real) const
{
    if (mMax == mMin)
        return 0.0;
    return std::clamp((real - mMin) / (mMax - mMin), 0.0, 1.0);
}

AAX_CBinaryDisplayDelegate::AAX_CBinaryDisplayDelegate(std::string falseText, std::string trueText)
    : mFalse(std::move(falseText)), mTrue(std::move(trueText))
{
}

std::string AAX_CBinaryDisplayDelegate::ValueToString(double real) const
{
    return real >= 0.5 ? mTrue : mFalse;
}

AAX_CNumberDisplayDelegate::AAX_CNumberDisplayDelegate(int decimals, bool spaceAfter)
    : mDecimals(std::clamp(decimals, 0, 17)), mSpaceAfter(spaceAfter)
{
}

std::string AAX_CNumberDisplayDelegate::ValueToString(double real) const
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, real, std::chars_format::fixed, mDecimals);
    // Fixed notation of a huge value, such as 1e100 with its 101 digits, does not fit the 64
    // bytes; to_chars then reports an error and the text is a question mark.
    std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
    if (mSpaceAfter)
        text += ' ';
    return text;
}

AAX_CParameter::AAX_CParameter(std::string id, std::string name, double normalizedDefault,
                               std::unique_ptr<AAX_ITaperDelegate> taper, std::unique_ptr<AAX_IDisplayDelegate> display,
                               bool automatable)
    : mId(std::move(id)), mName(std::move(name)), mDefault(0.0), mValue(0.0), mTaper(std::move(taper)),
      mDisplay(std::move(display)), mAutomatable(automatable)
{
    SetNormalizedValue(normalizedDefault);
    // Copied after the setter ran, so the default is the clamped value.
    mDefault = mValue;
}

bool AAX_CParameter::SetNormalizedValue(double normalized)
{
    // NaN has to be caught first: std::clamp would return it, and as NaN is unequal even to
    // itself, the comparison below would report a change each time.
    const double value = std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
    const bool changed = value != mValue;
    mValue = value;
    return changed;
}

double AAX_CParameter::GetRealValue() const
{
    return mTaper ? mTaper->NormalizedToReal(mValue) : mValue;
}

std::string AAX_CParameter::GetValueString() const
{
    return mDisplay ? mDisplay->ValueToString(GetRealValue()) : std::string();
}

bool AAX_CParameterManager::AddParameter(std::unique_ptr<AAX_CParameter> parameter)
{
    // The null test must come first, since the id is read from the parameter. A refused parameter
    // is destroyed, because it was taken by value.
    if (!parameter || GetParameterByID(parameter->Identifier()))
        return false;
    mParameters.push_back(std::move(parameter));
    return true;
}

AAX_CParameter* AAX_CParameterManager::GetParameterByID(const std::string& id) const
{
    for (const auto& parameter : mParameters)
        if (parameter->Identifier() == id)
            return parameter.get();
    return nullptr;
}

AAX_CParameter* AAX_CParameterManager::GetParameter(int32_t index) const
{
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return mParameters[static_cast<size_t>(index)].get();
}
