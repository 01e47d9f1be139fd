#pragma once
// A stand-in for the controller's mapping manager in tests that only check what reaches it.
#include "wrapperlib/src/Macros/IParamMappingMgr.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace wrappertest
{
using WrapperLib::IParamMappingMgr;
using WrapperLib::ParamId;
using WrapperLib::ParamValue;
using Calls = std::vector<std::string>;

// A mapping manager that answers every query with nothing and ignores every call; tests override what they check.
class MappingsStub : public IParamMappingMgr
{
public:
    bool IsEditingMapping() const override { return false; }
    bool SlotMappingFlag(uint32_t, int) const override { return false; }
    bool GetParamMapping(ParamId, ParamId&) const override { return false; }
    std::vector<Destination> GetMappedDestinations(ParamId) const override { return {}; }
    std::optional<ParamId> GetParamMappingByName(const std::string&, int32_t, int32_t) override { return {}; }
    void ForwardProxyEdit(int, ParamId, const ParamValue&) override {}
    void SetMacroValue(ParamId, const ParamValue&) override {}
    void OnCompanionEdited(int, ParamId) override {}
    void ApplyBaseValue(int, ParamId, const ParamValue&) override {}
    void OnMacroNameChanged(ParamId) override {}
    bool Initialize(int32_t) override { return true; }
    void InitializeSlot(uint32_t, int32_t) override {}
    void SwapSlotMappings(uint32_t) override {}
    void SelectSlot(uint32_t) override {}
    void ClearSlot(uint32_t) override {}
    void SetControllerNames(const std::vector<std::string>&) override {}
    void SetGuiBuilding(bool) override {}
    void SetStateLoading(bool) override {}
    void Shutdown() override {}
};

// A mapping manager that records the slot reloads, macro generations and preset-load resets and nothing else.
class RecordingMappings : public MappingsStub
{
public:
    explicit RecordingMappings(Calls& calls) : mCalls(calls) {}

    void LoadCurrentSlot(int32_t mode, bool a, bool b, bool c, int32_t number, std::optional<int32_t> macro) override
    {
        mCalls.push_back("LoadCurrentSlot " + std::to_string(mode) + " " + std::to_string(a) + std::to_string(b) +
                         std::to_string(c) + " " + std::to_string(number) + " " +
                         (macro ? std::to_string(*macro) : "none"));
    }

    bool GenerateMacro(int32_t part, std::optional<int32_t> macro) override
    {
        mCalls.push_back("GenerateMacro " + std::to_string(part) + " " + (macro ? std::to_string(*macro) : "none"));
        return true;
    }

    bool UnmapRemapMacro(uint32_t slot, int32_t macro) override
    {
        mCalls.push_back("UnmapRemapMacro " + std::to_string(slot) + " " + std::to_string(macro));
        return std::find(mRepaired.begin(), mRepaired.end(), mCalls.back()) != mRepaired.end();
    }
    void ResetForPresetLoad() override { mCalls.push_back("ResetForPresetLoad"); }
    // The repairs that answer true, written as their calls are recorded.
    Calls mRepaired;

private:
    Calls& mCalls;
};
} // namespace wrappertest
