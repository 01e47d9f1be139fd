/*
 * Shows a parameter's value beside a target component, either as text in a bubble with an arrow or
 * inside a content component supplied by the GUI. AttachTo stores the target and offsets,
 * SetContentComponent chooses between the two forms, and ShowMessages fills and sizes the result.
 * Both AttachTo and ShowMessages end up in UpdatePosition, which works in the parent's coordinates
 * and decides the side. That side is kept in mOnTheLeft, which PaintComponent reads to put the
 * arrow on the edge facing the target.
 */
#include "jucevelmoralib/src/widgets/TooltipComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/DeveloperModes.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::ParamDisplayInfo;
using DeclarativeUI::SmartComponent;

namespace
{
constexpr float kThird = 0.33333334f;

// Read when a TooltipComponent is constructed, so a later change of the marker does not reach
// existing ones.
bool TooltipModeMarkerPresent()
{
    return DeclarativeUI::ReadMarkerFile((GetDeveloperMarkerFolder() / "tooltipmode.txt").string());
}
} // namespace

TooltipComponent::TooltipComponent(const std::string& name)
    : OpenGLRenderedSmartComponent(name), mTooltipMode(TooltipModeMarkerPresent())
{
    if (GetRoundedCorners() != 15)
        SetRoundedCorners(15);
}

TooltipComponent::~TooltipComponent()
{
    stopTimer();
    // Cached contents are the GUI's components: they leave the bubble, they are not ours to delete.
    for (auto& [name, entry] : mContentCache)
        if (entry.mContent != nullptr && entry.mContent->getParentComponent() == this)
            removeChildComponent(entry.mContent);
}

// INT_MAX in either explicit coordinate means that there is no anchor point, and the bubble is
// placed beside the target. mRetargeted makes the next new text choose its side afresh.
void TooltipComponent::AttachTo(juce::Component* target, float leftOffset, float rightGap, float verticalOffset,
                                int explicitX, int explicitY, bool preferLeft)
{
    mTarget = target;
    mLeftOffset = leftOffset;
    mRightGap = rightGap;
    mVerticalOffset = verticalOffset;
    mExplicitX = explicitX;
    mExplicitY = explicitY;
    mPreferLeft = preferLeft;
    mOnTheLeft = preferLeft;
    mRetargeted = true;
    UpdatePosition();
}

void TooltipComponent::SetContentComponent(SmartComponent* content)
{
    if (mCurrentContent != nullptr && mCurrentContent->mContent != content)
        mCurrentContent->mContent->setVisible(false);
    if (content == nullptr)
    {
        mCurrentContent = nullptr;
        return;
    }
    // Entries are found by name alone, so contents need distinct names. For "osc" the children
    // looked up are "osc_param_name" and "osc_param_value"; either may be missing, as ShowMessages
    // tests both.
    const std::string name = content->GetNameUtf8();
    auto found = mContentCache.find(name);
    if (found == mContentCache.end())
    {
        ContentEntry entry {content, content->FindChild(name + "_param_name", true),
                            content->FindChild(name + "_param_value", true)};
        addChildComponent(content);
        found = mContentCache.emplace(name, entry).first;
    }
    // Points into the cache, so the entry must stay in place while it is current.
    mCurrentContent = &found->second;
    content->setVisible(true);
}

// An empty list leaves the display as it was.
void TooltipComponent::ShowMessages(const std::vector<ParamDisplayInfo>& messages)
{
    if (messages.empty())
        return;
    // The primary row is the one a view marks; without one, the first.
    const auto primary = std::find_if(messages.begin(), messages.end(),
                                      [](const ParamDisplayInfo& m) { return m.mReserved != 0; });
    const ParamDisplayInfo& message = primary != messages.end() ? *primary : messages.front();

    if (mCurrentContent != nullptr)
    {
        setSize(mCurrentContent->mContent->getWidth(), mCurrentContent->mContent->getHeight());
        if (mCurrentContent->mNameChild != nullptr)
            mCurrentContent->mNameChild->SetText(message.mDisplayName);
        if (mCurrentContent->mValueChild != nullptr)
            mCurrentContent->mValueChild->SetText(message.mValueText);
        // A target's anchor may move with what it shows (a pin, a fader): the content follows it.
        if (const auto* target = dynamic_cast<const SmartComponent*>(mTarget.getComponent()))
        {
            const juce::Point<int> anchor = target->GetPopupPosition();
            mExplicitX = anchor.x;
            mExplicitY = anchor.y;
        }
        UpdatePosition();
        // Forgets the last text, so that the comparison further down does not skip the same text
        // after a return to the bubble form.
        mShownText.clear();
        SetText("");
        mShownBackground = juce::Colour(kNoColour);
        repaint();
        return;
    }

    mShownBackground = mBackgroundColour;
    const bool noColour = message.mColour == juce::Colour(kNoColour);
    // Set before the early return, so a new colour is passed on even when the text has not
    // changed.
    SetTextColour(noColour ? mDefaultTextColour : message.mColour);
    std::string text = message.mValueText;
    if (mTooltipMode && !message.mNormalisedValueText.empty())
        text += " [" + message.mParamName + ":" + message.mNormalisedValueText + "]";
    if (text == mShownText)
        return;
    mShownText = text;

    const float h = static_cast<float>(getHeight());
    mBubbleHeight = h;
    mArrowWidth = h * kThird;
    mArrowDepth = h * kThird;
    const float textWidth = std::ceil(
        TextElement().GetFont().getStringWidthFloat(juce::String::fromUTF8(text.c_str())));
    // At height 30 the arrow takes 10. A text 40 wide gives max(60, 21 + 40) + 10 = 71, and one 20
    // wide gets the minimum, 60 + 10 = 70.
    const float width = std::max(2.0f * h, 0.7f * h + textWidth) + h * kThird;
    setSize(static_cast<int>(width), getHeight());
    // A new target starts from the right again; otherwise a side chosen for the old target would
    // stick. This has to precede UpdatePosition, which also needs the new width.
    if (mRetargeted)
    {
        mRetargeted = false;
        mOnTheLeft = false;
    }
    UpdatePosition();
    SetRoundedCornersSize(0.15f * h);
    SetText(text);
    repaint();
}

