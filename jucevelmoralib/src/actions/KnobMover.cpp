#include "jucevelmoralib/src/actions/KnobMover.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/Slider.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
// The leading decimal digits after blanks and a sign; 0 when there are none.
int LeadingInt(std::string_view text)
{
    // std::from_chars accepts neither blanks nor a plus sign, so both are removed by hand; it does
    // read a minus. For example " +12ms" gives 12 and "abc" gives 0.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits too many even for long long saturate by sign. The clamp below does the same for
    // values that fit long long but not int, so "3000000000" gives INT_MAX.
    if (result.ec == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? INT_MIN : INT_MAX;
    if (result.ec != std::errc())
        return 0;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The view points into the XML document's own text, so it must not outlive the document;
// ReadAttributes copies the type into a string for this reason. An attribute that is present but
// empty is accepted.
std::string_view Required(const Node* element, const char* name)
{
    const auto* attribute = element->first_attribute(name);
    if (attribute == nullptr)
        THROW_CEXCEPTION(std::string("Attribute (") + name + ") required not defined");
    return {attribute->value(), attribute->value_size()};
}
} // namespace

// ---- Fakes ----

FakeSlider::FakeSlider(Slider* slider)
    : SmartComponent("Fake " + (slider != nullptr ? slider->getName().toStdString() : std::string())), mSlider(slider)
{
}

// Draws the real slider's artwork at mCurrentValue rather than at the slider's own value, which
// lets the animation move without touching the parameter. Once the slider is gone nothing is
// drawn.
void FakeSlider::PaintComponent(juce::Graphics& g)
{
    if (mSlider == nullptr)
        return;
    const int style = mSlider->GetStyle();
    const int frames = mSlider->GetImageNb();
    const int w = getWidth();
    const int h = getHeight();
    auto frame = [&] {
        // Maps a value from 0 to 1 onto a frame. With 64 frames, 0.5 gives index 32, and 1.0 gives
        // 64, which is held to 63. The strip is asked for index + 1, as its numbering starts at 1.
        const int index = frames > 0
                              ? std::max(0, std::min(static_cast<int>(static_cast<float>(frames) * mCurrentValue),
                                                     frames - 1))
                              : 0;
        const juce::Image image = mSlider->GetImageFromStrip("image", index + 1);
        if (image.isValid())
            g.drawImage(image, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
    };
    if (style == Slider::kRotaryKnob)
    {
        frame();
        return;
    }
    if (style != Slider::kVerticalFader && style != Slider::kHorizontalFader)
        return;
    // A fader with a frame strip is drawn like a knob; without one, its single handle image is
    // moved along the track.
    if (frames > 0)
    {
        frame();
        return;
    }
    const juce::Image handle = mSlider->GetImage("image");
    // The sizes are divisors below, so an empty handle image has to stop here.
    if (!handle.isValid() || handle.getWidth() <= 0 || handle.getHeight() <= 0)
        return;
    if (style == Slider::kVerticalFader)
    {
        // The handle fills the width and keeps its proportions. A 20 by 10 image in a fader 40
        // wide and 120 high becomes 20 high, leaving 100 of travel; at 0.25 its top is at 75. The
        // value is inverted because y grows downwards, so 1 is at the top.
        const int handleHeight = static_cast<int>(static_cast<double>(handle.getHeight()) * w / handle.getWidth());
        const int y = static_cast<int>((1.0f - mCurrentValue) * static_cast<float>(h - handleHeight));
        g.drawImage(handle, juce::Rectangle<float>(0.0f, static_cast<float>(y), static_cast<float>(w),
                                                   static_cast<float>(handleHeight)));
    }
    else
    {
        // Here the handle fills the height, and no inversion is needed: 0 is at the left and 1 at
        // the right.
        const int handleWidth = static_cast<int>(static_cast<double>(handle.getWidth()) * h / handle.getHeight());
        const int x = static_cast<int>(static_cast<float>(w - handleWidth) * mCurrentValue);
        g.drawImage(handle, juce::Rectangle<float>(static_cast<float>(x), 0.0f, static_cast<float>(handleWidth),
                                                   static_cast<float>(h)));
    }
}

FakeComponent::FakeComponent(SmartComponent* component)
    : SmartComponent("Fake " + (component != nullptr ? component->getName().toStdString() : std::string())),
      mComponent(component)
{
}

// Lets the real component paint into the fake's graphics context, so the fake shows its present
// look while the fade changes only the fake's alpha.
void FakeComponent::PaintComponent(juce::Graphics& g)
{
    if (mComponent != nullptr)
        mComponent->PaintComponent(g);
}

// ---- The action ----

KnobMover::Attributes KnobMover::ReadAttributes(const Node* element)
{
    Attributes a;
    // Text without digits reads as 0. That is refused for the step count but passes for the time,
    // where the timer simply runs at its shortest period.
    a.timeMs = LeadingInt(Required(element, "time-ms"));
    a.nbStep = LeadingInt(Required(element, "nb-step"));
    a.type = std::string(Required(element, "type"));
    if (a.type != "show" && a.type != "hide")
        THROW_CEXCEPTION("Invalid type for knob mover: valid types are 'show' and 'hide'.");
    // The timer period divides by the step count.
    if (a.nbStep < 1)
        THROW_CEXCEPTION("[KnobMover] nb-step must be at least 1");
    return a;
}

std::unique_ptr<KnobMover> KnobMover::Create(const Node* element, const std::string& title, SShared& context)
{
    const std::string elementName(element->name(), element->name_size());
    const std::string name = XMLUtils::GetRequiredStringAttribute(context, "component", element, nullptr, "");
    const auto found = context.mComponents.find(name);
    if (found == context.mComponents.end() || found->second == nullptr)
        THROW_CEXCEPTION("Widget (" + name + ") not found on node " + elementName);
    // The attributes are checked before the mover is built, so a bad one throws before any
    // listener is added.
    const Attributes a = ReadAttributes(element);
    auto mover = std::make_unique<KnobMover>(title, found->second, a.timeMs, a.nbStep, a.type);
    mover->GetComponents(element, context);
    return mover;
}

// The step count is raised to at least 1 here as well, because the constructor can be called
// without ReadAttributes and Start divides by it.
KnobMover::KnobMover(const std::string& name, SmartComponent* container, int timeMs, int nbStep,
                     const std::string& type)
    : ISmartComponentListener(name), mContainer(container), mTimeMs(timeMs), mNbStep(std::max(1, nbStep)), mType(type)
{
    RegisterSlot<void()>("StartAnimation", [this] { Start(); });
    RegisterSlot<void()>("StopAnimation", [this] {
        if (isTimerRunning())
            stopTimer();
    });
    RegisterSignal<void()>("AnimationEnded", &mAnimationEnded);
    RegisterSignal<void()>("AnimationLastStep", &mAnimationLastStep);
    if (mContainer != nullptr)
        mContainer->AddListener(this);
}

KnobMover::~KnobMover()
{
    // The timer goes first, so that no tick can reach fakes that are being destroyed.
    stopTimer();
    DisconnectAll();
    DeleteFakes();
}

// Stops listening to the real components that still exist and takes each fake out of its parent
// before freeing it. A null pointer marks a real component that is already going away and must not
// be called.
void KnobMover::DeleteFakes()
{
    for (auto& fake : mFakeSliders)
    {
        if (fake->mSlider != nullptr)
            fake->mSlider->RemoveListener(this);
        if (auto* parent = fake->getParentComponent())
            parent->removeChildComponent(fake.get());
    }
    for (auto& fake : mFakeComponents)
    {
        if (fake->mComponent != nullptr)
            fake->mComponent->RemoveListener(this);
        if (auto* parent = fake->getParentComponent())
            parent->removeChildComponent(fake.get());
    }
    mFakeSliders.clear();
    mFakeComponents.clear();
}

void KnobMover::GetComponents(const Node* element, SShared& context)
{
    // Clearing the old fakes first lets this be called again without doubling them or their
    // listeners.
    DeleteFakes();
    UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const Node* child) {
            const std::string kind(child->name(), child->name_size());
            if (kind != "knob" && kind != "smartcomponent")
                THROW_CEXCEPTION("[Fake Animator] Unknown node " + kind);
            const std::string name = XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr, "");
            const auto found = context.mComponents.find(name);
            if (found == context.mComponents.end() || found->second == nullptr)
                THROW_CEXCEPTION("The child component " + name + " has not been found.");
            if (kind == "knob")
            {
                auto* slider = dynamic_cast<Slider*>(found->second);
                if (slider == nullptr)
                    THROW_CEXCEPTION("The child component " + name + " is not a slider.");
                mFakeSliders.push_back(std::make_unique<FakeSlider>(slider));
                slider->AddListener(this);
            }
            else
            {
                mFakeComponents.push_back(std::make_unique<FakeComponent>(found->second));
                found->second->AddListener(this);
            }
        },
        0);
    if (mContainer == nullptr)
        return;
    auto place = [this](SmartComponent& fake, SmartComponent& real) {
        // Bounds are relative to a parent, so a fake covers its real component only if the
        // container has the same origin as that component's parent. Each fake is brought to the
        // front in turn, without taking the focus.
        fake.setBounds(real.getBounds());
        mContainer->addChildComponent(fake);
        fake.toFront(false);
        fake.setVisible(false);
    };
    for (auto& fake : mFakeSliders)
        place(*fake, *fake->mSlider);
    for (auto& fake : mFakeComponents)
        place(*fake, *fake->mComponent);
    mContainer->setVisible(false);
}

