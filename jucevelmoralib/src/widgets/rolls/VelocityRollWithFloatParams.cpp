/*
 * Keeps one child slider per (step, slot) pair in a flat array, where a pair sits at step * mSlots
 * + slot. The sliders stay null until UpdateAfterChildrenLoading has found them by name, and the
 * code that lays out, colours or selects them skips null entries. Model changes arrive in
 * UpdateViewFromModel, which turns a parameter's position into such a flat index and lets
 * UpdateSlider refresh that slider. Mouse events arrive through the listener callbacks: a click
 * sets the selection, and Forward replays presses, drags and releases on the other selected
 * sliders.
 */
#include "jucevelmoralib/src/widgets/rolls/VelocityRollWithFloatParams.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "basictools/CException.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Passed to Forward as a plain int. kDown is the special case: it records the start points that
// later kDrag and kUp calls read back.
enum ForwardKind
{
    kDown,
    kDrag,
    kUp
};
} // namespace

VelocityRollWithFloatParams* VelocityRollWithFloatParams::Create(const Node* node, const std::string& title,
                                                                 DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& numbers = context.mDoubleConstants;
    const int most = std::numeric_limits<int>::max();
    const int steps = XMLUtils::GetOptionalAttributeWithMax<int>("steps-count", node, style, 64, numbers, most);
    const int slots = XMLUtils::GetOptionalAttributeWithMax<int>("max-steps-per-column", node, style, 6, numbers, most);
    // Unlike the counts above, this flag is read from the element alone, so a predefined style
    // cannot supply it.
    bool edit = false;
    if (const auto* a = node->first_attribute("edit"))
        edit = ::xml_tools::AttributeToBool(a, title);
    CheckCounts(128, steps, slots);
    // A step needs one state parameter plus pitch, length and velocity for each slot, hence 3 *
    // slots + 1. The defaults give 64 * 19 = 1216. The operands are widened first so that the
    // product is not computed in int.
    if (static_cast<std::int64_t>(steps) * (3 * static_cast<std::int64_t>(slots) + 1) > 1000000)
        THROW_CEXCEPTION("Piano Roll : steps-count and max-steps-per-column are too large");
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // Held by a unique_ptr until the end, so an exception from ReadAttributes frees the
    // half-configured roll.
    auto roll = std::make_unique<VelocityRollWithFloatParams>(
        title, parameters.mGenerator, PianoRollWithFloatParams::MakeRoleNames(steps, slots), parameters.mParamIds,
        parameters.mParamNames, steps, slots, edit, ParamIndexTable::Make(steps, slots));
    roll->ReadAttributes(node, style, context);
    // Set again after ReadAttributes so that the value agrees with the slot count used for the
    // parameter table and the slider array.
    roll->mMaxStepsPerColumn = slots;
    // Ownership passes to the caller.
    return roll.release();
}

// mSlots is kept at 1 or more because flat indices are split with / and % by it.
VelocityRollWithFloatParams::VelocityRollWithFloatParams(const std::string& name,
                                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                                         const std::vector<std::string>& roleNames,
                                                         const std::vector<std::int32_t>& paramIds,
                                                         const std::vector<std::string>& declaredNames, int steps,
                                                         int slots, bool edit, const ParamIndexTable& table)
    : PianoRoll(DerivedTag {}, name, generator, roleNames, paramIds, declaredNames, 128, steps, edit),
      ISmartComponentListener(name), mTable(table), mSlots(std::max(slots, 1))
{
    // The first nine roles must all be bound; a missing one aborts construction before any grid or
    // slider storage is sized.
    for (int k = 0; k < 9; ++k)
        if (!HasRole(k))
            THROW_CEXCEPTION(
                "Velocity Roll : unable to find mandatory parameter : IsRunning, PositionPointerCurrentStep, "
                "PositionPointerInStep, Pitch_Sx, Length_Sx, and Velocity_Sx");
    mState.Resize(mRows, mSteps, 0.0f);
    mParam1.Resize(mRows, mSteps, 1.0f);
    mParam2.Resize(mRows, mSteps, 0.8f);
    mMaxStepsPerColumn = mSlots;
    // Sized once here; later code replaces entries but does not change the length, so a flat index
    // keeps its meaning for the life of the roll.
    mSliders.assign(static_cast<size_t>(mSteps) * static_cast<size_t>(mSlots), nullptr);
    mCurrentNoteChanged = std::make_unique<DeclarativeUI::Signal<void(std::int32_t, std::int32_t)>>();
    RegisterSignal<void(std::int32_t, std::int32_t)>("CurentNoteChanged", mCurrentNoteChanged.get());
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "SetEditedNote", [this](std::int32_t step, std::int32_t slot) { SetEditedNote(step, slot); });
}

