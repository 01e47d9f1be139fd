#pragma once

// Draws attention to components by tinting one colour attribute of each towards a flash colour: a fade-in, a
// hold and a fade-out driven by a timer, after which every attribute gets its base colour back. Widgets can
// register components of their own and flash one alone.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib
{
enum class FlashPhase : int
{
    kFadeIn = 0,
    kHold = 1,
    kFadeOut = 2
};

struct ComponentFlasherAttributes
{
    juce::Colour mFlashColour {0xFFFFFFFFu};
    float mFlashStrength = 1.0f;
    unsigned mFadeInSteps = 0;
    unsigned mHoldSteps = 0;
    unsigned mFadeOutSteps = 20;
    int mRefreshRate = 20;
    int mStep = 0;
    FlashPhase mPhase = FlashPhase::kFadeOut;
    bool mRefreshColourOnFlash = true;
};

class ComponentFlasher : public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::Slots,
                         public juce::Timer,
                         public ComponentFlasherAttributes
{
public:
    // The colour that means "no colour given": the entry takes the flasher's own colour and strength.
    static constexpr std::uint32_t kNoColour = 0x00FFFFFFu;

    struct FlashEntry
    {
        std::string mAttributeName;
        juce::Colour mEntryFlashColour;
        float mEntryStrength = 1.0f;
        juce::Colour mBaseColour;
        juce::Colour mCurrentColour;
        bool mActive = false;
    };

    static std::unique_ptr<ComponentFlasher> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                    DeclarativeUI::SShared& context);
    // Step counts from the durations in ms; the refresh rate must be at least 1.
    ComponentFlasher(const std::string& name, int refreshRate, double fadeInMs, double holdMs, double fadeOutMs,
                     juce::Colour flashColour, bool refreshColourOnFlash);
    ~ComponentFlasher() override;

    // Registers or updates the entry of a component; the attribute must be a writable colour attribute.
    void AddComponent(DeclarativeUI::SmartComponent* component, const std::string& attributeName, juce::Colour colour);
    // Flashes every registered component.
    void Flash();
    // Flashes that component alone (nothing when it is not registered).
    void FlashComponent(DeclarativeUI::SmartComponent* component);
    // Stops at once, with every driven attribute back to its base colour.
    void FinishFlash();

    void timerCallback() override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    const FlashEntry* FindEntry(const DeclarativeUI::SmartComponent* component) const;

private:
    void StartPhases();
    float AmountOf(const FlashEntry& entry) const;
    void WriteCurrent(DeclarativeUI::SmartComponent* component, FlashEntry& entry);
    void Update();
    void StartFlashTimer();

    std::map<DeclarativeUI::SmartComponent*, FlashEntry> mEntries;
};
} // namespace JuceVelmoraLib
