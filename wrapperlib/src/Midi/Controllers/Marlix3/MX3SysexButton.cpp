#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3SysexButton.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilderUtils.h"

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
    if (!mActiveIcon && mIcon)
        mActiveIcon = mIcon;
}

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
    if (mIcon)
    {
        MX3Format::Message message(static_cast<uint16_t>(type + 1));
        message.Set(0, DisplayMode());
        message.SetFlag(2, hasColour);
        if (icon)
            message.Set(3, static_cast<uint8_t>(*icon & 0xFF));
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

void MX3SysexButton::ClearHardwareButton()
{
    if (!mReady || !mHardwareIndex)
        return;
    MX3Format::Message message(static_cast<uint16_t>((*mHardwareIndex & 0xFF) + 1));
    message.Set(0, static_cast<uint8_t>(0));
    Send(message.Serialize());
    stopTimer(kRefreshTimer);
}

bool MX3BackButton::HandleEvent(const HardwareEvent* event)
{
    if (event == nullptr || event->kind != HardwareEvent::kBackKey)
        return false;
    SetState((event->backPressed & 0xFF) != 0, true);
    return true;
}
} // namespace WrapperLib
