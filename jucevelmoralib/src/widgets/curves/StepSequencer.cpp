/*
 * Draws and edits a row of step values, one child slider per step, over a grid with a centre axis,
 * a trail behind the playing step and shading for steps past the current length. The sequencer
 * listens to its children's mouse events, turns them into a step and a value, and writes through
 * the child slider in SetStep, which opens an edit gesture on first touch. EndTouchedGestures
 * closes those gestures, so a path that calls SetStep has to finish with it: at mouse up for
 * strokes, straight after the loop for the slots. Parameter changes come back through
 * UpdateViewFromModel, which either picks a new grid count or re-reads the model and recolours the
 * children. The children are collected once loading ends, and their number has to match the step
 * count.
 */
#include "jucevelmoralib/src/widgets/curves/StepSequencer.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/Slider.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr unsigned kMaxGridCount = 254;

// Multiplies the alpha the colour already has instead of replacing it, so a translucent grid
// colour stays proportionally fainter. Opaque 255 with factor 0.35 gives 89.
juce::Colour ScaledAlpha(juce::Colour colour, float factor)
{
    const long a = std::lround(float(colour.getAlpha()) * factor);
    return colour.withAlpha(juce::uint8(std::clamp(a, 0L, 255L)));
}

// Raises 0 to 1 because PaintComponent divides the width and height by these counts.
unsigned GridCount(unsigned count)
{
    return std::clamp(count, 1u, kMaxGridCount);
}

// Prefers the component's own look and feel. If that is of another type, a single shared instance
// is created on first use and kept from then on, so the reference returned stays valid.
BaseLookAndFeel& SequencerLook(juce::Component& component)
{
    if (auto* own = dynamic_cast<BaseLookAndFeel*>(&component.getLookAndFeel()))
        return *own;
    static BaseLookAndFeel* shared = new BaseLookAndFeel("step-sequencer");
    return *shared;
}
} // namespace

// Values come from the node or its predefined style, with the fallback used when neither supplies
// one. The fallbacks for max-step and the grid counts differ in effect: 0 steps is refused by the
// constructor, so max-step has to be given, while the grid counts default to a single cell.
StepSequencer::Attributes StepSequencer::ReadAttributes(const rapidxml::xml_node<char>* node,
                                                        DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto colour = [&](const char* name, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(name, node, style, context, fallback);
    };
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, node, style, fallback, constants);
    };
    const auto number = [&](const char* name, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(name, node, style, fallback, constants, FLT_MAX);
    };
    const auto count = [&](const char* name, unsigned fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<unsigned>(name, node, style, fallback, constants, UINT_MAX);
    };
    Attributes a;
    a.mAccentColour = colour("accent-color", a.mAccentColour);
    a.mCurrentColour = colour("current-color", a.mCurrentColour);
    // Falls back to the current colour, so it has to be read after that one.
    a.mAxisColour = colour("axis-color", a.mCurrentColour);
    a.mDrawGradient = flag("draw-gradient", true);
    if (a.mDrawGradient)
        a.mGradientAlpha = number("gradient-alpha", 0.3f);
    a.mResetValue = number("reset-value", 0.5f);
    a.mStepMargin = number("step-margin", 4.0f);
    a.mGlowOnAxis = flag("glow-on-axis", false);
    a.mMaxStep = count("max-step", 0);
    a.mMinStep = count("min-step", 0);
    a.mLink = flag("link", true);
    a.mAccent = flag("accent", true);
    a.mAutoLayout = flag("auto-layout", false);
    a.mUniformStepsColour = flag("uniform-steps-color", false);
    a.mGridColour = colour("grid-color", a.mGridColour);
    a.mHorizontalGrid = GridCount(count("horizontal-grid", 1));
    a.mVerticalGrid = GridCount(count("vertical-grid", 1));
    return a;
}