void TooltipComponent::UpdatePosition()
{
    juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return;
    juce::Component* target = mTarget.getComponent();
    // The target's position is converted from its own parent to the bubble's parent, as the two
    // may differ.
    const juce::Point<int> origin = target != nullptr
                                        ? parent->getLocalPoint(target->getParentComponent(), target->getPosition())
                                        : juce::Point<int>();
    const int width = getWidth();
    const int height = getHeight();
    int x = 0;
    int y = 0;
    if (target != nullptr && mExplicitX != INT_MAX && mExplicitY != INT_MAX)
    {
        if (mCurrentContent == nullptr)
        {
            // Here the anchor is an unscaled offset from the target's corner: origin 100, anchor
            // 20 and zoom 1.5 give 130.
            const float zoom = GetScaleFactor();
            x = origin.x + static_cast<int>(static_cast<float>(mExplicitX) * zoom);
            y = origin.y + static_cast<int>(static_cast<float>(mExplicitY) * zoom);
        }
        else
        {
            const juce::Point<int> q = parent->getLocalPoint(target, juce::Point<int>(mExplicitX, mExplicitY));
            y = q.y - height / 2;
            // Right of the anchor while it fits: with a parent 800 wide, content 200 and gap 10,
            // an anchor at 590 still goes right and 591 goes left.
            if (static_cast<float>(parent->getWidth()) >=
                static_cast<float>(width) + mRightGap + static_cast<float>(q.x))
                x = q.x + static_cast<int>(mRightGap);
            else
                x = q.x + static_cast<int>(mLeftOffset) - target->getWidth() - width;
        }
    }
    else
    {
        const int targetWidth = target != nullptr ? target->getWidth() : 0;
        const int targetHeight = target != nullptr ? target->getHeight() : 0;
        y = static_cast<int>(mVerticalOffset) + origin.y + targetHeight / 2 - height / 2;
        // Once on the left, the bubble stays there until the side is reset, so a value of changing
        // width does not make it jump. With zero offsets, a parent 800 wide and a target at 600
        // that is 50 wide, a bubble of 140 needs 795 and goes right to 655; one of 150 needs 805
        // and goes left to 445.
        if (mOnTheLeft ||
            static_cast<float>(parent->getWidth()) < mRightGap + static_cast<float>(width + targetWidth + origin.x + 5))
        {
            mOnTheLeft = true;
            x = static_cast<int>(mLeftOffset) - width + origin.x - 5;
        }
        else
        {
            mOnTheLeft = mPreferLeft;
            x = mOnTheLeft ? static_cast<int>(mLeftOffset) - width + targetWidth + origin.x + 5
                           : static_cast<int>(mRightGap) + targetWidth + origin.x + 5;
        }
    }
    setBounds(x, y, width, height);
}

void TooltipComponent::PaintComponent(juce::Graphics& g)
{
    if (mCurrentContent != nullptr)
    {
        SmartComponent::PaintComponent(g);
        return;
    }
    const float w = static_cast<float>(getWidth());
    // Uses the height the arrow was measured for, and the current height before a first
    // measurement.
    const float h = mBubbleHeight > 0.0f ? mBubbleHeight : static_cast<float>(getHeight());
    const float a = mArrowWidth;
    const float d = mArrowDepth;
    // The body leaves the arrow's width free on the side of the target. At height 30 and depth 10
    // the arrow's base runs from 10 to 20, with its tip at 15.
    const float x0 = mOnTheLeft ? 0.0f : a;
    juce::Path path;
    if (mOnTheLeft)
        path.addTriangle(w, h / 2.0f, w - a, h - d, w - a, d);
    else
        path.addTriangle(0.0f, h / 2.0f, a, d, a, h - d);
    path.addRoundedRectangle(x0, 0.0f, w - a, static_cast<float>(getHeight()), GetRoundedCornersSize());
    g.setColour(mShownBackground);
    g.fillPath(path);
    g.setColour(TextElement().GetTextColour());
    g.setFont(TextElement().GetFont());
    // Centred in the body without the arrow; text that does not fit ends in an ellipsis.
    g.drawText(juce::String::fromUTF8(GetText().c_str()), juce::Rectangle<float>(x0, 0.0f, w - a, h),
               juce::Justification::centred, true);
}
} // namespace JuceVelmoraLib
