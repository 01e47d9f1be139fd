#pragma once

// A parameter binding without a plug-in: parameters described in a table, controllers that keep their value
// and record every edit in order, and a generator that makes them and records rebinds.

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testkit::gui
{
struct FakeParameter
{
    std::string name {};
    float value = 0.0f;
    float defaultValue = 0.0f;
    std::vector<std::string> items {};
    std::string unit {};
    std::size_t dataSize = 0; // non-zero: a data parameter of that size
    std::string data {};
    bool midiAssignable = true;
    MappingTools::PotardMapper mapper {};
    bool resettable = true;
    // SetValue throws std::runtime_error, as a failing host binding would.
    bool throwOnSet = false;
    // GetValue throws std::out_of_range, as a binding whose plug-in parameters are gone does.
    bool throwOnGet = false;
    // MIDI assignment takes every press on a widget bound to it.
    bool clickTaken = false;
    // Presses handed to the hook.
    int mousePresses = 0;
    // The plug-in applies values in bulk (a state or preset load, a slot's GUI being built).
    bool loading = false;
    std::string description {};
    // A data parameter holding the path of an audio sample.
    bool samplePath = false;
    // A float parameter's GetData and GetMaxDataSize answer the value's four bytes, as the plug-in's controller
    // does; off, they answer none.
    bool floatBytes = true;
    // The value a reset sets; none: the default.
    std::optional<float> resetValue {};
};

class FakeParameterController : public JuceVelmoraLib::IParameterController
{
public:
    FakeParameterController(std::int32_t id, FakeParameter* parameter, std::vector<std::string>* journal)
        : mId(id), mParameter(parameter), mJournal(journal)
    {
    }

    std::int32_t mId;

    float GetValue() const override
    {
        if (mParameter->throwOnGet)
            throw std::out_of_range("no parameter " + mParameter->name);
        return mParameter->value;
    }
    const void* GetData(std::size_t& length) const override
    {
        if (mParameter->dataSize == 0 && mParameter->floatBytes)
        {
            length = sizeof(mParameter->value);
            return &mParameter->value;
        }
        length = mParameter->data.size();
        return mParameter->dataSize > 0 ? mParameter->data.data() : nullptr;
    }
    std::string GetDataAsText() const override { return std::string(mParameter->data.c_str()); }
    bool HasName() const override { return !mParameter->name.empty(); }
    bool IsDiscrete() const override { return !mParameter->items.empty(); }
    int GetItemCount() const override { return static_cast<int>(mParameter->items.size()); }
    int GetItemIndex() const override
    {
        const int n = GetItemCount();
        if (n < 1)
            return 0;
        const int index = static_cast<int>(static_cast<float>(n) * mParameter->value);
        return index < 0 ? 0 : (index > n - 1 ? n - 1 : index);
    }
    float GetPlainValue() const override
    {
        return IsDiscrete() ? static_cast<float>(GetItemIndex()) : GetMapper().NormalizedToMapped(mParameter->value);
    }
    bool IsResetable() const override { return mParameter->resettable; }
    float GetDefaultValue() const override { return mParameter->defaultValue; }
    float GetResetValue() const override { return mParameter->resetValue.value_or(mParameter->defaultValue); }
    int GetEngineParamId() const override { return mId; }
    std::string GetName() const override { return mParameter->name; }
    std::string GetDisplayName() const override { return mParameter->name + " display"; }
    std::string GetDescriptionText() const override { return mParameter->description; }
    std::string GetMidiPrefixName() const override { return {}; }
    std::string GetValueText() const override
    {
        if (IsDiscrete())
            return mParameter->items[static_cast<size_t>(GetItemIndex())];
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", mParameter->value);
        return mParameter->unit.empty() ? text : std::string(text) + " " + mParameter->unit;
    }
    std::string GetEngineParamName() const override { return "engine " + mParameter->name; }
    std::string GetUnit() const override { return mParameter->unit; }
    std::vector<std::string> GetItems() const override { return mParameter->items; }
    MappingTools::PotardMapper GetMapper() const override { return mParameter->mapper; }
    bool IsMidiAssignable() const override { return mParameter->midiAssignable; }
    bool IsMappable() const override { return false; }
    bool IsMapAssignTarget() const override { return false; }
    bool IsPartTransferable() const override { return false; }
    bool AffectsPreset() const override { return true; }
    bool IsBypass() const override { return false; }
    bool HasDataDefault() const override { return mParameter->dataSize > 0; }
    std::size_t GetMaxDataSize() const override
    {
        return mParameter->dataSize == 0 && mParameter->floatBytes ? sizeof(mParameter->value) : mParameter->dataSize;
    }
    bool IsAudioSamplePath() const override { return mParameter->samplePath; }
    bool IsAudioSampleObject() const override { return false; }

    bool BeginEdit() override
    {
        Record("begin " + mParameter->name);
        return true;
    }
    bool EndEdit() override
    {
        Record("end " + mParameter->name);
        return true;
    }
    bool SelectForMidiAssignment(bool unselect, bool) override
    {
        Record(std::string(unselect ? "unselect " : "select ") + mParameter->name);
        return true;
    }
    void SetValue(float value, bool notify) override
    {
        if (mParameter->throwOnSet)
            throw std::runtime_error("set failed for " + mParameter->name);
        mParameter->value = value;
        char text[64];
        std::snprintf(text, sizeof(text), "set %s %.4f%s", mParameter->name.c_str(), value, notify ? " notify" : "");
        Record(text);
    }
    void SetData(const void* data, std::size_t length, bool notify) override
    {
        mParameter->data.assign(static_cast<const char*>(data), length);
        Record("data " + mParameter->name + " " + std::to_string(length) + (notify ? " notify" : ""));
    }
    // Recorded as a selection and counted; answers the parameter's clickTaken.
    bool HandleMouseDown(bool, bool) override
    {
        ++mParameter->mousePresses;
        Record("select " + mParameter->name);
        return mParameter->clickTaken;
    }
    bool IsSelectedForMidiAssignment() const override { return false; }
    void ClearMidiLearnSelection() override { Record("clear selection"); }
    bool IsControllerBusy() const override { return mParameter->loading; }
    bool QueryPresetManagerValue(int) const override { return false; }

    void Rebind(std::int32_t id, FakeParameter* parameter)
    {
        mId = id;
        mParameter = parameter;
    }

private:
    void Record(const std::string& line)
    {
        if (mJournal != nullptr)
            mJournal->push_back(line);
    }

    FakeParameter* mParameter;
    std::vector<std::string>* mJournal;
};

class FakeParameterControllerGenerator : public JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    // Parameters by id; an id not in the table gets an unnamed parameter of its own.
    std::map<std::int32_t, FakeParameter> mParameters;
    // Every edit of every controller, in order.
    std::vector<std::string> mJournal;
    // (id, created) for each creation and rebind, in order; a rebind to -1 is a detach.
    std::vector<std::pair<std::int32_t, bool>> mBindings;

    std::unique_ptr<JuceVelmoraLib::IParameterController>
    CreateParamController(std::int32_t paramId, JuceVelmoraLib::DeclarativeUI::SmartComponent*,
                          JuceVelmoraLib::DeclarativeUI::IViewControlled*) override
    {
        mBindings.emplace_back(paramId, true);
        return std::make_unique<FakeParameterController>(paramId, &mParameters[paramId], &mJournal);
    }

    void RebindParamController(JuceVelmoraLib::IParameterController& controller, std::int32_t paramId,
                               JuceVelmoraLib::DeclarativeUI::IViewControlled*) override
    {
        mBindings.emplace_back(paramId, false);
        if (auto* fake = dynamic_cast<FakeParameterController*>(&controller))
            fake->Rebind(paramId, &mParameters[paramId]);
    }

    JuceVelmoraLib::IUndoSystem* GetUndoSystem() override { return mUndoSystem; }
    // The undo history the widgets reach; none unless a test gives one.
    JuceVelmoraLib::IUndoSystem* mUndoSystem = nullptr;
};
// Controllers whose notified writes come back to their view, as the plug-in's parameter manager sends them.
class NotifyingParameterController : public FakeParameterController
{
public:
    NotifyingParameterController(std::int32_t id, FakeParameter* parameter, std::vector<std::string>* journal,
                                 JuceVelmoraLib::DeclarativeUI::IViewControlled* view)
        : FakeParameterController(id, parameter, journal), mView(view)
    {
    }
    void SetValue(float value, bool notify) override
    {
        FakeParameterController::SetValue(value, notify);
        if (notify && mView != nullptr)
            mView->UpdateViewFromModel(mId);
    }
    void SetData(const void* data, std::size_t length, bool notify) override
    {
        FakeParameterController::SetData(data, length, notify);
        if (notify && mView != nullptr)
            mView->UpdateViewFromModel(mId);
    }

private:
    JuceVelmoraLib::DeclarativeUI::IViewControlled* mView;
};

class NotifyingParameterControllerGenerator : public FakeParameterControllerGenerator
{
public:
    std::unique_ptr<JuceVelmoraLib::IParameterController>
    CreateParamController(std::int32_t paramId, JuceVelmoraLib::DeclarativeUI::SmartComponent*,
                          JuceVelmoraLib::DeclarativeUI::IViewControlled* view) override
    {
        mBindings.emplace_back(paramId, true);
        return std::make_unique<NotifyingParameterController>(paramId, &mParameters[paramId], &mJournal, view);
    }
};
} // namespace testkit::gui
