#pragma once
// A host-visible parameter: the VST3 SDK parameter (title, units, steps, flags, normalised value and the text
// conversions) joined with the plug-in's value holder.
#include "basictools/PotardMapper.h"
#include "wrapperlib/src/Params/BaseParameter.h"

#include <public.sdk/source/vst/vstparameters.h>

#include <string>

namespace WrapperLib
{
class VstParam : public Steinberg::Vst::Parameter, public BaseParameter
{
public:
    VstParam(ParamId id, bool isList, const std::string& name, const std::string& unit, float defaultValue,
             int32_t hostFlags, const ItemList* items, Steinberg::Vst::UnitID unitId,
             const MappingTools::PotardMapper& mapping, ParameterNotifier* notifier);

    void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 text) const override;
    bool fromString(const Steinberg::Vst::TChar* text, Steinberg::Vst::ParamValue& normalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const override;

    // An empty name becomes "Undefined"; the host title and short title follow.
    void SetName(const std::string& name) override;
    // Sources 0 and 1 store the float as it is; later sources go through setNormalized (clamped, dependents
    // told of a change).
    void SetData(const WrapperLib::ParamValue& value, int source) override;

    const MappingTools::PotardMapper& GetMapping() const { return mMapping; }
    void SetMapping(const MappingTools::PotardMapper& mapping) { mMapping = mapping; }

private:
    MappingTools::PotardMapper mMapping;
};

// The host's unit text for a descriptor unit: "s-ms..." shows "s", "ms-s..." shows "ms".
std::string HostUnitText(const std::string& unit);
} // namespace WrapperLib
