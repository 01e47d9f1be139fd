#pragma once
// The eight buttons under the third-generation keyboard's screen: each sends its look (display mode, texts,
// icon, colour) when displayed and clears its hardware button when hidden. The back button follows the
// keyboard's back key.
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Format.h"
#include "wrapperlib/src/Midi/Controllers/SysexButton.h"

namespace WrapperLib
{
class MX3SysexButton : public SysexButton
{
public:
    enum Style : uint8_t
    {
        kPlain = 0,
        kFolded = 1,
        kActive = 2,
        kActiveTab = 3,
        kActiveTabColoured = 4,
        kOn = 5,
    };

    MX3SysexButton(std::string name, std::optional<uint64_t> hardwareIndex);

    void OnTreeBuilt(SysexShared& context) override;
    void DisplayImpl() override;
    void ParseAttributes(const rapidxml::xml_node<char>* node, SysexShared& context) override;
    virtual std::string GetText(bool label);

    uint8_t DisplayMode() const;
    void ClearHardwareButton();

    uint8_t mStyle = kPlain;
    std::optional<MX3Format::Icon> mIcon;
    std::optional<MX3Format::Icon> mActiveIcon;

protected:
    void CheckIndex() const;
};

class MX3BackButton : public SysexButton
{
public:
    using SysexButton::SysexButton;
    bool HandleEvent(const HardwareEvent* event) override;
};
} // namespace WrapperLib