// The fallback of 0.5 is also the neutral position Start uses, so a knob without a position stays
// still during the animation.
float KnobMover::DisplayPosition(Slider* slider)
{
    if (slider == nullptr)
        return 0.5f;
    try
    {
        return slider->GetDisplayedValue();
    }
    catch (const std::exception&)
    {
        // A knob bound to no parameter has no position of its own.
        return 0.5f;
    }
}

// Showing moves each knob from the middle, 0.5, to its real position; hiding goes the other way.
// Positions are read here once, so a parameter changed during the run does not alter the target.
void KnobMover::Start()
{
    if (mContainer == nullptr)
        return;
    if (isTimerRunning())
        stopTimer();
    const bool show = mType == "show";
    for (auto& fake : mFakeSliders)
    {
        const float position = DisplayPosition(fake->mSlider);
        if (show)
        {
            fake->mTargetValue = position;
            fake->mStartValue = fake->mCurrentValue = 0.5f;
        }
        else
        {
            fake->mStartValue = fake->mCurrentValue = position;
            fake->mTargetValue = 0.5f;
        }
        // The real component may have been moved or resized since the fakes were placed, so the
        // bounds are matched again at each start.
        if (fake->mSlider != nullptr && fake->getBounds() != fake->mSlider->getBounds())
            fake->setBounds(fake->mSlider->getBounds());
        fake->setVisible(true);
    }
    for (auto& fake : mFakeComponents)
    {
        if (fake->mComponent != nullptr && fake->getBounds() != fake->mComponent->getBounds())
            fake->setBounds(fake->mComponent->getBounds());
        fake->setVisible(true);
        fake->setAlpha(show ? 0.0f : 1.0f);
    }
    mContainer->setVisible(true);
    // The division is whole: 500 ms in 30 steps gives 16 ms a tick, so the run lasts about 480 ms.
    // More steps than milliseconds gives 0, which JUCE raises to 1 ms.
    startTimer(mTimeMs / mNbStep);
}

