/*
 * Keeps a row of normalised bar values in step with one parameter per bar. Mouse presses and drags
 * go through EditAt, which picks a tool and calls SetBar; that writes the parameter through Write
 * and stores what the bar shows in mValues. Changes from the model come back through
 * UpdateViewFromModel, which sets the shown value directly or, while the timer runs, retargets the
 * animation. Parameter edits opened during a press are tracked in mOpenGestures and closed on
 * release, on the next press or on destruction. With a shift, the shown value differs from the
 * parameter's, so the two must not be mixed up.
 */
#include "jucevelmoralib/src/widgets/curves/Histogram.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/NumberText.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace JuceVelmoraLib
{
namespace
{
bool IntegerIsOne(const rapidxml::xml_node<char>* element, const char* name)
{
    const auto* attribute = element->first_attribute(name);
    return attribute != nullptr && std::atoi(attribute->value()) == 1;
}

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// The single parameter, when given, comes first and the listed ones follow, which fixes the bar
// order: bar i edits entry i. The constructor then demands as many ids as bars.
std::vector<std::int32_t> ListedIds(const DeclarativeUI::ParametersAttributes& parameters,
                                    const rapidxml::xml_node<char>* element)
{
    std::vector<std::int32_t> ids;
    if (element->first_attribute("param") != nullptr && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    ids.insert(ids.end(), parameters.mParamIds.begin(), parameters.mParamIds.end());
    return ids;
}

// Brings a shifted value back below 1: 1.25 gives 0.25, while exactly 1.0 gives 0.0.
// CorrectShifted deals with that last case for bars that should look full.
float Wrap(float value)
{
    return std::fmod(value, 1.0f);
}
} // namespace

// The histogram stays in a unique_ptr until the end, so an exception from a later step frees it;
// release then hands ownership to the caller. A bar count that is not a number is read by atoi as
// 0, which the constructor refuses.
Histogram* Histogram::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(element, name, context);
    const bool isSigned = IntegerIsOne(element, "signed");
    const bool feedback = IntegerIsOne(element, "feedback-mode");
    float shift = 0.0f;
    if (const auto* attribute = element->first_attribute("shift"))
    {
        try
        {
            shift = ReadFloat(attribute->value());
        }
        catch (const std::exception& e)
        {
            THROW_CEXCEPTION(name + ": attribute shift: " + e.what());
        }
        if (!std::isfinite(shift))
            THROW_CEXCEPTION(name + ": attribute shift is not finite");
    }
    int bars = 16;
    if (const auto* attribute = element->first_attribute("bars-count"))
        bars = std::atoi(attribute->value());
    auto histogram = std::make_unique<Histogram>(name, parameters.mGenerator, ListedIds(parameters, element), bars,
                                                 isSigned, shift, feedback);
    if (const auto* tooltip = element->first_attribute("tooltip-text"))
        histogram->mTooltipName = tooltip->value();
    DeclarativeUI::ApplyParametersAttributes(*histogram, *histogram, nullptr, parameters);
    return histogram.release();
}

// The base class receives a list holding -1 when no ids are given, because it is built before the
// body can check anything. The checks below then reject an empty list, since a bar count of at
// least 1 cannot equal 0 ids. All vectors get one element per bar, and the rest of the class
// indexes them without checking their sizes.
Histogram::Histogram(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& paramIds, int barCount, bool isSigned, float shift,
                     bool feedbackMode)
    : SmartComponent(name),
      IViewControlled(generator, paramIds.empty() ? std::vector<std::int32_t> {-1} : paramIds, this),
      mParamIds(paramIds), mBarCount(barCount), mSigned(isSigned), mShift(shift), mFeedbackMode(feedbackMode),
      mDefaultValue(isSigned ? 0.5f : 0.0f)
{
    if (barCount < 1)
        THROW_CEXCEPTION("Histogram: The number of bars must be at least 1");
    if (static_cast<size_t>(barCount) != paramIds.size())
        THROW_CEXCEPTION("Histogram: The number of bars is different from the number of parameters");
    const auto n = static_cast<size_t>(barCount);
    mValues.assign(n, mDefaultValue);
    mSnapshot.assign(n, mDefaultValue);
    mTargets.assign(n, mDefaultValue);
    mRestricted.assign(n, false);
    SwitchRestriction(0);
    RegisterSignal<void()>("AnimationTriggered", &mAnimationTriggered);
    RegisterSlot<void(std::int32_t)>("SwitchTool",
                                     std::function<void(std::int32_t)>([this](std::int32_t tool) { mTool = tool; }));
    RegisterSlot<void(std::int32_t)>(
        "SwitchRestriction", std::function<void(std::int32_t)>([this](std::int32_t mode) { SwitchRestriction(mode); }));
    RegisterSlot<void()>("Animate", std::function<void()>([this] { Animate(); }));
    for (const char* preset :
         {"Reset", "SineHarmonics", "SawtoothHarmonics", "TriangleHarmonics", "SquareHarmonics", "TrianglePhases"})
        RegisterSlot<void()>(preset, std::function<void()>([this, name = std::string(preset)] {
                                 ApplyPreset(PresetValues(name, mBarCount));
                             }));
}

// The slots capture this, so connections go first, then the timer. Ending the gestures last closes
// any edit still open if the component disappears in the middle of a press.
Histogram::~Histogram()
{
    DisconnectAll();
    stopTimer();
    EndGestures();
}

// Fills a zeroed list, so "Reset" or an unknown name gives all zeros. For five bars,
// TriangleHarmonics gives 1, 0, 1/9, 0, 1/25 and SquareHarmonics 1, 0, 1/3, 0, 1/5. TrianglePhases
// sets 0.5 at harmonics 3, 7, 11 and so on.
std::vector<float> Histogram::PresetValues(const std::string& preset, int barCount)
{
    std::vector<float> values(static_cast<size_t>(std::max(0, barCount)), 0.0f);
    for (int n = 1; n <= barCount; ++n)
    {
        float& v = values[size_t(n - 1)];
        const float f = static_cast<float>(n);
        if (preset == "SineHarmonics")
            v = n == 1 ? 1.0f : 0.0f;
        else if (preset == "SawtoothHarmonics")
            v = 1.0f / f;
        else if (preset == "TriangleHarmonics")
            v = n % 2 == 1 ? 1.0f / (f * f) : 0.0f;
        else if (preset == "SquareHarmonics")
            v = n % 2 == 1 ? 1.0f / f : 0.0f;
        else if (preset == "TrianglePhases")
            v = n % 4 == 3 ? 0.5f : 0.0f;
    }
    return values;
}

// A list shorter than the bar row leaves the remaining bars at their present values, which are
// still written. Extra values are ignored.
void Histogram::ApplyPreset(const std::vector<float>& values)
{
    for (size_t i = 0; i < mValues.size() && i < values.size(); ++i)
        mValues[i] = values[i];
    for (size_t i = 0; i < mValues.size(); ++i)
        Write(static_cast<int>(i), mValues[i], true);
    repaint();
}

// Returns true for harmonics that are locked, counting from 1. Mode 1 leaves the odd ones free,
// mode 2 the even ones, mode 3 the powers of two (1, 2, 4, 8) and mode 4 three times a power of
// two (3, 6, 12, 24). Any other mode locks nothing.
bool Histogram::IsRestricted(int mode, int n)
{
    switch (mode)
    {
    case 1: return n % 2 == 0;
    case 2: return n % 2 == 1;
    case 3: return !IsPowerOfTwo(n);
    case 4: return !(n % 3 == 0 && IsPowerOfTwo(n / 3));
    default: return false;
    }
}

// Recomputes the lock flags without touching the values. SetBar refuses locked bars and
// PaintComponent draws them half transparent.
void Histogram::SwitchRestriction(int mode)
{
    mRestriction = mode;
    for (size_t i = 0; i < mRestricted.size(); ++i)
        mRestricted[i] = IsRestricted(mode, static_cast<int>(i) + 1);
    repaint();
}

// With an even count, rotating twice returns to the start: of 4 steps, 1 goes to 3 and 3 goes back
// to 1. An odd count needs one extra step in one direction: of 5, step 1 goes to (1 + 2) % 5 + 1 =
// 4, and 4 without the extra goes to (4 + 2) % 5 = 1. The extra can overshoot, as step 2 of 5
// gives 5 / 4, hence the cap at 1. A count of 1 or less returns early and avoids dividing by zero.
float Histogram::RotatedStep(int step, int count, bool addOddStep)
{
    if (count <= 1)
        return 0.0f;
    const int rotated = (step + count / 2) % count + (addOddStep && count % 2 == 1 ? 1 : 0);
    return std::min(1.0f, static_cast<float>(rotated) / static_cast<float>(count - 1));
}

// Reads the bar's old value from mValues, so callers must call this before storing the new one. It
// stops a bar pulled to the top from dropping to empty when its wrapped value lands on 0.
float Histogram::CorrectShifted(int bar, float displayed) const
{
    if (mShift != 0.0f && displayed == 0.0f && mValues[size_t(bar)] > mDefaultValue)
        return 1.0f;
    return displayed;
}

// A non-finite value is dropped first because clamping would let NaN through. During a press, the
// first write to each bar opens an edit on its parameter before the value changes; later writes to
// that bar find it already in the set. Writes outside a press open none.
void Histogram::Write(int bar, float value, bool notify)
{
    if (!std::isfinite(value))
    {
        CLOG("gui", LogLevel::Error, "Histogram " + GetNameUtf8() + ": dropped a non-finite value");
        return;
    }
    const std::int32_t id = mParamIds[size_t(bar)];
    if (mPressed && mOpenGestures.insert(bar).second)
        GetParamController(id).BeginEdit();
    SetValueOf(id, std::clamp(value, 0.0f, 1.0f), notify);
}

// Each EndEdit has its own try block, so one failing parameter does not leave the others open, and
// the destructor can call this without such an exception escaping.
void Histogram::EndGestures()
{
    for (const int bar : mOpenGestures)
    {
        try
        {
            GetParamController(mParamIds[size_t(bar)]).EndEdit();
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "Histogram: ", e.what());
        }
    }
    mOpenGestures.clear();
}

