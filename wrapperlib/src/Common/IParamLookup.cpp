/*
 * Default value reads built on the virtual FindParam: each looks the id up in the set the caller
 * names and turns a missing parameter into an empty result or false.
 */
#include "wrapperlib/src/Common/IParamLookup.h"

#include "wrapperlib/src/Params/BaseParameter.h"

namespace WrapperLib
{
std::optional<ParamValue> IParamLookup::GetValue(ParamId id, bool shadow)
{
    const BaseParameter* parameter = FindParam(id, shadow);
    if (parameter == nullptr)
        return std::nullopt;
    return parameter->GetValue();
}

std::optional<float> IParamLookup::GetFloat(ParamId id, bool shadow)
{
    const BaseParameter* parameter = FindParam(id, shadow);
    // The type test comes first, so a data value never reaches the float accessor.
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

bool IParamLookup::HasPendingChange(ParamId id, bool shadow)
{
    const BaseParameter* parameter = FindParam(id, shadow);
    return parameter != nullptr && parameter->HasPendingChange();
}
} // namespace WrapperLib
