/*
 * Tints one colour attribute per registered component towards a flash colour and back, stepped by
 * a timer. Create reads the settings and the component list from XML, and AddComponent keeps one
 * entry per component with its base colour and the colour last written. Flash and FlashComponent
 * reset the shared phase and step through StartPhases, write the first colour and start the timer;
 * each tick then moves the step and Update rewrites the active entries. Phase and step belong to
 * the flasher, not to an entry, so one flash runs at a time. The listener callback drops entries
 * of dying components, which keeps the raw pointers in the map valid.
 */
#include "jucevelmoralib/src/widgets/misc/ComponentFlasher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <cmath>
#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
// Stays below 2^32, so a value within this limit fits the unsigned cast in Truncated.
constexpr double kMaxDuration = 1.0e9;

// Durations and rates are truncated to integers; a negative duration counts as none.
std::uint32_t Truncated(double value)
{
    // Written as a negated comparison so that NaN also yields 0; casting NaN to an integer would
    // be undefined.
    if (!(value > 0.0))
        return 0;
    return static_cast<std::uint32_t>(std::trunc(value));
}

unsigned StepsOf(int refreshRate, double durationMs)
{
    // At a rate of 20, 250 ms gives 20 * 250 / 1000 = 5 steps. The division truncates, so 40 ms
    // gives 800 / 1000 = 0 and that phase has no steps.
    return static_cast<unsigned>((static_cast<std::uint32_t>(refreshRate) * Truncated(durationMs)) / 1000u);
}

const AttributeDescription& RequireColourAttribute(const SmartComponent& component, const std::string& attributeName,
                                                   const std::string& flasherName)
{
    const AttributeDescription* description = component.GetAttributeTable().FindAttribute(attributeName);
    if (description == nullptr)
        THROW_CEXCEPTION("[ComponentFlasher] Unknown flash-type in component-flasher " + flasherName + ": " +
                         attributeName);
    // The setter is needed to drive the colour, so an attribute lacking one is rejected here,
    // before an entry exists, instead of being ignored silently by WriteColour later.
    if (description->mType != AttributeType::Colour || description->IsReadOnly() || !description->mSetter)
        THROW_CEXCEPTION("[ComponentFlasher] Attribute " + attributeName + " for SmartComponent " +
                         component.getName().toStdString() + " is not a color or is read only");
    return *description;
}

juce::Colour ReadColour(const SmartComponent& component, const std::string& attributeName)
{
    const AttributeDescription* description = component.GetAttributeTable().FindAttribute(attributeName);
    // An attribute that cannot be read yields the default colour, transparent black, rather than
    // an exception.
    if (description == nullptr || !description->mGetter)
        return {};
    return description->mGetter(component).GetColour();
}

void WriteColour(SmartComponent& component, const std::string& attributeName, juce::Colour colour)
{
    const AttributeDescription* description = component.GetAttributeTable().FindAttribute(attributeName);
    if (description != nullptr && description->mSetter)
        description->mSetter(component, AttributeValue(colour));
}
} // namespace

std::unique_ptr<ComponentFlasher> ComponentFlasher::Create(const Node* element, const std::string& title,
                                                           SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    const auto& constants = context.mDoubleConstants;
    const double rate = XMLUtils::GetAttributeWithMax("refresh-rate", element, style, 20.0, constants, kMaxDuration);
    // Tested before truncation: 0.5 is refused, while 1.9 passes and becomes 1. NaN fails the
    // comparison and is refused too.
    if (!(rate >= 1.0))
        THROW_CEXCEPTION("[ComponentFlasher] refresh-rate must be at least 1");
    const double fadeIn = XMLUtils::GetAttributeWithMax("fade-in", element, style, 0.0, constants, kMaxDuration);
    const double hold = XMLUtils::GetAttributeWithMax("hold", element, style, 0.0, constants, kMaxDuration);
    const double fadeOut = XMLUtils::GetAttributeWithMax("fade-out", element, style, 1000.0, constants, kMaxDuration);
    juce::Colour flashColour(0xFFFFFFFFu);
    // Read from the element itself; unlike the durations, it does not fall back to the style node.
    if (const auto* colour = element->first_attribute("flash-color"))
        flashColour = AColour::GetColourFromAttribute(colour, context);
    const bool refresh = XMLUtils::GetOptionalBoolAttribute("refresh-comp-color-on-flash", element, style, true,
                                                            constants);

    auto flasher = std::make_unique<ComponentFlasher>(title, static_cast<int>(Truncated(rate)), fadeIn, hold, fadeOut,
                                                      flashColour, refresh);
    UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const Node* child) {
            if (std::string(child->name(), child->name_size()) != "smartcomponent")
                return;
            const std::string name = XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr, "");
            const auto found = context.mComponents.find(name);
            if (found == context.mComponents.end() || found->second == nullptr)
                THROW_CEXCEPTION("[ComponentFlasher] Unknown component " + name);
            const std::string type = XMLUtils::GetRequiredAttribute("flash-type", child, nullptr, "");
            // AddComponent checks the attribute again; checking here first reports the error
            // before the child's own colour is parsed.
            RequireColourAttribute(*found->second, type, title);
            // kNoColour stays in place when the child gives no colour, and AddComponent then takes
            // the flasher's colour and strength.
            juce::Colour colour(kNoColour);
            if (const auto* own = child->first_attribute("flash-color"))
                colour = AColour::GetColourFromAttribute(own, context);
            flasher->AddComponent(found->second, type, colour);
        },
        0);
    return flasher;
}

