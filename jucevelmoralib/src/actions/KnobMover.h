#pragma once

// The "knob-mover" action: a reveal or conceal animation over a container. Fake copies of knobs move step by
// step between the centre position and the real knobs' positions while fake copies of other components fade in
// or out; the real components are left alone.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
class Slider;

// A knob drawn from the real slider's image at a position of its own.
class FakeSlider : public DeclarativeUI::SmartComponent
{
public:
    explicit FakeSlider(Slider* slider);
    void PaintComponent(juce::Graphics& g) override;

    Slider* mSlider = nullptr;
    float mTargetValue = 0.5f;
    float mStartValue = 0.5f;
    float mCurrentValue = 0.5f;
};

// Any component drawn as the real one draws itself.
class FakeComponent : public DeclarativeUI::SmartComponent
{
public:
    explicit FakeComponent(DeclarativeUI::SmartComponent* component);
    void PaintComponent(juce::Graphics& g) override;

    DeclarativeUI::SmartComponent* mComponent = nullptr;
};

class KnobMover : public DeclarativeUI::ISmartComponentListener,
                  public DeclarativeUI::Slots,
                  public DeclarativeUI::Signals,
                  public juce::Timer
{
public:
    struct Attributes
    {
        int timeMs = 0;
        int nbStep = 1;
        std::string type;
    };

    static std::unique_ptr<KnobMover> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                             DeclarativeUI::SShared& context);
    // Throws CException on a missing or bad attribute.
    static Attributes ReadAttributes(const rapidxml::xml_node<char>* element);

    KnobMover(const std::string& name, DeclarativeUI::SmartComponent* container, int timeMs, int nbStep,
              const std::string& type);
    ~KnobMover() override;

    // Reads the element's children into fakes placed, hidden, over the container, which is hidden.
    void GetComponents(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    void Start();
    void timerCallback() override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<std::unique_ptr<FakeSlider>>& GetFakeSliders() const { return mFakeSliders; }
    const std::vector<std::unique_ptr<FakeComponent>>& GetFakeComponents() const { return mFakeComponents; }
    int GetStepCount() const { return mStepCount; }
    DeclarativeUI::SmartComponent* GetContainer() const { return mContainer; }

private:
    void DeleteFakes();
    static float DisplayPosition(Slider* slider);

    DeclarativeUI::SmartComponent* mContainer = nullptr;
    int mTimeMs = 0;
    int mNbStep = 1;
    std::string mType;
    std::vector<std::unique_ptr<FakeSlider>> mFakeSliders;
    std::vector<std::unique_ptr<FakeComponent>> mFakeComponents;
    int mStepCount = 0;
    DeclarativeUI::Signal<void()> mAnimationEnded;
    DeclarativeUI::Signal<void()> mAnimationLastStep;
};
} // namespace JuceVelmoraLib
