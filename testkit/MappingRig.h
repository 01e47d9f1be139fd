#pragma once
// A rig for the mapping manager: a small instrument of macros (every companion and a four-point envelope per
// destination), a hardware control and plain targets; a parameter manager that stores values and notifies its
// listeners; a host with an undo history of lambdas. Header only: users link wrapperlib.
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "testkit/BrowserControllerStub.h"
#include "testkit/ParamManagerStub.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testkit::mapping
{
using namespace WrapperLib;

// A catalogue id with no catalogued instrument: its record holds the mapping file's lists for it.
inline constexpr int32_t kInstrument = 102;
inline constexpr uint32_t kMacros = 2;
inline constexpr uint32_t kDestinations = 4;
inline constexpr uint32_t kPoints = 4;

class FakeParam : public ParamInterface
{
public:
    FakeParam(ParamId id, std::string name, ParamValue value, size_t items)
        : mId(id), mName(std::move(name)), mValue(std::move(value)), mItems(items)
    {
    }
    const ParamValue& GetValue() const override { return mValue; }
    const std::string& GetName() const override { return mName; }
    ParamId GetId() const override { return mId; }
    float GetDefaultValue() const override { return 0.0f; }
    bool IsList() const override { return mItems > 0; }
    size_t GetItemCount() const override { return mItems; }

    ParamId mId;
    std::string mName;
    ParamValue mValue;
    size_t mItems;
};

struct Write
{
    int mSource;
    ParamId mId;
};

// Values by id, listeners notified on every write, the reserved table of "Macro Edited" and
// "MapControllerTab".
class FakeParams : public paramtest::ParamManagerStub
{
public:
    ParamInterface& GetParamInterface(ParamId id) override
    {
        const auto it = mParams.find(id);
        if (it == mParams.end() || mGone.count(id) != 0)
            throw NotFound(id);
        return it->second;
    }
    ParamInterface& RegisterController(ParamId id, IParamListener* listener) override
    {
        ParamInterface& parameter = GetParamInterface(id);
        mListeners[id].insert(listener);
        if (mGoneOnceListened.count(id) != 0)
            mGone.insert(id);
        return parameter;
    }
    void UnregisterController(ParamId id, IParamListener* listener) override
    {
        if (auto it = mListeners.find(id); it != mListeners.end())
        {
            it->second.erase(listener);
            if (it->second.empty())
                mListeners.erase(it);
        }
    }
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        FakeParam& parameter = static_cast<FakeParam&>(GetParamInterface(id));
        parameter.mValue = value;
        mWrites.push_back({source, id});
        if (const auto it = mListeners.find(id); it != mListeners.end())
        {
            const std::set<IParamListener*> listeners = it->second;
            for (IParamListener* listener : listeners)
                listener->ParamChangedNotification(id, value, source);
        }
        return true;
    }
    bool SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value) override
    {
        return SetParamValue(source, id, value);
    }
    const ParamDescriptor& GetParamDescriptor(ParamId id) override
    {
        InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(mInstrument);
        if (mParams.count(id) == 0)
            throw NotFound(id);
        return desc.GetDescriptor(RemoveParamSlot(id));
    }
    OptionalParamId GetReservedParamId(int index, int slot) const override
    {
        const auto it = mReserved.find(index);
        if (slot != 0 || it == mReserved.end())
            return {};
        return it->second;
    }
    OptionalParamId GetReservedInternalParamId(int index, int slot) const override
    {
        const auto it = mReservedInternal.find(index);
        if (slot != 0 || it == mReservedInternal.end())
            return {};
        return it->second;
    }
    bool IsReplayingUndo() const override { return mReplaying; }

    void SetParamDisplayName(ParamId id, const std::string& text) override { mDisplayNames[id] = text; }

    float Float(ParamId id) { return GetParamInterface(id).GetValue().GetFloat(); }
    void SetFloat(ParamId id, float value)
    {
        static_cast<FakeParam&>(GetParamInterface(id)).mValue = ParamValue(value);
    }
    void SetRaw(ParamId id, ParamValue value)
    {
        static_cast<FakeParam&>(GetParamInterface(id)).mValue = std::move(value);
    }

    std::map<ParamId, FakeParam> mParams;
    std::map<ParamId, std::set<IParamListener*>> mListeners;
    std::map<int, ParamId> mReserved;
    std::map<int, ParamId> mReservedInternal;
    std::map<ParamId, std::string> mDisplayNames;
    // Parameters that are no longer found once a listener registered with them (a parameter set replaced
    // meanwhile).
    std::set<ParamId> mGoneOnceListened;
    std::set<ParamId> mGone;
    std::vector<Write> mWrites;
    int32_t mInstrument = kInstrument;
    bool mReplaying = false;
};