void Histogram::SetBar(int bar, float x)
{
    if (bar < 0 || bar >= mBarCount || mRestricted[size_t(bar)] || !std::isfinite(x))
        return;
    IParameterController& controller = GetParamController(mParamIds[size_t(bar)]);
    float displayed = 0.0f;
    if (controller.IsDiscrete())
    {
        // Maps the level to one of c items: with c = 5, a level of 0.5 gives item 2, and 1.0 gives
        // 5, which the clamp brings back to 4.
        const int c = controller.GetItemCount();
        const int s = c <= 0 ? 0 : std::clamp(static_cast<int>(static_cast<float>(c) * x), 0, c - 1);
        const float v = RotatedStep(s, c, true);
        Write(bar, v, true);
        displayed = mShift != 0.0f ? Wrap(mShift + v) : v;
    }
    else
    {
        // With a shift of 0.5, a level of 0.3 is written as 0.8 and shown as Wrap(1.3) = 0.3, so
        // the bar follows the pointer.
        const float v = mShift != 0.0f ? Wrap(mShift + x) : x;
        Write(bar, v, false);
        displayed = mShift != 0.0f ? Wrap(mShift + v) : v;
    }
    mValues[size_t(bar)] = CorrectShifted(bar, displayed);
}

bool Histogram::PositionToBar(juce::Point<float> position, int& bar, float& level) const
{
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0 || mBarCount <= 0 || !std::isfinite(position.x) || !std::isfinite(position.y))
        return false;
    // Positions outside the component are clamped, so a drag that leaves it keeps editing the edge
    // bars. With 16 bars on 160 pixels, x = 35 gives bar 3, and x = 160 gives 16, limited to 15.
    // The product is taken in long long to avoid overflowing int.
    const int x = std::clamp(static_cast<int>(position.x), 0, w);
    bar = std::min(mBarCount - 1, static_cast<int>(static_cast<long long>(mBarCount) * x / w));
    const float y = std::clamp(position.y, 0.0f, static_cast<float>(h));
    level = std::min(1.0f, (static_cast<float>(h) - y) / static_cast<float>(h));
    return true;
}

