#pragma once
// The sample files of presets leaving or entering the system: the sample settings read from an instrument's
// actions file, and the export, import and hardware collection of one preset's samples.
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class PresetData;
}

namespace WrapperLib
{
class SampleExportHelper
{
public:
    // Reads the settings of the first "samplesmanager" element, following includes; found stays false when
    // there is none. Errors throw CException.
    static void ReadSettings(SampleSettings& settings, bool& found, const std::string& actionsFile,
                             const ActionNode& root, JuceVelmoraLib::BasicShared& context, int instrumentId);
    // The same from the actions file at the path, with its "syntax_version" and a context of its own. False when
    // the file has no "samplesmanager" element; an unreadable file, malformed XML or a missing "rootnode" throw
    // CException. The settings are only written when found.
    static bool ReadSettingsFromFile(SampleSettings& settings, const std::string& actionsFile, int instrumentId);
};

// One exported file: (source, destination relative to the bank root, base folder).
using ExportFileList = std::vector<JuceVelmoraLib::FileToExport>;

namespace SampleFiles
{
// kick.wav and 2 give kick_2.wav; a path without extension gets "_2" at its end.
std::filesystem::path MakeNumberedPath(const std::filesystem::path& path, int n);
void CollectPresetSamplesForExport(JuceVelmoraLib::PresetData& preset, ExportFileList& files,
                                   const SampleSettings& settings, const std::string& keyPrefix, bool override);
void RelocateImportedPresetSamples(JuceVelmoraLib::PresetData& preset, std::vector<JuceVelmoraLib::FileToImport>& files,
                                   const SampleSettings& settings, const std::string& keyPrefix);
void CollectPresetSamplesForHardware(JuceVelmoraLib::PresetData& preset, ExportFileList& files,
                                     const SampleSettings& settings, const std::string& keyPrefix);
} // namespace SampleFiles
} // namespace WrapperLib