// Lambda steps in a list: undo runs the last one's second function.
class FakeUndo : public JuceVelmoraLib::IUndoSystem
{
public:
    struct Step
    {
        std::function<bool()> mRedo;
        std::function<bool()> mUndo;
        std::string mText;
    };
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, std::string text) override
    {
        mSteps.resize(mIndex);
        mSteps.push_back({std::move(redo), std::move(undo), std::move(text)});
        ++mIndex;
    }
    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    int32_t GetCurrentIndex() const override { return static_cast<int32_t>(mIndex); }
    size_t GetSize() const override { return mSteps.size(); }
    std::string GetDescription(size_t index) const override { return index < mSteps.size() ? mSteps[index].mText : ""; }
    void Undo() override
    {
        mPerforming = true;
        mSteps[--mIndex].mUndo();
        mPerforming = false;
    }
    bool CanUndo() const override { return mIndex > 0; }
    void Redo() override
    {
        mPerforming = true;
        mSteps[mIndex++].mRedo();
        mPerforming = false;
    }
    bool CanRedo() const override { return mIndex < mSteps.size(); }
    bool IsPerforming() const override { return mPerforming; }
    void Clear() override { mSteps.clear(); }
    void GoTo(uint32_t) override {}
    void BeginTransaction(const std::string&, bool) override {}
    void EndTransaction(bool) override {}
    void AnnounceTransactionName(const std::string&) override {}
    void ContinueLastTransaction() override {}
    void RestartMergeWindow() override {}
    bool IsInTransaction() const override { return false; }
    bool HasAnnouncedName() const override { return false; }
    bool WouldOpenNewTransaction() const override { return true; }
    void SetUndoOrder(bool) override {}

    std::vector<Step> mSteps;
    size_t mIndex = 0;
    bool mEnabled = true;
    bool mPerforming = false;
};

// The presets the manager reads and marks: the preset manager and its link in one, with a browser on demand.
class FakeHost : public IMappingPresets, public IPresetManagerLink
{
public:
    // The manager reads and marks this host's presets.
    void Attach(ParamMappingMgr& manager) { manager.SetPresets(this, this); }

    const JuceVelmoraLib::PresetData* FindCurrentPreset() override { return mHasPreset ? &mPreset : nullptr; }
    void SetEditedPart(uint32_t) override {}
    int GetEditedPart() override { return 0; }
    bool SelectBrowserPart(int, int requested) override
    {
        mSelected.push_back(requested);
        return true;
    }
    void ShowBrowserPart(int part) override { mShown.push_back(part); }

    bool IsPresetLoading() const override { return false; }
    void MarkPresetModified(ParamId id, uint32_t slot, int32_t singleId) override
    {
        mModifiedMarks.push_back({id, slot, singleId});
    }
    bool IsPresetModified() const override { return false; }
    void StoreCurrentPresetValue(ParamId id, float value) override { mStored.emplace_back(id, value); }
    int GetLoaderMode() const override { return 0; }
    bool IsAsyncLoading() const override { return false; }
    void EndPresetLoad(uint32_t) override {}
    void Stop() override {}
    JuceVelmoraLib::IPresetBrowserController* GetBrowserController() override
    {
        return mBrowser ? &mBrowserController : nullptr;
    }