void Histogram::EditAt(juce::Point<float> position, const juce::MouseEvent& e)
{
    int tool = mTool;
    if (tool == kByModifiers)
        tool = e.mods.isRightButtonDown() ? kReset
                                          : (e.mods.isShiftDown() ? kLine : (e.mods.isAltDown() ? kScale : kPencil));
    int d = 0;
    float level = 0.0f;
    if (!PositionToBar(position, d, level))
        return;
    mCurrentBar = d;
    mCurrentLevel = level;
    UpdateTooltip(position.x);
    // The range runs from the bar that was pressed to the bar under the pointer, in either
    // direction. Each end keeps its own level, so a line drawn leftwards slopes the right way.
    const int p = mDownBar < 0 ? d : mDownBar;
    const int lo = std::min(d, p);
    const int hi = std::max(d, p);
    float leftLevel = level;
    float rightLevel = level;
    if (d < p)
        rightLevel = mDownLevel;
    else if (d > p)
        leftLevel = mDownLevel;
    switch (tool)
    {
    case kPencil: SetBar(d, level); break;
    case kLine:
        for (int b = lo; b <= hi; ++b)
        {
            // From bar 2 at 0.2 to bar 6 at 1.0, bar 4 has t = 0.5 and gets 0.6. On a single bar t
            // is 1, which avoids dividing by zero and gives the pointer's level.
            const float t = hi > lo ? static_cast<float>(b - lo) / static_cast<float>(hi - lo) : 1.0f;
            SetBar(b, leftLevel + (rightLevel - leftLevel) * t);
        }
        break;
    case kReset:
        for (int b = lo; b <= hi; ++b)
            SetBar(b, mDefaultValue);
        break;
    case kScale:
        // The press itself only records the starting height and the values; drags do the scaling.
        if (!mDragged)
        {
            mPreviousY = position.y;
            mSnapshot = mValues;
        }
        else
        {
            const float m = mPreviousY;
            mPreviousY = position.y;
            // Each drag scales by the movement since the last one: 10 pixels up on a height of 100
            // gives 1.1. The snapshot is left unclamped, so bars pushed past 1 keep their
            // proportions when the pointer comes back down. Bars at the default stay put.
            const float factor = (m - position.y) / static_cast<float>(getHeight()) + 1.0f;
            for (int b = 0; b < mBarCount; ++b)
            {
                float& snapshot = mSnapshot[size_t(b)];
                if (snapshot == mDefaultValue)
                    continue;
                snapshot *= factor;
                SetBar(b, std::clamp(snapshot, 0.0f, 1.0f));
            }
        }
        break;
    default: break;
    }
    repaint();
}

