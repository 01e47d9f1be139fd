/*
 * Default conversion path of a preset host: it gathers one slot's part of a record into a view and
 * lets the converter chosen for that part work on it. The view holds pointers into the caller's
 * record, so it lasts only for the call.
 */
#include "wrapperlib/src/VST3/IPresetHost.h"

#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

namespace WrapperLib
{
VersionnedPresetConverter& IPresetHost::GetVersionnedPresetConverter(const JuceVelmoraLib::PresetData&, uint32_t,
                                                                     int32_t)
{
    static VersionnedPresetConverter plain;
    return plain;
}

bool IPresetHost::ConvertPresetVersion(JuceVelmoraLib::PresetData& record, uint32_t slot, int32_t instrumentId)
{
    VersionnedPresetConverter& converter = GetVersionnedPresetConverter(record, slot, instrumentId);
    PresetSlotView view;
    view.mDescriptors = instrumentId != 0
                            ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId)
                            : nullptr;
    view.mKeyPrefix = InstrumentParamDesc::MakeSlotParamName(slot, "");
    view.mPart = slot;
    view.mRecord = &record;
    // Slot 0 is the record's own id and later slots are its children: slot 2 takes mChildren[1],
    // provided at least two exist.
    if (slot == 0)
        view.mPartId = &record.mId;
    else if (slot <= record.mChildren.size())
        view.mPartId = &record.mChildren[slot - 1];
    return converter.ConvertPresetVersion(view);
}
} // namespace WrapperLib
