/*
 * Draws the keyboard's soft buttons and ties some of them to a parameter. The XML attributes
 * choose a style and icons; style and on state together give the mode byte that DisplayImpl sends
 * under the button's hardware index, and without an index nothing is drawn. The controlled variant
 * listens to one parameter and either mirrors it as its on state or shows its value as text,
 * passing that text on through a signal. The back button follows the hardware back key.
 */
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3SysexButton.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilderUtils.h"
#include "wrapperlib/src/Midi/HardwareDisplayPayloads.h"
#include "wrapperlib/src/Params/ParamValueText.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

namespace WrapperLib
{
namespace Utils = SysexUIBuilderUtils;

MX3SysexButton::MX3SysexButton(std::string name, std::optional<uint64_t> hardwareIndex)
    : SysexButton(std::move(name), hardwareIndex)
{
}

void MX3SysexButton::ParseAttributes(const rapidxml::xml_node<char>* node, SysexShared& context)
{
    SysexButton::ParseAttributes(node, context);
    const std::string style = Utils::OptionalText(node, "style", context).value_or(std::string());
    // A missing or unknown style falls through to kPlain. The comparison is exact and
    // case-sensitive.
    mStyle = style == "folded"               ? kFolded
             : style == "active"             ? kActive
             : style == "active-tab"         ? kActiveTab
             : style == "active-tab-colored" ? kActiveTabColoured
             : style == "on"                 ? kOn
                                             : kPlain;
    const auto icon = Utils::OptionalText(node, "icon", context);
    mIcon = icon ? MX3Format::IconFromName(*icon) : std::nullopt;
    const auto activeIcon = Utils::OptionalText(node, "icon-active", context);
    mActiveIcon = activeIcon ? MX3Format::IconFromName(*activeIcon) : std::nullopt;
    // Without its own active icon, the button keeps showing the normal one when on.
    if (!mActiveIcon && mIcon)
        mActiveIcon = mIcon;
}

// The stored index counts from 0, so 0..7 match the 1..8 of the message. A bad index is logged and
// otherwise left as it is; a button with no index passes.
void MX3SysexButton::CheckIndex() const
{
    if (mHardwareIndex && *mHardwareIndex > 7)
        CLOG("midi", LogLevel::Error, "Condition failed  => ",
             "[MX3SysexButton] Index assignment must be within 1..8 (inclusive)", "\nin file : ", __FILE__, ":",
             __LINE__, "\n(title=", mName, ")");
}

void MX3SysexButton::OnTreeBuilt(SysexShared& /*context*/)
{
    CheckIndex();
}

// The style selects a pair of modes and mOn picks one of the two. An icon matters for kOn and the
// plain style alone: a plain button with an icon gives 12 when on and 10 when off, and without one
// gives 1 in both states.
uint8_t MX3SysexButton::DisplayMode() const
{
    const bool icon = mIcon.has_value();
    switch (mStyle)
    {
    case kFolded: return mOn ? 6 : 4;
    case kActive: return mOn ? 3 : 2;
    case kActiveTab: return mOn ? 7 : 5;
    case kActiveTabColoured: return mOn ? 6 : 5;
    case kOn: return icon ? 11 : 3;
    default: return icon ? (mOn ? 12 : 10) : 1;
    }
}

// True asks for the label, false for the value. A plain button has no value, so its message
// carries at most one text.
std::string MX3SysexButton::GetText(bool label)
{
    if (!label)
        return {};
    return mOn && !mActiveText.empty() ? mActiveText : mText;
}

void MX3SysexButton::DisplayImpl()
{
    if (!mHardwareIndex)
        return;
    const bool hasColour = mOn ? mHasActiveColour : mHasColour;
    const uint32_t colour = mOn ? mActiveColour : mColour;
    const std::optional<MX3Format::Icon> icon = mOn ? mActiveIcon : mIcon;
    const auto type = static_cast<uint8_t>(*mHardwareIndex & 0xFF);
    // The normal icon decides the form of the message even when the button is on: with it, no
    // texts and no text count are sent; without it, the label and value go through
    // MakeButtonMessage.
    if (mIcon)
    {
        MX3Format::Message message(static_cast<uint16_t>(type + 1));
        message.Set(0, DisplayMode());
        message.SetFlag(2, hasColour);
        if (icon)
            message.Set(3, static_cast<uint8_t>(*icon & 0xFF));
        // The mask drops the top byte of the colour, so 0xFFFF792F is passed on as 0xFF792F.
        if (hasColour)
            message.Set(4, MX3Format::Colour {colour & 0xFFFFFF});
        Send(message.Serialize());
        return;
    }
    const std::string label = GetText(true);
    const std::string value = GetText(false);
    Send(MX3Format::MakeButtonMessage(type, DisplayMode(), label, value, icon,
                                      hasColour ? std::optional<uint32_t>(colour & 0xFFFFFF) : std::nullopt));
}

// Sends mode 0 and no other property to the button's slot; index 2 is cleared with type 3. It does
// nothing before the button is ready or while it has no index, and it also stops the refresh
// timer.
void MX3SysexButton::ClearHardwareButton()
{
    if (!mReady || !mHardwareIndex)
        return;
    MX3Format::Message message(static_cast<uint16_t>((*mHardwareIndex & 0xFF) + 1));
    message.Set(0, static_cast<uint8_t>(0));
    Send(message.Serialize());
    stopTimer(kRefreshTimer);
}

// ---------------------------------------------------------------------------------------------------------
// MX3SysexButtonControlled
namespace
{
// Called while the base class argument is being built, so an unknown parameter throws before the
// object exists and before a listener is registered for it.
std::string CheckedName(std::string name, int64_t paramId)
{
    if (paramId == -1)
        THROW_CEXCEPTION("MX3SysexButtonControlled - Unknown parameter for comp " + name);
    return name;
}
} // namespace

MX3SysexButtonControlled::MX3SysexButtonControlled(std::string name, int64_t paramId, IHardwareHost* controller)
    : MX3SysexButton(CheckedName(std::move(name), paramId), std::nullopt), mController(controller),
      mParamId(static_cast<ParamId>(paramId))
{
    // The controller may be null; the button then gets no notifications and its value text stays
    // empty.
    if (mController != nullptr)
        mController->RegisterParamListener(mParamId, this);
    RegisterSignal<void(const std::string&, int32_t)>("SendParamValueAndIndex", &mSendParamValueAndIndex);
    RegisterSignal<void()>("ResetControl", &mResetControl);
    mShownConnection = mShown.connect([this] { EmitValueOnShow(); });
}

MX3SysexButtonControlled::~MX3SysexButtonControlled()
{
    // The connected lambda holds this, so it is cut before the object goes away, and so is the
    // parameter registration after it.
    mShownConnection.disconnect();
    Unregister(mParamId);
}

// A parameter with an item list shows the text of an item, without a unit. Otherwise the
// normalised value is mapped and formatted, and the unit follows after a space if the element
// asked for it and the parameter has one. Without a descriptor the text is empty, which the
// senders below treat as nothing to send.
std::string MX3SysexButtonControlled::ValueText(float value) const
{
    const ParamDescriptor* descriptor = mController != nullptr ? mController->GetParamDescriptor(mParamId) : nullptr;
    if (descriptor == nullptr)
        return {};
    const ItemList& items = descriptor->GetItemList();
    if (items.Size() > 0)
    {
        const int n = static_cast<int>(items.Size());
        // The index is asked for within 0..n - 1, for example 0..3 for four items.
        return items.mTexts[static_cast<size_t>(ScaleToInt(value, static_cast<float>(n), 0, n - 1))];
    }
    std::string text = MappedValueToString(descriptor->mMapping, descriptor->mMapping.NormalizedToMapped(value), 0);
    if (mUnit && !descriptor->mUnit.empty())
        text += " " + descriptor->mUnit;
    return text;
}

void MX3SysexButtonControlled::ParseAttributes(const rapidxml::xml_node<char>* node, SysexShared& context)
{
    MX3SysexButton::ParseAttributes(node, context);
    mUnit = Utils::OptionalBool(node, "unit", context, false);
    mControlState = Utils::OptionalBool(node, "param-control-state", context, mControlState);
}

void MX3SysexButtonControlled::OnTreeBuilt(SysexShared& /*context*/)
{
    CheckIndex();
    // Fills the text before the first change notification, so that the first display has a value.
    // This has to come after ParseAttributes, because ValueText reads mUnit.
    if (mController != nullptr)
        mValueText = ValueText(mController->GetParamFloatValue(mParamId));
}

// With mControlState the on state is written to the parameter as 1 or 0; otherwise turning the
// button on announces its value text and index through the signal.
void MX3SysexButtonControlled::SetState(bool on, bool emitSignals)
{
    SysexButton::SetState(on, emitSignals);
    if (mControlState)
    {
        // Writes only on a real difference, which ends the loop with ParamChangedNotification:
        // once the parameter reads 1, the SetState(true) it triggers finds both sides equal and
        // returns. A value of 0.7 already counts as on and is not overwritten by 1; exactly 0.5
        // counts as off.
        if (mController == nullptr || on == (mController->GetParamFloatValue(mParamId) > 0.5f))
            return;
        mController->SetParamValue(2, mParamId, ParamValue(on ? 1.0f : 0.0f));
        return;
    }
    if (on && mHardwareIndex && !mValueText.empty())
        mSendParamValueAndIndex(mValueText, static_cast<int32_t>(*mHardwareIndex));
}

void MX3SysexButtonControlled::ParamChangedNotification(ParamId id, const ParamValue& value, int /*source*/)
{
    // Other parameters and values that hold data are ignored, since the code below needs a float.
    if (id != mParamId || value.IsData())
        return;
    const float v = value.GetFloat();
    if (mControlState)
    {
        SetState(v > 0.5f, true);
        return;
    }
    std::string text = ValueText(v);
    // Compares texts rather than numbers, so a change too small to alter the shown text causes
    // neither a signal nor a redraw.
    if (text == mValueText)
        return;
    mValueText = std::move(text);
    if (mHardwareIndex)
        mSendParamValueAndIndex(mValueText, static_cast<int32_t>(*mHardwareIndex));
    Display(false);
}

// The base class handles the press first, then the parameter returns to its default. The button's
// own text follows through ParamChangedNotification, not from here.
void MX3SysexButtonControlled::OnLongPress()
{
    SysexButton::OnLongPress();
    if (mController == nullptr)
        return;
    if (const ParamDescriptor* descriptor = mController->GetParamDescriptor(mParamId))
        mController->SetParamValue(2, mParamId, descriptor->mDefaultValue);
}

std::string MX3SysexButtonControlled::GetText(bool label)
{
    if (label)
        return MX3SysexButton::GetText(true);
    // A button that mirrors the parameter shows it by its on state, so it has no value text.
    return mControlState ? std::string() : mValueText;
}

// The encoder belongs to this button while it is showing, on and not mirroring the parameter. A
// turn nudges the parameter; a press emits the reset signal and leaves the parameter itself alone.
// Both count as handled, even without a controller. Everything else, a null event included, goes
// to SysexButton.
bool MX3SysexButtonControlled::HandleEvent(const HardwareEvent* event)
{
    if (event != nullptr && IsShowing() && mOn && !mControlState)
    {
        if (event->kind == HardwareEvent::kEncoderTurn)
        {
            if (mController != nullptr)
                mController->NudgeParam(mParamId, event->steps, event->value);
            return true;
        }
        if (event->kind == HardwareEvent::kEncoderPress)
        {
            mResetControl();
            return true;
        }
    }
    return SysexButton::HandleEvent(event);
}

// Announces the value again when the button appears, under the same conditions as SetState, so a
// listener does not have to wait for the next change.
void MX3SysexButtonControlled::EmitValueOnShow()
{
    if (!mControlState && mOn && mHardwareIndex && !mValueText.empty())
        mSendParamValueAndIndex(mValueText, static_cast<int32_t>(*mHardwareIndex));
}

bool MX3BackButton::HandleEvent(const HardwareEvent* event)
{
    if (event == nullptr || event->kind != HardwareEvent::kBackKey)
        return false;
    // The low byte alone decides: 0x01 means pressed, 0x00 released. Both edges set the state and
    // are reported as handled.
    SetState((event->backPressed & 0xFF) != 0, true);
    return true;
}
} // namespace WrapperLib
