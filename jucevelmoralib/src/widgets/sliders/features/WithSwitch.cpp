/*
 * Adds an on/off parameter to a slider, engaged by pushing the ordinary value against one end of
 * its range and then some way further. ReadAttributes has to run first because it finds the switch
 * parameter; until then SwitchId gives -1 and the mouse, model and tooltip handlers do nothing.
 * Drags and wheel moves go through SetEngaged, which writes the parameter and notes the mouse
 * position from which further travel is measured. UpdateViewFromModel works the other way: it
 * takes the state from the model and puts the painted value back at its end.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithSwitch.h"

#include "jucevelmoralib/src/DeclarativeUI/PointerTravel.h"
#include "jucevelmoralib/src/widgets/sliders/SliderImageNames.h"
#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
const std::string kImageRole = "switch-img";
}

void WithSwitch::AddAttributes(AttributeTable& t)
{
    t.AddAccessors<ISlider, std::string>(
        kImageRole, [](const ISlider& s) { return s.GetImagePath(kImageRole); },
        [](ISlider& s, const std::string& name) {
            // Names from the running GUI stay inside the resource folders.
            if (IsRunTimeImageNameAllowed(name, s.GetTitle()))
                s.SetImagePath(kImageRole, name, false);
        },
        std::string());
    // OR-ed in, so flags already set on the entry are kept.
    t[kImageRole].mFlags |= AttributeFlags::ImageRole;
    t.AddAccessors<WithSwitch, double>(
        "switch-sensitivity", [](const WithSwitch& w) { return static_cast<double>(w.mSwitchSensitivity); },
        [](WithSwitch& w, double value) { w.mSwitchSensitivity = static_cast<float>(value); }, 0.0);
    t.AddMember<WithSwitch>("switch-on-min", &WithSwitch::mSwitchOnMin, true);
    t.AddAccessors<WithSwitch, double>(
        "switch-on-state", [](const WithSwitch& w) { return static_cast<double>(w.mOnState); },
        [](WithSwitch& w, double value) {
            // The setter reduces the number to a two-state choice: 0.3 gives on 1 and off 0, while
            // 0 gives on 0 and off 1. The two states therefore stay opposite.
            const bool on = value != 0.0;
            w.mOnState = on ? 1.0f : 0.0f;
            w.mOffState = on ? 0.0f : 1.0f;
        },
        1.0);
    t.AddMember<WithSwitch>("tooltip-on", &WithSwitch::mTooltipOn, std::string());
    t.AddMember<WithSwitch>("tooltip-off", &WithSwitch::mTooltipOff, std::string());
}

// Throws when the image is missing or can't be set, when both end attributes are present, or when
// no parameter is titled "Switch". The end is settled by whichever of the two attributes is
// present; with neither, mSwitchOnMin keeps its value.
void WithSwitch::ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                                const DeclarativeUI::ParametersAttributes& parameters)
{
    const FeatureReader r(node, shared);
    ISlider& slider = GetSlider();
    if (const XMLUtils::Attribute* image = r.Find(kImageRole))
    {
        const std::string path = r.Text(kImageRole, {});
        if (path.empty() || !slider.SetImagePath(kImageRole, path, false))
            THROW_CEXCEPTION("Can't find switch image " + std::string(image->value(), image->value_size()) +
                             " for component " + name);
    }
    const bool onMin = r.Has("switch-on-min");
    const bool onMax = r.Has("switch-on-max");
    if (onMin && onMax)
        THROW_CEXCEPTION("Can't have both switch-on-min & switch-on-max in Switch Slider " + name);
    if (onMin)
        mSwitchOnMin = r.Bool("switch-on-min", true);
    else if (onMax)
        mSwitchOnMin = !r.Bool("switch-on-max", false);
    mOnState = r.Number("switch-on-state", 1.0f);
    // UpdateViewFromModel compares against mOnState for equality, so the off value has to differ
    // from it: on 1 gives off 0, any other on value except 1 gives off 1.
    mOffState = mOnState == 1.0f ? 0.0f : 1.0f;
    mSwitchSensitivity = r.Number("switch-sensitivity", 0.15f);
    mSwitchParamIdx = FindParamTitle(parameters.mParamNames, "Switch");
    if (mSwitchParamIdx < 0)
        THROW_CEXCEPTION("Can't find switch parameter for component " + name);
    mTooltipOn = r.Text("tooltip-on", mTooltipOn);
    mTooltipOff = r.Text("tooltip-off", mTooltipOff);
}

// Screen coordinates, so the measured travel does not depend on where the component lies. The axis
// is x when mOrientation is 1, otherwise y.
float WithSwitch::AxisPosition(const juce::MouseEvent& e) const
{
    const juce::Point<int> screen = GetSlider().localPointToGlobal(e.getPosition());
    return static_cast<float>(GetSlider().mOrientation == 1 ? screen.x : screen.y);
}

void WithSwitch::Write(std::int32_t id, float value)
{
    ISlider& slider = GetSlider();
    slider.SetValue(value, id, slider.GetMapperFor(id, true), false);
}

// The position becomes the new origin for drag travel, so leaving the state needs a full threshold
// of movement counted from here, not from the press.
void WithSwitch::SetEngaged(bool on, float position)
{
    mLastMousePos = position;
    mIsSwitchOn = on;
    Write(SwitchId(), on ? mOnState : mOffState);
    GetSlider().mDisplayState = on ? 1 : 0;
}

// A true result means the event was dealt with here, as for drags, where this method writes the
// ordinary value itself. Press, release and double click return false even when they change the
// switch. Nothing happens when the event is already aimed at the switch parameter.
bool WithSwitch::HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    const std::int32_t sw = SwitchId();
    if (sw == -1 || paramId == sw || paramId == -1)
        return false;
    const float end = mSwitchOnMin ? 0.0f : 1.0f;
    switch (kind)
    {
    case SliderMousePress:
        mLastMousePos = AxisPosition(e);
        // Opens the edit on the switch for the whole gesture, since any later drag may flip it;
        // the release case closes it.
        slider.GetParamController(sw).BeginEdit();
        return false;
    case SliderMouseRelease:
        // A click without movement turns the switch off. The write comes before EndEdit so that it
        // falls inside the edit opened at the press.
        if (!DeclarativeUI::MovedSincePress(e))
        {
            mIsSwitchOn = false;
            Write(sw, mOffState);
            slider.mDisplayState = 0;
        }
        slider.GetParamController(sw).EndEdit();
        return false;
    case SliderMouseDrag:
    {
        const float position = AxisPosition(e);
        // Positive means right or up; screen y grows downwards, hence the swapped subtraction.
        const float d = slider.mOrientation == 1 ? position - mLastMousePos : mLastMousePos - position;
        const float v = slider.GetGuiValue(paramId);
        const float delta = slider.GetDragStep(e, paramId) * d;
        const float offset = slider.OffsetValue(v, delta, paramId).mValue;
        // A NaN offset becomes 0 before the clamp, which would let it through.
        const float c = std::isnan(offset) ? 0.0f : std::clamp(offset, 0.0f, 1.0f);
        if (!mIsSwitchOn)
        {
            // Ordinary dragging goes on until both the old and the new value sit at the end. Only
            // further push counts towards the switch: with the end at 0 and a sensitivity of 0.15,
            // a delta of -0.10 does nothing and -0.16 engages.
            if (c != end || v != end)
                Write(paramId, c);
            else if (std::fabs(delta) > mSwitchSensitivity)
                SetEngaged(true, position);
            // The origin moves on only when the value changed. At the end it stays put, so small
            // drag events add up until they pass the threshold.
            if (c != v)
                mLastMousePos = position;
        }
        else if ((mSwitchOnMin ? delta : -delta) > mSwitchSensitivity)
            SetEngaged(false, position);
        slider.repaint();
        return true;
    }
    case SliderMouseDoubleClick:
        if (mIsSwitchOn)
        {
            mIsSwitchOn = false;
            Write(sw, mOffState);
        }
        return false;
    case SliderMouseWheelDrag:
    {
        const float v = slider.GetGuiValue(paramId);
        const float s = slider.GetMouseDiff(e);
        const float position = AxisPosition(e);
        if (!mIsSwitchOn)
        {
            // At the end, a wheel move pointing outwards engages at once, without the sensitivity
            // threshold.
            if (mSwitchOnMin ? (v == 0.0f && s <= 0.0f) : (v == 1.0f && s > 0.0f))
            {
                SetEngaged(true, position);
                return true;
            }
            return false;
        }
        // An engaged switch goes with a value at the end, so a value that has left it releases the
        // switch.
        if (v != end)
        {
            SetEngaged(false, position);
            return true;
        }
        return false;
    }
    default: return false;
    }
}

void WithSwitch::UpdateViewFromModel(std::int32_t paramId)
{
    const std::int32_t sw = SwitchId();
    if (sw == -1 || paramId != sw)
        return;
    ISlider& slider = GetSlider();
    // Exact comparison, so any value other than mOnState reads as off.
    mIsSwitchOn = slider.GetGuiValue(sw) == mOnState;
    const std::int32_t painted = slider.GetPaintedParamId();
    const float end = mSwitchOnMin ? 0.0f : 1.0f;
    // Keeps the rule that an engaged switch has its painted parameter at the end, also when the
    // switch was changed from elsewhere. The inequality test avoids a needless write.
    if (mIsSwitchOn && painted != -1 && slider.GetGuiValue(painted) != end)
        Write(painted, end);
    slider.mDisplayState = mIsSwitchOn ? 1 : 0;
    slider.repaint();
}

void WithSwitch::PaintFeature(juce::Graphics& g)
{
    if (!mIsSwitchOn)
        return;
    ISlider& slider = GetSlider();
    const juce::Image image = slider.GetImage(kImageRole);
    if (image.isValid())
        g.drawImage(image, 0, 0, slider.getWidth(), slider.getHeight(), 0, 0, image.getWidth(), image.getHeight(),
                    false);
}

// Replaces the last entry already collected with the switch's text. If the text for the current
// state is empty, the list is left as it was, so a slider may define a text for one state alone.
void WithSwitch::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    const std::int32_t sw = SwitchId();
    if ((mTooltipOn.empty() && mTooltipOff.empty()) || sw == -1)
        return;
    ISlider& slider = GetSlider();
    const bool on = slider.GetGuiValue(sw) != 0.0f;
    const std::string& text = on ? mTooltipOn : mTooltipOff;
    if (text.empty())
        return;
    if (!infos.empty())
        infos.pop_back();
    DeclarativeUI::ParamDisplayInfo info;
    info.mParamId = sw;
    info.mDisplayName = slider.GetParamName(sw);
    info.mValueText = text;
    info.mColour = juce::Colour(0x00FFFFFFu);
    infos.push_back(std::move(info));
}
} // namespace JuceVelmoraLib
