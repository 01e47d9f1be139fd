/*
 * Shows a step pattern as a ring of segments and edits it with the mouse, with runs of tied steps
 * drawn as one long segment. Parameter updates copy the pattern, step count and playing position
 * into members, and Layout turns these into paths for painting and hit testing. Mouse edits and
 * slots change the local pattern first, then WritePattern sends it to the parameters. A tie at
 * index i joins step i to step i + 1, and that rule runs through the layout, the rotation and the
 * drag code.
 */
#include "jucevelmoralib/src/widgets/sequencers/TranceGateSequencerEditor.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/RequireParameter.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;
// An angle in radians, cut from both ends of each segment, so neighbours stand two gaps apart.
constexpr float kGap = 0.018849557f;
} // namespace

const std::vector<std::string>& TranceGateSequencerEditor::RoleNames()
{
    // A role number is used as the index into this list, so the order must match the role enum.
    static const std::vector<std::string> names = {"steps",        "ties",        "nb-steps",
                                                   "current-step", "rotate-left", "rotate-right"};
    return names;
}

DeclarativeUI::SmartComponent* TranceGateSequencerEditor::Create(const rapidxml::xml_node<char>* node,
                                                                 const std::string& title,
                                                                 DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // The unique_ptr owns the editor until release, so an exception in between cannot leak it.
    auto editor = std::make_unique<TranceGateSequencerEditor>(title, parameters.mGenerator, parameters.mParamIds,
                                                              parameters.mParamNames);
    // The rotate roles are left out on purpose: they are triggers, and handling one whose index is
    // above 0 would turn the pattern while it is being created.
    for (int role : {kSteps, kTies, kStepCount, kCurrentStep})
        if (editor->HasRole(role))
            editor->UpdateViewFromModel(editor->RoleId(role));
    return editor.release();
}

TranceGateSequencerEditor::TranceGateSequencerEditor(const std::string& name,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     const std::vector<std::int32_t>& paramIds,
                                                     const std::vector<std::string>& declaredNames)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, kRoleCount, RoleNames(), paramIds, declaredNames)
{
    // Steps, ties and step count must be bound; the playing position and the two rotate triggers
    // are optional and are checked with HasRole.
    for (int role : {kSteps, kTies, kStepCount})
        DeclarativeUI::RequireParameter(*this, role, RoleNames()[static_cast<size_t>(role)]);
}

TranceGateSequencerEditor::~TranceGateSequencerEditor()
{
    DisconnectAll();
}

void TranceGateSequencerEditor::ReadWidgetAttributes(const rapidxml::xml_node<char>* element,
                                                     const rapidxml::xml_node<char>* style, BasicShared& context)
{
    SmartComponent::ReadWidgetAttributes(element, style, context);
    const auto colour = [&](const char* name, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(name, element, style, context, fallback);
    };
    mStepOff = colour("step-off-color", mStepOff);
    mStepOn = colour("step-on-color", mStepOn);
    mHover = colour("step-hover-color", mHover);
    // Falls back to mHover, so it has to be read after the plain hover colour above.
    mHoverOn = colour("step-hover-on-color", mHover);
    mCurrentOn = colour("step-current-color-on", mCurrentOn);
    mCurrentOff = colour("step-current-color-off", mCurrentOff);
}

// ---- parameters ----

