// The creator: element names to screens (exactly as written), the parameter-count checks of the reverb and
// unison screens, unknown roles, and the attributes each screen reads.
#include "kxcommon/src/gui/effects/CompressorAndUnisonScreens.h"
#include "kxcommon/src/gui/effects/ModulationScreens.h"
#include "kxcommon/src/gui/effects/ReverbScreen.h"
#include "kxcommon/src/gui/effects/TimeScreens.h"
#include "kxcommon/src/gui/effects/WaveShaperScreens.h"

#include "kxcommon/tests/gui/ScreenRig.h"

#include "testkit/XmlDocument.h"

#include <typeinfo>

using namespace JuceVelmoraLib::KxCommon;
using kxtest::Binding;

// Builds effect screens from small XML elements through a ScreenRig and checks what the build
// yields. Make returns a finished screen whose type, padding, colours and mapped values are then
// read; TryBuild reports a refused element as false and leaves the message in Error. Tests of
// values that come from parameters call RefreshAllParams first, so that the bound values reach the
// screen before its getters are read. Rigs are local to a test or a loop pass, so no parameter or
// screen carries over between cases.
TEST(EffectScreenCreationTests, ElementNamesSelectTheirScreens)
{
    const struct
    {
        const char* tag;
        const char* role;
        // A reference is enough here, since type_info objects live until the program ends.
        const std::type_info& type;
    } cases[] = {
        {"stereopanscreen", "View", typeid(StereoPanScreen)},
        {"drivescreen", "View", typeid(DriveScreen)},
        {"multidistscreen", "DistoType", typeid(MultiDistScreen)},
        {"bitcrusherscreen", "DownSampleControl", typeid(BitCrusherScreen)},
        {"wavefolderscreen", "FoldType", typeid(WaveFolderScreen)},
        {"compressorscreen", "MakeUp", typeid(CompressorScreen)},
        {"delayscreen", "Pingpong", typeid(DelayScreen)},
        {"pitchshiftdelayscreen", "Offset", typeid(PitchShiftDelayScreen)},
        {"flangerscreen", "FeedbackControl", typeid(FlangerScreen)},
        {"corlachorusscreen", "DepthControl", typeid(CorlaChorusScreen)},
    };
    for (const auto& c : cases)
    {
        kxtest::ScreenRig rig;
        auto& screen = rig.Make(c.tag, {{c.role, 0.5f, 4}});
        // typeid on a reference to a polymorphic object gives its dynamic type, so a class derived
        // from the expected one would fail too.
        EXPECT_EQ(typeid(screen), c.type) << c.tag;
        EXPECT_TRUE(screen.IsOpenGLRendered()) << c.tag;
        EXPECT_EQ(screen.GetNameUtf8(), "s") << c.tag;
    }
    kxtest::ScreenRig rig;
    auto& context = rig.mBuilder.GetContext();
    // Near misses must give null, not a screen: the first three differ from real tags in letter
    // case alone, and the last lacks the hyphen of "unison-screen".
    for (const char* text :
         {"<ReverbScreen/>", "<reverbScreen/>", "<DriveScreen/>", "<somethingelse/>", "<unisonscreen/>"})
    {
        testkit::XmlDocument document(text);
        EXPECT_EQ(CreateComponent(document.First(), "x", context), nullptr) << text;
    }
}

