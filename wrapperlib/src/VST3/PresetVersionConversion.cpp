/*
 * Runs the installed converter, or one plain converter shared by the process when none is set, on
 * a single part of a preset record. The view it is given lives only for the call.
 */
#include "wrapperlib/src/VST3/PresetVersionConversion.h"

#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

namespace WrapperLib
{
VersionnedPresetConverter& PresetVersionConversion::GetVersionnedPresetConverter()
{
    static VersionnedPresetConverter plain;
    return mConverter != nullptr ? *mConverter : plain;
}

bool PresetVersionConversion::ConvertPresetVersion(JuceVelmoraLib::PresetData& record, uint32_t slot,
                                                   int32_t instrumentId)
{
    VersionnedPresetConverter& converter = GetVersionnedPresetConverter();
    PresetSlotView view;
    view.mDescriptors = instrumentId != 0
                            ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId)
                            : nullptr;
    view.mKeyPrefix = InstrumentParamDesc::MakeSlotParamName(slot, "");
    view.mPart = slot;
    view.mRecord = &record;
    // Slot 0 is the record itself and slot n is child n - 1, so slot 2 needs two children; past
    // the last child mPartId is left unset here.
    if (slot == 0)
        view.mPartId = &record.mId;
    else if (slot <= record.mChildren.size())
        view.mPartId = &record.mChildren[slot - 1];
    return converter.ConvertPresetVersion(view);
}
} // namespace WrapperLib
