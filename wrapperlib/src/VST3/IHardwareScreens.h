#pragma once
// The keyboard's screen and lights as the hardware duties drive them, and the display the preset browser tells
// what it browses: the hardware output manager the controller made, when there is one; without it nothing shows
// and nothing is taken.
#include "jucevelmoralib/src/Preset/IHardwareOutputManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <cstdint>
#include <string>

namespace WrapperLib
{
struct HardwareStep;

class IHardwareScreens
{
public:
    virtual ~IHardwareScreens() = default;

    // The manager the controller made, which the preset browser tells what it browses; null without one.
    virtual JuceVelmoraLib::IHardwareOutputManager* GetOwnedOutputManager() const { return nullptr; }
    virtual bool HasHardware() const { return false; }
    // The manager has its host (the keyboard screens can read the plug-in).
    virtual bool IsHardwareAttached() const { return false; }
    virtual void SetHardwareDisplayText(const std::string& /*text*/) {}
    virtual void ShowTranspose(int /*part*/, const std::string& /*text*/, bool /*transpose*/, int /*steps*/) {}
    virtual void ShowEditingPart(int /*part*/, const std::string& /*text*/) {}
    // The key-range setting the keyboard's settings screen has selected.
    virtual int GetKeyRangeSetting() const { return -1; }
    virtual void ShowPartRanges() {}
    virtual void ShowBrowserState(const JuceVelmoraLib::BrowsingTexts& /*state*/) {}
    // The keyboard's own screen logic takes the move or press first; true when it consumed it.
    virtual bool ScreenTakesBrowse(const HardwareStep& /*step*/) { return false; }
    virtual bool ScreenTakesValidate(bool /*pressed*/) { return false; }
    virtual void HardwareValidatePreset(bool /*pressed*/) {}
    virtual void SendSoftConnectActiveAndRefreshParts() {}
    // After a rebuild of the whole GUI: the screens are built again and, when that succeeds, the display shows
    // the browser's selection again.
    virtual void FollowRebuiltGui() {}
    virtual void OnSoftConnect() {}
    virtual bool IsPartEditingActive(int /*partIndex*/) const { return false; }
    virtual void ShowPresetAsCurrent(const JuceVelmoraLib::PresetDataId& /*id*/) {}
    virtual void OnDisplayButton(int /*button*/, bool /*pressed*/) {}
    virtual void SetSaveButtonState(bool /*pressed*/) {}
    virtual void SetUndoButtonState(bool /*pressed*/) {}
    virtual void SetRedoButtonState(bool /*pressed*/) {}
    virtual void OnBackButton(bool /*pressed*/) {}
    virtual void RedrawBrowserScreen() {}
    virtual void LeavePartEditingAndShowRanges() {}
    virtual void ShowTwoLines(const std::string& /*first*/, const std::string& /*second*/) {}
    virtual void ShowSplitPointSetting() {}
    // The part key cycled the keyboard to part next (0 live, 1, 2).
    virtual void FollowCycledPart(int /*next*/) {}
    virtual void SendBrowsingStateToHardware() {}
    virtual void ShowLikeState(bool /*liked*/, const std::string& /*name*/) {}
};
} // namespace WrapperLib