void TranceGateSequencerEditor::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = GetParamIdxFromId(paramId);
    if (role < 0 || !HasRole(role))
        return;
    try
    {
        IParameterController& controller = GetParamController(paramId);
        switch (role)
        {
        case kSteps:
        case kTies:
        {
            // At most kMaxSteps bytes are copied. A shorter block leaves the remaining entries as
            // they were, and null data leaves them all.
            std::size_t length = 0;
            const void* data = controller.GetData(length);
            auto& target = role == kSteps ? mPattern.on : mPattern.tie;
            if (data != nullptr)
                std::memcpy(target.data(), data, std::min<std::size_t>(length, kMaxSteps));
            // Only the runs depend on the pattern, so the single-step shapes are kept.
            Layout(false);
            break;
        }
        case kStepCount:
        {
            const float value = controller.GetValue();
            // Maps 0 to 1 onto an index of 0 to 30, and so 2 to 32 steps: 0.5 gives 15.5, index 15
            // and 17 steps. The clamp catches 1.0, which would give 31. A value that is not finite
            // is sorted out first because converting it to int is undefined.
            const int index = std::isfinite(value) ? static_cast<int>(std::clamp(31.0f * value, 0.0f, 30.0f)) : 0;
            const auto n = static_cast<std::uint32_t>(index + 2);
            if (n != mStepCount)
            {
                // Both counts are set together here. Layout and hit testing go by mStepCount, so a
                // count changed only in mPattern does not show until this update arrives.
                mStepCount = mPattern.count = n;
                Layout(true);
            }
            break;
        }
        case kCurrentStep:
        {
            const auto step = static_cast<std::uint32_t>(std::max(controller.GetItemIndex(), 0));
            if (step != mCurrentStep)
            {
                mCurrentStep = step;
                repaint();
            }
            break;
        }
        case kRotateLeft:
        case kRotateRight:
            // Only an index above 0 acts, so the trigger going back to 0 does not rotate a second
            // time.
            if (controller.GetItemIndex() > 0)
            {
                Rotate(role == kRotateLeft);
                WritePattern();
            }
            break;
        default: break;
        }
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "[TranceGateSequencerEditor] ", GetNameUtf8(), ": ", error.what());
    }
}

void TranceGateSequencerEditor::WritePattern()
{
    // Whole arrays are sent, including entries past the current count, so steps hidden by a
    // shorter count are not lost.
    SetDataOf(RoleId(kSteps), mPattern.on.data(), kMaxSteps, true);
    SetDataOf(RoleId(kTies), mPattern.tie.data(), kMaxSteps, true);
    // The step index: the 31-step parameter reads it back exactly.
    SetItemIndexOf(RoleId(kStepCount), static_cast<int>(mPattern.count) - 2, true);
}

bool TranceGateSequencerEditor::CreateSlot(const std::string& name)
{
    // Wraps a slot's body so that an exception is logged and does not escape to whoever fires the
    // slot. It captures by value because the registered function outlives this call.
    const auto guarded = [this, name](auto&& body) {
        try
        {
            body();
        }
        catch (const std::exception& error)
        {
            CLOG("gui", LogLevel::Error, "[TranceGateSequencerEditor] ", GetNameUtf8(), ": ", name, ": ", error.what());
        }
    };
    if (name == "DuplicateSequence" || name == "RotateLeft" || name == "RotateRight")
    {
        RegisterSlot<void()>(name, std::function<void()>([this, name, guarded] {
                                 guarded([&] {
                                     if (name == "DuplicateSequence")
                                         DuplicateSequence();
                                     else
                                     {
                                         Rotate(name == "RotateLeft");
                                         WritePattern();
                                     }
                                 });
                             }));
        return true;
    }
    if (name == "SetStepOnColor" || name == "SetCurrentStepOnColor")
    {
        // One handler serves both slots; the member pointer picks the colour it changes.
        juce::Colour TranceGateSequencerEditor::*member = name == "SetStepOnColor"
                                                              ? &TranceGateSequencerEditor::mStepOn
                                                              : &TranceGateSequencerEditor::mCurrentOn;
        RegisterSlot<void(const std::string&)>(
            name, std::function<void(const std::string&)>([this, member](const std::string& text) {
                this->*member = AColour::FromHexString(text);
                repaint();
            }));
        return true;
    }
    return SmartComponent::CreateSlot(name);
}

// ---- pattern edits ----

void TranceGateSequencerEditor::Rotate(bool left)
{
    // Only the first n entries turn; those beyond the count stay in place. Steps and ties move
    // together, so each tie stays with its step.
    const std::uint32_t n = std::min(mPattern.count, kMaxSteps);
    if (n < 2)
        return;
    if (left)
    {
        // With four steps, 1 0 0 1 becomes 0 0 1 1.
        std::rotate(mPattern.on.begin(), mPattern.on.begin() + 1, mPattern.on.begin() + n);
        std::rotate(mPattern.tie.begin(), mPattern.tie.begin() + 1, mPattern.tie.begin() + n);
    }
    else
    {
        // A left turn by n - 1 is a right turn by one: 1 0 0 1 becomes 1 1 0 0.
        std::rotate(mPattern.on.begin(), mPattern.on.begin() + (n - 1), mPattern.on.begin() + n);
        std::rotate(mPattern.tie.begin(), mPattern.tie.begin() + (n - 1), mPattern.tie.begin() + n);
    }
}

