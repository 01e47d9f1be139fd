#pragma once

// A one-line label whose text, when wider than the label, slides left one pixel per period after a pause
// until its end shows, pauses, and (by default) slides back; it scrolls while hovered or when its owner
// starts it.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class AutoScrollLabel : public DeclarativeUI::SmartComponent, public juce::Timer
{
public:
    explicit AutoScrollLabel(const std::string& name);
    ~AutoScrollLabel() override;

    static AutoScrollLabel* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context);

    bool RefreshText();
    void StartScroll();
    void StopScroll();
    void SetTextOffset(float x);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void SetText(const std::string& text) override;
    void timerCallback() override;

    bool NeedsScroll() const { return mNeedsScroll; }
    float GetOffset() const { return mOffset; }

    float mScrollDelayMs = 500.0f;
    float mScrollPeriodMs = 60.0f;
    bool mReverseScroll = true;

private:
    bool mNeedsScroll = false;
    float mTextWidth = 0.0f;
    float mOverflow = 0.0f;
    float mTravelMs = 0.0f;
    float mElapsedMs = 0.0f;
    float mOffset = 0.0f;
    float mDirection = 0.0f;
};
} // namespace JuceVelmoraLib