// Builds the flat id list whose positions give each parameter its role in the constructor. The
// unique_ptr keeps the sequencer owned until the attributes have been applied, so an exception
// there doesn't leak it; afterwards the caller owns the raw pointer.
StepSequencer* StepSequencer::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                     DeclarativeUI::SShared& context)
{
    const Attributes attributes = ReadAttributes(node, context);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    std::vector<std::int32_t> ids;
    // A single "param" id goes in front of the list ids and so becomes the length parameter at
    // index 0.
    if (node->first_attribute("param") != nullptr && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    ids.insert(ids.end(), parameters.mParamIds.begin(), parameters.mParamIds.end());
    auto sequencer = std::make_unique<StepSequencer>(title, attributes, parameters.mGenerator, ids);
    DeclarativeUI::ApplyParametersAttributes(*sequencer, *sequencer, nullptr, parameters);
    return sequencer.release();
}

// Turns the item texts of a choice parameter into grid counts. Parsing stops at the first
// character that is not a digit, so "16 cells" yields 16, while a text that doesn't start with a
// number throws.
std::vector<std::uint8_t> StepSequencer::ChoiceList(IParameterController& controller, const std::string& name)
{
    std::vector<std::uint8_t> list;
    for (const std::string& text : controller.GetItems())
    {
        int value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || result.ec != std::errc())
            THROW_CEXCEPTION("[StepSequencer] " + name + " grid choice is not an integer: " + text);
        list.push_back(static_cast<std::uint8_t>(value));
    }
    return list;
}

// Ids are read by position: length, playing position, then one link per step and one accent per
// step if those features are on, then optionally the column choice and the row choice. With 16
// steps and both features on, links take 2 to 17, accents 18 to 33, and the choices are 34 and 35.
// With links off, accents move to 2 to 17 and the choices to 18 and 19. Missing choice ids are
// accepted; missing link or accent ids throw.
StepSequencer::StepSequencer(const std::string& name, const Attributes& attributes,
                             DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::int32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), ISmartComponentListener(name),
      mAttributes(attributes), mIds(ids), mColumnChoices {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32},
      mRandom([] { return juce::Random::getSystemRandom().nextFloat(); })
{
    for (std::uint8_t i = 1; i <= 24; ++i)
        mRowChoices.push_back(i);
    if (attributes.mMaxStep < 2)
        THROW_CEXCEPTION("Invalid number of steps, must be at least 2");
    if (ids.size() < 2)
        THROW_CEXCEPTION("[StepSequencer] needs 2 parameters, got " + std::to_string(ids.size()));
    // The cap is applied before the conversion to int, which also keeps the index sums below
    // small.
    mSteps = static_cast<int>(std::min(attributes.mMaxStep, 4096u));
    mLinkIndex = 2;
    mAccentIndex = mLinkIndex + (attributes.mLink ? mSteps : 0);
    mChoiceIndex = mAccentIndex + (attributes.mAccent ? mSteps : 0);
    if (attributes.mLink && ids.size() < size_t(mLinkIndex + mSteps))
        THROW_CEXCEPTION("[StepSequencer] Not enough link parameters given");
    if (attributes.mAccent && ids.size() < size_t(mAccentIndex + mSteps))
        THROW_CEXCEPTION("[StepSequencer] Not enough accent parameters given");
    mLinks.assign(size_t(mSteps), 0.0f);
    mAccents.assign(size_t(mSteps), 0.0f);
    for (int i = 0; i < mSteps; ++i)
    {
        if (attributes.mLink)
            mLinks[size_t(i)] = GetParamController(ids[size_t(mLinkIndex + i)]).GetValue();
        if (attributes.mAccent)
            mAccents[size_t(i)] = GetParamController(ids[size_t(mAccentIndex + i)]).GetValue();
    }
    // Both start from the item index; RefreshFromModel later derives them from the parameter value
    // instead. The playing step is clamped because it is used as a step index.
    mPlayingStep = std::clamp(GetParamController(ids[1]).GetItemIndex(), 0, mSteps - 1);
    mLength = GetParamController(ids[0]).GetItemIndex();
    mColumns = attributes.mHorizontalGrid;
    mRows = attributes.mVerticalGrid;
    // An empty item list keeps the default list.
    for (const auto& [index, list, label] :
         {std::tuple(mChoiceIndex, &mColumnChoices, "column"), std::tuple(mChoiceIndex + 1, &mRowChoices, "row")})
        if (size_t(index) < ids.size())
            if (auto choices = ChoiceList(GetParamController(ids[size_t(index)]), label); !choices.empty())
                *list = std::move(choices);

    const auto slot = [this](const char* slotName, std::function<void()> body) {
        RegisterSlot<void()>(slotName, std::move(body));
    };
    RegisterSlot<void(std::int32_t)>(
        "SelectCurrentTool", std::function<void(std::int32_t)>([this](std::int32_t tool) { SelectCurrentTool(tool); }));
    slot("EraseAll", [this] { EraseAll(); });
    slot("Randomize", [this] { Randomize(); });
    slot("ShiftLeft", [this] { Shift(true); });
    slot("ShiftRight", [this] { Shift(false); });
}

