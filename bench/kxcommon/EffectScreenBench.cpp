// The geometry of every effect screen for one frame at 600 x 200, each parameter moved between frames: goal
// under 0.2 ms a frame.

#include "kxcommon/src/KxCommon.h"
#include "kxcommon/src/gui/effects/IFXScreen.h"

#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/GuiFromXml.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// The test builder with the library's creator for the elements it does not know.
class KxBuilder : public testkit::gui::TestUIBuilder
{
public:
    using TestUIBuilder::TestUIBuilder;
    // Asks the library's creator first. Only when that returns null does the base builder get the
    // element, so the library wins for a tag that both could handle.
    SmartComponent* CreateCustomComponent(const Node* element, const std::string& title) override
    {
        if (SmartComponent* made = JuceVelmoraLib::KxCommon::CreateComponent(element, title, GetContext()))
            return made;
        return TestUIBuilder::CreateCustomComponent(element, title);
    }
};

// One screen of 600 x 200 with each role bound to a parameter of eight values of its own, ids from 1.
struct BenchRig
{
    // The context needs its parameter generator and id lookup before Build reads a description.
    // The lookup captures this, so a rig must stay where it was constructed.
    BenchRig() : mBuilder(&mPresets, &mRoot, 0)
    {
        mRoot.setSize(800, 400);
        auto& context = mBuilder.GetContext();
        context.mParamControllerGenerator = &mParameters;
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool&) {
            const auto found = mIds.find(name);
            return found == mIds.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(found->second);
        };
    }
    bool Build(const std::string& tag, const std::vector<std::string>& roles)
    {
        std::string children;
        for (const auto& role : roles)
        {
            // Taken before the role is inserted, so ids run on from the entries already in the
            // map: the four roles of reverbscreen get 1 to 4. The role name is both the key in
            // mIds and the param attribute of the child, which is how the lookup finds the id
            // again.
            const auto id = static_cast<std::int32_t>(mIds.size()) + 1;
            mIds[role] = id;
            auto& parameter = mParameters.mParameters[id];
            parameter.name = role;
            parameter.value = 0.5f;
            parameter.items = {"a", "b", "c", "d", "e", "f", "g", "h"};
            children += "<multiple_params title=\"" + role + "\" param=\"" + role + "\"/>";
        }
        return mFolder.Build(mBuilder, "<gui><components><" + tag +
                                           " title=\"s\" x=\"0\" y=\"0\" w=\"600\" h=\"200\">" + children + "</" + tag +
                                           "></components></gui>");
    }

    testkit::gui::FakeParameterControllerGenerator mParameters;
    std::map<std::string, std::int32_t> mIds;
    testkit::gui::DescriptionFolder mFolder;
    testkit::gui::FakePresetManager mPresets;
    JuceVelmoraLib::DeclarativeUI::SmartComponent mRoot {"View Component"};
    // Declared last because its constructor takes the addresses of mPresets and mRoot. Members are
    // destroyed in reverse order, so the builder also goes before both.
    KxBuilder mBuilder;
};

struct Screen
{
    const char* tag;
    std::vector<std::string> roles;
};

const Screen kScreens[] = {
    {"reverbscreen", {"Size", "DecayView", "DecayControl", "Damping"}},
    {"stereopanscreen", {"View", "Control"}},
    {"bitcrusherscreen", {"BitDepthView", "DownSampleView"}},
    {"multidistscreen", {"View", "DistoType"}},
    {"drivescreen", {"View"}},
    {"wavefolderscreen", {"FoldView", "FoldType"}},
    {"compressorscreen", {"ThresholdView", "RatioView", "RatioControl", "MakeUp"}},
    {"pitchshiftdelayscreen", {"TimeView", "PitchShift", "Feedback"}},
    {"flangerscreen", {"DelayView", "FeedbackView"}},
    {"corlachorusscreen", {"RateHzView", "DepthView"}},
    {"unison-screen", {"VoicesView", "VoicesControl", "DetuneView", "DetuneControl", "BlendView"}},
    {"delayscreen", {"TimeView", "FeedbackView", "StereoWidth"}},
};

void ScreenGeometry(benchmark::State& state)
{
    // Must come before the rig: JUCE's GUI subsystem has to be up before components are made, and
    // reverse destruction takes the rig down first.
    juce::ScopedJuceInitialiser_GUI gui;
    const Screen& screen = kScreens[state.range(0)];
    BenchRig rig;
    const std::string tag = screen.tag;
    if (!rig.Build(tag, screen.roles))
    {
        state.SkipWithError(rig.mBuilder.GetLastError().c_str());
        return;
    }
    // One past the last id, 5 for a screen of four roles, so the loop below visits ids 1 to 4.
    const auto id = static_cast<std::int32_t>(rig.mIds.size()) + 1;
    // "s" is the title Build gives to the screen element.
    auto* built = dynamic_cast<JuceVelmoraLib::KxCommon::IFXScreen*>(rig.mRoot.FindChild("s", true));
    float value = 0.0f;
    for (auto _ : state)
    {
        // Climbs by 0.01 and restarts at 0 once it reaches 1, so the value differs from one pass
        // to the next.
        value = value >= 1.0f ? 0.0f : value + 0.01f;
        for (std::int32_t i = 1; i < id; ++i)
        {
            // Written straight into the fake parameter, so the screen has to be told through
            // UpdateViewFromModel.
            rig.mParameters.mParameters[i].value = value;
            built->UpdateViewFromModel(i);
        }
        // The size change makes even the size-bound waves rebuild.
        built->LayoutChildren();
        built->UpdateCurve();
        // Keeps the compiler from treating the polygon as an unused result.
        benchmark::DoNotOptimize(built->GetCurvePolygon().data());
    }
    state.SetLabel(tag);
}
// Indices 0 to 11 cover the twelve entries of kScreens. An entry added there runs only if the
// upper bound grows too, and a bound past the table would read outside it.
BENCHMARK(ScreenGeometry)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
