/*
 * Shows a glyph on a round disc whose colours follow mState, for one item picked out by mIndex.
 * UpdateStatus and SetCopyMode change the state, tooltip and visibility, and UpdateImage turns the
 * state into a colour pair that it applies and also remembers. The flash timer and the mouse
 * handlers change the applied colours only, so the remembered pair is what they return to.
 */
#include "jucevelmoralib/src/widgets/misc/CopyIcon.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <cstdlib>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
// The integer a text starts with (strtol rules), 0 without one.
long LeadingInteger(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}
} // namespace

CopyIcon::CopyIcon(const std::string& name, std::int32_t index, bool hover, bool showOnCopy)
    : SmartComponent(name), mIndex(index), mHover(hover), mShowOnCopy(showOnCopy)
{
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "UpdateStatus", std::function<void(std::int32_t, std::int32_t)>(
                            [this](std::int32_t row, std::int32_t state) { UpdateStatus(row, state); }));
}

CopyIcon::~CopyIcon()
{
    stopTimer();
}

juce::Colour CopyIcon::DarkenedDisc(juce::Colour colour)
{
    // The cast truncates: 255 * 0.7692308 = 196.15 becomes 196. Alpha is passed on unchanged.
    const auto scale = [](juce::uint8 value) { return static_cast<juce::uint8>(value * 0.7692308f); };
    return juce::Colour(scale(colour.getRed()), scale(colour.getGreen()), scale(colour.getBlue()), colour.getAlpha());
}

CopyIcon* CopyIcon::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto colour = [&](const char* attribute) {
        return AColour::GetOptionalColourAttribute(attribute, element, style, context, juce::Colour(0u));
    };
    const std::string hoverText = XMLUtils::GetOptionalAttribute("hover", element, style, "");
    // Only a leading number equal to 1 turns hover on: "1" does, while "true" parses as 0 and does
    // not.
    const bool hover = LeadingInteger(hoverText) == 1;
    const bool showOnCopy = XMLUtils::GetOptionalAttributeWithMax<int>("show-on-copy", element, style, 0,
                                                                       context.mDoubleConstants,
                                                                       std::numeric_limits<int>::max()) == 1;
    const int index = XMLUtils::GetOptionalAttributeWithMax<int>("index", element, style, 1, context.mDoubleConstants,
                                                                 std::numeric_limits<int>::max());
    // The unique_ptr frees the icon if reading a later attribute throws; on success the raw
    // pointer is released to the caller, who then owns it.
    auto icon = std::make_unique<CopyIcon>(name, index, hover, showOnCopy);
    icon->mScStyle = XMLUtils::GetOptionalBoolAttribute("sc-style", element, style, false, context.mDoubleConstants);
    icon->mGlyphNormal = colour("default-color");
    icon->mGlyphSelected = colour("selected-color");
    icon->mGlyphActive = colour("active-color");
    icon->mDiscNormal = colour("default-circle-color");
    icon->mDiscSelected = icon->mDiscActive = DarkenedDisc(colour("active-circle-color"));
    const std::string copy = XMLUtils::GetOptionalStringAttribute(context, "tooltip-copy", element, style, "");
    const std::string paste = XMLUtils::GetOptionalStringAttribute(context, "tooltip-paste", element, style, "");
    // Both texts are needed. With just one given, all tooltips stay empty, and SetCopyMode then
    // only records the mode.
    if (!copy.empty() && !paste.empty())
    {
        icon->mTooltipCopy = copy;
        icon->mTooltipPaste = paste;
        icon->mTooltipText = copy;
    }
    return icon.release();
}

juce::Colour CopyIcon::HoverBackground() const
{
    const ADrawable& hover = const_cast<CopyIcon*>(this)->GetHoverDrawable();
    return hover.Background().HasOwnColour() ? hover.Background().GetColour() : UnsetColour;
}

void CopyIcon::ApplyColours(juce::Colour glyph, juce::Colour disc)
{
    SetTextColour(glyph);
    SetBgColour(disc);
}

void CopyIcon::UpdateImage()
{
    juce::Colour glyph(0u);
    juce::Colour disc(0u);
    switch (mState)
    {
    case 0:
        glyph = mGlyphNormal;
        disc = mDiscNormal;
        break;
    case 1:
        glyph = mGlyphSelected;
        disc = mDiscSelected;
        break;
    case 2:
        glyph = mGlyphNormal;
        // State 2 keeps the normal glyph and differs from state 0 in the disc alone, and only when
        // hover is on.
        disc = mHover ? HoverBackground() : mDiscNormal;
        break;
    case 3:
        glyph = mGlyphActive;
        disc = mDiscActive;
        break;
    default: break;
    }
    ApplyColours(glyph, disc);
    // Kept apart from the applied colours so that timerCallback has a start and end point for its
    // ramps.
    mCurrentGlyph = glyph;
    mCurrentDisc = disc;
}