void TranceGateSequencerEditor::DuplicateSequence()
{
    // Doubling more than 16 steps would pass 32, the highest count the step parameter is read as.
    if (mStepCount > 16)
        return;
    const std::uint32_t n = mPattern.count;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        mPattern.on[n + i] = mPattern.on[i];
        mPattern.tie[n + i] = mPattern.tie[i];
    }
    // Without this, a tie on the last step would join the first copy to the second. With n = 4,
    // steps 0 to 3 are copied to 4 to 7 and tie 3 is cleared.
    mPattern.tie[n - 1] = 0;
    mPattern.count = 2 * n;
    SetItemIndexOf(RoleId(kStepCount), static_cast<int>(2 * n) - 2, true);
    WritePattern();
}

// Used when a step goes off: it removes the tie from the step before and the tie to the step
// after. Step 0 has none before it.
void TranceGateSequencerEditor::ClearTiesAround(std::uint32_t i)
{
    if (i > 0)
        mPattern.tie[i - 1] = 0;
    mPattern.tie[i] = 0;
}

// ---- geometry ----

juce::Path TranceGateSequencerEditor::Segment(float from, float to) const
{
    // The path stays empty when the ring has no size yet or when the gaps use up the whole angle.
    // The 0.8 sets the inner edge at 80 percent of the outer radius. Angles start at the top and
    // run clockwise.
    juce::Path path;
    if (mRing.getWidth() > 0.0f && to > from)
        path.addPieSegment(mRing, from, to, 0.8f);
    return path;
}

void TranceGateSequencerEditor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    Layout(true);
}

// With geometry set, the ring and the single-step shapes are rebuilt, as a new size or step count
// requires. The runs are rebuilt either way.
void TranceGateSequencerEditor::Layout(bool geometry)
{
    const std::uint32_t count = std::min(mStepCount, kMaxSteps);
    const float sector = kTwoPi / static_cast<float>(std::max<std::uint32_t>(count, 1));
    if (geometry)
    {
        const float d = std::max(0.0f, static_cast<float>(std::min(getWidth(), getHeight())) - 4.0f * GetScaleFactor());
        mRing = juce::Rectangle<float>(d, d).withCentre(getLocalBounds().toFloat().getCentre());
        for (std::uint32_t i = 0; i < kMaxSteps; ++i)
        {
            // Entries past the count get an empty shape.
            mSteps[i].stepShape = i < count ? Segment(static_cast<float>(i) * sector + kGap,
                                                      static_cast<float>(i + 1) * sector - kGap)
                                            : juce::Path();
            // The end angle ignores the gap, so StepAtAngle can assign every direction to a step.
            mSteps[i].endAngle = static_cast<float>(i + 1) * sector;
        }
    }
    for (Step& step : mSteps)
        step.runShape.clear();
    std::uint32_t i = 0;
    while (i < count)
    {
        // The last step cannot start a run, because its tie has no following step to join.
        if (mPattern.on[i] != 0 && i + 1 < mPattern.count && mPattern.tie[i] != 0)
        {
            // With steps 2, 3 and 4 on and ties 2 and 3 set, j stops at 5. Entry 2 then holds one
            // shape from sector 2 to the end of sector 4, and entries 3 and 4 stay empty.
            std::uint32_t j = i + 1;
            while (j < count && mPattern.on[j] != 0 && mPattern.tie[j - 1] != 0)
                ++j;
            mSteps[i].runShape = Segment(static_cast<float>(i) * sector + kGap, static_cast<float>(j) * sector - kGap);
            i = j;
        }
        else
        {
            mSteps[i].runShape = mSteps[i].stepShape;
            ++i;
        }
    }
    repaint();
}