ComponentFlasher::ComponentFlasher(const std::string& name, int refreshRate, double fadeInMs, double holdMs,
                                   double fadeOutMs, juce::Colour flashColour, bool refreshColourOnFlash)
    : ISmartComponentListener(name)
{
    if (refreshRate < 1)
        THROW_CEXCEPTION("[ComponentFlasher] refresh-rate must be at least 1");
    mRefreshRate = refreshRate;
    mFadeInSteps = StepsOf(refreshRate, fadeInMs);
    mHoldSteps = StepsOf(refreshRate, holdMs);
    // At least one fade-out step is kept, so a flash with all durations at 0 still starts at full
    // strength and has a step down to the base colour.
    mFadeOutSteps = std::max(1u, StepsOf(refreshRate, fadeOutMs));
    // The alpha becomes the strength and the colour itself is made opaque. 0x80FFFFFF gives a
    // strength of 128 / 255, about 0.5, so the peak lies halfway between the base colour and
    // white.
    mFlashStrength = flashColour.getFloatAlpha();
    mFlashColour = flashColour.withAlpha(static_cast<juce::uint8>(255));
    mRefreshColourOnFlash = refreshColourOnFlash;

    RegisterSlot<void()>("FlashComponents", [this] { Flash(); });
    RegisterSlot<void(std::int32_t)>("FlashComponentsInt", [this](std::int32_t) { Flash(); });
    RegisterSlot<void()>("FinishFlash", [this] { FinishFlash(); });
}

ComponentFlasher::~ComponentFlasher()
{
    // Slots go first so that no signal can start another flash, then the timer, then the listener
    // registrations of the components still in the map.
    DisconnectAll();
    stopTimer();
    for (auto& [component, entry] : mEntries)
        component->RemoveListener(this);
    mEntries.clear();
}

void ComponentFlasher::AddComponent(SmartComponent* component, const std::string& attributeName, juce::Colour colour)
{
    if (component == nullptr)
        return;
    RequireColourAttribute(*component, attributeName, GetListenerName());
    FlashEntry entry;
    entry.mAttributeName = attributeName;
    if (colour.getARGB() == kNoColour)
    {
        entry.mEntryFlashColour = mFlashColour;
        entry.mEntryStrength = mFlashStrength;
    }
    else
    {
        entry.mEntryStrength = colour.getFloatAlpha();
        entry.mEntryFlashColour = colour.withAlpha(static_cast<juce::uint8>(255));
    }
    // The base is taken at registration. It remains the base for Flash when mRefreshColourOnFlash
    // is off.
    entry.mBaseColour = ReadColour(*component, attributeName);
    entry.mCurrentColour = entry.mBaseColour;
    entry.mActive = false;
    // Adding a component again replaces its entry, so one component has one driven attribute. The
    // listener is registered the first time only.
    const bool known = mEntries.count(component) != 0;
    mEntries[component] = entry;
    if (!known)
        component->AddListener(this);
}

const ComponentFlasher::FlashEntry* ComponentFlasher::FindEntry(const SmartComponent* component) const
{
    const auto found = mEntries.find(const_cast<SmartComponent*>(component));
    return found == mEntries.end() ? nullptr : &found->second;
}

void ComponentFlasher::FinishFlash()
{
    stopTimer();
    mStep = 0;
    for (auto& [component, entry] : mEntries)
    {
        // Inactive entries are skipped: they have finished, were not part of this flash, or were
        // given another colour from elsewhere, which must not be overwritten.
        if (!entry.mActive)
            continue;
        WriteColour(*component, entry.mAttributeName, entry.mBaseColour);
        entry.mCurrentColour = entry.mBaseColour;
        entry.mActive = false;
        component->repaint();
    }
}

