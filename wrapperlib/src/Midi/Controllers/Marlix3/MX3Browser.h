#pragma once
// The root of the third-generation keyboard's screen tree: its browsing states (presets, a filter family,
// presets for a part, removing part 2, keyboard settings, preset editing), their side effects on the preset
// browser and the output manager, and the keyboard's accent colour.
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"

namespace WrapperLib
{
class MX3Browser : public MidiControllerBrowser
{
public:
    static constexpr uint32_t kOrange = 0xFFFF792F;
    static constexpr uint32_t kGreen = 0xFF2AFF86;
    static constexpr uint32_t kBlue = 0xFF00BCFA;
    static constexpr uint32_t kWhite = 0xFFFFFFFF;

    enum States : int32_t
    {
        kBrowsingPresets = 0,
        kBrowsingFilters = 1,
        kBrowsingPart = 2,
        kRemovingPart2 = 3,
        kKeyboardSettings = 4,
        kEditPreset = 5,
        kNoState = 6,
    };

    MX3Browser(std::string name, OutputHWManager* manager);

    bool HandleEvent(const HardwareEvent* event) override;
    State GetState() override { return mState; }
    // A state set while a change runs waits for that change to end.
    void SetState(State state, bool back) override;
    size_t GetStateCount() override { return 6; }
    void OnControlledSlotChanged(int slot) override;
    uint32_t GetPartColour(int part) override;
    void EnterPresetList() override { SetState(kBrowsingPresets, false); }
    void EnterPartBrowsing() override { SetState(kBrowsingPart, false); }
    void EnterRemovePart2() override { SetState(kRemovingPart2, false); }
    void EnterKeyboardSettings() override { SetState(kKeyboardSettings, false); }
    void EnterEditPreset() override { SetState(kEditPreset, false); }
    void AddOrReplacePart(int part) override;
    bool AllowsPresetDisplay() override;
    void OnSelectionMoved(bool flag) override;
    void OnLeaveState(State oldState, State newState, bool back) override;
    void OnEnterState(State newState) override;
    void OnPresetChanged(const JuceVelmoraLib::PresetDataId& id) override;

    void UpdateGlobalColor();
    uint32_t GetSentGlobalColour() const { return mSentGlobalColour; }
    int32_t GetFilterCategory() const { return mFilterCategory; }

private:
    void Emit(const SysexBytes& bytes);
    bool DisplayedIsTwoPartMulti() const;

    int32_t mState = kBrowsingPresets;
    int32_t mEnteringState = kNoState;
    int32_t mFilterCategory = 0;
    uint32_t mControlledSlotColour = kWhite;
    uint32_t mKeyboardSettingsColour = kOrange;
    uint32_t mEditPresetColour = kOrange;
    uint32_t mSentGlobalColour = kBlue;
    std::string mSavedPresetPath;
    int32_t mSavedBrowsedPart = 0;
    bool mChanging = false;
    std::optional<std::pair<State, bool>> mQueuedState;
};
} // namespace WrapperLib
