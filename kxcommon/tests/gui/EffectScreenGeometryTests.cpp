// Each screen built from its element with its roles bound computes the points its formulas give, read
// headless without any drawing; degenerate sizes, counts and attributes give no NaN or infinity.
#include "kxcommon/src/gui/effects/CompressorAndUnisonScreens.h"
#include "kxcommon/src/gui/effects/ModulationScreens.h"
#include "kxcommon/src/gui/effects/ReverbScreen.h"
#include "kxcommon/src/gui/effects/TimeScreens.h"
#include "kxcommon/src/gui/effects/WaveShaperScreens.h"

#include "kxcommon/tests/gui/ScreenGeometryCases.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace JuceVelmoraLib::KxCommon;
using kxtest::Binding;
using P = juce::Point<float>;

// A 300 x 100 screen of each kind, its roles bound to the values given.
TEST(EffectScreenGeometryTests, ScreensComputeTheirFormulasPoints)
{
    for (const auto& c : kxtest::ScreenGeometryCases())
    {
        kxtest::ScreenRig rig;
        auto& screen = rig.Make(c.tag, c.bindings, c.attributes);
        screen.RefreshAllParams();
        screen.UpdateCurve();
        kxtest::ExpectPoints(c, screen, "");
    }
}

// Widths of 1 and 2 pixels, ratios that leave no curve area, one voice, a step count of 1, fold type 5 and
// values that are not finite: every screen returns from its computation with finite geometry.
TEST(EffectScreenGeometryTests, DegenerateSizesAndValuesGiveFiniteGeometry)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* tag;
        std::vector<Binding> bindings;
    } screens[] = {
        {"reverbscreen", {{"Size", 0.5f}, {"DecayView", nan}, {"DecayControl"}, {"Damping", inf}}},
        {"stereopanscreen", {{"View", 0.3f}, {"Control"}}},
        {"bitcrusherscreen",
         {{"BitDepthView", 1.0f}, {"DownSampleView", nan}, {"DownSampleControl", 0.0f, 0, 0.0f, 0.0f}}},
        {"multidistscreen", {{"View", inf}, {"DistoType", 0.99f, 40}}},
        {"drivescreen", {{"View", nan}}},
        {"wavefolderscreen", {{"FoldView", 1.0f}, {"FoldType", 5.5f / 8.0f, 8}}},
        {"compressorscreen",
         {{"ThresholdView", 1.0f}, {"RatioView", 1.0f}, {"RatioControl", 0.0f, 0, 0.0f, 0.0f}, {"MakeUp", 1.0f}}},
        {"pitchshiftdelayscreen",
         {{"TimeSyncControl", 0.0f, 1}, {"Sync", 1.0f}, {"TimeSyncView", 1.0f}, {"Feedback", nan}}},
        {"flangerscreen", {{"DelayView", inf}, {"FeedbackView", nan}}},
        {"corlachorusscreen", {{"Sync", 1.0f, 2}, {"DepthView", inf}}},
        {"unison-screen",
         {{"VoicesView", 0.0f, 1}, {"VoicesControl"}, {"DetuneView", nan}, {"DetuneControl"}, {"BlendView", inf}}},
        {"delayscreen", {{"TimeSyncControl", 0.0f, 1}, {"TimeView", 0.0f}, {"FeedbackView", nan}, {"Pingpong", 1.0f}}},
    };
    const struct
    {
        int width;
        int height;
        const char* attributes;
    } sizes[] = {{1, 1, ""},    {2, 2, ""},
                 {2, 100, ""},  {300, 100, R"(padding-x-ratio="0.6" padding-y-ratio="0.6")"},
                 {300, -1, ""}, {-1, 100, ""}};
    for (const auto& screen : screens)
        for (const auto& size : sizes)
        {
            kxtest::ScreenRig rig;
            // -1: built at 300 x 100, then resized to nothing that way.
            auto& built = rig.Make(screen.tag, screen.bindings, size.attributes, size.width < 0 ? 300 : size.width,
                                   size.height < 0 ? 100 : size.height);
            if (size.width < 0 || size.height < 0)
                built.setSize(std::max(size.width, 0), std::max(size.height, 0));
            built.RefreshAllParams();
            built.UpdateCurve();
            const std::vector<float> geometry = built.GetGeometry();
            EXPECT_TRUE(AllFinite(geometry))
                << screen.tag << " " << size.width << " x " << size.height << " " << size.attributes;
            EXPECT_LT(geometry.size(), 20000u) << screen.tag;
            // The picture of such a screen paints without trouble.
            juce::Image image(juce::Image::ARGB, std::max(size.width, 1), std::max(size.height, 1), true);
            juce::Graphics g(image);
            built.PaintComponent(g);
        }
    // The fold type is taken into the three tables, the one-voice screen has its three bars.
    kxtest::ScreenRig folder;
    auto& fold = folder.Make<WaveFolderScreen>("wavefolderscreen", {{"FoldView", 1.0f}, {"FoldType", 5.5f / 8.0f, 8}});
    fold.RefreshAllParams();
    EXPECT_EQ(fold.GetFoldType(), 5);
    EXPECT_EQ(&WaveFolderScreen::FoldTable(5), &WaveFolderScreen::FoldTable(2));
    kxtest::ScreenRig delay;
    auto& taps = delay.Make<DelayScreen>("delayscreen", {{"TimeSyncControl", 0.0f, 1}, {"TimeView", 0.0f}});
    EXPECT_FLOAT_EQ(taps.GetStepCount(), 2.0f);
}
