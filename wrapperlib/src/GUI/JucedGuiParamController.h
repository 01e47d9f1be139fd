#pragma once

// The binding of one widget (or one parameter action) to one plug-in parameter: answers the widget's
// questions from the parameter's descriptor and value, formats value texts with the plug-in's unit rules,
// turns gestures and values into edits of the parameter manager, refreshes the widget on changes made
// elsewhere (never on its own) and keeps the MIDI-learn and mapping highlight of its record current.

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "wrapperlib/src/Params/GuiParamController.h"

#include <memory>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class IViewControlled;
}

namespace WrapperLib
{
class IParamMappingMgr;
struct ParamDescriptor;

class JucedGuiParamController : public GuiParamController, public JuceVelmoraLib::IParameterController
{
public:
    // Reserved parameters watched: internal table indexes and instrument table indexes.
    static constexpr int kMidiAssign = 2;
    static constexpr int kCurrentParamIdSelectedForMidiCCAssignment = 3;
    static constexpr int kParamIdMidiAssignmentChanged = 4;
    static constexpr int kMapAssignModeOn = 12;
    static constexpr int kCurrentMapAssignTargetParamId = 15;
    static constexpr int kMacroAssignedParamIdChanged = 16;
    static constexpr int kParamTransferAssignModeOn = 43;
    static constexpr int kEngineSource = 6;
    static constexpr int kMidiControllerSource = 5;
    static constexpr int kOwnCodeSource = 2;

    // data: the caller's own pointer, handed back with the view hooks' notices.
    JucedGuiParamController(IParamManager* manager, ParamId id, JuceVelmoraLib::DeclarativeUI::IViewControlled* owner,
                            const ParamDescriptor* descriptor, IParamMappingMgr* mappings, void* data = nullptr);
    ~JucedGuiParamController() override;
    // The controller of the parameter with the manager's descriptor of it: what the builder makes for a widget
    // and the parameter actions without one.
    static std::unique_ptr<JucedGuiParamController> Make(IParamManager* manager, ParamId id,
                                                         JuceVelmoraLib::DeclarativeUI::IViewControlled* owner,
                                                         IParamMappingMgr* mappings, void* data = nullptr);

    JuceVelmoraLib::DeclarativeUI::IViewControlled* GetOwner() const { return mOwner; }
    void* GetHookData() const { return mHookData; }
    // Binds another parameter in place; the listener registration moves with a changed id.
    void Rebind(ParamId id, const ParamDescriptor* descriptor);

    // GuiParamController
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;
    void OnParamChanged(const ParamValue& value, int source) override;
    void OnParamNotified(const ParamValue& value, int source) override;
    // A change from a MIDI controller to the parameter of this entry's learn record, passed to the owner's
    // other active parameters.
    void FollowMidiController(ParamId id, const ParamValue& value);

    // IParameterController
    float GetValue() const override;
    const void* GetData(std::size_t& length) const override;
    std::string GetDataAsText() const override;
    bool HasName() const override;
    bool IsDiscrete() const override;
    int GetItemCount() const override;
    int GetItemIndex() const override;
    float GetPlainValue() const override;
    bool IsResetable() const override;
    float GetDefaultValue() const override;
    float GetResetValue() const override;
    int GetEngineParamId() const override;
    std::string GetName() const override;
    std::string GetDisplayName() const override;
    std::string GetDescriptionText() const override;
    std::string GetMidiPrefixName() const override;
    std::string GetValueText() const override;
    std::string GetEngineParamName() const override;
    std::string GetUnit() const override;
    std::vector<std::string> GetItems() const override;
    MappingTools::PotardMapper GetMapper() const override;
    bool IsMidiAssignable() const override;
    bool IsMappable() const override;
    bool IsMapAssignTarget() const override;
    bool IsPartTransferable() const override;
    bool AffectsPreset() const override;
    bool IsBypass() const override;
    bool HasDataDefault() const override;
    std::size_t GetMaxDataSize() const override;
    bool IsAudioSamplePath() const override;
    bool IsAudioSampleObject() const override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool SelectForMidiAssignment(bool unselect, bool toggle) override;
    void SetValue(float value, bool notify) override;
    void SetData(const void* data, std::size_t length, bool notify) override;
    bool IsSelectedForMidiAssignment() const override;
    void ClearMidiLearnSelection() override;
    bool IsControllerBusy() const override;
    bool QueryPresetManagerValue(int query) const override;

private:
    const ParamDescriptor& Descriptor() const;
    bool IsLearnable() const;
    bool IsMappingRelated() const;
    // Whether the reserved instrument parameter exists and holds a value above 0.
    bool ReservedOn(int index) const;
    bool LearnModeOn() const;
    void Register(bool on);
    void UpdateRecord(ParamId id, const ParamValue& value);
    // After a notified edit: the view hook's value notice, then the owner's refresh.
    void NotifyEdited();

    JuceVelmoraLib::DeclarativeUI::IViewControlled* mOwner = nullptr;
    const ParamDescriptor* mDescriptor = nullptr;
    IParamMappingMgr* mMappings = nullptr;
    void* mHookData = nullptr;
    // The reserved registrations made at construction, undone exactly at destruction.
    bool mWatchesLearn = false;
    bool mWatchesSelection = false;
    bool mWatchesMapping = false;
    bool mWatchesTransfer = false;
    mutable bool mInValueText = false;
};

// The value text by the unit rules ("s-ms", "ms-s", "Hz-kHz", with their "prec-" forms; any other unit is
// appended after a blank). A raw text that does not start with a number is answered with the unit appended.
std::string FormatUnitValueText(const std::string& raw, const std::string& unit);
} // namespace WrapperLib