// Closes gestures of a stroke that never got its mouse up. This body runs before the base classes
// are destroyed, while the children can still be reached.
StepSequencer::~StepSequencer()
{
    EndTouchedGestures();
}

// Returns null for a step out of range, which includes each step before the children are loaded.
// Callers rely on that instead of checking the range themselves.
DeclarativeUI::SmartComponent* StepSequencer::GetStepComponent(int step) const
{
    return step >= 0 && size_t(step) < mSliders.size() ? mSliders[size_t(step)] : nullptr;
}

// Child order defines step order. The count check lets later code use one index for steps,
// sliders, links and accents alike.
void StepSequencer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mSliders.clear();
    for (const auto& record : GetNamedChildren())
        if (record.mChild != nullptr)
            mSliders.push_back(record.mChild.get());
    if (static_cast<int>(mSliders.size()) != mSteps)
        THROW_CEXCEPTION("Incompatible number of steps and sliders in sequencer");
    DeclarativeUI::SmartComponent& first = *mSliders.front();
    // The first child's colours stand for the whole row, so differing colours on later children
    // are not kept once Recolour runs.
    mStepBackground = first.Background().GetColour();
    mStepFill = first.Foreground().GetColour();
    mStepDisabled = first.mDisableColour;
    mNaturalWidths.assign(size_t(mSteps), 0);
    for (int i = 0; i < mSteps; ++i)
    {
        DeclarativeUI::SmartComponent* child = mSliders[size_t(i)];
        child->AddListener(this);
        // Remembers the unlinked width, since Recolour widens linked children and could not
        // recover it from the child afterwards.
        if (mAttributes.mLink)
            mNaturalWidths[size_t(i)] = child->getWidth();
    }
    // Children start locked so that a press draws through the sequencer rather than moving the
    // slider itself.
    SetSliderDragging(false);
}

// The two slider families are unlocked through different flags, and a child of neither type is
// left alone. Dragging is on only between a right press with the draw tool and the following mouse
// up.
void StepSequencer::SetSliderDragging(bool on)
{
    for (DeclarativeUI::SmartComponent* child : mSliders)
    {
        if (auto* slider = dynamic_cast<Slider*>(child))
        {
            slider->mDragLocked = !on;
            slider->SetUnboundedDrag(on);
        }
        else if (auto* templated = dynamic_cast<ISlider*>(child))
            templated->mDragDisabled = !on;
    }
}

void StepSequencer::SelectCurrentTool(int tool)
{
    if (tool < kDrawTool || tool > kResetTool)
        return;
    // mTool may change for the length of one press; mSelectedTool keeps the choice that onMouseUp
    // goes back to.
    mTool = tool;
    mSelectedTool = tool;
}