VelocityRollWithFloatParams::~VelocityRollWithFloatParams()
{
    // The sliders hold this object as a listener, so it has to detach before it goes away. Null
    // entries were not found or have already been deleted.
    for (ISlider* slider : mSliders)
        if (slider != nullptr)
            slider->RemoveListener(this);
}

// Returns null for a pair outside the grid. The negative test on step comes first because the cast
// to unsigned would turn -1 into a huge number. With 6 slots, step 2 and slot 3 give entry 15.
ISlider* VelocityRollWithFloatParams::GetSlider(int step, int slot) const
{
    if (step < 0 || slot < 0 || slot >= mSlots || static_cast<std::uint32_t>(step) >= mSteps)
        return nullptr;
    return mSliders[static_cast<size_t>(step * mSlots + slot)];
}

void VelocityRollWithFloatParams::UpdateAfterChildrenLoading()
{
    PianoRoll::UpdateAfterChildrenLoading();
    for (int s = 0; s < static_cast<int>(mSteps); ++s)
        for (int i = 0; i < mSlots; ++i)
        {
            // The layout must contain a child for every pair under this exact pattern: a roll
            // named "Vel" looks for "Vel_Slider_S2_I3". A missing child, or one that is not an
            // ISlider, fails the load.
            const std::string name = GetNameUtf8() + "_Slider_S" + std::to_string(s) + "_I" + std::to_string(i);
            auto* slider = dynamic_cast<ISlider*>(FindChild(name, true));
            if (slider == nullptr)
                THROW_CEXCEPTION("Missing sliders");
            mSliders[static_cast<size_t>(s * mSlots + i)] = slider;
        }
    // Listeners are added in a second pass, so a missing slider throws before any of them has been
    // registered.
    for (ISlider* slider : mSliders)
        slider->AddListener(this);
}

void VelocityRollWithFloatParams::LayoutChildren()
{
    // The base layout goes first; the slider widths are then derived from the roll's current
    // width.
    PianoRoll::LayoutChildren();
    for (int k = 0; k < static_cast<int>(mSliders.size()); ++k)
        UpdateSlider(k);
}

void VelocityRollWithFloatParams::SetSliderAttribute(ISlider& slider, const char* name, const AttributeValue& value)
{
    // A slider type without the named attribute is left as it is, with no error.
    if (const auto* attribute = slider.GetAttributeTable().FindAttribute(name))
        attribute->mSetter(slider, value);
}

// Brings one slider in line with its parameters. It tolerates a bad index or a null entry, so
// callers need not check either.
void VelocityRollWithFloatParams::UpdateSlider(int k)
{
    if (k < 0 || static_cast<size_t>(k) >= mSliders.size() || mSliders[static_cast<size_t>(k)] == nullptr)
        return;
    ISlider& slider = *mSliders[static_cast<size_t>(k)];
    // An id of -1 marks an unbound position, which reads as 0 here and in the next helper. An
    // unbound step state therefore hides its slots.
    const auto index = [this](std::int32_t position) {
        return Id(position) == -1 ? 0 : GetParamController(Id(position)).GetItemIndex();
    };
    const auto value = [this](std::int32_t position) {
        return Id(position) == -1 ? 0.0f : GetParamController(Id(position)).GetValue();
    };
    const float cw = static_cast<float>(getWidth()) / static_cast<float>(mSteps);
    // A pitch index above 127 is no MIDI note and hides the slot. The on/off state belongs to the
    // step, so all slots of a step share the entry at k / mSlots.
    if (index(mTable.pitchStart + k) <= 127 && value(mTable.stepStateStart + k / mSlots) != 0.0f)
    {
        slider.setVisible(true);
        SetSliderAttribute(slider, "fader-color", GetStepColour(value(mTable.velocityStart + k)));
        // Lengths count in half steps starting from one half. On a 640 pixel roll with 64 steps,
        // cw is 10, so length index 3 gives 4 * 0.5 * 10 = 20 pixels.
        const int width = static_cast<int>(static_cast<float>(index(mTable.lengthStart + k) + 1) * 0.5f * cw);
        slider.setSize(std::max(width, 0), slider.getHeight());
    }
    else
        slider.setVisible(false);
}

