// The XML parser over the bytes in memory (both option sets) and as a file, and the readers of XML files
// built on it: the preferences, the MIDI configurations (a state's text, an imported file, a user file with
// its includes), the featured-presets list and the legacy playlists.
#include "tools/fuzz/FuzzScratch.h"

#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/UserPresets/PlaylistLegacyImporter.h"
#include "wrapperlib/src/Params/Preferences.h"
#include "wrapperlib/src/VST3/DefaultPresets.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace
{
template <typename Call>
void Quietly(Call&& call)
{
    try
    {
        call();
    }
    catch (const std::exception&)
    {
        // A parse error is the reader's answer to bad input.
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Quietly([&] { xml_tools::LoadXmlFromString(text, true); });
    Quietly([&] { xml_tools::LoadXmlFromString(text, false); });
    const std::filesystem::path file = fuzz::WriteInput("input.xml", data, size);
    Quietly([&] {
        std::unique_ptr<xml_tools::XmlDocument> document;
        xml_tools::LoadXmlFromFile(file, document);
    });

    const std::filesystem::path prefs = fuzz::WriteInput("prefs/plugin.pref.xml", data, size);
    WrapperLib::Preferences preferences;
    preferences.SetPrefFileFolder(prefs.parent_path().string());
    preferences.Load();

    const std::string folder = fuzz::Scratch().Path().string();
    {
        JuceVelmoraLib::MidiConfigManager configs(folder + "/resources", folder + "/tmp");
        configs.SetCurrentMIDIConfigFromXml(text);
        std::string name;
        configs.ImportMIDIConfigFromFile(file.string(), name);
        const std::filesystem::path user = fuzz::WriteInput("tmp/user.midi.xml", data, size);
        configs.LoadMIDIConfigs(user.string(), false);
        configs.GetCurrentMIDIConfigAsXml();
    }

    fuzz::WriteInput("presets/Zorvek/presets.featured.xml", data, size);
    WrapperLib::FindDefaultPresetPath("Zorvek", folder + "/presets", "presets.featured.xml", "Factory", "");

    std::vector<JuceVelmoraLib::UserPresets::LegacyPlaylist> playlists;
    JuceVelmoraLib::UserPresets::PlaylistLegacyImporter::ParseFromFile(playlists, file.string());
    return 0;
}