// Writes one step as part of a stroke. Steps out of range, non-finite values and children that are
// neither kind of slider are ignored before any gesture is opened; other values are clamped to
// 0..1.
void StepSequencer::SetStep(int step, float value)
{
    DeclarativeUI::SmartComponent* child = GetStepComponent(step);
    if (child == nullptr || step >= mSteps || !std::isfinite(value))
        return;
    auto* slider = dynamic_cast<Slider*>(child);
    auto* templated = dynamic_cast<ISlider*>(child);
    if (slider == nullptr && templated == nullptr)
        return;
    // Each child is entered once per stroke, so a drag that crosses the same step many times still
    // makes one BeginEdit.
    const auto touched = std::find_if(mTouched.begin(), mTouched.end(),
                                      [&](const auto& t) { return t.first == child; });
    if (touched == mTouched.end())
    {
        // A slider's own open gesture is left to the slider.
        bool begun = false;
        if (slider != nullptr && !slider->IsGestureOpen())
            if (IParameterController* controller = slider->ControllerOf(slider->ActiveParamId()))
            {
                controller->BeginEdit();
                begun = true;
            }
        if (templated != nullptr)
        {
            templated->GetParamController(templated->GetCurrentId()).BeginEdit();
            begun = true;
        }
        // Stored even when no gesture was begun here: the flag tells EndTouchedGestures not to end
        // one that belongs to the slider.
        mTouched.emplace_back(child, begun);
    }
    const float v = std::clamp(value, 0.0f, 1.0f);
    if (slider != nullptr)
        slider->SetValue(v);
    else
        templated->SetValueFor(v, templated->GetCurrentId(), true, false);
}

// Sends EndEdit only where SetStep sent BeginEdit, keeping the two balanced. Clearing the list
// lets the next stroke begin new gestures, and makes a second call do nothing.
void StepSequencer::EndTouchedGestures()
{
    for (const auto& [child, begun] : mTouched)
    {
        if (!begun)
            continue;
        if (auto* slider = dynamic_cast<Slider*>(child))
        {
            if (IParameterController* controller = slider->ControllerOf(slider->ActiveParamId()))
                controller->EndEdit();
        }
        else if (auto* templated = dynamic_cast<ISlider*>(child))
            templated->GetParamController(templated->GetCurrentId()).EndEdit();
    }
    mTouched.clear();
}

// The gestures of all steps stay open together until the last value is written, then close in one
// go.
void StepSequencer::EraseAll()
{
    for (int i = 0; i < mSteps; ++i)
        SetStep(i, mAttributes.mResetValue);
    EndTouchedGestures();
}

void StepSequencer::Randomize()
{
    // The generator is a member function object, by default the system random source with values
    // from 0 up to but not including 1.
    for (int i = 0; i < mSteps; ++i)
        SetStep(i, mRandom());
    EndTouchedGestures();
}

// For a reversed slider the stored value is mirrored, so a stored 0.2 reads as 0.8. A step without
// a usable slider or controller reads as 0.
float StepSequencer::StepValue(int step)
{
    if (auto* templated = dynamic_cast<ISlider*>(GetStepComponent(step)))
    {
        const float v = templated->GetParamController(templated->GetCurrentId()).GetValue();
        return templated->mReverse ? 1.0f - v : v;
    }
    if (auto* slider = dynamic_cast<Slider*>(GetStepComponent(step)))
        if (IParameterController* controller = slider->ControllerOf(slider->ActiveParamId()))
            return controller->GetValue();
    return 0.0f;
}

// Rotates the values within the current length; steps past it, and the links and accents, stay
// put. With 0.1, 0.2, 0.3, 0.4, a left shift gives 0.2, 0.3, 0.4, 0.1 and a right shift 0.4, 0.1,
// 0.2, 0.3.
void StepSequencer::Shift(bool left)
{
    const int length = std::min(mLength, mSteps);
    if (length < 2)
        return;
    // All values are read before the first write, as writing in place would overwrite values still
    // to be moved.
    std::vector<float> values;
    for (int i = 0; i < length; ++i)
        values.push_back(StepValue(i));
    // Rotating through reverse iterators by one moves the last value to the front.
    if (left)
        std::rotate(values.begin(), values.begin() + 1, values.end());
    else
        std::rotate(values.rbegin(), values.rbegin() + 1, values.rend());
    for (int i = 0; i < length; ++i)
        SetStep(i, values[size_t(i)]);
    EndTouchedGestures();
}

