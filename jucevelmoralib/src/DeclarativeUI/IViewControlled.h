#pragma once

// The mixin that binds a widget to one or more plug-in parameters. Each bound parameter is reached through an
// IParameterController the generator makes for the widget; the mixin answers the widget's questions about its
// parameters, forwards its edits, receives model changes as UpdateViewFromModel, adds its signals and slots to
// the widget on demand and carries each binding's MIDI-learn record.
//
// A view is plain (current index -1: it addresses all its parameters) until SwitchToParam makes it a switching
// view, which shows one parameter at a time. Operations that take a parameter id accept -1 for the main one.

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
}

namespace JuceVelmoraLib::DeclarativeUI
{
// One binding.
struct ParamControllerEntry
{
    bool mActive = false;
    std::unique_ptr<IParameterController> mController;
    MidiAssignable mMidiAssignable;
    std::int32_t mParamId = -1;
};

// What a view reports about one parameter (tooltips, the debug tools).
struct ParamDisplayInfo
{
    std::int32_t mParamId = -1;
    std::string mDisplayName;
    std::string mValueText;
    juce::Colour mColour;
    std::int32_t mReserved = 0;
    std::string mNormalisedValueText;
    std::string mParamName;
};

class IViewControlled : public IRegisterSignalSlotListener
{
public:
    IViewControlled(IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds,
                    SmartComponent* owner);
    IViewControlled(IParameterControllerGenerator* generator, std::int32_t paramId, SmartComponent* owner);
    ~IViewControlled() override;
    IViewControlled(const IViewControlled&) = delete;
    IViewControlled& operator=(const IViewControlled&) = delete;

    // The three signals and nine slots of the binding, registered on the owner.
    bool CreateSignal(SmartComponent& component, const std::string& name) override;
    bool CreateSlot(SmartComponent& component, const std::string& name) override;
    bool CreateSignal(const std::string& name);
    bool CreateSlot(const std::string& name);

    // The widget refreshes itself from the model for that parameter.
    virtual void UpdateViewFromModel(std::int32_t paramId) = 0;
    // Values coming back from the engine; nothing by default.
    virtual void UpdateViewFromValue(std::int32_t paramId, float value);
    virtual int GetEngineParamId(std::int32_t paramId);
    virtual std::string GetParamName(std::int32_t paramId);
    virtual std::string GetParamDisplayName(std::int32_t paramId);
    virtual std::string GetParamValueText(std::int32_t paramId);
    virtual std::string GetEngineParamName(std::int32_t paramId);
    virtual std::vector<std::string> GetParamItems(std::int32_t paramId);
    // The normalised value printed with "%f".
    virtual std::string GetParamValueString(std::int32_t paramId);
    virtual float GetParamDefaultValue(std::int32_t paramId);
    // The controller's reset value, not inverted for a reversed view.
    virtual float GetParamResetValue(std::int32_t paramId);
    virtual bool IsParamDiscrete(std::int32_t paramId);
    virtual int GetParamItemCount(std::int32_t paramId);
    virtual std::vector<std::string> GetActiveParamNames();
    virtual std::vector<std::string> GetActiveParamValueTexts();
    virtual std::vector<float> GetActiveParamValues();
    // The tooltip name when set, else the display name.
    virtual std::string GetParamTooltipName(std::int32_t paramId);
    virtual std::int32_t GetCurrentParamId();
    virtual void GetParamDisplayInfos(std::vector<ParamDisplayInfo>& infos);
    // The entries of GetParamDisplayInfos with each parameter's description as the value text.
    virtual void GetParamDescriptionInfos(std::vector<ParamDisplayInfo>& infos);
    virtual void GetParamEngineInfos(std::vector<ParamDisplayInfo>& infos);
    virtual void SetParamIdAtIndex(int index, std::int32_t paramId);
    virtual void SetActiveParamsData(const void* data, std::size_t length, bool notify);
    // The last value set; the value itself when no entry took it.
    virtual float SetActiveParamsValue(float value, bool notify);
    virtual void SetDataOf(std::int32_t paramId, const void* data, std::size_t length, bool notify);
    virtual void SetValueOf(std::int32_t paramId, float value, bool notify);
    // The text cut or zero-padded to the parameter's data size.
    virtual void SetTextOf(std::int32_t paramId, const std::string& text, bool notify);
    virtual void SetItemIndexOf(std::int32_t paramId, int index, bool notify);
    virtual void ResetAllToDefault(bool notify);