    FakeUndo mUndo;
    JuceVelmoraLib::PresetData mPreset;
    bool mHasPreset = false;
    bool mBrowser = false;
    browsertest::BrowserControllerStub mBrowserController;
    std::vector<int> mSelected;
    std::vector<int> mShown;
    // The values handed to the preset manager's record, in order.
    std::vector<std::pair<ParamId, float>> mStored;
    // The modified marks, in order.
    struct Mark
    {
        ParamId mId;
        uint32_t mSlot;
        int32_t mSingleId;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> mModifiedMarks;
};

// Descriptor indexes of a rig instrument (all VST parameters of slot 0).
struct Layout
{
    std::map<std::string, uint32_t> mIndex;
    uint32_t operator[](const std::string& name) const { return mIndex.at(name); }
};

inline std::string MacroName(uint32_t m)
{
    return "__Macro" + std::to_string(m + 1);
}
inline std::string Mapping(uint32_t m, uint32_t j)
{
    return "Macro" + std::to_string(m + 1) + "_Mapped" + std::to_string(j + 1);
}
inline std::string Companion(uint32_t m, uint32_t j, const std::string& what)
{
    return "M" + std::to_string(m + 1) + "D" + std::to_string(j + 1) + what;
}
inline std::string PlainTarget(uint32_t t)
{
    return "Target" + std::to_string(t + 1);
}

// Builds the instrument once per id: the macros with their mapping parameters, companions and four-point
// envelopes; a hardware control "HwKnob" owning "__HW_Mapped__0" and "__HW_Mapped__1"; the targets "Cutoff",
// "Reso", "Drive", the two-state "Switch" and extraTargets more ("Target1", ...); and the reserved
// "Macro Edited" and "MapControllerTab".
inline const Layout& EnsureInstrument(int32_t instrument = kInstrument, uint32_t macros = kMacros,
                                      uint32_t destinations = kDestinations, uint32_t extraTargets = 0)
{
    static std::map<int32_t, Layout> layouts;
    auto* array = InstrumentParamDescArray::GetInstance();
    Layout& layout = layouts[instrument];
    if (array->HasInstrument(instrument))
        return layout;
    array->CreateInstrumentParamDesc(instrument);
    InstrumentParamDesc& desc = array->GetInstrumentParamDesc(instrument);
    uint32_t next = 0;
    auto add = [&](ParamDescriptor d) {
        const uint32_t index = next++;
        layout.mIndex[d.mName] = index;
        desc.AddDescriptor(desc.mVstParamDescriptors, d, index);
        return index;
    };
    auto named = [](const std::string& name) {
        ParamDescriptor d;
        d.mName = name;
        d.mDisplayName = name;
        return d;
    };
    auto mappingParam = [&](const std::string& name) {
        ParamDescriptor mapping = named(name);
        mapping.mMappingRoles = MappingRole::MappingParam;
        const int32_t none = -1;
        mapping.mDefaultValue = ParamValue(&none, sizeof none);
        add(mapping);
    };
    for (uint32_t m = 0; m < macros; ++m)
    {
        ParamDescriptor macro = named(MacroName(m));
        macro.mMappingRoles = MappingRole::Mappable | MappingRole::MapAssignable;
        macro.mMappingParamName = Mapping(m, 0);
        macro.mMappingCount = destinations;
        add(macro);
    }
    ParamDescriptor knob = named("HwKnob");
    knob.mMappingRoles = MappingRole::Mappable | MappingRole::MapAssignable;
    knob.mMappingParamName = "__HW_Mapped__0";
    knob.mMappingCount = 1;
    add(knob);
    for (uint32_t m = 0; m < macros; ++m)
        for (uint32_t j = 0; j < destinations; ++j)
            mappingParam(Mapping(m, j));
    mappingParam("__HW_Mapped__0");
    mappingParam("__HW_Mapped__1");
    for (uint32_t m = 0; m < macros; ++m)
        for (uint32_t j = 0; j < destinations; ++j)
        {
            auto companion = [&](const std::string& what, uint32_t role) {
                ParamDescriptor d = named(Companion(m, j, what));
                d.mMappingRoles = role;
                d.mMappableParamName = MacroName(m);
                d.mMappingIndex = static_cast<int32_t>(j);
                return d;
            };
            add(companion("Amount", MappingRole::MappingAmount));
            add(companion("Base", MappingRole::MappingBaseValue));
            add(companion("Total", MappingRole::MappingTotalValue));
            add(companion("Min", MappingRole::MappingMinValue));
            add(companion("Max", MappingRole::MappingMaxValue));
            ParamDescriptor count = companion("Points", MappingRole::MappingAmountEnv);
            ItemList& items = desc.NewItemListFor(count);
            for (uint32_t p = 0; p < kPoints; ++p)
                items.mTexts.push_back(std::to_string(p + 1));
            add(count);
            for (const char* axis : {"X", "Y"})
                for (uint32_t p = 0; p < kPoints; ++p)
                {
                    std::string what(axis);
                    what += std::to_string(p);
                    add(companion(what, MappingRole::MappingAmountEnv));
                }
        }
    for (const char* name : {"Cutoff", "Reso", "Drive", "Switch", "Macro Edited", "MapControllerTab"})
        add(named(name));
    for (uint32_t t = 0; t < extraTargets; ++t)
        add(named(PlainTarget(t)));
    return layout;
}

// The rig's parameters in a slot with their defaults in the fake, and, for slot 0, its reserved ids.
inline void AddParameters(FakeParams& params, int32_t instrument, uint32_t macros, uint32_t slot = 0)
{
    for (const auto& [name, index] : EnsureInstrument(instrument).mIndex)
    {
        const ParamId id = MakeParamId(slot, index, false);
        const bool mapping = name.find("_Mapped") != std::string::npos;
        size_t items = 0;
        if (name == "Switch")
            items = 2;
        else if (name == "Macro Edited")
            items = macros;
        else if (name.find("Points") != std::string::npos)
            items = kPoints;
        params.mParams.emplace(id, FakeParam(id, name, mapping ? MakeMappingValue(-1) : ParamValue(0.0f), items));
    }
    params.mInstrument = instrument;
    if (slot != 0)
        return;
    params.mReserved[ParamMappingMgr::kMacroEdited] = MakeParamId(0, EnsureInstrument(instrument)["Macro Edited"],
                                                                  false);
    params.mReserved[ParamMappingMgr::kMapControllerTab] = MakeParamId(
        0, EnsureInstrument(instrument)["MapControllerTab"], false);
}

// The mapping file the rig's instrument needs: the hardware family with two destinations.
inline const char* RigMappingFile()
{
    return "<rootnode><param name=\"__HW_Mapped__\" dest_slot=\"current\"><dest name=\"Cutoff\"/>"
           "<dest name=\"Reso\"/></param></rootnode>";
}
} // namespace testkit::mapping