void StepSequencer::RefreshFromModel()
{
    for (int i = 0; i < mSteps; ++i)
    {
        if (mAttributes.mLink)
            mLinks[size_t(i)] = GetParamController(mIds[size_t(mLinkIndex + i)]).GetValue();
        if (mAttributes.mAccent)
            mAccents[size_t(i)] = GetParamController(mIds[size_t(mAccentIndex + i)]).GetValue();
    }
    const float position = GetParamController(mIds[1]).GetValue();
    // With 16 steps, 0.5 gives step 8; 1.0 gives 16, which the clamp brings back to the last step,
    // 15. A non-finite position counts as 0.
    mPlayingStep = std::clamp(int(float(mSteps) * (std::isfinite(position) ? position : 0.0f)), 0, mSteps - 1);
    const float v = GetParamController(mIds[0]).GetValue();
    const float minimum = float(mAttributes.mMinStep);
    // Maps 0..1 onto the range from the minimum length to the step count. With a minimum of 1 and
    // 16 steps, 0.5 gives 8.5, rounded to 9.
    const int length = int(std::round(minimum + (std::isfinite(v) ? v : 0.0f) * (float(mSteps) - minimum)));
    if (length != mLength)
    {
        mLength = length;
        repaint();
    }
}

// Brings the children's colours and widths in line with the cached model state, so
// RefreshFromModel has to run first when the model has changed. The playing colour wins over the
// accent colour. Children whose colour or width already fits are not touched, which avoids
// needless repaints.
void StepSequencer::Recolour()
{
    for (int i = 0; i < mSteps && size_t(i) < mSliders.size(); ++i)
    {
        DeclarativeUI::SmartComponent* child = mSliders[size_t(i)];
        juce::Colour colour = mStepFill;
        if (i == mPlayingStep)
            colour = mAttributes.mCurrentColour;
        else if (mAttributes.mAccent && mAccents[size_t(i)] > 0.0f)
            colour = mAttributes.mAccentColour;
        if (child->Foreground().GetColour() != colour)
        {
            child->Foreground().SetColour(colour);
            child->repaint();
        }
        // A linked step is stretched to the left edge of its successor, closing the gap: at x 10
        // with the next at 34, its width goes from a natural 20 to 24. Unlinking restores the
        // natural width. The last step has no successor and is left out.
        if (mAttributes.mLink && i < mSteps - 1 && size_t(i) < mNaturalWidths.size())
        {
            const int width = mLinks[size_t(i)] > 0.0f ? mSliders[size_t(i + 1)]->getX() - child->getX()
                                                       : mNaturalWidths[size_t(i)];
            if (width != child->getWidth())
                child->setSize(std::max(width, 0), child->getHeight());
        }
    }
}

void StepSequencer::UpdateViewFromModel(std::int32_t paramId)
{
    // Returns true if the parameter is the choice at this index, even when the count ends up the
    // same. The value selects an item in equal slices: with the 15 default columns, 0.5 gives
    // index 7, which is 8 columns, and 1.0 is clamped to the last item, 32.
    const auto choose = [&](int index, const std::vector<std::uint8_t>& list, unsigned& count) {
        if (size_t(index) >= mIds.size() || paramId != mIds[size_t(index)])
            return false;
        if (!list.empty())
        {
            const float v = GetParamController(paramId).GetValue();
            const int size = static_cast<int>(list.size());
            count = GridCount(list[size_t(std::clamp(int(float(size) * (std::isfinite(v) ? v : 0.0f)), 0, size - 1))]);
        }
        repaint();
        return true;
    };
    // A grid choice affects only the painted background, so the steps need no refresh. Any other
    // id re-reads everything, whichever parameter it was.
    if (choose(mChoiceIndex, mColumnChoices, mColumns) || choose(mChoiceIndex + 1, mRowChoices, mRows))
        return;
    RefreshFromModel();
    Recolour();
}

