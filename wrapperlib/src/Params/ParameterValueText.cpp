/*
 * Turns a normalised parameter value into display text, either by picking an item of the
 * descriptor's list or by mapping it to a plain number. The overload taking an id only resolves
 * the descriptor first, so both give the same text.
 */
#include "wrapperlib/src/Params/ParameterValueText.h"

#include "wrapperlib/src/Params/ItemList.h"
#include "wrapperlib/src/Params/ParamValueText.h"

namespace WrapperLib
{
std::string FormatParamValueText(const ParamDescriptor& descriptor, const ParamValue& value, bool withUnit)
{
    const float normalised = value.GetFloat();
    const std::string suffix = withUnit && !descriptor.mUnit.empty() ? " " + descriptor.mUnit : std::string();
    const ItemList& items = descriptor.GetItemList();
    const size_t count = items.Size();
    if (count > 0)
    {
        // Clamped before the conversion, so NaN and huge values stay defined.
        const float position = static_cast<float>(count) * normalised;
        // With 4 items, 0.5 gives position 2 and item 2, while 1.0 gives position 4 and is held at
        // item 3. Negative values and NaN fail both comparisons and keep index 0.
        size_t index = 0;
        if (position >= static_cast<float>(count))
            index = count - 1;
        else if (position > 0.0f)
            index = static_cast<size_t>(position);
        return items.mTexts[index] + suffix;
    }
    const float plain = descriptor.mMapping.NormalizedToMapped(normalised);
    return FloatToString(plain, descriptor.mMapping.GetMinDecimals()) + suffix;
}

std::string FormatParamValueText(const InstrumentParamDescProxy& descriptors, int32_t instrumentId, ParamId id,
                                 const ParamValue& value, bool withUnit)
{
    return FormatParamValueText(descriptors.GetDescriptor(id, instrumentId), value, withUnit);
}
} // namespace WrapperLib