    // The id of the entry at the index; -1 with a log line outside the list.
    std::int32_t GetParamIdFromIdx(int index) const;
    // The position of the first entry with the id; -1 with a log line when none.
    int GetParamIdxFromId(std::int32_t paramId) const;
    void InitParamControllers(const std::vector<std::int32_t>& paramIds);
    void ResetParamIds(const std::vector<std::int32_t>& paramIds);
    void SwitchToParam(int index);
    void SetParamActive(int index, int on);
    void SetParamIdAt(int index, std::int32_t paramId);
    // Throws CException when the view holds no controller for the id.
    IParameterController& GetParamController(std::int32_t paramId);
    IParameterController& GetParamControllerAt(int index);
    MidiAssignable& GetMidiAssignable(std::int32_t paramId);
    void InitMidiAssignables(IMidiConfigManager* configManager, SmartComponent* parent);
    int CheckParamIsDiscrete(std::int32_t paramId);
    void CheckDiscreteValueCount(std::int32_t paramId, int count);
    void RefreshAllParams();

    const std::vector<ParamControllerEntry>& GetEntries() const { return mEntries; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    bool HasControllers() const { return mHasControllers; }
    SmartComponent* GetOwner() const { return mOwner; }
    IParameterControllerGenerator* GetGenerator() const { return mGenerator; }

    // The macro parameter's controller ("macro-param-id"), none by default.
    std::unique_ptr<IParameterController> mMacroController;
    std::string mTooltipName;
    // The view's hover flag: the parameter tooltip manager shows this view's parameters while it is set. Views
    // that edit one of several parameters under the pointer clear it while none is hovered.
    bool mShowsTooltip = true;
    bool mTooltipPopup = false;
    bool mTooltipDescription = true;
    juce::Colour mTooltipColour {SmartComponent::kUnsetColour};

protected:
    // Emitted by widgets when their displayed value changes, only when asked for.
    void EmitParameterValueChanged(double value);
    void EmitParameterValueChangedWithParamId(std::int32_t paramId, float value);
    void EmitDiscreteParameterValueChanged(int index);

    std::string OwnerName() const;

private:
    void UpdateHasControllers();

    std::unique_ptr<Signal<void(double)>> mValueChanged;
    std::unique_ptr<Signal<void(std::int32_t, float)>> mValueChangedWithParamId;
    std::unique_ptr<Signal<void(std::int32_t)>> mDiscreteValueChanged;
    int mCurrentIndex = -1;
    std::vector<ParamControllerEntry> mEntries;
    bool mHasControllers = false;
    IParameterControllerGenerator* mGenerator = nullptr;
    SmartComponent* mOwner = nullptr;
};

// A fixed set of named parameter roles (envelopes, displays, editors): one id per supported name, -1 for a
// role not bound.
class ParamList
{
public:
    explicit ParamList(std::vector<std::int32_t> paramIds) : mParamIds(std::move(paramIds)) {}
    std::vector<std::int32_t> mParamIds;
};

class IViewControlledWithParamList : public ParamList, public IViewControlled
{
public:
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* owner, int count,
                                 const std::vector<std::string>& supportedNames,
                                 const std::vector<std::int32_t>& paramIds,
                                 const std::vector<std::string>& declaredNames);

    void SetParamIdAtIndex(int index, std::int32_t paramId) override;

    // count ids, -1 except where a declared name puts the matching id at its supported name's position.
    static std::vector<std::int32_t> OrderParamIdsByName(int count, const std::vector<std::string>& supportedNames,
                                                         const std::vector<std::int32_t>& paramIds,
                                                         const std::vector<std::string>& declaredNames,
                                                         const SmartComponent* owner);
};
} // namespace JuceVelmoraLib::DeclarativeUI
