#pragma once
// A small instrument of its own for the preset tests (one parameter per kind the preset code treats
// differently) and a controller whose normal and shadow slot 0 hold it.
#include "ControllerTestHost.h"

#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace presettest
{
using namespace WrapperLib;

inline constexpr int32_t kInstrument = 9105;

// Internal parameters.
inline constexpr uint32_t kIFloat = 0;
inline constexpr uint32_t kIData = 1;
inline constexpr uint32_t kIVar = 2;
inline constexpr uint32_t kIReset = 3;
inline constexpr uint32_t kIStateOnly = 4;
// VST parameters.
inline constexpr uint32_t kCutoff = 0;
inline constexpr uint32_t kOptSave = 1;
inline constexpr uint32_t kMode = 2;
inline constexpr uint32_t kKnob = 3;
inline constexpr uint32_t kMacro = 4;
inline constexpr uint32_t kOptLoad = 5;

inline ParamId Internal(uint32_t index, uint32_t slot = 0)
{
    return MakeParamId(slot, index, true);
}
inline ParamId Vst(uint32_t index, uint32_t slot = 0)
{
    return MakeParamId(slot, index, false);
}

inline void EnsureTestInstrument()
{
    auto* array = InstrumentParamDescArray::GetInstance();
    if (array->HasInstrument(kInstrument))
        return;
    array->CreateInstrumentParamDesc(kInstrument);
    InstrumentParamDesc& desc = array->GetInstrumentParamDesc(kInstrument);
    desc.mInstrumentVersionGenerated = "1.3.0";
    constexpr uint32_t preset = ParamFlags::SavedInPreset | ParamFlags::SavedInState;

    auto make = [](const std::string& name, uint32_t flags, ParamValue value) {
        ParamDescriptor d;
        d.mName = name;
        d.mDisplayName = name + " display";
        d.mFlags = flags;
        d.mDefaultValue = std::move(value);
        return d;
    };
    const uint8_t bytes[4] = {1, 2, 3, 4};
    std::vector<ParamDescriptor> internal = {
        make("IFloat", preset, ParamValue(0.3f)),
        make("IData", preset, ParamValue(bytes, 4)),
        make("IVar", preset | ParamFlags::VariableSize, ParamValue(bytes, 2)),
        make("IReset", preset | ParamFlags::ResetOnLoad, ParamValue(0.1f)),
        make("IStateOnly", ParamFlags::SavedInState, ParamValue(0.2f)),
    };
    internal[kIReset].mResetValue = 0.9f;
    for (uint32_t i = 0; i < internal.size(); ++i)
        desc.AddDescriptor(desc.mInternalParamDescriptors, internal[i], i | kInternalParamBit);

    ItemList& oldItems = desc.NewItemList();
    oldItems.mTexts = {"A", "B", "C"};
    ItemList& items = desc.NewItemList();
    items.mTexts = {"A", "C", "D"};

    std::vector<ParamDescriptor> vst = {
        make("Cutoff", preset, ParamValue(0.25f)),
        make("OptSave", preset | ParamFlags::OptimizeSave, ParamValue(0.5f)),
        make("Mode", preset, ParamValue(0.0f)),
        make("Knob", preset, ParamValue(0.5f)),
        make("Macro", preset | ParamFlags::SavedInPresetIfUserChangeMacro, ParamValue(0.5f)),
        make("OptLoad", preset | ParamFlags::OptimizeLoad, ParamValue(0.5f)),
    };
    ParamDescriptor& mode = vst[kMode];
    mode.mIsDiscrete = true;
    mode.mItemList = &items;
    mode.mVersionedMappings.push_back({{1, 0, 0}, &oldItems, {}});
    mode.mVersionedMappings.push_back({{1, 2, 0}, &items, {}});
    ParamDescriptor& knob = vst[kKnob];
    knob.mVersionedMappings.push_back({{1, 2, 0}, nullptr, MappingTools::PotardMapper(0.0f, 10.0f)});
    knob.mVersionedMappings.push_back({{1, 3, 0}, nullptr, MappingTools::PotardMapper(0.0f, 20.0f)});
    knob.mMapping = knob.mVersionedMappings.back().mMapping;
    for (uint32_t i = 0; i < vst.size(); ++i)
        desc.AddDescriptor(desc.mVstParamDescriptors, vst[i], i);
}

// A controller (not initialised) whose slot 0 holds the test instrument in both slot tables.
class PresetControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        EnsureTestInstrument();
        mController = new ctltest::TestController();
        for (const bool shadow : {false, true})
            AddInstrument(0, shadow);
    }

    void TearDown() override
    {
        mController->release();
        ctltest::PumpMessages();
    }

    void AddInstrument(uint32_t slot, bool shadow)
    {
        ASSERT_TRUE(mController->CreateParameters(mController->GetTableSlotView(slot, shadow),
                                                  mController->GetReservedIds(shadow), kInstrument));
    }

    BaseParameter* Param(ParamId id, bool shadow = false)
    {
        return mController->FindParameter(id, mController->GetTableSlotView(GetParamSlot(id), shadow));
    }
    float Float(ParamId id, bool shadow = false) { return Param(id, shadow)->GetValue().GetFloat(); }
    void Set(ParamId id, ParamValue value, bool shadow = false)
    {
        Param(id, shadow)->SetValue(std::move(value), 1, NotifyMode::Never);
    }
    std::string Bytes(ParamId id, bool shadow = false)
    {
        const uint8_t* data = nullptr;
        uint64_t length = 0;
        Param(id, shadow)->GetValue().GetData(data, length);
        return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    }

    ctltest::TestController* mController = nullptr;
};
} // namespace presettest
