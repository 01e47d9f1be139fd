/*
 * Carries values between a slider's display and its parameters. Edits go through SetValue, which
 * undoes the reversal, snaps to an item or a precision, writes the parameter and then emits the
 * signals. Changes of the painted parameter come back through UpdateViewFromModel, which moves or
 * repaints the slider. The reversal flag, the own mapper and the index of the painted entry are
 * shared by both directions and by the value texts. The drawing and event slots have plain
 * defaults for views to override.
 */
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// trunc(count x v) within 0..count-1, clamped in floating point first (NaN counts as 0).
int ItemIndexOf(int count, float v)
{
    if (count < 1)
        return 0;
    // With 4 items, 0.5 gives 2 and 0.74 gives 2.96, also item 2. A value of 1.0 gives 4, which is
    // past the end and is held at 3.
    double scaled = static_cast<double>(count) * static_cast<double>(v);
    if (!(scaled > 0.0))
        scaled = 0.0;
    if (scaled > static_cast<double>(count - 1))
        scaled = static_cast<double>(count - 1);
    return static_cast<int>(scaled);
}
} // namespace

ISlider::ISlider(const std::string& name, const ISliderAttribute& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), ISliderAttribute(attributes)
{
    mTooltipPopup = true;
    SetClickOnMouseDown(mTrigOnMouseDown);
    // A mapping of the slider's own takes precedence. Otherwise the first parameter's mapper is
    // used, which needs at least one entry.
    if (!mHasMapping && !GetEntries().empty())
        mMapper = GetParamControllerAt(0).GetMapper();
    if (!GetEntries().empty())
    {
        // The offset is taken before the lines below change the mapper's decimals. SetValue adds
        // it after snapping at the coarse precision.
        const float gui = GetGuiValue(GetEntries().front().mParamId);
        mPrecisionOffset = SliderNumbers::RoundToPrecision(mMapper, gui);
    }
    // Here -1 means not given. With no fine-tune precision both limits are the same, so fine edits
    // snap to the same decimals as coarse ones.
    if (mMappingPrecision != -1)
    {
        mMapper.SetMinDecimals(mMappingPrecision);
        mMapper.SetMaxDecimals(mFineTunePrecision != -1 ? mFineTunePrecision : mMappingPrecision);
    }
    if (mResetDurationMs != -1)
        mResetTimer.mDurationMs = mResetDurationMs;
}

bool ISlider::CreateSignal(const std::string& name)
{
    if (name == "ValueScaledChanged")
        RegisterSignal(name, &mValueScaledChanged);
    else if (name == "MouseWheelMove")
        RegisterSignal(name, &mMouseWheelMove);
    else
        return SmartComponent::CreateSignal(name);
    return true;
}

bool ISlider::CreateSlot(const std::string& name)
{
    if (name == "SetParamIdxToPaint")
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t index) {
            // A negative index would turn into a huge unsigned number in the cast, so it is
            // dropped first.
            if (index >= 0)
                SetParamIdxToPaint(static_cast<std::uint64_t>(index));
        });
    else if (name == "DisableWheel")
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t v) {
            // A value above 0 turns the wheel off; 0 or less turns it on. Either way a wheel drag
            // under way loses its offset, and turning the wheel on also forgets the dragged
            // parameter.
            mUseWheel = v <= 0;
            mWheelDragOffset = 0.0f;
            if (mUseWheel)
                mDragParamId = -1;
        });
    else if (name == "SetSliderTooltip")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) { mStandardTooltip = text; });
    else if (name == "Reverse")
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t v) { mReverse = v > 0; });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}

ISlider::~ISlider()
{
    // Both timers hold a plain pointer to this slider, so they are stopped before anything is torn
    // down.
    mHoverTimer.stopTimer();
    mResetTimer.stopTimer();
    Slots::DisconnectAll();
}

// ---- Slots of the views ----

void ISlider::SetParamIdxToPaint(std::uint64_t index)
{
    // The index is stored even when no entry has it; GetPaintedParamId then returns -1 until the
    // index fits.
    mParamIdxToPaint = index;
    if (index < GetEntries().size())
        UpdateViewFromModel(GetEntries()[index].mParamId);
}

bool ISlider::IsBipolar(std::int32_t) const
{
    return false;
}

