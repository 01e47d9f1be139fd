// The developer-mode marker files: the bytes as "sounddesignmode.txt", which makes the sound-design mode
// available, active unless its first byte is "0"; and as the tooltip and debug markers, which are on whatever
// they hold.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/DeclarativeUI/DeveloperModes.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"

#include <cstdlib>
#include <string>

// Writes the same bytes under one marker name after another and asks the matching reader after
// each write, so every check depends on the write just before it. The first read goes through the
// combined modes, the later ones through a path and a mode name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs once per process, before the marker folder is first asked for,
    // so the markers land in the scratch folder.
    static const bool ownFolder = [] {
        ::setenv("ZORVEK_PROGRAMDATA", (fuzz::Scratch().Path() / "data").c_str(), 1);
        return true;
    }();
    (void)ownFolder;
    const std::filesystem::path folder = JuceVelmoraLib::GetDeveloperMarkerFolder();
    // WriteInput takes a path relative to the scratch folder, so the marker folder is turned back
    // into one.
    const std::string relative = std::filesystem::relative(folder, fuzz::Scratch().Path()).string();
    fuzz::WriteInput(relative + "/sounddesignmode.txt", data, size);
    const JuceVelmoraLib::DeveloperModes modes = JuceVelmoraLib::ReadDeveloperModes();
    if (!modes.mSoundDesignAvailable || modes.mValidatorActive)
        fuzz::Fail("a regular sound-design marker does not make the mode available");
    // The size is tested before the byte is read: "0" and "0abc" mean off, while "1", " 0" and an
    // empty file mean on.
    if (modes.mSoundDesignActive != !(size > 0 && data[0] == '0'))
        fuzz::Fail("the sound-design mode is on otherwise than the marker's first byte says");

    const std::string tooltip = fuzz::WriteInput(relative + "/tooltipmode.txt", data, size).string();
    std::string head;
    if (!JuceVelmoraLib::DeclarativeUI::ReadMarkerFile(tooltip, &head, 4) ||
        head != std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 4)))
        fuzz::Fail("a marker's first bytes read otherwise");
    fuzz::WriteInput(relative + "/debugmode.txt", data, size);
    if (!JuceVelmoraLib::DeclarativeUI::IsModeEnabled("debug"))
        fuzz::Fail("a regular debug marker does not turn the mode on");
    return 0;
}
