#pragma once

// The GUI's tooltips: a floating bubble that shows a text next to a component and fades out, and the two
// managers that watch components and send their help to a display target, either such a bubble or the
// message bar. The text manager shows a component's "tooltip" text; the parameter manager shows the names,
// values and descriptions of the parameters a view is bound to.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/TooltipManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class MessageManager;

class Tooltip : public juce::BubbleComponent, public juce::Timer
{
public:
    static constexpr float kFontHeight = 14.0f;
    static constexpr float kMaxWidth = 256.0f;
    static constexpr int kPadding = 16;
    static constexpr int kExpiryPollMs = 77;
    static constexpr int kFadeMs = 150;
    using Clock = std::function<std::uint32_t()>;

    Tooltip();
    ~Tooltip() override;

    // Lays the text out and shows the bubble on the desktop next to the component.
    void ShowAt(juce::Component* component, const std::string& text);
    // Fades the bubble out once the time has passed; 0 or less: no hide pending.
    void HideAfter(int milliseconds);

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void timerCallback() override;

    // The millisecond counter; tests give their own.
    void SetClock(Clock clock) { mClock = std::move(clock); }
    std::uint32_t GetExpiryTime() const { return mExpiryTime; }
    const std::string& GetText() const { return mText; }
    const juce::TextLayout& GetLayout() const { return mLayout; }

private:
    juce::TextLayout mLayout;
    std::string mText;
    std::uint32_t mExpiryTime = 0;
    Clock mClock;
};

// Shows a component's "tooltip" text in a bubble or in the message bar.
class TextTooltipManager : public TooltipManager<DeclarativeUI::SmartComponent>
{
public:
    using TooltipManager::TooltipManager;
    ~TextTooltipManager() override;

    void ShowTooltip(DeclarativeUI::SmartComponent* component) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

protected:
    void HideTarget(int delayMs) override;
};

// Shows the parameters of a bound view in the message bar: its text line, and the bubble when the view asks.
class ParamTooltipManager : public TooltipManager<DeclarativeUI::IViewControlled>
{
public:
    using TooltipManager::TooltipManager;
    ~ParamTooltipManager() override;

    void ShowTooltip(DeclarativeUI::IViewControlled* view) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseMove(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    void HideTarget(int delayMs) override;

private:
    void ShowParameter(DeclarativeUI::SmartComponent* component);
    DeclarativeUI::IViewControlled* ViewOf(DeclarativeUI::SmartComponent* component) const;

    std::vector<DeclarativeUI::ParamDisplayInfo> mPopupInfos;
    std::vector<DeclarativeUI::ParamDisplayInfo> mMessageInfos;
};

// The message bar a manager displays on (its redirect resolved), or null when the target is none.
MessageManager* EffectiveBarOf(juce::Component* target);
} // namespace JuceVelmoraLib
