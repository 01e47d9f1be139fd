#pragma once

// The parameter model of a GUI built without a plug-in controller: a process-wide table of parameter
// descriptors, and the controller that binds one view to one id of that table. Ids without an entry read the
// default descriptor (value 0.5, description "Hello world !") and ignore writes. GUI thread only.

#include "basictools/CSingleton.h"
#include "basictools/PotardMapper.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class IViewControlled;
}

// One parameter of the basic table.
struct BasicParameterDescriptor
{
    bool mIsData = false;
    std::int32_t mId = 0;
    std::int32_t mSingleId = -1;
    std::string mName;
    std::string mDisplayName;
    bool mIsDiscrete = false;
    bool mIsResetable = true;
    float mDefaultValue = 0.5f;
    float mValue = 0.5f;
    std::string mUnit;
    std::vector<std::string> mValueNames;
    MappingTools::PotardMapper mMapper;
    std::string mTextDescription = "Hello world !";
    // Views told about value changes; not owned.
    std::set<DeclarativeUI::IViewControlled*> mListeners;
    // The bytes of a data value; empty when there is none.
    std::vector<unsigned char> mData;
    // Declared size of a data value; -1 for none.
    std::int32_t mDataSize = -1;

    // Replaces the bytes (zeros when source is null) and marks the value as data.
    void SetData(const void* source, std::uint32_t length);
    // Exactly the stored bytes, zero bytes included.
    std::string GetDataAsString() const;
    const void* GetDataPointer() const { return mData.empty() ? nullptr : mData.data(); }
    std::uint32_t GetDataLength() const { return static_cast<std::uint32_t>(mData.size()); }
};

class BasicParametersDescriptors : public CSingleton<BasicParametersDescriptors>
{
public:
    // The entry of the id, else the default descriptor.
    const BasicParameterDescriptor& GetDescriptor(std::uint32_t id) const;
    std::size_t GetCount() const { return mDescriptors.size(); }
    // The ids of the entries in ascending order.
    std::vector<std::uint32_t> GetIds() const;

    // Store the value (or bytes) in the id's entry and, with notify, tell its views; nothing without an entry.
    void SetValue(std::uint32_t id, float value, bool notify);
    void SetData(std::uint32_t id, const void* data, std::uint32_t length, bool notify);
    // Register or unregister a view on the id's entry; nothing without an entry or for a null view.
    void AddListener(std::uint32_t id, DeclarativeUI::IViewControlled* view);
    void RemoveListener(std::uint32_t id, DeclarativeUI::IViewControlled* view);

    // The id of the first entry (in id order) of that exact name; the empty name answers the default's id.
    // Any other name logs "Param not found: <name>" in "gui" and throws CException with that text.
    std::int32_t GetParamIdFromName(const std::string& name) const;
    // One notice line in "gui" per id 0 .. count-1 with its name, id and value.
    void LogParameters() const;

    // Nothing in the product adds entries; tests and tools do through these. Listeners of a replaced entry
    // are kept.
    void SetDescriptor(std::uint32_t id, BasicParameterDescriptor descriptor);
    void RemoveDescriptor(std::uint32_t id);
    // The entry itself, or null; for tests and tools.
    BasicParameterDescriptor* FindEntry(std::uint32_t id);

private:
    friend class CSingleton<BasicParametersDescriptors>;
    BasicParametersDescriptors() = default;
    void Notify(std::uint32_t id);

    std::map<std::uint32_t, BasicParameterDescriptor> mDescriptors;
    BasicParameterDescriptor mDefaultDescriptor;
};

// The controller of one view for one id of the basic table. It keeps no pointer into the table: every answer
// looks the descriptor up again. The view is registered on the id's entry for the controller's lifetime.
class BasicParameterController : public IParameterController
{
public:
    BasicParameterController(std::uint32_t paramId, DeclarativeUI::IViewControlled* view);
    ~BasicParameterController() override;
    BasicParameterController(const BasicParameterController&) = delete;
    BasicParameterController& operator=(const BasicParameterController&) = delete;

    // Moves the view's registration to the new id.
    void Rebind(std::uint32_t paramId);
    std::uint32_t GetParamId() const { return mParamId; }
    DeclarativeUI::IViewControlled* GetView() const { return mListener; }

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
    // The basic table has no reset value of its own: a reset sets the default.
    float GetResetValue() const override { return GetDefaultValue(); }
    int GetEngineParamId() const override { return -1; }
    std::string GetName() const override;
    std::string GetDisplayName() const override;
    std::string GetDescriptionText() const override;
    std::string GetMidiPrefixName() const override { return {}; }
    std::string GetValueText() const override;
    std::string GetEngineParamName() const override { return {}; }
    std::string GetUnit() const override;
    std::vector<std::string> GetItems() const override;
    MappingTools::PotardMapper GetMapper() const override;
    bool IsMidiAssignable() const override { return true; }
    bool IsMappable() const override { return false; }
    bool IsMapAssignTarget() const override { return false; }
    bool IsPartTransferable() const override { return false; }
    bool AffectsPreset() const override { return true; }
    bool IsBypass() const override { return false; }
    bool HasDataDefault() const override;
    // A negative declared size means no fixed size.
    std::size_t GetMaxDataSize() const override;
    // The declared size as the table holds it (-1 for none).
    std::int32_t GetDataSize() const;
    bool IsAudioSamplePath() const override { return false; }
    bool IsAudioSampleObject() const override { return false; }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    // The click is never taken.
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    void SetValue(float value, bool notify) override;
    void SetData(const void* data, std::size_t length, bool notify) override;
    bool IsSelectedForMidiAssignment() const override { return false; }
    void ClearMidiLearnSelection() override {}
    bool IsControllerBusy() const override { return false; }
    bool QueryPresetManagerValue(int) const override { return false; }

private:
    const BasicParameterDescriptor& Descriptor() const;
    // Whether the view holds this controller among its own, so that it can answer for the parameter.
    bool HeldByView() const;

    std::uint32_t mParamId = 0;
    // Set while the view is asked for its value text: a view that keeps the base text asks back.
    mutable bool mAskingView = false;
    DeclarativeUI::IViewControlled* mListener = nullptr;
};
} // namespace JuceVelmoraLib
