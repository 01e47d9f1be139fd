#pragma once

// A small round icon of one numbered item (a partial, for instance) that offers copying the item's settings
// and pasting them onto another: glyph and disc colours follow the item's state, the tooltip changes while a
// paste is pending, it may stay hidden until its item is active, and it flashes when its owner asks.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class CopyIcon : public DeclarativeUI::SmartComponent, public juce::Timer
{
public:
    static constexpr int kFlashPeriodMs = 20;

    CopyIcon(const std::string& name, std::int32_t index, bool hover, bool showOnCopy);
    ~CopyIcon() override;

    static CopyIcon* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                            DeclarativeUI::SShared& context);

    // The "UpdateStatus" slot: only the row of this icon's item (index - 1) counts.
    void UpdateStatus(std::int32_t row, std::int32_t newState);
    void UpdateImage();
    void SetCopyMode(std::int32_t mode);
    // Starts the three-ramp flash at the copy selector's period.
    void StartFlash();

    void PaintComponent(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void timerCallback() override;

    juce::Colour GetCurrentGlyphColour() const { return mCurrentGlyph; }
    juce::Colour GetCurrentDiscColour() const { return mCurrentDisc; }
    // The disc colour of the selected and active states: red, green and blue times 10/13, truncated.
    static juce::Colour DarkenedDisc(juce::Colour colour);

    // Read and written by the copy selector.
    std::int32_t mIndex = 1;
    std::int32_t mState = 0;
    std::int32_t mCopyMode = 0;
    bool mHover = false;
    bool mShowOnCopy = false;
    bool mScStyle = false;
    juce::Colour mGlyphNormal {0u};
    juce::Colour mGlyphSelected {0u};
    juce::Colour mGlyphActive {0u};
    juce::Colour mDiscNormal {0u};
    juce::Colour mDiscSelected {0u};
    juce::Colour mDiscActive {0u};
    std::string mTooltipCopy;
    std::string mTooltipPaste;
    bool mFlashing = false;
    std::int32_t mTicks = 0;
    std::int32_t mCycles = 0;

private:
    juce::Colour HoverBackground() const;
    void ApplyColours(juce::Colour glyph, juce::Colour disc);

    juce::Colour mCurrentGlyph {0u};
    juce::Colour mCurrentDisc {0u};
};
} // namespace JuceVelmoraLib
