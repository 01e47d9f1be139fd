/*
 * Produces a value on every timer tick and writes it to the first bound parameter. Create collects
 * the parameter ids and the checked attributes, and the constructor fixes the range and cycle
 * length before it starts the timer. From then on timerCallback drives everything: it refreshes
 * the length if a second parameter controls it, computes the value for mStep, advances the step
 * and sends the value. mValue is both the last output and the memory of the square shape, which
 * flips it.
 */
#include "jucevelmoralib/src/actions/FunctionGenerator.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
// The position in this table is cast to FunctionType, so both must keep the same order.
constexpr std::array<std::string_view, 8> kTypeNames = {"square", "linear",    "exponential", "sine",
                                                        "cosine", "pure-sine", "pure-cosine", "random"};
constexpr float kTwoPi = 6.2831855f;

const rapidxml::xml_attribute<char>* Find(const Node* element, const char* name)
{
    return element->first_attribute(name);
}

std::string_view Text(const rapidxml::xml_attribute<char>* attribute)
{
    return {attribute->value(), attribute->value_size()};
}

const rapidxml::xml_attribute<char>* Require(const Node* element, const char* name)
{
    const auto* attribute = Find(element, name);
    if (attribute == nullptr)
        THROW_CEXCEPTION(std::string("Attribute (") + name + ") required not defined");
    return attribute;
}

// The leading decimal number after optional blanks, whatever the locale; 0 when the text starts with none.
double LeadingNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // std::from_chars does not accept a leading plus sign. A number outside the range of double
    // also ends up as 0 below.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc())
        return 0.0;
    return value;
}

int LeadingInt(std::string_view text)
{
    const double value = LeadingNumber(text);
    // The comparisons are negated so that NaN takes the first branch and never reaches the cast.
    // Values in range lose their fraction: "12.7" gives 12.
    if (!(value > -2147483648.0))
        return INT_MIN;
    if (!(value < 2147483647.0))
        return INT_MAX;
    return static_cast<int>(value);
}

bool ReadBool(std::string_view text)
{
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    THROW_CEXCEPTION("Invalid boolean value " + std::string(text) + " for attribute reverse");
}
} // namespace

// The increment must be below half the function time in whole milliseconds, which leaves at least
// two steps per cycle: for 100 ms, 49 is accepted and 50 is rejected. "max-val" is read only
// together with "min-val" and is then required.
FunctionGeneratorAttributes FunctionGenerator::ReadAttributes(const Node* element)
{
    FunctionGeneratorAttributes a;
    a.incrementTime = LeadingInt(Text(Require(element, "increment-time")));
    a.functionTime = LeadingInt(Text(Require(element, "function-time")));
    // A step of no time would never advance the clock.
    if (a.incrementTime < 1 || a.incrementTime >= a.functionTime / 2)
        THROW_CEXCEPTION("Invalid increment time for this action");
    const std::string_view type = Text(Require(element, "function-type"));
    const auto found = std::find(kTypeNames.begin(), kTypeNames.end(), type);
    if (found == kTypeNames.end())
        THROW_CEXCEPTION("Invalid function type : " + std::string(type));
    a.functionType = static_cast<FunctionType>(found - kTypeNames.begin());
    if (const auto* reverse = Find(element, "reverse"))
        a.reverse = ReadBool(Text(reverse));
    if (const auto* maxTime = Find(element, "max-time"))
        a.maxTime = LeadingInt(Text(maxTime));
    if (const auto* minValue = Find(element, "min-val"))
    {
        float low = static_cast<float>(LeadingNumber(Text(minValue)));
        float high = static_cast<float>(LeadingNumber(Text(Require(element, "max-val"))));
        if (high < low)
            THROW_CEXCEPTION("Invalid range : min is higher than max");
        // The order is checked on the values as written, and only then is the range cut to the
        // normalised 0 to 1: -0.5 to 2 becomes 0 to 1.
        a.minValue = std::max(low, 0.0f);
        a.maxValue = std::min(high, 1.0f);
    }
    return a;
}

std::unique_ptr<FunctionGenerator> FunctionGenerator::Create(const Node* element, const std::string& title,
                                                             SShared& context)
{
    const ParametersAttributes record(element, title, context);
    std::vector<std::int32_t> ids;
    // Order gives the ids their role: the first is driven and a second sets the cycle length, so
    // "param" comes before the list.
    if (Find(element, "param") != nullptr)
        ids.push_back(record.mParamId);
    ids.insert(ids.end(), record.mParamIds.begin(), record.mParamIds.end());
    if (ids.empty())
        THROW_CEXCEPTION("Attribute (param) required not defined");
    return std::make_unique<FunctionGenerator>(title, ReadAttributes(element), ids, context.mParamControllerGenerator);
}

