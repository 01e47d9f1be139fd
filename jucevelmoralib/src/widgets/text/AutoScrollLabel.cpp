/*
 * Measures the text against the label's width and, when it is too wide, shifts the text element
 * left on a timer until its end shows. RefreshText decides whether scrolling is needed and runs
 * after loading, after layout and after a text change. StartScroll derives the distance and time
 * from that measurement, timerCallback turns elapsed time into an offset, and SetTextOffset
 * applies it to the element's bounds. Hovering starts the motion; leaving stops it and puts the
 * text back.
 */
#include "jucevelmoralib/src/widgets/text/AutoScrollLabel.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <cmath>
#include <optional>

namespace JuceVelmoraLib
{
AutoScrollLabel::AutoScrollLabel(const std::string& name) : SmartComponent(name) {}

AutoScrollLabel::~AutoScrollLabel()
{
    stopTimer();
}

AutoScrollLabel* AutoScrollLabel::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context)
{
    auto label = std::make_unique<AutoScrollLabel>(name);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // An absent attribute gives nullopt, so the member keeps its default; a value out of range
    // keeps it too, with a warning.
    const auto read = [&](const char* attribute) -> std::optional<double> {
        if (XMLUtils::FindAttribute(attribute, element, style) == nullptr)
            return std::nullopt;
        return XMLUtils::GetAttributeWithMax(attribute, element, style, 0.0, context.mDoubleConstants, 1e300);
    };
    if (const auto period = read("scroll-period"))
    {
        if (*period >= 10.0 && *period <= 1000.0)
            label->mScrollPeriodMs = static_cast<float>(*period);
        else
            CLOG("GUI", LogLevel::Warning, "Scroll Period for component : ", name,
                 " is out of range. Using default value of ", 60.0f);
    }
    if (const auto delay = read("scroll-delay"))
    {
        if (*delay >= 0.0 && *delay <= 2000.0)
            label->mScrollDelayMs = static_cast<float>(*delay);
        else
            CLOG("GUI", LogLevel::Warning, "Scroll Delay for component : ", name,
                 " is out of range. Using default value of ", 500.0f);
    }
    label->mReverseScroll = XMLUtils::GetOptionalBoolAttribute("reverse-scroll", element, style, true,
                                                               context.mDoubleConstants);
    return label.release();
}

bool AutoScrollLabel::RefreshText()
{
    // The spaces count towards the width: with 4 px each, a 96 px text measures 104 and scrolls in
    // a 100 px label.
    const juce::String padded = " " + juce::String::fromUTF8(GetText().c_str()) + " ";
    mTextWidth = TextElement().GetFont().getStringWidthFloat(padded);
    mNeedsScroll = !(mTextWidth <= static_cast<float>(getWidth()));
    return mNeedsScroll;
}

void AutoScrollLabel::StartScroll()
{
    mDirection = 1.0f;
    // Zero or negative: a 130 px text in a 100 px label gives -30, the offset at which its end
    // shows.
    mOverflow = std::min(static_cast<float>(getWidth()) - mTextWidth, 0.0f);
    if (mOverflow == 0.0f)
        return;
    mElapsedMs = 0.0f;
    // Those 30 px at 60 ms each take 1800 ms.
    mTravelMs = -mOverflow * mScrollPeriodMs;
    startTimer(static_cast<int>(mScrollPeriodMs));
}

void AutoScrollLabel::StopScroll()
{
    stopTimer();
    SetTextOffset(0.0f);
    mElapsedMs = 0.0f;
}

void AutoScrollLabel::timerCallback()
{
    if (!mNeedsScroll)
        return;
    // With a 500 ms delay and 1800 ms of travel, t is 0 up to 500 ms, 0.5 at 1400 ms and 1 from
    // 2300 ms on.
    const float t = juce::jlimit(0.0f, 1.0f, mTravelMs > 0.0f ? (mElapsedMs - mScrollDelayMs) / mTravelMs : 1.0f);
    SetTextOffset(t * mOverflow);
    // Counts ticks, not measured time, so late ticks slow the scroll instead of making it jump.
    mElapsedMs += mDirection * mScrollPeriodMs;
    // In that example it turns at 2550 ms and again at 250 ms, so the text rests about 500 ms at
    // each end.
    if (mReverseScroll && ((mDirection > 0.0f && mElapsedMs > 1.5f * mScrollDelayMs + mTravelMs) ||
                           (mDirection < 0.0f && mElapsedMs <= 0.5f * mScrollDelayMs)))
        mDirection = -mDirection;
}

void AutoScrollLabel::SetTextOffset(float x)
{
    // Zero passes even when nothing needs scrolling, so StopScroll can reset a text that has
    // become short.
    if (!mNeedsScroll && x != 0.0f)
        return;
    mOffset = x;
    DrawableRect bounds = TextElement().GetBounds();
    bounds.setX(x);
    // An offset of -30 widens a 100 px element to 130, so its right edge stays at the label's
    // edge.
    bounds.setWidth(std::max(static_cast<float>(getWidth()) - mOffset, 0.0f));
    TextElement().SetBounds(bounds);
    repaint();
}

void AutoScrollLabel::mouseEnter(const juce::MouseEvent& e)
{
    // The label may be gone after the base call.
    const SafePointer<SmartComponent> self(this);
    SmartComponent::mouseEnter(e);
    if (self != nullptr && mNeedsScroll)
        StartScroll();
}

void AutoScrollLabel::mouseExit(const juce::MouseEvent& e)
{
    StopScroll();
    SmartComponent::mouseExit(e);
}

void AutoScrollLabel::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    RefreshText();
}

void AutoScrollLabel::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    RefreshText();
}

void AutoScrollLabel::SetText(const std::string& text)
{
    const SafePointer<SmartComponent> self(this);
    SmartComponent::SetText(text);
    if (self != nullptr)
        RefreshText();
}
} // namespace JuceVelmoraLib
