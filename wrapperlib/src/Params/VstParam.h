#pragma once
// A host-visible parameter: the facts a host reads of it (title, short title, units, steps, default, flags),
// shared with every parameter of the process that has the same, joined with the plug-in's value holder, the
// normalised value and the text conversions.
#include "basictools/PotardMapper.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace WrapperLib
{
// A descriptor's facts as its parameters take them, made once: the name and unit texts, the default, and for a
// parameter hosts see, the facts they read.
struct ParamFacts
{
    SharedText mName;
    SharedText mUnit;
    float mDefault = 0.0f;
    int32_t mHostFlags = 0;
    size_t mItemCount = 0;
    std::shared_ptr<const Steinberg::Vst::ParameterInfo> mHostInfo;

    // True when parameters made from these facts equal those made from the values given.
    bool Matches(const std::string& name, const std::string& unit, float defaultValue, int32_t hostFlags,
                 size_t itemCount) const;
};

// Gives every descriptor of the description its shared facts (a description is read once per process).
void ShareParamFacts(InstrumentParamDesc& description);

class VstParam : public BaseParameter
{
public:
    VstParam(ParamId id, bool isList, const std::string& name, const std::string& unit, float defaultValue,
             int32_t hostFlags, const ItemList* items, Steinberg::Vst::UnitID unitId,
             const MappingTools::PotardMapper& mapping, ParameterNotifier* notifier);
    // The same from shared facts (their host facts set).
    VstParam(ParamId id, bool isList, const ParamFacts& facts, const ItemList* items, Steinberg::Vst::UnitID unitId,
             const MappingTools::PotardMapper& mapping, ParameterNotifier* notifier);

    // What a host reads of the parameter: the shared facts with this parameter's id and unit.
    Steinberg::Vst::ParameterInfo GetHostInfo() const;
    // The same, written into info (a host asks for every parameter's, more than once).
    void GetHostInfo(Steinberg::Vst::ParameterInfo& info) const;
    Steinberg::int32 GetStepCount() const { return Facts().stepCount; }
    // Kept beside the value: every host edit reads it first.
    Steinberg::int32 GetHostFlags() const { return mHostFlags.load(std::memory_order_relaxed); }
    Steinberg::Vst::UnitID GetUnitId() const { return mUnitId; }
    void SetUnitId(Steinberg::Vst::UnitID unitId) { mUnitId = unitId; }

    Steinberg::Vst::ParamValue getNormalized() const { return mNormalized; }
    // Clamped to 0..1; true when the value changed.
    bool setNormalized(Steinberg::Vst::ParamValue normalized);

    void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 text) const;
    bool fromString(const Steinberg::Vst::TChar* text, Steinberg::Vst::ParamValue& normalized) const;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const;

    // An empty name becomes "Undefined"; the host title and short title follow.
    void SetName(const std::string& name) override;
    // Sources 0 and 1 store the float as it is; later sources go through setNormalized (clamped).
    void SetData(const WrapperLib::ParamValue& value, int source) override;

    const MappingTools::PotardMapper& GetMapping() const { return *mMapping.load(std::memory_order_acquire); }
    // Takes the process's shared mapping equal to this one; the one it replaces stays held, as a host's thread
    // may still be reading it.
    void SetMapping(const MappingTools::PotardMapper& mapping);

private:
    const Steinberg::Vst::ParameterInfo& Facts() const { return *mFacts.load(std::memory_order_acquire); }
    // Takes shared facts; the ones they replace stay held, as a host's thread may still be reading them.
    void TakeFacts(std::shared_ptr<const Steinberg::Vst::ParameterInfo> facts);
    void KeepEarlier(std::shared_ptr<const void> holder);

    // The facts without id and unit and the mapping, each shared with every parameter of the same (see
    // ContentTable in the source), and the facts and mappings the parameter had before.
    std::atomic<const Steinberg::Vst::ParameterInfo*> mFacts {nullptr};
    std::shared_ptr<const Steinberg::Vst::ParameterInfo> mFactsHolder;
    std::atomic<const MappingTools::PotardMapper*> mMapping {nullptr};
    std::shared_ptr<const MappingTools::PotardMapper> mMappingHolder;
    std::unique_ptr<std::vector<std::shared_ptr<const void>>> mEarlier;
    Steinberg::Vst::ParamValue mNormalized = 0.0;
    // The facts' flags.
    std::atomic<Steinberg::int32> mHostFlags {0};
    Steinberg::Vst::UnitID mUnitId = 0;
};

// The host's unit text for a descriptor unit: "s-ms..." shows "s", "ms-s..." shows "ms".
std::string HostUnitText(const std::string& unit);
} // namespace WrapperLib