// The thickness is taken off the travel so that values from 0 to 1 keep the bar inside. At width
// 110 and thickness 10, 0.5 starts at x = 50. Vertically the axis is turned round, so 1 is at the
// top. Other orientations give an empty rectangle.
juce::Rectangle<float> ISlider::GetValueRect(float value, float thickness) const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (mOrientation == 1)
        return {(w - thickness) * value, 0.0f, thickness, h};
    if (mOrientation == 0)
        return {0.0f, (h - thickness) * (1.0f - value), w, thickness};
    return {};
}

void ISlider::DrawFill(juce::Graphics&, float, float, juce::Colour, juce::Colour, bool) {}
void ISlider::DrawRange(juce::Graphics&, float, float, juce::Colour, juce::Colour, int) {}
void ISlider::DrawMarker(juce::Graphics&, float, juce::Colour, juce::Colour, std::int32_t) {}
// The range is ignored and the whole slider repainted, which is correct for any view; one that
// knows its geometry can override this to repaint less.
void ISlider::RepaintRange(float, float)
{
    repaint();
}
void ISlider::RepaintRanges(juce::Range<float>, juce::Range<float>)
{
    repaint();
}

// Only the marker position of the segment is used here; its ends and alphas matter only to
// overrides.
void ISlider::DrawSegment(juce::Graphics& g, const SliderSegment& segment, juce::Colour colour, juce::Colour overlay,
                          std::int32_t paramId)
{
    DrawMarker(g, segment.mMarker, colour, overlay, paramId);
}

void ISlider::ParseViewAttributes(const Node*, DeclarativeUI::SShared&) {}
bool ISlider::HandleMouseEvent(int, const juce::MouseEvent&, std::int32_t&)
{
    return false;
}
bool ISlider::HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails&, std::int32_t&)
{
    return false;
}
bool ISlider::IsValueAreaActive() const
{
    return true;
}
float ISlider::GetDragSensitivity(const juce::MouseEvent&, std::int32_t)
{
    return 1000.0f;
}
// A plain sum with no clamping, so the result can leave 0..1.
SliderOffsetResult ISlider::OffsetValue(float base, float offset, std::int32_t)
{
    return {base + offset, false};
}
bool ISlider::IsMouseOverSlider() const
{
    return isMouseOver(false);
}
std::string ISlider::GetViewName() const
{
    return "slider";
}
std::string ISlider::GetFeatureSetName() const
{
    return {};
}

// ---- Values ----

std::int32_t ISlider::GetCurrentId() const
{
    // An index of -1 falls back to the first entry, and a slider without entries gives -1.
    const int index = GetCurrentIndex();
    if (index != -1)
        return GetParamIdFromIdx(index);
    return GetEntries().empty() ? -1 : GetEntries().front().mParamId;
}

std::int32_t ISlider::GetPaintedParamId() const
{
    return mParamIdxToPaint < GetEntries().size() ? GetEntries()[mParamIdxToPaint].mParamId : -1;
}

float ISlider::GetGuiValue(std::int32_t paramId)
{
    const float v = GetParamController(paramId).GetValue();
    return mReverse ? 1.0f - v : v;
}

MappingTools::PotardMapper ISlider::GetMapperFor(std::int32_t paramId, bool allowOwnMapper)
{
    if (allowOwnMapper && mHasMapping)
        return mMapper;
    return GetParamController(paramId).GetMapper();
}

// A slider recorded at height 100 and now 150 high has a zoom of 1.5.
float ISlider::GetZoom() const
{
    if (mReferenceHeight > 0)
        return static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight);
    return 1.0f;
}

