// The sound designer's readers of a chosen file: the first byte picks the comments import (a "path;comment"
// line per preset) or a bank import (as the instrument's "Default" template, or as a factory bank); the rest is
// the file. Whatever the file says, the presets written lie in the library and a file beside it stays as it was.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"
#include "testkit/SoundDesignerLibrary.h"

#include <juce_events/juce_events.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

namespace
{
namespace fs = std::filesystem;
using JuceVelmoraLib::SoundDesignManager::SoundDesignerModeController;

struct Rig
{
    Rig()
    {
        juce::MessageManager::getInstance();
        library = std::make_unique<sdtest::Library>(
            std::vector<JuceVelmoraLib::PresetData> {sdtest::Good("One"), sdtest::Good("Bass, Deep")});
        canary = library->dir.Path().parent_path() / (library->dir.Path().filename().string() + "-beside");
        std::ofstream(canary) << "keep";
        controller = std::make_unique<SoundDesignerModeController>(&library->manager, kInstrument);
        controller->mModulePath = (fuzz::Scratch().Path() / "module/plugin.so").string();
        controller->mResourcesFolder = (fuzz::Scratch().Path() / "resources").string();
        controller->mImportName = "Imported";
    }
    ~Rig()
    {
        std::error_code error;
        fs::remove(canary, error);
    }

    static constexpr int kInstrument = 87;
    std::unique_ptr<sdtest::Library> library;
    fs::path canary;
    std::unique_ptr<SoundDesignerModeController> controller;
};

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static Rig rig;
    SoundDesignerModeController& controller = *rig.controller;
    controller.mImportFilePath = fuzz::WriteInput("import/file", data + 1, size - 1).string();
    switch (data[0] % 3)
    {
    case 0: controller.StartTask([&] { controller.ImportComments(); }, false); break;
    case 1: controller.StartTask([&] { controller.ImportAsDefaultBank(); }, false); break;
    default: controller.StartTask([&] { controller.ImportAsFactoryBank(); }, false); break;
    }
    controller.DeliverFinishedTask();
    if (ReadText(rig.canary) != "keep")
        fuzz::Fail("an import wrote a file outside the library");
    // What a bank import added goes, so that every input starts from the same library.
    std::error_code error;
    const fs::path factory = rig.library->dir.Path() / "Zorvek/Factory";
    fs::remove_all(factory / "Imported", error);
    fs::remove(factory / "Factory/Default", error);
    return 0;
}