// Auto layout spreads the sliders over the width and changes only their x and width. The base
// layout runs first because it may be overridden here, and calls made before the children are
// loaded stop at the empty check.
void StepSequencer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (!mAttributes.mAutoLayout || mSliders.empty())
        return;
    float b = BorderStroke().GetThickness();
    if (b > 0.0f)
        b = std::max(b, 0.1f);
    const double width = double(getWidth()) - 2.0 * b;
    const int m = int(GetScaleFactor() * mAttributes.mStepMargin);
    const int n = static_cast<int>(mSliders.size());
    // Without room for the gaps and more than a pixel per step, the bounds from the base layout
    // are kept.
    if (!(width - 2.0 * b > double(m) * (n - 1) + n))
        return;
    int x = int(b);
    for (int k = 0; k < n; ++k)
    {
        DeclarativeUI::SmartComponent* child = mSliders[size_t(k)];
        // Each width is worked out from the space still left, so rounding errors don't add up.
        // Without a border, 100 pixels, 3 steps and a margin of 4 give widths 31, 31 and 30,
        // ending exactly at 100.
        const int w = int(std::round((width - x - double(n - 1 - k) * m) / double(n - k)));
        child->setBounds(x, child->getY(), w, child->getHeight());
        x += w + m;
    }
    // The widths just set are the new unlinked ones. They must be stored before Recolour, which
    // would otherwise restore the old widths to unlinked steps.
    if (mAttributes.mLink)
    {
        for (int k = 0; k < n; ++k)
            mNaturalWidths[size_t(k)] = mSliders[size_t(k)]->getWidth();
        Recolour();
    }
}

juce::Colour StepSequencer::ColumnColour(juce::Colour grid, unsigned count, unsigned i)
{
    if (count < 12)
        return grid;
    if (count == 12)
        return i % 3 == 0 ? grid : ScaledAlpha(grid, 0.35f);
    if (count == 16)
        return i % 4 == 0 ? grid : ScaledAlpha(grid, 0.35f);
    if (count == 32)
        return i % 8 == 0 ? grid : (i % 4 == 0 ? ScaledAlpha(grid, 0.675f) : ScaledAlpha(grid, 0.35f));
    return i % 8 == 0 ? grid : ScaledAlpha(grid, 0.35f);
}

void StepSequencer::PaintComponent(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const unsigned columns = GridCount(mColumns);
    // Runs up to and including the count, so the closing line on the right is drawn too.
    // Multiplying before dividing keeps the lines evenly spread when the width is not a multiple
    // of the count.
    for (unsigned i = 0; i <= columns; ++i)
    {
        g.setColour(ColumnColour(mAttributes.mGridColour, columns, i));
        g.drawRect(juce::Rectangle<int>(1 + int(i) * (width - 2) / int(columns), 1, 2, height - 2), 1);
    }
    // The top and bottom lines use the colour left over from the last column line.
    g.drawRect(juce::Rectangle<int>(1, 1, width - 2, 2), 1);
    g.drawRect(juce::Rectangle<int>(1, height - 1, width - 2, 2), 1);
    g.setColour(ScaledAlpha(mAttributes.mGridColour, 0.35f));
    const unsigned rows = GridCount(mRows);
    for (unsigned j = 1; rows > 1 && j < rows; ++j)
        g.drawRect(juce::Rectangle<int>(1, 1 + int(j) * (height - 2) / int(rows), width - 2, 2), 1);
    juce::Colour group = mStepBackground;
    bool dimmed = false;
    for (int j = 0; j < mSteps && size_t(j) < mSliders.size(); ++j)
    {
        // Groups of four steps alternate between full and 0.6 alpha: steps 0 to 3 full, 4 to 7
        // dimmed, 8 to 11 full again. Uniform colouring keeps each group full.
        if (j % 4 == 0)
        {
            const bool dim = j > 0 && !dimmed && !mAttributes.mUniformStepsColour;
            group = dim ? ScaledAlpha(mStepBackground, 0.6f) : mStepBackground;
            dimmed = dim;
        }
        g.setColour(group);
        g.fillRect(mSliders[size_t(j)]->getBounds());
    }
}

