// Preset files: the whole record, the identity alone and the factory-modified mark read from the bytes as a
// file, and an accepted record written back as a preset file that reads again.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using JuceVelmoraLib::PresetData;
    const std::filesystem::path path = fuzz::WriteInput("Zorvek/Fuzz/Input.preset", data, size);
    constexpr unsigned kFlags = PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert;

    JuceVelmoraLib::PresetDataId id;
    PresetData::ReadPresetId(path, id, kFlags);
    JuceVelmoraLib::PresetDataFactoryModified flag;
    JuceVelmoraLib::PresetArchive::Read(std::string_view(reinterpret_cast<const char*>(data), size), flag, "fuzz");

    PresetData record;
    if (!PresetData::ReadPresetFile(path, record, kFlags))
        return 0;
    const std::filesystem::path copy = fuzz::Scratch().Path() / "Zorvek/Fuzz/Copy.preset";
    if (!PresetData::WritePresetFile(copy, record))
        return 0; // a record the writer refuses (its own checks) is not a reader's fault
    PresetData again;
    if (!PresetData::ReadPresetFile(copy, again, 0))
        fuzz::Fail("a preset file written from an accepted one does not read");
    return 0;
}