// Takes a value as displayed and returns the one really set, also as displayed, so a caller can
// carry on from the snapped position. The signals carry the parameter's side instead, without the
// reversal.
float ISlider::SetValue(float guiValue, std::int32_t paramId, const MappingTools::PotardMapper& mapper, bool fine)
{
    float v = mReverse ? 1.0f - guiValue : guiValue;
    IParameterController& controller = GetParamController(paramId);
    // The edit must be opened before the value is written below, and only once per gesture.
    if (paramId == mGestureParamId && !mGestureBegun)
    {
        mGestureBegun = true;
        controller.BeginEdit();
    }
    const int count = controller.GetItemCount();
    if (count > 0)
    {
        // Items are stored evenly spread over 0..1. With 5 items, 0.3 falls on item 1 and is
        // stored as 1 / 4 = 0.25. A single item is stored as 0, which avoids dividing by zero.
        const int index = ItemIndexOf(count, v);
        v = count == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
        EmitDiscreteParameterValueChanged(index);
    }
    else if (mapper.GetMinDecimals() != -1)
    {
        const bool painted = paramId == GetPaintedParamId();
        bool snap = false;
        // Main snaps only the painted parameter and Features only the others, so one slider can
        // treat its main value and its extra ones differently.
        switch (mSnapToPrecision)
        {
        case SnapToPrecision::All: snap = true; break;
        case SnapToPrecision::None: snap = false; break;
        case SnapToPrecision::Main: snap = painted; break;
        case SnapToPrecision::Features: snap = !painted; break;
        }
        if (snap)
        {
            // Snapping works in mapped units, because the decimals refer to the displayed number;
            // the result is then normalized again. Fine edits use the maximum decimals and leave
            // out the precision offset.
            const float plain = mapper.NormalizedToMapped(v);
            float value = 0.0f;
            if (fine)
                value = SliderNumbers::RoundTrip(plain, mapper.GetMaxDecimals());
            else
            {
                value = SliderNumbers::RoundTrip(plain, mapper.GetMinDecimals());
                if (mPrecisionOffset != 0.0f)
                    value += mPrecisionOffset;
            }
            v = mapper.ValueToNormalized(value);
        }
    }
    // The parameter is written before the signals go out, so a listener that reads it back gets
    // the new value.
    SetValueOf(paramId, v, true);
    mValueScaledChanged(static_cast<double>(paramId), static_cast<double>(mapper.NormalizedToMapped(v)));
    EmitParameterValueChanged(static_cast<double>(v));
    EmitParameterValueChangedWithParamId(paramId, v);
    return mReverse ? 1.0f - v : v;
}

float ISlider::SetDisplayedValue(float guiValue)
{
    const std::int32_t id = GetCurrentId();
    return SetValue(guiValue, id, GetMapperFor(id, true), false);
}

float ISlider::SetValueFor(float guiValue, std::int32_t paramId, bool allowOwnMapper, bool fine)
{
    return SetValue(guiValue, paramId, GetMapperFor(paramId, allowOwnMapper), fine);
}

float ISlider::SetValueWithOffset(float guiValue, std::int32_t paramId)
{
    if (paramId == -1)
        paramId = GetCurrentId();
    // The zero offset still passes through OffsetValue, so an override can adjust the value before
    // it is set.
    const SliderOffsetResult offset = OffsetValue(guiValue, 0.0f, paramId);
    return SetValueFor(offset.mValue, paramId, true, false);
}

float ISlider::GetMappedValue(std::int32_t paramId)
{
    IParameterController& controller = GetParamController(paramId);
    const int count = controller.GetItemCount();
    // Items count in display order: with 4 items and a reversed slider, parameter value 0 is shown
    // as 1 and gives item 3, plus the offset. The continuous case below maps the parameter's own
    // value, without the reversal.
    if (count > 0)
        return static_cast<float>(ItemIndexOf(count, GetGuiValue(paramId)) + mDiscreteValueOffset);
    return GetMapperFor(paramId, true).NormalizedToMapped(controller.GetValue());
}

std::string ISlider::GetValueText(std::int32_t paramId, bool useItemNames, bool withUnit, int precision)
{
    if (useItemNames && paramId != -1)
    {
        IParameterController& controller = GetParamController(paramId);
        if (controller.IsDiscrete())
        {
            const std::vector<std::string> items = controller.GetItems();
            const int index = controller.GetItemIndex();
            // An item index outside the list gives an empty text instead of reading past its end.
            return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)]
                                                                           : std::string();
        }
        // The qualified call goes to the base class and bypasses this class's own
        // GetParamValueText.
        std::string text = IViewControlled::GetParamValueText(paramId);
        const std::string unit = controller.GetUnit();
        if (withUnit && !unit.empty())
            text += " " + unit;
        return text;
    }
    // Without item names the text is the displayed 0..1 value itself, not the mapped one. A
    // negative precision counts as 0 decimals.
    const std::int32_t id = paramId == -1 ? GetCurrentId() : paramId;
    return SliderNumbers::FixedText(static_cast<double>(GetGuiValue(id)), std::max(precision, 0));
}

// ---- IViewControlled ----

void ISlider::SetGhostValue(std::int32_t, float value)
{
    mGhostValue = value;
}