void CopyIcon::UpdateStatus(std::int32_t row, std::int32_t newState)
{
    // Rows count from 0 and mIndex from 1, so index 3 answers to row 2. The sum is done in 64 bits
    // so that the largest row cannot overflow.
    if (static_cast<std::int64_t>(row) + 1 != mIndex)
        return;
    // Compares the old state with the new one, so it has to come before mState is assigned. Copy
    // mode 1 keeps the icon visible when it leaves state 3.
    if (mShowOnCopy)
    {
        if (mState != 3 && newState == 3)
            setVisible(true);
        else if (mCopyMode != 1 && mState == 3 && newState != 3)
            setVisible(false);
    }
    mState = newState;
    UpdateImage();
    repaint();
}

void CopyIcon::SetCopyMode(std::int32_t mode)
{
    // Mode 0 falls past this block, into the reset below, only when a copy tooltip exists.
    if (mTooltipCopy.empty() || mode != 0)
    {
        if (!mTooltipPaste.empty() && mode == 1)
            mTooltipText = mState == 3 ? std::string("Cancel Copy/Paste") : mTooltipPaste;
        mCopyMode = mode;
        return;
    }
    // Tests the state and mode from before the reset, so it must precede the assignments below.
    if (mShowOnCopy && mCopyMode != 1 && mState == 3)
        setVisible(false);
    mState = 0;
    UpdateImage();
    repaint();
    mTooltipText = mTooltipCopy;
    mCopyMode = 0;
}

void CopyIcon::StartFlash()
{
    mFlashing = true;
    startTimer(kFlashPeriodMs);
}

void CopyIcon::timerCallback()
{
    Guarded("timerCallback", [&] {
        if (!mFlashing)
        {
            stopTimer();
            return;
        }
        // The ramp takes 26 ticks, from 0 to 25 * 0.04 = 1. At 20 ms a tick that is about 0.52 s,
        // and three ramps take about 1.56 s.
        float x = static_cast<float>(mTicks) * 0.04f;
        ++mTicks;
        if (x >= 1.0f)
        {
            ++mCycles;
            mTicks = 0;
            x = 1.0f;
        }
        // In state 3 the remembered colours are already the active ones, so a ramp from them would
        // show no change; it starts from the selected colours instead.
        const juce::Colour startGlyph = mState == 3 ? mGlyphSelected : mCurrentGlyph;
        const juce::Colour startDisc = mState == 3 ? mDiscSelected : mCurrentDisc;
        ApplyColours(startGlyph.interpolatedWith(mGlyphActive, x), startDisc.interpolatedWith(mDiscActive, x));
        if (mCycles > 2)
        {
            stopTimer();
            ApplyColours(mCurrentGlyph, mCurrentDisc);
            mCycles = 0;
            // A show-on-copy icon outside state 3 and copy mode 1 is hidden again once its flash
            // ends.
            if (mShowOnCopy && mState != 3 && mCopyMode != 1)
                setVisible(false);
        }
        repaint();
    });
}

void CopyIcon::PaintComponent(juce::Graphics& g)
{
    if (mScStyle)
    {
        SmartComponent::PaintComponent(g);
        return;
    }
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setColour(Background().GetColour());
    // The disc fills three quarters of each dimension and is centred: a width of 40 gives x = 5
    // and a disc width of 30.
    g.fillEllipse(w / 8.0f, h / 8.0f, 3.0f * w / 4.0f, 3.0f * h / 4.0f);
    DrawText(g);
}

void CopyIcon::mouseEnter(const juce::MouseEvent& e)
{
    if (mHover)
    {
        // UpdateImage restores the glyph and disc of the state, then the disc alone is overridden.
        // mCurrentDisc keeps the state's disc.
        UpdateImage();
        SetBgColour(HoverBackground());
    }
    SmartComponent::mouseEnter(e);
}

void CopyIcon::mouseExit(const juce::MouseEvent& e)
{
    if (mHover)
        UpdateImage();
    SmartComponent::mouseExit(e);
}
} // namespace JuceVelmoraLib