FunctionGenerator::FunctionGenerator(const std::string& name, const FunctionGeneratorAttributes& attributes,
                                     const std::vector<std::int32_t>& paramIds,
                                     IParameterControllerGenerator* generator, juce::Random& random)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name), mRandom(random)
{
    if (paramIds.size() > 2)
        THROW_CEXCEPTION("Too many parameters attached to this function, only 2 parameters can be used");
    if (paramIds.empty())
        THROW_CEXCEPTION("Attribute (param) required not defined");
    // UpdateCycleLength divides by this value, and callers can construct the object without going
    // through ReadAttributes.
    if (attributes.incrementTime < 1)
        THROW_CEXCEPTION("Invalid increment time for this action");
    mIncrementTime = attributes.incrementTime;
    mFunctionTime = attributes.functionTime;
    mMaxTime = attributes.maxTime;
    mReverse = attributes.reverse;
    mMin = attributes.minValue;
    mMax = attributes.maxValue;
    mActiveType = mConfiguredType = attributes.functionType;
    mHasLengthParam = paramIds.size() == 2;
    // Needs the times, the configured type and mHasLengthParam to be set already.
    UpdateCycleLength();
    mValue = mReverse ? mMax : mMin;
    startTimer(mIncrementTime);
}

FunctionGenerator::~FunctionGenerator()
{
    // The timer stops first, so no tick runs while the object is torn down.
    stopTimer();
    DisconnectAll();
}

// Works out the steps per cycle, from the length parameter if there is one. With a 20 ms increment
// and a 10000 ms maximum, a parameter at 0.5 gives 20 + 0.5 * 9980 = 5010 ms, hence 250 steps.
void FunctionGenerator::UpdateCycleLength()
{
    if (mHasLengthParam)
    {
        // The second parameter moves the cycle between one step and "max-time".
        const float v = std::clamp(GetParamControllerAt(1).GetValue(), 0.0f, 1.0f);
        const double length = static_cast<double>(mIncrementTime) +
                              static_cast<double>(v) * (static_cast<double>(mMaxTime) - mIncrementTime);
        mFunctionTime = static_cast<int>(std::clamp(std::trunc(length), 0.0, 2147483647.0));
    }
    mStepsPerCycle = mFunctionTime / mIncrementTime;
    // One step cannot trace a curve, so a very short cycle falls back to the square. The
    // configured type returns as soon as the cycle has two steps again.
    if (mHasLengthParam)
        mActiveType = mStepsPerCycle >= 2 ? mConfiguredType : FunctionType::kSquare;
}

// Gives the value of step 0 when a cycle wraps: the square flips once more, the sine restarts in
// the middle of the range and the cosine at its top.
float FunctionGenerator::StartValue()
{
    switch (mActiveType)
    {
    case FunctionType::kSquare: return mValue == mMin ? mMax : mMin;
    case FunctionType::kSine: return mMin + (mMax - mMin) / 2.0f;
    case FunctionType::kCosine: return mMax;
    default: return mReverse ? mMax : mMin;
    }
}

float FunctionGenerator::ComputeValue() const
{
    const float k = static_cast<float>(mStep);
    // At least 1, so a cycle shorter than one increment does not divide by zero.
    const float n = static_cast<float>(std::max(1, mStepsPerCycle));
    const float lo = mMin;
    const float hi = mMax;
    switch (mActiveType)
    {
    // The square ignores the step and flips on each call, so its full period is two ticks. A value
    // left over from another shape leads to the low level first.
    case FunctionType::kSquare: return mValue == lo ? hi : lo;
    case FunctionType::kLinear:
    {
        const float d = k / n * (hi - lo);
        return mReverse ? hi - d : lo + d;
    }
    case FunctionType::kExponential:
    {
        // The curve decays by e^-5 over a cycle, so at the last step it has covered about 99.3% of
        // the range and never quite arrives.
        const float e = std::exp(-5.0f * k / n);
        const float v = mReverse ? lo + e * (hi - lo) : lo + (1.0f - e) * (hi - lo);
        return std::clamp(v, lo, hi);
    }
    // Maps -1..1 onto the range: for 0.2 to 0.8 a sine of 1 gives (0.6 + 1.0) * 0.5 = 0.8.
    case FunctionType::kSine: return (std::sin(k * kTwoPi / n) * (hi - lo) + (hi + lo)) * 0.5f;
    case FunctionType::kCosine: return (std::cos(k * kTwoPi / n) * (hi - lo) + (hi + lo)) * 0.5f;
    // The pure shapes are not shifted into the range: they swing around zero by its width and so
    // turn negative.
    case FunctionType::kPureSine: return std::sin(k * kTwoPi / n) * (hi - lo);
    case FunctionType::kPureCosine: return std::cos(k * kTwoPi / n) * (hi - lo);
    // The generator is held by reference, so even this const method advances it and repeated calls
    // differ.
    case FunctionType::kRandom: return lo + mRandom.nextFloat() * (hi - lo);
    }
    return lo;
}

void FunctionGenerator::timerCallback()
{
    try
    {
        if (mHasLengthParam)
            UpdateCycleLength();
        // The comparison lets step n itself be computed, so ramps reach their end value. With 4
        // steps the first cycle shows steps 0 to 4, and the next tick outputs the start value in
        // place of step 0. A length that shrinks below the current step wraps on the same tick.
        if (mStep > mStepsPerCycle)
        {
            mStep = 0;
            mValue = StartValue();
        }
        else
            mValue = ComputeValue();
        ++mStep;
        SetValueOf(GetParamIdFromIdx(0), mValue, true);
    }
    catch (const std::exception& e)
    {
        // An exception must not escape into the timer's caller; the timer keeps running and tries
        // again on the next tick.
        CLOG("gui", LogLevel::Error, "[FunctionGenerator] ", GetListenerName(), ": ", e.what());
    }
}
} // namespace JuceVelmoraLib
