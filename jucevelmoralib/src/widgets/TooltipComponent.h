#pragma once

// The bubble in which the message bar shows the message of the component under the mouse: a rounded box
// with a small arrow pointing at its target, to the target's right or, without room, to its left. It can
// host a content component of the GUI instead, into which it writes the message's title and text. With the
// developer marker "tooltipmode.txt" each bubble also shows the message's two annotations.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
class TooltipComponent : public OpenGLRenderedSmartComponent, public juce::Timer
{
public:
    static constexpr std::uint32_t kNoColour = 0x00FFFFFFu;

    explicit TooltipComponent(const std::string& name);
    ~TooltipComponent() override;

    // Aims the bubble at a component with the target's offsets (already zoomed), its explicit position (INT_MAX
    // for none) and its preferred side, then places it.
    void AttachTo(juce::Component* target, float leftOffset, float rightGap, float verticalOffset, int explicitX,
                  int explicitY, bool preferLeft);
    // A content component of the GUI (its children name + "_param_name" and name + "_param_value" take the
    // title and the text), or none for the built-in bubble.
    void SetContentComponent(DeclarativeUI::SmartComponent* content);
    // Shows the first primary message, else the first one; nothing for an empty list.
    void ShowMessages(const std::vector<DeclarativeUI::ParamDisplayInfo>& messages);
    void UpdatePosition();

    void PaintComponent(juce::Graphics& g) override;
    void timerCallback() override { stopTimer(); }

    juce::Colour mBackgroundColour {0xFF000000u};
    juce::Colour mDefaultTextColour {0xFFFFFFFFu};

    bool IsOnTheLeft() const { return mOnTheLeft; }
    void SetTooltipMode(bool on) { mTooltipMode = on; }
    const std::string& GetShownText() const { return mShownText; }
    juce::Component* GetTarget() const { return mTarget.getComponent(); }

private:
    struct ContentEntry
    {
        DeclarativeUI::SmartComponent* mContent = nullptr;
        DeclarativeUI::SmartComponent* mNameChild = nullptr;
        DeclarativeUI::SmartComponent* mValueChild = nullptr;
    };

    juce::Component::SafePointer<juce::Component> mTarget;
    float mLeftOffset = 0.0f;
    float mRightGap = 0.0f;
    float mVerticalOffset = 0.0f;
    int mExplicitX = INT_MAX;
    int mExplicitY = INT_MAX;
    bool mPreferLeft = false;
    bool mOnTheLeft = false;
    bool mRetargeted = false;
    float mBubbleHeight = 0.0f;
    float mArrowWidth = 0.0f;
    float mArrowDepth = 0.0f;
    bool mTooltipMode = false;
    juce::Colour mShownBackground {0xFF000000u};
    std::string mShownText;
    std::unordered_map<std::string, ContentEntry> mContentCache;
    ContentEntry* mCurrentContent = nullptr;
};
} // namespace JuceVelmoraLib