void KnobMover::timerCallback()
{
    try
    {
        const int c = mStepCount;
        const int n = mNbStep;
        // The last of the n ticks only finishes the run. With 10 steps, counts 0 to 8 move the
        // fakes and count 9 ends; with 1 step, the first tick ends at once.
        if (c >= n - 1)
        {
            // Stopped before the signal goes out, so a handler that throws is not called again on
            // the next tick.
            stopTimer();
            for (auto& fake : mFakeSliders)
                fake->setVisible(false);
            mAnimationEnded();
            mStepCount = 0;
            if (mContainer != nullptr)
                mContainer->setVisible(false);
            return;
        }
        // Announces the last movement just before it is made. With a single step this is never
        // reached and the signal is not sent.
        if (c == n - 2)
            mAnimationLastStep();
        // Every tick adds the same share of the distance: from 0.5 to 1.0 in 10 steps that is
        // 0.05, so the ninth and last movement reaches 0.95.
        for (auto& fake : mFakeSliders)
            fake->mCurrentValue += (fake->mTargetValue - fake->mStartValue) / static_cast<float>(n);
        // The fade uses the count before it is raised. With 10 steps a show runs from alpha 0 to
        // 0.8 and a hide from 1 to 0.2.
        const float progress = static_cast<float>(c) / static_cast<float>(n);
        const float alpha = mType == "hide" ? 1.0f - progress : progress;
        for (auto& fake : mFakeComponents)
            fake->setAlpha(alpha);
        if (mContainer != nullptr)
            mContainer->repaint();
        ++mStepCount;
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[KnobMover] ", GetListenerName(), ": ", e.what());
    }
}

void KnobMover::onComponentBeingDeleted(SmartComponent* component)
{
    // The order matters: no more ticks, then the pointers to the dying component are cleared, and
    // only then does DeleteFakes call the components that remain.
    stopTimer();
    // The component going away is not asked to forget this listener.
    for (auto& fake : mFakeSliders)
        if (fake->mSlider == component)
            fake->mSlider = nullptr;
    for (auto& fake : mFakeComponents)
        if (fake->mComponent == component)
            fake->mComponent = nullptr;
    if (mContainer != nullptr && mContainer != component)
        mContainer->RemoveListener(this);
    // Without a container Start returns at once, so the action stays idle from here on.
    mContainer = nullptr;
    DeleteFakes();
}
} // namespace JuceVelmoraLib
