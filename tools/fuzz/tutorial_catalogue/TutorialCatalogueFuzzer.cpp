// The tutorial catalogue's reader: the bytes as the one tutorial file of the tutorials folder, read as the
// catalogue reads it at an opening. A faulty file is rejected (or its description error thrown) and the read
// gives at most that one tutorial, named after its file; a screen's preset always lies inside the preset root.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Tutorials/TutorialCatalogue.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"

#include <exception>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    const fs::path folder = fuzz::Scratch().Path() / "tutorials";
    const fs::path presets = fuzz::Scratch().Path() / "preset";
    static const bool preset = [&] {
        fs::create_directories(presets / "Bank");
        const uint8_t x = 'x';
        fuzz::WriteInput("preset/Bank/Lead.preset", &x, 1);
        return true;
    }();
    (void)preset;
    fuzz::WriteInput("tutorials/01_Fuzzed.xml", data, size);

    JuceVelmoraLib::DeclarativeUI::SShared context;
    context.mParamIdLookup = [](const std::string&, const std::string& name, bool& found) -> std::uint32_t {
        found = name == "Cutoff";
        return found ? 7u : 0xFFFFFFFFu;
    };
    std::vector<JuceVelmoraLib::TutoFileEntry> entries;
    JuceVelmoraLib::ListTutorialFiles(folder.string(), entries);
    if (entries.size() != 1)
        fuzz::Fail("the tutorial file is not listed once");
    JuceVelmoraLib::TutoCatalogue catalogue;
    try
    {
        JuceVelmoraLib::ReadTutorialCatalogue(entries, catalogue, context, presets.string());
    }
    catch (const std::exception&)
    {
        return 0; // an error of the description itself ends the read
    }
    if (catalogue.tutorials.size() > 1)
        fuzz::Fail("one file gave more than one tutorial");
    for (const JuceVelmoraLib::Tutorial& tutorial : catalogue.tutorials)
    {
        if (tutorial.path != entries.front().path)
            fuzz::Fail("a tutorial names another file than its own");
        for (const JuceVelmoraLib::TutoScreen& screen : tutorial.screens)
            if (!screen.preset.empty() && !JuceVelmoraLib::IsInside(presets, screen.preset))
                fuzz::Fail("a screen's preset lies outside the preset root");
    }
    return 0;
}
