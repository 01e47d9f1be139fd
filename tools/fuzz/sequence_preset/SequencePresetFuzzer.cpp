// Sequence presets: the bytes as a sequence file applied to the step parameters by the sequence manager, first
// as a preview, which a revert undoes, then as a load. Every value applied is a normalised value in range, the
// revert brings back every value from before the preview, and the manager never throws to its caller.
#include "tools/fuzz/FuzzScratch.h"

#include "testkit/gui/FakeParameterController.h"
#include "zorvek3/src/controller/widgets/RevertibleMiniPresetManager.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
using Manager = Zorvek3::RevertibleMiniPresetManager;

enum : std::int32_t
{
    kPath = 1,
    kPreviewPath,
    kPresetLoading,
    kSequenceLoading,
    kDisplayName,
    kModified,
    kFirstStep
};

// The product's sequence parameters: pitch, octave, velocity, slide and state of 16 steps, and the length.
struct Rig
{
    Rig()
    {
        const auto data = [this](std::int32_t id, const char* name, std::size_t size) {
            testkit::gui::FakeParameter& p = mParameters.mParameters[id];
            p.name = name;
            p.dataSize = size;
        };
        data(kPath, "SequencePath", 1024);
        data(kPreviewPath, "SequencePreviewPath", 1024);
        data(kDisplayName, "SequenceDisplayName", 128);
        mParameters.mParameters[kPresetLoading].name = "PresetLoading";
        mParameters.mParameters[kSequenceLoading].name = "SequenceLoading";
        mParameters.mParameters[kModified].name = "SequenceModified";
        std::vector<Manager::MiniPresetParam> params;
        std::vector<std::int32_t> ids {kPath, kPreviewPath, kPresetLoading, kSequenceLoading, kDisplayName, kModified};
        std::int32_t id = kFirstStep;
        const auto step = [&](const std::string& key, std::vector<std::string> items) {
            testkit::gui::FakeParameter& p = mParameters.mParameters[id];
            p.name = key;
            p.items = std::move(items);
            params.push_back({key, id, {}});
            ids.push_back(id++);
        };
        for (int n = 1; n <= 16; ++n)
        {
            const std::string s = std::to_string(n);
            step("Pitch" + s, {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C+"});
            step("Octave" + s, {"-1", "0", "+1", "+2"});
            step("Velocity" + s, {});
            step("Slide" + s, {});
            step("State" + s, {"Off", "On", "Tie"});
        }
        step("Length", {});
        mManager = std::make_unique<Manager>("SequencePresets", kPath, kPresetLoading, std::move(params), &mParameters,
                                             ids, nullptr);
        mManager->mLoadPreviewParam = kPreviewPath;
        mManager->mSequenceLoadingParam = kSequenceLoading;
        mManager->mDisplayNameParam = kDisplayName;
        mManager->mModifiedParam = kModified;
        mInitial = mParameters.mParameters;
    }

    // Sets a path parameter and tells the manager, as the plug-in's write of it does.
    void Apply(std::int32_t id, const std::string& path)
    {
        mParameters.mParameters[id].data = path;
        mManager->UpdateViewFromModel(id);
    }

    void CheckSteps(const char* when) const
    {
        for (const auto& [id, p] : mParameters.mParameters)
            if (id >= kFirstStep && !(std::isfinite(p.value) && p.value >= 0.0f && p.value <= 1.0f))
                fuzz::Fail((std::string("a step value out of range after the ") + when + ": " + p.name).c_str());
    }

    testkit::gui::FakeParameterControllerGenerator mParameters;
    std::unique_ptr<Manager> mManager;
    std::map<std::int32_t, testkit::gui::FakeParameter> mInitial;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    const std::string path = fuzz::WriteInput("Sequences/Input.xml", data, size).string();
    for (auto& [id, p] : rig.mParameters.mParameters)
        p.value = rig.mInitial[id].value;
    // Values of their own that a revert must bring back.
    for (auto& [id, p] : rig.mParameters.mParameters)
        if (id >= kFirstStep)
            p.value = float((id * 7) % 11) / 10.0f;
    std::map<std::int32_t, float> before;
    for (const auto& [id, p] : rig.mParameters.mParameters)
        before[id] = p.value;

    rig.mManager->SetValidation();
    rig.Apply(kPreviewPath, path);
    rig.CheckSteps("preview");
    rig.mManager->ResetState();
    for (const auto& [id, p] : rig.mParameters.mParameters)
        if (id >= kFirstStep && p.value != before[id])
            fuzz::Fail(("the revert of a preview left another value in " + p.name).c_str());

    rig.Apply(kPath, path);
    rig.CheckSteps("load");
    rig.Apply(kPath, "");
    rig.Apply(kPreviewPath, "");
    rig.mParameters.mJournal.clear();
    rig.mParameters.mBindings.clear();
    return 0;
}