void Histogram::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    Guarded("mouseMove", [&] { UpdateTooltip(e.position.x); });
}

void Histogram::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        // Closes edits left over from a press whose release never arrived, before a new press can
        // open its own.
        EndGestures();
        int bar = -1;
        float level = 0.0f;
        if (!PositionToBar(e.position, bar, level))
            return;
        mPressed = true;
        mDragged = false;
        mDownBar = bar;
        mDownLevel = level;
        EditAt(e.position, e);
    });
}

void Histogram::mouseDrag(const juce::MouseEvent& e)
{
    Guarded("mouseDrag", [&] {
        mDragged = true;
        if (mPressed)
            EditAt(e.position, e);
    });
}

void Histogram::mouseUp(const juce::MouseEvent&)
{
    Guarded("mouseUp", [&] {
        // Clearing the press before EndGestures keeps any write made meanwhile from adding to the
        // set being walked.
        mPressed = false;
        mDragged = false;
        mDownBar = -1;
        EndGestures();
    });
}

void Histogram::mouseDoubleClick(const juce::MouseEvent& e)
{
    Guarded("mouseDoubleClick", [&] {
        int bar = -1;
        float level = 0.0f;
        if (!PositionToBar(e.position, bar, level))
            return;
        const std::int32_t id = mParamIds[size_t(bar)];
        // Goes through Write rather than SetBar, so the lock flags are not consulted and the
        // parameter's own default is used instead of mDefaultValue.
        Write(bar, GetParamController(id).GetDefaultValue(), true);
    });
}

void Histogram::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), paramId);
        if (found == mParamIds.end())
            return;
        const int i = static_cast<int>(found - mParamIds.begin());
        IParameterController& controller = GetParamController(paramId);
        float v = controller.GetValue();
        if (mShift != 0.0f && controller.IsDiscrete())
            v = RotatedStep(controller.GetItemIndex(), controller.GetItemCount(), false);
        else if (mShift != 0.0f)
            v = CorrectShifted(i, Wrap(mShift + v));
        if (!std::isfinite(v))
            return;
        // While animating, the new value becomes the target and the easing restarts from its first
        // step; writing mValues here would be overwritten by the next tick.
        if (isTimerRunning())
        {
            mTargets[size_t(i)] = v;
            mAnimationStep = 0;
        }
        else
            mValues[size_t(i)] = v;
        repaint();
    });
}

void Histogram::Animate()
{
    // A second call during an animation is ignored, since it would take the half-eased values as
    // the new targets.
    if (isTimerRunning())
        return;
    mTargets = mValues;
    std::fill(mValues.begin(), mValues.end(), mDefaultValue);
    mAnimationStep = 0;
    startTimer(kTickMs);
    mAnimationTriggered();
    repaint();
}

