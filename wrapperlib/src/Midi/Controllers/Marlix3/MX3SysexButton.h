#pragma once
// The eight buttons under the third-generation keyboard's screen: each sends its look (display mode, texts,
// icon, colour) when displayed and clears its hardware button when hidden. The back button follows the
// keyboard's back key.
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Format.h"
#include "wrapperlib/src/Midi/Controllers/SysexButton.h"
#include "wrapperlib/src/Params/IParamListener.h"

#include <boost/signals2/connection.hpp>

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

// A button bound to one parameter: it shows the value's text, turns the encoder into parameter steps while it
// is on, resets the parameter on a long press, and can mirror a two-state parameter in its state.
class MX3SysexButtonControlled : public MX3SysexButton, public IParamListener
{
public:
    // Throws CException "MX3SysexButtonControlled - Unknown parameter for comp <name>" for id -1.
    MX3SysexButtonControlled(std::string name, int64_t paramId, IHardwareHost* controller);
    ~MX3SysexButtonControlled() override;

    void OnTreeBuilt(SysexShared& context) override;
    bool HandleEvent(const HardwareEvent* event) override;
    void SetState(bool on, bool emitSignals) override;
    void ParseAttributes(const rapidxml::xml_node<char>* node, SysexShared& context) override;
    void OnLongPress() override;
    std::string GetText(bool label) override;
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

    // The parameter's value as the button shows it.
    std::string ValueText(float value) const;

    IHardwareHost* mController = nullptr;
    std::string mValueText;
    ParamId mParamId = 0;
    bool mUnit = false;
    bool mControlState = false;
    DUI::Signal<void(const std::string&, int32_t)> mSendParamValueAndIndex;
    DUI::Signal<void()> mResetControl;

private:
    void EmitValueOnShow();
    boost::signals2::scoped_connection mShownConnection;
};

class MX3BackButton : public SysexButton
{
public:
    using SysexButton::SysexButton;
    bool HandleEvent(const HardwareEvent* event) override;
};
} // namespace WrapperLib