void ComponentFlasher::StartPhases()
{
    // Ends a running flash first, so the base colours are back before the callers read them.
    // Otherwise a half-tinted colour would be taken as the new base.
    FinishFlash();
    if (mFadeInSteps > 0)
    {
        mPhase = FlashPhase::kFadeIn;
        mStep = 0;
    }
    else if (mHoldSteps > 0)
    {
        mPhase = FlashPhase::kHold;
        mStep = 0;
    }
    else
    {
        mPhase = FlashPhase::kFadeOut;
        // Fade-out counts down, so it begins at the full step count. With neither fade-in nor
        // hold, the first colour written is already the peak.
        mStep = static_cast<int>(mFadeOutSteps);
    }
}

float ComponentFlasher::AmountOf(const FlashEntry& entry) const
{
    switch (mPhase)
    {
    case FlashPhase::kHold: return entry.mEntryStrength;
    case FlashPhase::kFadeIn:
        // With strength 0.5 and 10 fade-in steps, step 4 gives 0.5 * 4 / 10 = 0.2. The max keeps
        // the divisor from being 0.
        return entry.mEntryStrength * static_cast<float>(mStep) / static_cast<float>(std::max(1u, mFadeInSteps));
    case FlashPhase::kFadeOut:
        return entry.mEntryStrength * static_cast<float>(mStep) / static_cast<float>(std::max(1u, mFadeOutSteps));
    }
    return 0.0f;
}

void ComponentFlasher::WriteCurrent(SmartComponent* component, FlashEntry& entry)
{
    const juce::Colour colour = entry.mBaseColour.interpolatedWith(entry.mEntryFlashColour, AmountOf(entry));
    WriteColour(*component, entry.mAttributeName, colour);
    // What the attribute reads back is what the next tick compares with.
    entry.mCurrentColour = ReadColour(*component, entry.mAttributeName);
    component->repaint();
}

void ComponentFlasher::StartFlashTimer()
{
    // Integer division in milliseconds: a rate of 20 gives 50, a rate of 30 gives 33.
    startTimer(1000 / mRefreshRate);
}

void ComponentFlasher::Flash()
{
    StartPhases();
    for (auto& [component, entry] : mEntries)
    {
        if (mRefreshColourOnFlash)
            entry.mBaseColour = ReadColour(*component, entry.mAttributeName);
        WriteCurrent(component, entry);
        entry.mActive = true;
    }
    StartFlashTimer();
}

void ComponentFlasher::FlashComponent(SmartComponent* component)
{
    const auto found = mEntries.find(component);
    if (found == mEntries.end())
        return;
    // This also ends a flash running on other components, since phase and step are shared. Unlike
    // Flash, the base colour is read afresh whatever mRefreshColourOnFlash says.
    StartPhases();
    found->second.mBaseColour = ReadColour(*component, found->second.mAttributeName);
    WriteCurrent(component, found->second);
    found->second.mActive = true;
    StartFlashTimer();
}

void ComponentFlasher::Update()
{
    for (auto& [component, entry] : mEntries)
    {
        if (!entry.mActive)
            continue;
        if (ReadColour(*component, entry.mAttributeName) != entry.mCurrentColour)
        {
            // Something else changed the attribute meanwhile: it keeps that colour.
            entry.mActive = false;
            continue;
        }
        WriteCurrent(component, entry);
        // At step 0 the amount is 0, so the write just above has restored the base colour and the
        // entry is done.
        if (mPhase == FlashPhase::kFadeOut && mStep == 0)
            entry.mActive = false;
    }
}

void ComponentFlasher::timerCallback()
{
    // A finished phase falls through to the next within the same tick, so an empty hold costs no
    // time. With 2 fade-in, 1 hold and 2 fade-out steps the ticks write 1/2, 1, 1, 1/2 and 0 of
    // the strength, and the sixth tick stops the timer.
    if (mPhase == FlashPhase::kFadeIn)
    {
        if (mStep < static_cast<int>(mFadeInSteps))
        {
            ++mStep;
            Update();
            return;
        }
        mPhase = FlashPhase::kHold;
        mStep = 0;
    }
    if (mPhase == FlashPhase::kHold)
    {
        if (mStep < static_cast<int>(mHoldSteps))
        {
            ++mStep;
            Update();
            return;
        }
        mPhase = FlashPhase::kFadeOut;
        mStep = static_cast<int>(mFadeOutSteps);
    }
    if (mStep > 0)
    {
        --mStep;
        Update();
    }
    else
        stopTimer();
}

void ComponentFlasher::onComponentBeingDeleted(SmartComponent* component)
{
    // The colour is not restored, as the component is going away; the entry must go so that no
    // later tick or the destructor uses the pointer.
    mEntries.erase(component);
}
} // namespace JuceVelmoraLib
