// The dispersion panel's import: the bytes as an import text applied to a panel of three dispersion parameters
// over four voices. Every value a line writes is a finite number, at most one per voice, and only a
// dispersion parameter is written.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/widgets/panels/DispersionPanel.h"
#include "testkit/gui/FakeParameterController.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kVoices = 4;
// The selection parameter has id 10 and the dispersion parameters 11 to 13.
constexpr std::int32_t kSelection = 10;

// One panel with its parameter table, and a copy of that table to reset from. The panel is
// declared last, so it is destroyed before the table it was given a pointer to.
struct Rig
{
    Rig()
    {
        // Creates JUCE's message manager on this thread before the panel is built.
        juce::MessageManager::getInstance();
        testkit::gui::FakeParameter& selection = mParameters.mParameters[kSelection];
        selection.name = "Sel";
        selection.items = {"Cutoff", "Pitch", "Pan"};
        std::vector<std::int32_t> ids {kSelection};
        std::vector<std::string> titles {JuceVelmoraLib::DispersionPanel::kSelectionTitle};
        for (std::int32_t i = 1; i <= 3; ++i)
        {
            testkit::gui::FakeParameter& parameter = mParameters.mParameters[kSelection + i];
            parameter.name = "D" + std::to_string(i);
            // Four voices of four bytes each: 16 zero bytes, which read as four values of 0.0.
            parameter.dataSize = kVoices * sizeof(float);
            parameter.data.assign(parameter.dataSize, '\0');
            ids.push_back(kSelection + i);
            titles.push_back(parameter.name);
        }
        // Copied once the table is complete but before the panel exists, so nothing the panel does
        // can enter the starting values.
        mInitial = mParameters.mParameters;
        mPanel = std::make_unique<JuceVelmoraLib::DispersionPanel>("p", kVoices, ids, titles, &mParameters);
    }

    testkit::gui::FakeParameterControllerGenerator mParameters;
    std::map<std::int32_t, testkit::gui::FakeParameter> mInitial;
    std::unique_ptr<JuceVelmoraLib::DispersionPanel> mPanel;
};
} // namespace

// Resets the shared table, imports the bytes as text, then walks the whole table to see what the
// import left there. The panel is built once and serves every input, so the reset has to come
// before the import.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    // The controllers point at the table's entries: the values go back in place.
    for (const auto& [id, parameter] : rig.mInitial)
        rig.mParameters.mParameters[id].data = parameter.data;
    rig.mParameters.mJournal.clear();
    const int applied = rig.mPanel->ImportText(std::string(reinterpret_cast<const char*>(data), size));
    if (applied < 0)
        fuzz::Fail("a negative count of applied lines");
    for (const auto& [id, parameter] : rig.mParameters.mParameters)
    {
        if (id == kSelection)
        {
            if (parameter.data != rig.mInitial[id].data)
                fuzz::Fail("the import wrote the selection parameter");
            continue;
        }
        // The walk covers the live table and not the initial copy, so an entry that the import
        // added under a new id, such as 14, is caught here.
        if (id < kSelection || id > kSelection + 3)
            fuzz::Fail("the import wrote a parameter outside the panel");
        // Fewer values than voices are accepted, even none, but the size must be a whole number of
        // floats and at most 16 bytes.
        if (parameter.data.size() % sizeof(float) != 0 || parameter.data.size() > kVoices * sizeof(float))
            fuzz::Fail("a dispersion parameter holds more values than voices");
        for (size_t at = 0; at + sizeof(float) <= parameter.data.size(); at += sizeof(float))
        {
            float value = 0.0f;
            // The values lie in a byte string, so each is copied out instead of being read through
            // a float pointer.
            std::memcpy(&value, parameter.data.data() + at, sizeof(float));
            if (!std::isfinite(value))
                fuzz::Fail("an imported value is not finite");
        }
    }
    return 0;
}