// The factor b eases in and out: 0 at step 0, 0.5 at step 5 and 1 at step 10, with one step per 50
// ms tick. Values move away from the default and stop at the target, so in signed mode a target of
// 0.75 is already reached at step 5. A non-finite target counts as done, so it cannot keep the
// timer running.
bool Histogram::AnimationStep()
{
    const float t = static_cast<float>(mAnimationStep) * 0.1f;
    const float b = t < 0.5f ? 8.0f * t * t * t * t : 1.0f - 8.0f * std::pow(t - 1.0f, 4.0f);
    bool allDone = true;
    for (size_t i = 0; i < mValues.size(); ++i)
    {
        const float target = mTargets[i];
        bool done = false;
        if (!mSigned || target >= 0.5f)
        {
            mValues[i] = std::min(target * b + mDefaultValue, target);
            done = mValues[i] >= target;
        }
        else
        {
            mValues[i] = std::max(mDefaultValue - (1.0f - target) * b, target);
            done = mValues[i] <= target;
        }
        allDone = allDone && (done || !std::isfinite(target));
    }
    ++mAnimationStep;
    if (allDone)
        mValues = mTargets;
    repaint();
    return !allDone;
}

void Histogram::timerCallback()
{
    Guarded("timerCallback", [&] {
        if (!AnimationStep())
            stopTimer();
    });
}

// Only x matters here; y is a dummy for PositionToBar. A discrete parameter shows its item's text,
// others the displayed value with three decimals, such as "Harmonic 3 Level: 0.333".
void Histogram::UpdateTooltip(float x)
{
    int bar = 0;
    float level = 0.0f;
    if (!PositionToBar({x, 0.0f}, bar, level))
        return;
    const std::string name = mTooltipName.empty() ? "Level" : mTooltipName;
    std::string value;
    IParameterController& controller = GetParamController(mParamIds[size_t(bar)]);
    const std::vector<std::string> items = controller.IsDiscrete() ? controller.GetItems()
                                                                   : std::vector<std::string> {};
    const int step = controller.IsDiscrete() ? controller.GetItemIndex() : -1;
    if (step >= 0 && step < static_cast<int>(items.size()))
        value = items[size_t(step)];
    else
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(mValues[size_t(bar)]));
        value = text;
    }
    const std::string tooltip = "Harmonic " + std::to_string(bar + 1) + " " + name + ": " + value;
    if (tooltip != mTooltipText)
        mTooltipText = tooltip;
}

void Histogram::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(Background().GetColour());
    if (w <= 0 || h <= 0 || mBarCount <= 0)
        return;
    const juce::Colour foreground = Foreground().GetColour();
    // With 16 bars on 160 pixels the pitch is 10, and each bar is 8 wide and starts one pixel in,
    // which leaves a gap between neighbours.
    const float pitch = static_cast<float>(w) / static_cast<float>(mBarCount);
    const int barWidth = static_cast<int>(pitch - 2.0f);
    const auto part = [h](float f) { return static_cast<int>(f * static_cast<float>(h)); };
    for (int i = 0; i < mBarCount; ++i)
    {
        const float o = std::isfinite(mValues[size_t(i)]) ? std::clamp(mValues[size_t(i)], 0.0f, 1.0f) : mDefaultValue;
        const int x = static_cast<int>(std::round(static_cast<float>(i) * pitch)) + 1;
        int top = 0;
        int height = 0;
        bool upwards = true;
        // In signed mode bars grow from the middle. At a height of 100, 0.75 gives top 26 and
        // height 25, 0.25 gives top 50 and height 25 downwards, and 0.5 gives height 0, so no bar
        // is drawn.
        if (mSigned && o >= 0.5f)
        {
            top = 1 - part(o - 1.0f);
            height = h / 2 + part(o - 1.0f);
        }
        else if (mSigned)
        {
            top = h / 2;
            height = part(0.5f - o);
            upwards = false;
        }
        else
        {
            top = part(1.0f - o);
            if (top < 1)
                top = 0;
            height = h - top;
        }
        if (!mFeedbackMode)
        {
            g.setColour(foreground.withAlpha(static_cast<juce::uint8>(26)));
            g.fillRect(x, 0, barWidth, h);
        }
        if (height == 0)
            continue;
        g.setColour(mRestricted[size_t(i)] ? foreground.withAlpha(static_cast<juce::uint8>(128)) : foreground);
        // Feedback mode draws a 4 pixel cap just beyond the bar's moving end, above it for upward
        // bars and below it for downward ones.
        if (mFeedbackMode)
            g.fillRect(x, upwards ? top - 4 : top + height, barWidth, 4);
        else
            g.fillRect(x, top, barWidth, height);
    }
    if (!mFeedbackMode)
    {
        g.setColour(foreground);
        g.fillRect(0, mDefaultValue != 0.5f ? h - 1 : static_cast<int>(static_cast<float>(h) * 0.5f), w, 1);
    }
}
} // namespace JuceVelmoraLib