TEST(EffectScreenCreationTests, ReverbAndUnisonCheckTheirParameterCounts)
{
    // Three of the four roles; "DecayControl" is the one left out.
    const std::vector<Binding> reverb3 = {{"Size"}, {"DecayView"}, {"Damping"}};
    kxtest::ScreenRig rig;
    EXPECT_FALSE(rig.TryBuild("reverbscreen", reverb3));
    EXPECT_NE(rig.Error().find("[ReverbScreen] reverbscreen should declare 4 parameter (no more no less)"),
              std::string::npos)
        << rig.Error();
    // A refused build must leave no half-made screen to be found under its name.
    EXPECT_EQ(rig.Find("s"), nullptr);
    kxtest::ScreenRig four;
    EXPECT_TRUE(four.TryBuild("reverbscreen", {{"Size"}, {"DecayView"}, {"DecayControl"}, {"Damping"}}))
        << four.Error();

    kxtest::ScreenRig unison;
    // Four of the five roles, without "BlendView". The expected text is matched to the letter,
    // including the double space before "DetuneControl".
    EXPECT_FALSE(
        unison.TryBuild("unison-screen", {{"VoicesView"}, {"VoicesControl"}, {"DetuneView"}, {"DetuneControl"}}));
    EXPECT_NE(
        unison.Error().find("UnisonScreen now needs 5 params : Voice View, VoicesControl, DetuneView,  DetuneControl, "
                            "BlendView (in this order)"),
        std::string::npos)
        << unison.Error();
}

TEST(EffectScreenCreationTests, AnUnknownRoleFailsTheBuild)
{
    kxtest::ScreenRig rig;
    // "View" is a role this screen takes, so the failure comes from "Volume" alone; the message
    // starts with the component's name, "s".
    EXPECT_FALSE(rig.TryBuild("drivescreen", {{"View"}, {"Volume"}}));
    EXPECT_NE(rig.Error().find("s : unsupported parameter Volume"), std::string::npos) << rig.Error();
}

