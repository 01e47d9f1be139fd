#pragma once

// The "function-generator" action: drives one parameter with a periodic shape (square, ramp, exponential, sine,
// cosine) or random values from a timer; an optional second parameter sets the length of the cycle.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
enum class FunctionType : int
{
    kSquare = 0,
    kLinear,
    kExponential,
    kSine,
    kCosine,
    kPureSine,
    kPureCosine,
    kRandom
};

struct FunctionGeneratorAttributes
{
    int functionTime = 0;
    int incrementTime = 0;
    int maxTime = 10000;
    FunctionType functionType = FunctionType::kSquare;
    bool reverse = false;
    float minValue = 0.0f;
    float maxValue = 1.0f;
};

class FunctionGenerator : public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Slots,
                          public juce::Timer
{
public:
    static std::unique_ptr<FunctionGenerator> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                     DeclarativeUI::SShared& context);
    // Throws CException on a bad attribute.
    static FunctionGeneratorAttributes ReadAttributes(const rapidxml::xml_node<char>* element);

    // The random source is the toolkit's shared one unless a test gives its own.
    FunctionGenerator(const std::string& name, const FunctionGeneratorAttributes& attributes,
                      const std::vector<std::int32_t>& paramIds,
                      DeclarativeUI::IParameterControllerGenerator* generator,
                      juce::Random& random = juce::Random::getSystemRandom());
    ~FunctionGenerator() override;

    void UpdateViewFromModel(std::int32_t) override {}
    void timerCallback() override;

    float ComputeValue() const;

    float GetValue() const { return mValue; }
    int GetStepsPerCycle() const { return mStepsPerCycle; }
    int GetFunctionTime() const { return mFunctionTime; }
    FunctionType GetActiveType() const { return mActiveType; }

private:
    void UpdateCycleLength();
    float StartValue();

    juce::Random& mRandom;
    float mValue = 0.0f;
    int mStep = 0;
    int mIncrementTime = 1;
    int mFunctionTime = 0;
    int mMaxTime = 10000;
    bool mReverse = false;
    float mMin = 0.0f;
    float mMax = 1.0f;
    int mStepsPerCycle = 0;
    FunctionType mActiveType = FunctionType::kSquare;
    FunctionType mConfiguredType = FunctionType::kSquare;
    bool mHasLengthParam = false;
};
} // namespace JuceVelmoraLib