void ISlider::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId != GetPaintedParamId())
        return;
    float v = GetParamControllerAt(static_cast<int>(mParamIdxToPaint)).GetValue();
    if (mReverse)
        v = 1.0f - v;
    // The exact comparison drops repeats, so no second repaint or signal follows. mDisplayedValue
    // starts at -1, which lets a first value within 0..1 through.
    if (v == mDisplayedValue)
        return;
    // The value was already flipped above, so the position flips it back and follows the parameter
    // itself. In a parent 250 high, a slider 50 high with parameter value 0.25 is placed at 200 x
    // 0.75 = 150, reversed or not.
    if (mMoveInParent && getParentComponent() != nullptr)
    {
        juce::Component* parent = getParentComponent();
        const float moved = std::clamp(v, 0.0f, 1.0f);
        juce::Rectangle<int> bounds = getBounds();
        if (mOrientation == 0)
            bounds.setY(static_cast<int>(static_cast<float>(parent->getHeight() - getHeight()) *
                                         (mReverse ? moved : 1.0f - moved)));
        else
            bounds.setX(static_cast<int>(static_cast<float>(parent->getWidth() - getWidth()) *
                                         (mReverse ? 1.0f - moved : moved)));
        // Small value changes can land on the same pixel; the bounds are set and stored only when
        // they differ.
        if (bounds != getBounds())
        {
            setBounds(bounds);
            StoreBoundsInParent();
        }
    }
    mDisplayedValue = v;
    repaint();
    EmitParameterValueChanged(static_cast<double>(v));
}

std::string ISlider::GetParamValueText(std::int32_t paramId)
{
    const std::int32_t id = paramId == -1 ? GetCurrentId() : paramId;
    IParameterController& controller = GetParamController(id);
    const int count = controller.GetItemCount();
    if (count > 0)
        return std::to_string(ItemIndexOf(count, GetGuiValue(id)) + mDiscreteValueOffset);
    const MappingTools::PotardMapper mapper = GetMapperFor(id, true);
    // The number is always mapped with the mapper chosen above; this second one supplies only the
    // decimals.
    const MappingTools::PotardMapper display = mHasPrecision ? mMapper : controller.GetMapper();
    const float plain = mapper.NormalizedToMapped(controller.GetValue());
    // Automatic precisions take their decimals from the magnitude first. A finer fine-tune precision shows its
    // extra digits unless they are all zeros; otherwise the main precision is used.
    const int main = SliderNumbers::ResolveDecimals(plain, display.GetMinDecimals());
    const int fine = SliderNumbers::ResolveDecimals(plain, display.GetMaxDecimals());
    if (fine <= main)
        return SliderNumbers::FixedText(plain, main);
    std::string text = SliderNumbers::FixedText(plain, fine);
    // With main 1 and fine 3, "2.500" loses two characters and becomes "2.5", while "2.125" is
    // kept whole. With main 0 and fine 2, "3.00" becomes "3.", so the bare point goes as well.
    const size_t cut = static_cast<size_t>(fine - main);
    if (text.size() > cut && text.find_first_not_of('0', text.size() - cut) == std::string::npos)
    {
        text.resize(text.size() - cut);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

void ISlider::SetParamIdAtIndex(int index, std::int32_t paramId)
{
    // Only the painted entry decides mMapper. The sign is tested before the cast, so that -1 can't
    // match as a huge index.
    if (index >= 0 && static_cast<std::uint64_t>(index) == mParamIdxToPaint)
        mMapper = GetParamController(paramId).GetMapper();
}

void ISlider::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    if (!mSliderTooltip)
        return;
    IViewControlled::GetParamDisplayInfos(infos);
    if (infos.empty() || mStandardTooltip.empty())
        return;
    // The first '@' marks where the value goes: "Level @" with the value "40" shows "Level 40". A
    // text without one leaves the infos as they are, and only the last info is changed.
    const size_t at = mStandardTooltip.find('@');
    if (at == std::string::npos)
        return;
    std::string text = mStandardTooltip;
    text.replace(at, 1, infos.back().mValueText);
    infos.back().mValueText = std::move(text);
}

void ISlider::UpdateAfterChildrenLoading()
{
    // This takes effect only if the current entry is also the painted one. The height recorded
    // next is the one GetZoom treats as 1.
    UpdateViewFromModel(GetCurrentId());
    mReferenceHeight = getHeight();
}

void ISlider::PaintComponent(juce::Graphics&) {}
} // namespace JuceVelmoraLib