TEST(EffectScreenCreationTests, AttributesAndTheirDefaults)
{
    // The element's ratios override the screen's own defaults; the unison screen reads nothing.
    kxtest::ScreenRig drive;
    auto& driveScreen = drive.Make("drivescreen", {{"View"}}, R"(padding-x-ratio="0.25" alpha-color="FF00FF00")");
    // The rig's default screen is 300 x 100: 0.25 * 300 = 75 across, while the height keeps the
    // default, 10 of 100.
    EXPECT_FLOAT_EQ(driveScreen.GetPaddingX(), 75.0f);
    EXPECT_FLOAT_EQ(driveScreen.GetPaddingY(), 10.0f);
    EXPECT_EQ(driveScreen.GetCurveColour(), juce::Colour(0xFF00FF00u));

    kxtest::ScreenRig unison;
    auto& unisonScreen = unison.Make(
        "unison-screen", {{"VoicesView"}, {"VoicesControl"}, {"DetuneView"}, {"DetuneControl"}, {"BlendView"}},
        R"(alpha-color="FF00FF00" padding-x-ratio="0.3")");
    // The unset value, transparent white, shows that the attribute was not read. Likewise the
    // padding stays at 18, where a ratio of 0.3 would give 0.3 * 300 = 90.
    EXPECT_EQ(unisonScreen.GetAlphaColour().getARGB(), 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(unisonScreen.GetPaddingX(), 18.0f);

    // Fixed-ratio screens ignore the ratios; an alpha colour equal to the unset value is no colour.
    kxtest::ScreenRig reverb;
    auto& reverbScreen = reverb.Make("reverbscreen", {{"Size"}, {"DecayView"}, {"DecayControl"}, {"Damping"}},
                                     R"(padding-x-ratio="0.3" alpha-color="00FFFFFF")");
    // Again 90 would mean that the ratio had been taken. The curve stays opaque red because
    // 00FFFFFF counts as unset.
    EXPECT_FLOAT_EQ(reverbScreen.GetPaddingX(), 24.0f);
    EXPECT_EQ(reverbScreen.GetCurveColour(), juce::Colour(0xFFFF0000u));

    kxtest::ScreenRig flanger;
    EXPECT_FLOAT_EQ(
        flanger.Make<FlangerScreen>("flangerscreen", {{"DelayView"}}, R"(line-thickness="5")").GetLineThickness(),
        5.0f);
    kxtest::ScreenRig chorus;
    EXPECT_EQ(chorus.Make<CorlaChorusScreen>("corlachorusscreen", {{"DepthView"}}, R"(depth-color="8000FF00")")
                  .GetDepthColour(),
              juce::Colour(0x8000FF00u));

    // The slot takes a hexadecimal colour.
    kxtest::ScreenRig slot;
    auto& slotScreen = slot.Make("drivescreen", {{"View"}});
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    // An assertion that stops the test, because the next line dereferences the entry.
    ASSERT_TRUE(slotScreen.GetSlot("SetAlphaColor", entry));
    (*entry.GetSlotCallable<void(const std::string&)>())("FF123456");
    EXPECT_EQ(slotScreen.GetCurveColour(), juce::Colour(0xFF123456u));
}

TEST(EffectScreenCreationTests, BitCrusherMappingsFollowTheControls)
{
    // A bound control lends its knob mapping unless the built-in one is asked for.
    kxtest::ScreenRig rig;
    // The control's last two numbers are its range, 2 to 4, so the view's 0.5 reads as 2 + 0.5 *
    // (4 - 2) = 3.
    auto& bound = rig.Make<BitCrusherScreen>("bitcrusherscreen",
                                             {{"BitDepthView", 0.5f}, {"BitDepthControl", 0.0f, 0, 2.0f, 4.0f}});
    bound.RefreshAllParams();
    EXPECT_FLOAT_EQ(bound.GetBitDepth(), 3.0f);
    kxtest::ScreenRig builtIn;
    auto& fixed = builtIn.Make<BitCrusherScreen>("bitcrusherscreen",
                                                 {{"BitDepthView", 0.5f}, {"BitDepthControl", 0.0f, 0, 2.0f, 4.0f}},
                                                 R"(default-bitdepth-mapping="true")");
    fixed.RefreshAllParams();
    // The same bindings would give 3 through the control's range; 8.75 can come only from the
    // built-in mapping.
    EXPECT_FLOAT_EQ(fixed.GetBitDepth(), 8.75f);
    // A control's change alone redraws nothing.
    fixed.UpdateCurve();
    builtIn.Set(fixed, "BitDepthControl", 1.0f);
    EXPECT_FALSE(fixed.IsCurveDirty());
    builtIn.Set(fixed, "BitDepthView", 1.0f);
    EXPECT_TRUE(fixed.IsCurveDirty());
    // At full value the control's range would give 4; the built-in mapping falls as the value
    // rises, from 8.75 at 0.5 to 1.5 at 1.
    EXPECT_FLOAT_EQ(fixed.GetBitDepth(), 1.5f);
}

TEST(EffectScreenCreationTests, CompressorRatioReadsThroughTheRatioControlsMapping)
{
    // The shown ratio goes through "RatioControl"'s mapping, never through another role's.
    kxtest::ScreenRig rig;
    // Ratio: 1 + 0.5 * (21 - 1) = 11. Read through the threshold's 0 to 100 it would be 50, so a
    // mix-up of roles shows at once.
    auto& bound = rig.Make<CompressorScreen>(
        "compressorscreen",
        {{"ThresholdView", 0.5f, 0, 0.0f, 100.0f}, {"RatioView", 0.5f}, {"RatioControl", 0.0f, 0, 1.0f, 21.0f}});
    bound.RefreshAllParams();
    EXPECT_FLOAT_EQ(bound.GetRatio(), 11.0f);
    // Without the control the ratio stays at 1, even with the threshold's mapping at hand.
    kxtest::ScreenRig unbound;
    auto& alone = unbound.Make<CompressorScreen>("compressorscreen",
                                                 {{"ThresholdView", 0.5f, 0, 0.0f, 100.0f}, {"RatioView", 0.5f}});
    // The view's value still arrives with no control to map it, and the refresh must cope with
    // that without throwing.
    EXPECT_NO_THROW(alone.RefreshAllParams());
    EXPECT_FLOAT_EQ(alone.GetRatio(), 1.0f);
}
