#pragma once

#include "jucevelmoralib/src/Preset/PresetData.h"

#include <string>
#include <string_view>

namespace JuceVelmoraLib
{
// The text archive of preset records: the content of preset files, of bank entries and of the plug-in
// state. Reads are all or nothing: on any failure the target keeps what it held.
class PresetArchive
{
public:
    // The archive text of one record. Writing also changes the record: NaN and infinite parameter values
    // become 0, and every identity's metadata map is refreshed from its typed fields ("Tags" removed).
    static std::string Write(PresetData& record);
    static std::string Write(const PresetDataFactoryModified& flag);

    // Reads one archive into the target. Members the archive's version does not carry keep the target's
    // values. On failure the target is unchanged and a CException names the cause.
    static void ReadOrThrow(std::string_view text, PresetData& record);
    static void ReadOrThrow(std::string_view text, PresetDataParseHelper& head);
    static void ReadOrThrow(std::string_view text, PresetDataFactoryModified& flag);

    // Same, but a failure is logged (category "preset", naming the source) and answered with false.
    static bool Read(std::string_view text, PresetData& record, std::string_view source = "preset");
    static bool Read(std::string_view text, PresetDataParseHelper& head, std::string_view source = "preset");
    static bool Read(std::string_view text, PresetDataFactoryModified& flag, std::string_view source = "preset");
};
} // namespace JuceVelmoraLib