// Tests the single-step shapes, so each step inside a tied run can still be hit on its own. The
// gaps, the centre and the outside give -1.
int TranceGateSequencerEditor::StepAt(juce::Point<float> point) const
{
    for (std::uint32_t i = 0; i < std::min(mStepCount, kMaxSteps); ++i)
        if (mSteps[i].stepShape.contains(point))
            return static_cast<int>(i);
    return -1;
}

// Ignores the distance from the centre, so a drag keeps working after the pointer leaves the ring.
int TranceGateSequencerEditor::StepAtAngle(juce::Point<float> point) const
{
    const std::uint32_t count = std::min(mStepCount, kMaxSteps);
    // The swapped arguments put 0 at the top and let the angle grow clockwise. With six steps, a
    // point straight to the right gives about 1.57, past the first end angle of 1.05 but below the
    // second of 2.09, so step 1.
    float angle = std::atan2(point.x - static_cast<float>(getWidth()) / 2.0f,
                             static_cast<float>(getHeight()) / 2.0f - point.y);
    if (angle < 0.0f)
        angle += kTwoPi;
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        if (mSteps[i].endAngle >= angle)
            return static_cast<int>(i);
    // The last step takes whatever remains, so rounding near the full turn cannot miss.
    return static_cast<int>(count) - 1;
}

// Only the segments take the mouse; events over the gaps and the centre go to whatever lies
// beneath.
bool TranceGateSequencerEditor::hitTest(int x, int y)
{
    return StepAt({static_cast<float>(x), static_cast<float>(y)}) >= 0;
}

// ---- painting ----

void TranceGateSequencerEditor::FillExcluding(juce::Graphics& g, const juce::Path& shape, juce::Colour colour) const
{
    g.setColour(colour);
    g.fillPath(shape);
    juce::Path outside;
    outside.addRectangle(getLocalBounds().toFloat().expanded(1.0f));
    outside.addPath(shape);
    // With the even-odd rule the shape, lying inside the rectangle, counts as a hole. The clip
    // then covers everything except the shape, and later fills cannot paint over it.
    outside.setUsingNonZeroWinding(false);
    g.reduceClipRegion(outside);
}

void TranceGateSequencerEditor::PaintComponent(juce::Graphics& g)
{
    {
        // Restores the clip that FillExcluding shrinks, so the disabled overlay below covers the
        // whole component.
        const juce::Graphics::ScopedSaveState saved(g);
        const std::uint32_t count = std::min(mStepCount, kMaxSteps);
        // An index past the laid-out steps has no segment to show.
        if (mCurrentStep < count)
            FillExcluding(g, mSteps[mCurrentStep].stepShape, mPattern.on[mCurrentStep] != 0 ? mCurrentOn : mCurrentOff);
        if (mHoverValid && mHoverIndex < count && mHoverIndex != mCurrentStep)
            FillExcluding(g, mSteps[mHoverIndex].stepShape, mPattern.on[mHoverIndex] != 0 ? mHoverOn : mHover);
        // Runs are painted last, around the segments already cut out of the clip. That is how one
        // highlighted step shows inside a longer run.
        for (std::uint32_t i = 0; i < count; ++i)
            if (!mSteps[i].runShape.isEmpty())
            {
                g.setColour(mPattern.on[i] != 0 ? mStepOn : mStepOff);
                g.fillPath(mSteps[i].runShape);
            }
    }
    PaintDisabledOverlay(g);
}

// ---- mouse ----

void TranceGateSequencerEditor::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    if (mDragMode != 0)
        return;
    const int step = StepAt(e.position);
    const bool valid = step >= 0;
    const auto index = static_cast<std::uint32_t>(std::max(step, 0));
    if (valid != mHoverValid || (valid && index != mHoverIndex))
    {
        mHoverValid = valid;
        if (valid)
            mHoverIndex = index;
        repaint();
    }
}

void TranceGateSequencerEditor::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    mHoverValid = false;
    repaint();
}

void TranceGateSequencerEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const int step = StepAt(e.position);
    if (step < 0)
        return;
    const auto i = static_cast<std::uint32_t>(step);
    mDownIndex = i;
    mDownValid = true;
    mDownWasOn = mPattern.on[i] != 0;
    mDownWithLeft = !e.mods.isRightButtonDown();
    mHoverIndex = i;
    mHoverValid = true;
    // An off step goes on at once. A left press on an on step changes nothing yet: a drag will tie
    // from it, and a plain click switches it off in mouseUp.
    if (!mDownWasOn && mDownWithLeft)
    {
        mPattern.on[i] = 1;
        WritePattern();
    }
    else if (mDownWasOn && !mDownWithLeft)
    {
        mPattern.on[i] = 0;
        ClearTiesAround(i);
        WritePattern();
    }
    Layout(false);
}

void TranceGateSequencerEditor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (!mDownValid)
        return;
    const std::uint32_t count = std::min(mStepCount, kMaxSteps);
    if (count < 2)
        return;
    const auto j = static_cast<std::uint32_t>(StepAtAngle(e.position));
    // During a drag, mHoverIndex holds the step the pointer was on last.
    const std::uint32_t p = mHoverIndex;
    mHoverIndex = j;
    mHoverValid = true;
    const std::uint32_t before = (p + count - 1) % count;
    const std::uint32_t after = (p + 1) % count;
    // Only a move to a neighbour edits. Staying on the step or jumping over one just moves the
    // hover. The ring wraps, so with 16 steps the neighbours of 0 are 15 and 1. With two steps
    // both neighbours are the same, and the move counts as backward.
    if (j != before && j != after)
        return;
    const bool backward = j == before;
    if (mDragMode == 0)
    {
        // The mode is fixed by the first move: 1 switches steps on, 2 switches them on and ties
        // them, 3 erases. The snapshot is taken after the edit in mouseDown, so undoing a drag
        // keeps that edit.
        mDragMode = !mDownWithLeft ? 3 : (mDownWasOn ? 2 : 1);
        mSnapshot = mPattern;
        mDragBackward = backward;
        mRestoring = false;
    }
    else if (backward != mDragBackward)
    {
        // Turning round switches between editing and restoring, so dragging back undoes the steps
        // passed over.
        mDragBackward = backward;
        mRestoring = !mRestoring;
    }
    if (mRestoring)
    {
        // Restores the step being left and then the tie between it and j. A drag from 4 to 6 and
        // back to 5 restores step 6 and tie 5. Clearing must come first, or it would wipe the
        // restored tie.
        mPattern.on[p] = mSnapshot.on[p];
        if (mPattern.on[p] == 0)
            ClearTiesAround(p);
        if (!backward)
            mPattern.tie[p] = (p + 1 < mPattern.count && p + 1 < mSnapshot.count) ? mSnapshot.tie[p] : 0;
        else if (p > 0)
            mPattern.tie[p - 1] = mSnapshot.tie[p - 1];
        // Back at the start everything is undone, so moving on in the same direction edits the
        // other side.
        if (j == mDownIndex)
            mRestoring = false;
    }
    else
    {
        mPattern.on[j] = mDragMode != 3 ? 1 : 0;
        if (mDragMode == 3)
            ClearTiesAround(j);
        else if (mDragMode == 2)
        {
            // The tie belongs to the lower of the two steps: j when moving backward, j - 1 when
            // moving forward. The bounds leave out the wrap between the last step and step 0, so
            // no run crosses the top of the ring.
            if (backward && j + 1 < mPattern.count)
                mPattern.tie[j] = 1;
            else if (!backward && j > 0)
                mPattern.tie[j - 1] = 1;
        }
    }
    WritePattern();
    Layout(false);
}

void TranceGateSequencerEditor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // A left click on a step that was on switches it off, but only if no drag began and the
    // release is still over that step.
    if (mDownValid && mDragMode == 0 && mDownWasOn && mDownWithLeft &&
        StepAt(e.position) == static_cast<int>(mDownIndex))
    {
        mPattern.on[mDownIndex] = 0;
        ClearTiesAround(mDownIndex);
        WritePattern();
        Layout(false);
    }
    mDragMode = 0;
    mDownValid = false;
}
} // namespace JuceVelmoraLib
