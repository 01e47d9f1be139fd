// The basic preset manager and its parameter wrapper over the basic table.

#include "jucevelmoralib/src/BasicUI/BasicPresetManager.h"

#include "jucevelmoralib/src/BasicUI/BasicModel.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"

namespace JuceVelmoraLib
{
// Moves values between preset records and the basic table, using the name from the descriptor as
// the key in the record. Loading looks for a string value first and for a float only without one,
// and writes straight into the entry; an id without an entry is skipped. Storing picks the string
// or float map by the descriptor's data flag, which loading a string sets, so such a value is
// stored as a string again. The manager installs this wrapper in its constructor.
void BasicPresetParamWrapper::ApplyParameter(const PresetData& preset, PresetParamId id, int)
{
    const std::string name = GetParamName(id);
    BasicParameterDescriptor* entry = BasicParametersDescriptors::GetInstance()->FindEntry(id);
    if (entry == nullptr)
        return;
    if (const auto text = preset.mStringValues.find(name); text != preset.mStringValues.end())
    {
        entry->SetData(text->second.data(), static_cast<std::uint32_t>(text->second.size()));
        return;
    }
    if (const auto value = preset.mParamValues.find(name); value != preset.mParamValues.end())
        entry->mValue = value->second;
}

void BasicPresetParamWrapper::StoreParameter(PresetData& preset, PresetParamId id, int)
{
    const std::string name = GetParamName(id);
    const BasicParameterDescriptor& descriptor = BasicParametersDescriptors::GetInstance()->GetDescriptor(id);
    // Exactly one of the two maps is written, and a value already there under the same name is
    // replaced.
    if (descriptor.mIsData)
        preset.mStringValues[name] = descriptor.GetDataAsString();
    else
        preset.mParamValues[name] = descriptor.mValue;
}

std::string BasicPresetParamWrapper::GetParamDisplayName(PresetParamId id)
{
    return BasicParametersDescriptors::GetInstance()->GetDescriptor(id).mDisplayName;
}

std::string BasicPresetParamWrapper::GetParamName(PresetParamId id)
{
    return BasicParametersDescriptors::GetInstance()->GetDescriptor(id).mName;
}

int BasicPresetParamWrapper::GetProcessorInstance(PresetParamId id)
{
    return BasicParametersDescriptors::GetInstance()->GetDescriptor(id).mSingleId;
}

PresetParamIdList BasicPresetParamWrapper::GetPresetParamIds(unsigned, int)
{
    return BasicParametersDescriptors::GetInstance()->GetIds();
}

std::string BasicPresetParamWrapper::GetInstrumentVersion(int32_t instrumentId)
{
    // Fixed versions for three instrument ids; any other id gets an empty string.
    switch (instrumentId)
    {
    case 3: return "2.2";
    case 6: return "3.3";
    case 60: return "1.1.1.1";
    default: return {};
    }
}

BasicPresetManager::BasicPresetManager() : IPresetManager(std::make_unique<PresetLoader>(this))
{
    // Set in the body, once the base manager is constructed and can take ownership of the wrapper.
    SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>(this));
}

BasicPresetManager::~BasicPresetManager() = default;
} // namespace JuceVelmoraLib
