#pragma once
// A small instrument with two macros of four destinations each (every companion and a four-point envelope),
// a parameter manager that stores values and notifies its listeners, a host with an undo history of lambdas,
// and a mapping manager over them.
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "ParamManagerStub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mappingtest
{
using namespace WrapperLib;

inline constexpr int32_t kInstrument = 9121;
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
        if (it == mParams.end())
            throw NotFound(id);
        return it->second;
    }
    ParamInterface& RegisterController(ParamId id, IParamListener* listener) override
    {
        ParamInterface& parameter = GetParamInterface(id);
        mListeners[id].insert(listener);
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
        InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kInstrument);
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
    OptionalParamId GetReservedInternalParamId(int, int) const override { return {}; }

    float Float(ParamId id) { return GetParamInterface(id).GetValue().GetFloat(); }
    void SetFloat(ParamId id, float value) { static_cast<FakeParam&>(GetParamInterface(id)).mValue = ParamValue(value); }
    void SetRaw(ParamId id, ParamValue value) { static_cast<FakeParam&>(GetParamInterface(id)).mValue = std::move(value); }

    std::map<ParamId, FakeParam> mParams;
    std::map<ParamId, std::set<IParamListener*>> mListeners;
    std::map<int, ParamId> mReserved;
    std::vector<Write> mWrites;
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

class FakeHost : public IMappingHost
{
public:
    JuceVelmoraLib::IUndoSystem* GetUndoSystem() override { return &mUndo; }
    const JuceVelmoraLib::PresetData* GetCurrentPreset() override { return nullptr; }
    bool IsPresetLoading() override { return false; }
    bool HasPresetBrowser() override { return mBrowser; }
    bool SelectBrowserPart(int, int requested) override
    {
        mSelected.push_back(requested);
        return true;
    }
    void ShowBrowserPart(int part) override { mShown.push_back(part); }
    void MarkPresetEdited(ParamId, uint32_t, int32_t) override {}
    void StorePresetValue(ParamId, float) override {}

    FakeUndo mUndo;
    bool mBrowser = false;
    std::vector<int> mSelected;
    std::vector<int> mShown;
};

// Descriptor indexes of the test instrument (all VST parameters of slot 0).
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

// Builds the instrument once: macros, mapping parameters, companions and envelopes, then four plain
// targets ("Cutoff", "Reso", "Drive" and the two-state "Switch").
inline const Layout& EnsureInstrument()
{
    static Layout layout;
    auto* array = InstrumentParamDescArray::GetInstance();
    if (array->HasInstrument(kInstrument))
        return layout;
    array->CreateInstrumentParamDesc(kInstrument);
    InstrumentParamDesc& desc = array->GetInstrumentParamDesc(kInstrument);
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
    for (uint32_t m = 0; m < kMacros; ++m)
    {
        ParamDescriptor macro = named(MacroName(m));
        macro.mMappingRoles = MappingRole::Mappable | MappingRole::MapAssignable;
        macro.mMappingParamName = Mapping(m, 0);
        macro.mMappingCount = kDestinations;
        add(macro);
    }
    for (uint32_t m = 0; m < kMacros; ++m)
        for (uint32_t j = 0; j < kDestinations; ++j)
        {
            ParamDescriptor mapping = named(Mapping(m, j));
            mapping.mMappingRoles = MappingRole::MappingParam;
            const int32_t none = -1;
            mapping.mDefaultValue = ParamValue(&none, sizeof none);
            add(mapping);
        }
    for (uint32_t m = 0; m < kMacros; ++m)
        for (uint32_t j = 0; j < kDestinations; ++j)
        {
            const std::string stem = "M" + std::to_string(m + 1) + "D" + std::to_string(j + 1);
            auto companion = [&](const std::string& what, uint32_t role) {
                ParamDescriptor d = named(stem + what);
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
            for (uint32_t p = 0; p < kPoints; ++p)
                add(companion("X" + std::to_string(p), MappingRole::MappingAmountEnv));
            for (uint32_t p = 0; p < kPoints; ++p)
                add(companion("Y" + std::to_string(p), MappingRole::MappingAmountEnv));
        }
    for (const char* name : {"Cutoff", "Reso", "Drive", "Switch", "Macro Edited", "MapControllerTab"})
        add(named(name));
    return layout;
}

class MappingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const Layout& layout = EnsureInstrument();
        for (const auto& [name, index] : layout.mIndex)
        {
            const ParamId id = MakeParamId(0, index, false);
            const bool mapping = name.find("_Mapped") != std::string::npos;
            size_t items = 0;
            if (name == "Switch")
                items = 2;
            else if (name == "Macro Edited")
                items = kMacros;
            else if (name.find("Points") != std::string::npos)
                items = kPoints;
            mParams.mParams.emplace(id, FakeParam(id, name, mapping ? MakeMappingValue(-1) : ParamValue(0.0f), items));
        }
        mParams.mReserved[ParamMappingMgr::kMacroEdited] = Id("Macro Edited");
        mParams.mReserved[ParamMappingMgr::kMapControllerTab] = Id("MapControllerTab");
        mManager = std::make_unique<ParamMappingMgr>(mParams, &mHost);
        mManager->SetMappingFilePath(MappingFile());
        ASSERT_TRUE(mManager->Init(&mHost, kInstrument));
        ASSERT_TRUE(mManager->InitializeSlot(0, kInstrument, true));
        mManager->SwapSlotMappings(0);
    }

    // A mapping file with one plain family; the macro families are generated.
    virtual std::string MappingFile()
    {
        return mDir.Write("mapping.pref.xml", "<rootnode><param name=\"Plain\" dest_slot=\"current\"><dest name=\"-\"/>"
                                              "</param></rootnode>")
            .string();
    }

    ParamId Id(const std::string& name) const { return MakeParamId(0, EnsureInstrument()[name], false); }
    ParamId Macro(uint32_t m) const { return Id(MacroName(m)); }
    std::string Companion(uint32_t m, uint32_t j, const std::string& what) const
    {
        return "M" + std::to_string(m + 1) + "D" + std::to_string(j + 1) + what;
    }
    float Float(const std::string& name) { return mParams.Float(Id(name)); }
    ParamId Target(uint32_t m, uint32_t j) { return mManager->GetMappedTarget(Id(Mapping(m, j)), kAnySlot); }

    testkit::TempDir mDir;
    FakeParams mParams;
    FakeHost mHost;
    std::unique_ptr<ParamMappingMgr> mManager;
};
} // namespace mappingtest