void VelocityRollWithFloatParams::WriteSequenceToParams()
{
    if (Id(mTable.trackLength) == -1 || mTrackLengths.empty())
        return;
    IParameterController& controller = GetParamController(Id(mTable.trackLength));
    // A controller with a data default takes the whole array of lengths as raw floats. Otherwise
    // the first length is normalised to 0..1: length 33 of 64 steps becomes 32 / 63, about 0.51. A
    // single step writes 0, which avoids dividing by zero.
    if (controller.HasDataDefault())
        SetDataOf(Id(mTable.trackLength), mTrackLengths.data(), mTrackLengths.size() * sizeof(float), false);
    else
        SetValueOf(Id(mTable.trackLength),
                   mSteps <= 1 ? 0.0f : (mTrackLengths[0] - 1.0f) / static_cast<float>(mSteps - 1), false);
}

juce::Colour VelocityRollWithFloatParams::GetStepColour(float alpha) const
{
    float h = 0.0f, s = 0.0f, b = 0.0f;
    mStepsColour.getHSB(h, s, b);
    // Velocity scales the saturation alone, from 40% at 0 to 100% at 1: a base saturation of 0.8
    // at velocity 0.5 gives 0.8 * 0.7 = 0.56. A NaN or infinite velocity counts as 0.
    const float a = std::isfinite(alpha) ? alpha : 0.0f;
    return juce::Colour::fromHSV(h, std::clamp(s * (0.4f + 0.6f * a), 0.0f, 1.0f), b, mStepsColour.getFloatAlpha());
}

void VelocityRollWithFloatParams::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), paramId);
        // The list can itself hold -1 for unbound positions, so a search for -1 could match one of
        // them; it is rejected explicitly.
        if (paramId == -1 || found == mParamIds.end())
            return;
        const std::int32_t index = static_cast<std::int32_t>(found - mParamIds.begin());
        // Positions up to inStep are the transport and position roles, which HandleRoleChange
        // deals with completely.
        if (index <= mTable.inStep)
        {
            HandleRoleChange(index);
            return;
        }
        // The two single parameters are matched by equality first. The range tests then run from
        // the highest start downwards, so they depend on the table order pitch, length, velocity,
        // step state.
        if (index == mTable.onOff)
            mOnOff = GetParamController(paramId).GetValue() >= 0.5f;
        else if (index == mTable.trackLength)
        {
            // The item index is zero-based, so index 15 means a length of 16. One parameter drives
            // the length of every track.
            const float v = SafeTrackLength(static_cast<float>(GetParamController(paramId).GetItemIndex() + 1));
            if (!std::all_of(mTrackLengths.begin(), mTrackLengths.end(), [v](float l) { return l == v; }))
                std::fill(mTrackLengths.begin(), mTrackLengths.end(), v);
        }
        else if (index >= mTable.stepStateStart)
        {
            // Every slot of the step follows its on/off.
            const int step = index - mTable.stepStateStart;
            for (int i = 0; i < mSlots; ++i)
                UpdateSlider(step * mSlots + i);
        }
        else if (index >= mTable.velocityStart)
            UpdateSlider(index - mTable.velocityStart);
        else if (index >= mTable.lengthStart)
            UpdateSlider(index - mTable.lengthStart);
        else
            UpdateSlider(index - mTable.pitchStart);
        repaint();
    });
}

void VelocityRollWithFloatParams::SelectSlider(int step, int slot)
{
    ISlider* slider = GetSlider(step, slot);
    if (slider == nullptr)
        return;
    SetSliderAttribute(*slider, "fader-border-color", mEditedNoteColour);
    SetSliderAttribute(*slider, "fader-border-thickness", 2.0f);
    // Raised without taking keyboard focus, so that overlapping neighbours do not cover the
    // border.
    slider->toFront(false);
    mSelectedSlots.push_back({step, slot});
}

void VelocityRollWithFloatParams::ClearSelectedSliders()
{
    // Each cell holds the step in its row field and the slot in its step field. Cells whose slider
    // has been deleted resolve to null and are just dropped.
    for (const PianoRollCell& c : mSelectedSlots)
        if (ISlider* slider = GetSlider(c.row, c.step))
        {
            SetSliderAttribute(*slider, "fader-border-thickness", 0.0f);
            slider->repaint();
        }
    mSelectedSlots.clear();
}

void VelocityRollWithFloatParams::SetEditedNote(int step, int slot)
{
    if (step == -1 && slot == -1)
        ClearSelectedSliders();
    else
        SelectSlider(step, slot);
}

