/*
 * Draws a value the user does not edit on top of the slider, either as one plain value or as
 * statistics over a history of samples. ReadAttributes has to run first, because it resolves the
 * parameter indices, settles the window and history sizes and registers the slots.
 * UpdateViewFromModel then turns updates of the feedback parameter into mFeedbackStats and
 * repaints the ranges that changed, and in history mode PaintFeature draws from those statistics.
 * mHistorySize picks the mode: zero is a plain value, anything else a history. A marker of -1
 * means nothing has been computed since the last reset.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithFeedback.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithFader.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
const juce::Colour kNoOverlay(0x00FFFFFFu);
// One 255th, so that byte samples land in the same 0 to 1 range as GUI values: 255 becomes 1 and
// 51 becomes 0.2.
constexpr float kByteScale = 0.003921569f;

// The comparison is exact, so even the smallest change in one of the five numbers leads to a
// repaint, while an identical result costs none.
bool SameSegment(const SliderSegment& a, const SliderSegment& b)
{
    return a.mStart == b.mStart && a.mEnd == b.mEnd && a.mMarker == b.mMarker && a.mStartAlpha == b.mStartAlpha &&
           a.mEndAlpha == b.mEndAlpha;
}
} // namespace

void WithFeedback::AddAttributes(AttributeTable& t)
{
    t.AddMember<WithFeedback>("feedback-hide-main-param", &WithFeedback::mHideMainParam, false);
    t.AddMember<WithFeedback>("feedback-color", &WithFeedback::mFeedbackColour, juce::Colour(0xFFFF0000u));
    t.AddMember<WithFeedback>("feedback-reverse", &WithFeedback::mFeedbackReverse, false);
    t.AddMember<WithFeedback>("feedback-display-span", &WithFeedback::mDisplaySpan, false);
    // The members are 64 bits wide but the attribute type is unsigned, so reading goes through a
    // clamp to UINT_MAX instead of silently dropping the high bits. The member pointer is captured
    // by value because the accessors outlive this helper.
    const auto unsigned64 = [&t](const char* name, std::uint64_t WithFeedback::*member) {
        t.AddAccessors<WithFeedback, unsigned>(
            name,
            [member](const WithFeedback& f) {
                return static_cast<unsigned>(std::min<std::uint64_t>(f.*member, UINT_MAX));
            },
            [member](WithFeedback& f, unsigned value) { f.*member = value; }, 0u);
    };
    unsigned64("feedback-history-size", &WithFeedback::mHistorySize);
    t.AddMember<WithFeedback>("feedback-smooth-window", &WithFeedback::mSmoothWindow, 0u);
    t.AddAccessors<WithFeedback, int>(
        "feedback-data-type", [](const WithFeedback& f) { return static_cast<int>(f.mDataType); },
        [](WithFeedback& f, int type) {
            // Other integers are ignored and the previous type stays, so mDataType never holds a
            // value outside the enum through this setter.
            if (type == 0 || type == 1)
                f.mDataType = static_cast<FeedbackDataType>(type);
        },
        0);
    // The attribute is stored as an int but written as a word, so text is routed through
    // ParseDataType, which throws on anything other than "float" or "byte".
    t["feedback-data-type"].mParser = [](std::string_view text, std::string_view owner) {
        return AttributeValue(static_cast<int>(ParseDataType(std::string(text), std::string(owner))));
    };
    unsigned64("feedback-data-offset", &WithFeedback::mDataOffset);
    unsigned64("feedback-data-size", &WithFeedback::mDataSize);
    t.AddMember<WithFeedback>("feedback-over-modulation", &WithFeedback::mOverModulation, false);
    t.AddMember<WithFeedback>("use-assign-param-as-data", &WithFeedback::mUseAssignParamAsData, false);
    t.AddMember<WithFeedback>("hide-slider-if-not-assigned", &WithFeedback::mHideSliderIfNotAssigned, false);
}

FeedbackDataType WithFeedback::ParseDataType(const std::string& text, const std::string& name)
{
    if (text == "float")
        return FeedbackDataType::Float;
    if (text == "byte")
        return FeedbackDataType::Byte;
    THROW_CEXCEPTION(name + ": feedback-data-type unknown: " + text);
}

// Attributes that are absent keep the member's current value, except the data type, offset, data
// size and history size, which fall back to float and zero. Throws when the sizes do not suit the
// data type or the parameter's data.
void WithFeedback::ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                                  const DeclarativeUI::ParametersAttributes& parameters)
{
    const FeatureReader r(node, shared);
    mFeedbackColour = r.Colour("feedback-color", mFeedbackColour);
    mOverModulation = r.Bool("feedback-over-modulation", mOverModulation);
    mFeedbackReverse = r.Bool("feedback-reverse", mFeedbackReverse);
    mHideMainParam = r.Bool("feedback-hide-main-param", mHideMainParam);
    mDisplaySpan = r.Bool("feedback-display-span", mDisplaySpan);
    mSmoothSpan = r.Bool("feedback-smooth-span", mSmoothSpan);
    mFeedbackIndex = FindParamTitle(parameters.mParamNames, "feedback");
    mAssignedIndex = FindParamTitle(parameters.mParamNames, "assigned");
    mSmoothWindow = XMLUtils::GetOptionalAttributeWithMax<unsigned>("feedback-smooth-window", r.mNode, r.mStyle,
                                                                    mSmoothWindow, shared.mDoubleConstants, UINT_MAX);
    mDataType = ParseDataType(r.Text("feedback-data-type", "float"), name);
    const auto size = [&r, &shared](const char* attribute) {
        return static_cast<std::uint64_t>(XMLUtils::GetOptionalAttributeWithMax<unsigned>(
            attribute, r.mNode, r.mStyle, 0u, shared.mDoubleConstants, UINT_MAX));
    };
    mDataOffset = size("feedback-data-offset");
    mCurrentDataOffset = mDataOffset;
    mDataSize = size("feedback-data-size");
    mUseAssignParamAsData = r.Bool("use-assign-param-as-data", mUseAssignParamAsData);
    mHideSliderIfNotAssigned = r.Bool("hide-slider-if-not-assigned", mHideSliderIfNotAssigned);
    // A float sample takes four bytes, so a window of 8 bytes holds two samples while one of 6
    // would end inside the second.
    if (mDataType == FeedbackDataType::Float && mDataSize % 4 != 0)
        THROW_CEXCEPTION(name + ": feedback-data-size must be a multiple of 4 for float data-type. Got " +
                         std::to_string(mDataSize) + " bytes.");
    mHistorySize = size("feedback-history-size");
    const std::int32_t id = GetFeedbackId();
    if (id != -1)
    {
        std::size_t length = 0;
        // The size check and the derived sizes apply only to a parameter that holds data. For a
        // plain one mHistorySize stays as configured, normally zero, which selects the plain value
        // mode.
        if (GetSlider().GetParamController(id).HasDataDefault() &&
            GetSlider().GetParamController(id).GetData(length) != nullptr)
        {
            // This check must come before the subtractions below: the sizes are unsigned, and an
            // offset beyond the data would wrap to a huge number. With 1024 bytes and an offset of
            // 24, sizes left at zero both become 1000.
            if (length < mDataSize + mDataOffset)
                THROW_CEXCEPTION(name + ": bad data size. Param has size " + std::to_string(length) +
                                 ", feedback-data-offset is " + std::to_string(mDataOffset) +
                                 ", feedback-data-size is " + std::to_string(mDataSize) +
                                 "(total: " + std::to_string(mDataOffset + mDataSize) + ").");
            if (mHistorySize == 0)
                mHistorySize = length - mDataOffset;
            if (mDataSize == 0)
                mDataSize = length - mDataOffset;
        }
    }
    // The statistics start outside the 0 to 1 range, so the first real value differs from them and
    // gets painted.
    ResetStatistics();

    ISlider& slider = GetSlider();
    // The slots capture this, so they must not be called once the feature is gone. The two
    // visibility slots are mirror images: a value of 1 shows the feedback through the first and
    // hides it through the second.
    slider.RegisterSlot<void(int)>("ShowHideFeedback", [this](int v) {
        SetVisible(v > 0);
        GetSlider().repaint();
    });
    slider.RegisterSlot<void(int)>("HideShowFeedback", [this](int v) {
        SetVisible(v <= 0);
        GetSlider().repaint();
    });
    slider.RegisterSlot<void(const std::string&)>("SetFeedbackColor", [this](const std::string& text) {
        // Starting from the current colour and comparing afterwards means that text that fails to
        // parse, or that names the same colour, changes nothing and causes no repaint.
        juce::Colour colour = mFeedbackColour;
        if (WithFader::ParseColourText(text, colour, GetSlider().GetTitle()) && colour != mFeedbackColour)
        {
            mFeedbackColour = colour;
            GetSlider().repaint();
        }
    });
}

void WithFeedback::ResetStatistics()
{
    mFeedbackStats.mStart = -1.0f;
    mFeedbackStats.mEnd = -1.0f;
    mFeedbackStats.mMarker = -1.0f;
}

std::int32_t WithFeedback::GetFeedbackId() const
{
    return mFeedbackIndex < 0 ? -1 : GetSlider().GetParamIdFromIdx(mFeedbackIndex);
}

std::int32_t WithFeedback::GetAssignedId() const
{
    return mAssignedIndex < 0 ? -1 : GetSlider().GetParamIdFromIdx(mAssignedIndex);
}

float WithFeedback::GetFeedbackValue()
{
    const float v = GetSlider().GetGuiValue(GetFeedbackId());
    return mFeedbackReverse ? 1.0f - v : v;
}

// The point from which spans are filled: the middle for a bipolar parameter, otherwise the low
// end. The cast is needed because the slider's queries used here are called on a non-const
// reference.
float WithFeedback::Origin() const
{
    ISlider& slider = const_cast<ISlider&>(GetSlider());
    return slider.IsBipolar(slider.GetPaintedParamId()) ? 0.5f : 0.0f;
}

void WithFeedback::SetVisible(bool visible)
{
    // Repeated notifications of the same state stop here, so they neither clear the history nor
    // touch the slider's display state.
    if (visible == mVisible)
        return;
    mVisible = visible;
    // Hiding drops the collected samples, so that when the feedback is shown again it starts from
    // fresh data and not from a stale trace.
    if (!visible && mHistorySize > 0)
    {
        mHistory.clear();
        ResetStatistics();
    }
    ISlider& slider = GetSlider();
    if (mHideMainParam)
        slider.mDisplayState = visible ? 2 : 0;
    slider.repaint();
}

// Returns true with an empty vector when the parameter has data but the window has no bytes, so
// callers that use the last sample must test for emptiness as well.
bool WithFeedback::ReadWindow(std::vector<float>& samples)
{
    samples.clear();
    std::size_t length = 0;
    const auto* bytes = static_cast<const unsigned char*>(
        GetSlider().GetParamController(GetFeedbackId()).GetData(length));
    if (bytes == nullptr)
        return false;
    std::size_t begin = 0;
    std::size_t count = length;
    // A window that does not fit the present length is replaced by the whole data, which keeps the
    // reads in bounds if the value shrinks after loading. With offset 4, size 8 and length 16,
    // bytes 4 to 11 are read; with length 10, all ten are taken.
    if (mCurrentDataOffset + mDataSize <= length)
    {
        begin = static_cast<std::size_t>(mCurrentDataOffset);
        count = static_cast<std::size_t>(mDataSize);
    }
    // Trailing bytes that do not fill a float are skipped. The copy through memcpy is needed
    // because the offset may leave the bytes unaligned for a float.
    if (mDataType == FeedbackDataType::Float)
        for (std::size_t i = 0; i + 4 <= count; i += 4)
        {
            float sample = 0.0f;
            std::memcpy(&sample, bytes + begin + i, sizeof(float));
            samples.push_back(sample);
        }
    else
        for (std::size_t i = 0; i < count; ++i)
            samples.push_back(static_cast<float>(bytes[begin + i]) * kByteScale);
    return true;
}

void WithFeedback::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    const std::int32_t feedbackId = GetFeedbackId();
    if (feedbackId != -1 && paramId == feedbackId)
    {
        if (mHistorySize == 0)
        {
            const float value = GetFeedbackValue();
            if (value != mFeedbackStats.mMarker)
            {
                // Old and new positions are both passed, so the repaint covers the place the
                // marker leaves as well as the one it reaches. The old value must therefore be
                // stored only afterwards.
                slider.RepaintRange(mFeedbackStats.mMarker, value);
                mFeedbackStats.mMarker = value;
            }
        }
        else if (mVisible)
        {
            const std::size_t capacity = static_cast<std::size_t>(mHistorySize);
            std::vector<float> window;
            if (ReadWindow(window))
            {
                // Only the newest samples a history can hold are kept.
                const std::size_t n = std::min(window.size(), capacity);
                // Room is made before appending. With a capacity of 100, 90 samples held and 30
                // arriving, the 20 oldest go and the history ends at 100. Since n is at most the
                // capacity, the excess never exceeds the samples held.
                const std::size_t excess = mHistory.size() + n > capacity ? mHistory.size() + n - capacity : 0;
                mHistory.erase(mHistory.begin(), mHistory.begin() + static_cast<std::ptrdiff_t>(excess));
                for (std::size_t i = window.size() - n; i < window.size(); ++i)
                    if (std::isfinite(window[i]))
                        mHistory.push_back(window[i]);
            }
            else
            {
                // Without a byte string each update adds one GUI value, so the history grows by
                // one step per notification. The value is stored unreversed, as window samples
                // are; reversal is applied later to the statistics.
                if (mHistory.size() >= capacity)
                    mHistory.erase(mHistory.begin());
                const float v = slider.GetGuiValue(feedbackId);
                if (std::isfinite(v))
                    mHistory.push_back(v);
            }
            SliderSegment stats {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
            const std::size_t count = mHistory.size();
            if (count > 0)
            {
                float minimum = 1.0f;
                float maximum = 0.0f;
                std::size_t minIndex = 0;
                std::size_t maxIndex = 0;
                // The scan runs from newest to oldest with strict comparisons, so among equal
                // extremes the newest position is kept.
                for (std::size_t i = count; i-- > 0;)
                {
                    if (mHistory[i] < minimum)
                    {
                        minimum = mHistory[i];
                        minIndex = i;
                    }
                    if (mHistory[i] > maximum)
                    {
                        maximum = mHistory[i];
                        maxIndex = i;
                    }
                }
                const float N = static_cast<float>(capacity);
                // Positions are aligned to the newest end even when the history is not yet full.
                // With a capacity of 4 and 2 samples, shift is 3, so the older sample gets 3/4 and
                // the newest 4/4.
                const float shift = N - static_cast<float>(count) + 1.0f;
                // The mean covers the last mSmoothWindow samples once that many exist, and the
                // whole history until then or when the setting is zero. The width is at least 1
                // here, so the division is defined.
                const std::size_t w = mSmoothWindow != 0 && count >= mSmoothWindow ? mSmoothWindow : count;
                double sum = 0.0;
                for (std::size_t i = count - w; i < count; ++i)
                    sum += mHistory[i];
                float mean = static_cast<float>(sum / static_cast<double>(w));
                // Reversing swaps the order of the ends: a minimum of 0.2 and a maximum of 0.7
                // become 0.8 and 0.3. That is why the repaint below sorts each pair first.
                if (mFeedbackReverse)
                {
                    minimum = 1.0f - minimum;
                    maximum = 1.0f - maximum;
                    mean = 1.0f - mean;
                }
                stats = {minimum, maximum, mean, (static_cast<float>(minIndex) + shift) / N,
                         (static_cast<float>(maxIndex) + shift) / N};
            }
            if (!SameSegment(stats, mFeedbackStats))
            {
                const SliderSegment old = mFeedbackStats;
                mFeedbackStats = stats;
                slider.RepaintRanges({std::min(old.mStart, old.mEnd), std::max(old.mStart, old.mEnd)},
                                     {std::min(stats.mStart, stats.mEnd), std::max(stats.mStart, stats.mEnd)});
            }
        }
    }
    const std::int32_t assignedId = GetAssignedId();
    if (assignedId != -1 && paramId == assignedId)
    {
        bool assigned = false;
        if (mUseAssignParamAsData)
        {
            std::size_t length = 0;
            const auto* bytes = static_cast<const unsigned char*>(
                slider.GetParamController(assignedId).GetData(length));
            // An index past the end of the data counts as not assigned, and the length test before
            // the read keeps it in bounds.
            assigned = bytes != nullptr && mDestinationIndex < length && bytes[mDestinationIndex] != 0;
        }
        else
            assigned = slider.GetGuiValue(assignedId) > 0.5f;
        SetVisible(assigned);
        // Show and Hide are called only when the component's visibility really has to change, not
        // on every notification.
        if (mHideSliderIfNotAssigned)
        {
            if (assigned && !slider.isVisible())
                slider.Show();
            else if (!assigned && slider.isVisible())
                slider.Hide();
        }
    }
}

void WithFeedback::DrawValue(juce::Graphics& g, float value)
{
    if (!std::isfinite(value))
        return;
    ISlider& slider = GetSlider();
    if (mDisplaySpan)
    {
        const float origin = Origin();
        // The fill length is signed: for a bipolar slider at 0.3 it starts at 0.5 and runs -0.2.
        slider.DrawFill(g, origin, value - origin, mFeedbackColour, kNoOverlay, false);
    }
    else
        slider.DrawMarker(g, value, mFeedbackColour, kNoOverlay, GetFeedbackId());
}

void WithFeedback::PaintFeature(juce::Graphics& g)
{
    const std::int32_t id = GetFeedbackId();
    if (id == -1 || !mVisible)
        return;
    ISlider& slider = GetSlider();
    // A disabled slider shows its own painted value in the feedback colour instead of the
    // feedback.
    if (!slider.isEnabled())
    {
        DrawValue(g, slider.GetGuiValue(slider.GetPaintedParamId()));
        return;
    }
    if (mHistorySize == 0)
    {
        DrawValue(g, GetFeedbackValue());
        return;
    }
    // No statistics exist yet, for instance right after a reset, so the newest sample is read
    // straight from the parameter. The history is not touched by painting.
    if (mFeedbackStats.mMarker == -1.0f)
    {
        std::vector<float> window;
        if (ReadWindow(window) && !window.empty())
            DrawValue(g, mFeedbackReverse ? 1.0f - window.back() : window.back());
        return;
    }
    if (!mDisplaySpan)
    {
        slider.DrawSegment(g, mFeedbackStats, mFeedbackColour, kNoOverlay, id);
        return;
    }
    const float origin = Origin();
    // The segment up to the range's end is drawn first, and the fill up to the mean then goes over
    // it.
    if (mSmoothSpan && mFeedbackStats.mMarker < mFeedbackStats.mEnd)
        slider.DrawSegment(
            g,
            {origin, mFeedbackStats.mEnd, mFeedbackStats.mMarker, mFeedbackStats.mStartAlpha, mFeedbackStats.mEndAlpha},
            mFeedbackColour, kNoOverlay, id);
    slider.DrawFill(g, origin, mFeedbackStats.mMarker - origin, mFeedbackColour, kNoOverlay, false);
}
} // namespace JuceVelmoraLib