// The layers build on each other: axis, trail, shading past the length, the base overlay, then the
// disabled tint over everything.
void StepSequencer::PaintOverlay(juce::Graphics& g)
{
    if (mSliders.empty())
        return;
    const float width = float(getWidth());
    const float height = float(getHeight());
    juce::Graphics::ScopedSaveState state(g);
    const int left = mSliders.front()->getX();
    // Limits what follows to the span from the first slider to the last, including the axis, which
    // is drawn at full width, and the fillAll at the end.
    g.reduceClipRegion(juce::Rectangle<int>(left, 0, mSliders.back()->getRight() - left, getHeight()));
    const float axis = height * 0.5f;
    if (mAttributes.mGlowOnAxis)
    {
        juce::Path line;
        line.startNewSubPath(0.0f, axis);
        line.lineTo(width, axis);
        SequencerLook(*this).StrokePathWithShadow(g, line, 2.0f, 16.0f, mAttributes.mAxisColour);
    }
    else
    {
        g.setColour(mAttributes.mAxisColour);
        g.drawLine(0.0f, axis, width, axis, 2.0f);
    }
    if (mAttributes.mDrawGradient)
        if (DeclarativeUI::SmartComponent* playing = GetStepComponent(mPlayingStep))
        {
            const float right = float(playing->getRight());
            const float w = float(playing->getWidth());
            const float a = mAttributes.mGradientAlpha;
            // The negated comparison also sends NaN to 0, and the bounds are handled before the
            // cast to 8 bits. The default 0.3 gives 77.
            const juce::uint8 alpha = !(a > 0.0f) ? 0 : (a >= 1.0f ? 255 : juce::uint8(std::lround(a * 255.0f)));
            // The trail fades in over five widths of the playing step and is strongest at its
            // right edge. With a right edge at 200 and a width of 20 it runs from 100 to 200.
            g.setGradientFill(juce::ColourGradient(juce::Colour(0x00FFFFFFu), right - 5.0f * w, 0.0f,
                                                   mAttributes.mAxisColour.withAlpha(alpha), right, 0.0f, false));
            // The first five steps have less than a full trail behind them, so the fill starts at
            // the left edge instead.
            const float x0 = mPlayingStep >= 5 ? right - 5.0f * w : 0.0f;
            g.fillRect(juce::Rectangle<float>(x0, 0.0f, right - x0, height));
        }
    // The first step past the length has index mLength. At full length nothing is shaded and there
    // is no such slider to index.
    if (mLength >= 0 && mLength < mSteps)
    {
        const juce::Point<int> topLeft = mSliders[size_t(mLength)]->getPosition();
        const juce::Point<int> bottomRight = mSliders.back()->getBounds().getBottomRight();
        g.setColour(mStepDisabled);
        g.fillRect(juce::Rectangle<int>(topLeft, bottomRight));
    }
    SmartComponent::PaintOverlay(g);
    if (!isEnabled())
        g.fillAll(mDisableColour);
}

// Finds the step by left edges alone, so a gap belongs to the step before it and a stretched,
// linked slider makes no difference. With left edges 0, 24 and 48, x 22 is step 0 and x 24 is step
// 1. Positions before the first or after the last slider give the first or last step.
int StepSequencer::StepAt(int x) const
{
    for (int k = 0; k + 1 < mSteps && size_t(k + 1) < mSliders.size(); ++k)
        if (mSliders[size_t(k + 1)]->getX() > x)
            return k;
    return mSteps - 1;
}