// Null entries are skipped, so a null component does not match a forgotten slider.
int VelocityRollWithFloatParams::SlotIndexOf(const DeclarativeUI::SmartComponent* component) const
{
    for (size_t k = 0; k < mSliders.size(); ++k)
        if (mSliders[k] != nullptr && mSliders[k] == component)
            return static_cast<int>(k);
    return -1;
}

void VelocityRollWithFloatParams::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                          const juce::MouseEvent&)
{
    if (mForwarding)
        return;
    const int k = SlotIndexOf(component);
    if (k < 0)
        return;
    const PianoRollCell slot {k / mSlots, k % mSlots};
    // Clicking a slider that is already selected keeps the whole selection, which is what lets a
    // group be dragged together.
    if (std::find(mSelectedSlots.begin(), mSelectedSlots.end(), slot) != mSelectedSlots.end())
        return;
    (*mCurrentNoteChanged)(-1, -1);
    (*mCurrentNoteChanged)(slot.row, slot.step);
    // Handlers of the signal may already have changed the selection through SetEditedNote;
    // rebuilding it from empty leaves just the clicked slot.
    ClearSelectedSliders();
    SelectSlider(slot.row, slot.step);
}

void VelocityRollWithFloatParams::Forward(int kind, const juce::MouseEvent& e, DeclarativeUI::SmartComponent* source)
{
    // The events sent below can make the sliders notify this listener again. The flag stops that
    // from recursing, and also keeps onSmartComponentClicked from changing the selection
    // meanwhile.
    if (mForwarding)
        return;
    const int sourceIndex = SlotIndexOf(source);
    if (sourceIndex < 0)
        return;
    mForwarding = true;
    const juce::Point<float> offset = (e.position - e.mouseDownPosition);
    const juce::Point<float> delta(std::round(offset.x), std::round(offset.y));
    if (kind == kDown)
        mStartPoints.clear();
    size_t point = 0;
    // Iterates over a copy because a slider's handler may change the selection during the loop.
    for (const PianoRollCell& c : std::vector<PianoRollCell>(mSelectedSlots))
    {
        ISlider* q = GetSlider(c.row, c.step);
        if (q == nullptr || q == source)
            continue;
        juce::Point<float> start;
        if (kind == kDown)
        {
            // Each slider starts from its own thumb, not from the pointer: the first entry with a
            // controller gives the value, and a reversed slider mirrors it.
            float v = 0.0f;
            for (const auto& entry : q->GetEntries())
                if (entry.mController != nullptr)
                {
                    v = entry.mController->GetValue();
                    break;
                }
            if (q->mReverse)
                v = 1.0f - v;
            start = q->GetValueRect(v, 2.0f).getCentre();
            mStartPoints.push_back(start);
        }
        else
        {
            // Start points are matched to sliders by visiting order, so the loop ends if the
            // selection has outgrown the points recorded on mouse down.
            if (point >= mStartPoints.size())
                break;
            start = mStartPoints[point++];
        }
        // A thumb at (5, 40) with the pointer moved by (0.4, -12.3) gets the rounded delta (0,
        // -12) and so the position (5, 28).
        const juce::Point<float> at = kind == kDown ? start : start + delta;
        const juce::MouseEvent event(e.source, at, e.mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY, q,
                                     q, e.eventTime, start, e.mouseDownTime, e.getNumberOfClicks(),
                                     kind != kDown && e.mouseWasDraggedSinceMouseDown());
        // Handling the event may delete the slider. The safe pointer detects this, and the loop
        // stops instead of carrying on with a changed set of children.
        const juce::Component::SafePointer<juce::Component> alive(q);
        if (kind == kDown)
            q->mouseDown(event);
        else if (kind == kDrag)
            q->mouseDrag(event);
        else
            q->mouseUp(event);
        if (alive == nullptr)
            break;
    }
    mForwarding = false;
}

void VelocityRollWithFloatParams::onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (dynamic_cast<ISlider*>(component) != nullptr)
        Forward(kDown, e, component);
}

void VelocityRollWithFloatParams::onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    Forward(kDrag, e, component);
}

void VelocityRollWithFloatParams::onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    Forward(kUp, e, component);
}

// Entries are nulled rather than erased, because removing one would shift the flat index of every
// later slider.
void VelocityRollWithFloatParams::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    // A deleted slider is forgotten: nothing reaches it afterwards.
    for (ISlider*& slider : mSliders)
        if (slider != nullptr && slider == component)
            slider = nullptr;
    ISmartComponentListener::onComponentBeingDeleted(component);
}
} // namespace JuceVelmoraLib