// Applies the active tool at a point in the sequencer's coordinates. The slider tool has no case
// here, as the child then handles the drag itself.
void StepSequencer::ApplyStroke(int x, int y)
{
    if (x < 0)
        return;
    const float height = float(getHeight());
    // The top is 1 and the bottom 0: at height 200, y 50 gives 0.75. A drag above or below the
    // sequencer stays at the limit.
    mCurrentValue = height > 0.0f ? std::clamp((height - float(y)) / height, 0.0f, 1.0f) : 0.0f;
    switch (mTool)
    {
    case kDrawTool: SetStep(mCurrentStep, mCurrentValue); break;
    case kLineTool:
    {
        const int a = mStartStep;
        const int b = mCurrentStep;
        // A line within one step has no length, and interpolating it would divide by zero.
        if (a == b)
        {
            SetStep(a, mCurrentValue);
            break;
        }
        const int lower = std::min(a, b);
        const int upper = std::max(a, b);
        // Pairs each end with its value when the drag goes left. From step 2 at 0.2 to step 6 at
        // 0.6, step 4 gets 0.4. Only steps between the two ends are written, so shortening the
        // line leaves the steps it covered earlier as they were.
        const float lowValue = a < b ? mStartValue : mCurrentValue;
        const float highValue = a < b ? mCurrentValue : mStartValue;
        for (int k = lower; k <= upper; ++k)
            SetStep(k, lowValue + float(k - lower) * (highValue - lowValue) / float(upper - lower));
        break;
    }
    case kResetTool: SetStep(mCurrentStep, mAttributes.mResetValue); break;
    default: break;
    }
}

void StepSequencer::onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr || std::find(mSliders.begin(), mSliders.end(), component) == mSliders.end())
        return;
    // The event is relative to the pressed child, so the child's position is added before looking
    // up the step.
    const int x = juce::roundToInt(e.mouseDownPosition.x) + component->getX();
    const int y = component->getY() + juce::roundToInt(e.position.y);
    if (x < 0 || y < 0)
        return;
    // A right press lends the draw tool's place to the slider's own dragging until mouse up.
    if (e.mods.isRightButtonDown() && mTool == kDrawTool)
    {
        mTool = kSliderTool;
        SetSliderDragging(true);
    }
    // Fixes the start of the stroke, which the line tool uses as its anchor through the whole
    // drag.
    mStartStep = mCurrentStep = StepAt(x);
    const float height = float(getHeight());
    mStartValue = height > 0.0f ? (height - float(y)) / height : 0.0f;
    ApplyStroke(x, y);
    RefreshFromModel();
    Recolour();
    repaint();
}

// JUCE keeps sending drags to the child that was pressed, even when the pointer is over another
// step. That is why the current step is looked up from the position and not from the component.
void StepSequencer::onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (mTool == kSliderTool || component == nullptr ||
        std::find(mSliders.begin(), mSliders.end(), component) == mSliders.end())
        return;
    const int x = component->getX() + juce::roundToInt(e.mouseDownPosition.x) +
                  juce::roundToInt(e.position.x - e.mouseDownPosition.x);
    const int y = component->getY() + juce::roundToInt(e.position.y);
    mCurrentStep = StepAt(x);
    if (mCurrentStep != mStartStep)
    {
        // The pointer has left the pressed slider for another step: it loses its hover look and tooltip.
        const juce::Component::SafePointer<juce::Component> self(this);
        // Should this call lead to the sequencer being deleted, the safe pointer turns null and no
        // member is used afterwards.
        component->mouseExit(e);
        if (self == nullptr)
            return;
        if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(component))
            view->mShowsTooltip = false;
    }
    ApplyStroke(x, y);
    RefreshFromModel();
    Recolour();
    repaint();
}

void StepSequencer::onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    // Undoes the temporary switch made by a right press and locks the children again.
    if (mTool == kSliderTool)
    {
        mTool = mSelectedTool;
        SetSliderDragging(false);
    }
    if (e.mods.isRightButtonDown())
        mTool = mSelectedTool;
    // Turns the tooltip back on after a drag that left the pressed step; the cast yields null for
    // a null component.
    if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(component))
        view->mShowsTooltip = true;
    EndTouchedGestures();
}
} // namespace JuceVelmoraLib
