/*
 * Runs a poly limiter built from small XML descriptions against a recording parameter manager. The
 * fixture registers the parameters such a description refers to; the tests create a limiter,
 * activate it with SetInstrument and then edit the poly selection. Expected values are normalized
 * list positions, item index divided by the last index, so the third of four items is 2/3.
 * SetInstrument has to come before the edits, because a limiter set to instrument 0 ignores them.
 */
#include "wrapperlib/src/actions/PolyLimiter.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
struct PolyTest : ActionTest
{
    PolyTest()
    {
        // Legato counts as one voice, and the last two items name 4 and 8 with and without the
        // word, so the tests cover how a voice count is taken from an item's text.
        poly = manager.AddList("Poly", Internal(1), {"Mono", "Legato", "4 voices", "8"});
        unison = manager.AddList("Unison", Internal(2), {"1", "2", "4"});
        display = manager.AddList("Display", Internal(3), {"1", "2", "4", "8"});
        reserved = manager.AddFloat("PolyLimiter", Internal(90));
        budget = manager.AddFloat("PolyBudget", Internal(91));
        manager.mReserved[{PolyLimiter::kReservedPolyLimiter, 0}] = reserved;
        manager.mReserved[{PolyLimiter::kReservedPolyBudget, 0}] = budget;
        // The XML names its instrument by display name, so the name is taken from the catalog
        // entry whose id the tests pass to SetInstrument.
        name = JuceVelmoraLib::PresetCatalog::GetDisplayName(JuceVelmoraLib::PresetCatalog::kProductId, true);
    }
    std::unique_ptr<PolyLimiter> Make(const std::string& attributes, const std::string& polyName = "Poly")
    {
        Xml xml("<poly_limiter poly_display_param=\"Display\"><instrument name=\"" + name + "\" poly_param=\"" +
                polyName + "\" unison_param=\"Unison\" max_allowed_cpu=\"50\" " + attributes + "/></poly_limiter>");
        return PolyLimiter::Create(
            xml.Root(), 0, &manager, [this](uint32_t, const std::string& n) { return manager.Resolve(n); }, context);
    }
    ParamId poly, unison, display, reserved, budget;
    std::string name;
};

TEST_F(PolyTest, UnlimitedDisplayFollowsThePolySelection)
{
    auto limiter = Make("max_voices=\"0\"");
    limiter->SetInstrument(JuceVelmoraLib::PresetCatalog::kProductId, 0);
    manager.Edit(poly, 1.0f);
    EXPECT_FLOAT_EQ(manager.Get(display), 1.0f) << "8 voices";
    manager.Edit(poly, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(manager.Get(display), 0.0f) << "Legato is one voice";
    manager.Edit(poly, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(manager.Get(display), 2.0f / 3.0f);
    for (const Write& write : manager.mWrites)
        if (write.mSource == limiter->GetChangeSource())
        {
            EXPECT_TRUE(write.mId == display || write.mId == poly || write.mId == unison);
        }
}

TEST_F(PolyTest, UnisonLimitsThePolyphony)
{
    auto limiter = Make("max_voices=\"8\" budget=\"300\"");
    manager.Init(unison, ParamValue(1.0f));
    manager.Init(poly, ParamValue(1.0f));
    limiter->SetInstrument(JuceVelmoraLib::PresetCatalog::kProductId, 1);
    // The budget attribute is published divided by 1000: 300 becomes 0.3.
    EXPECT_FLOAT_EQ(manager.Get(budget), 0.3f);
    EXPECT_FLOAT_EQ(limiter->GetLimitedPolySelection(), 1.0f / 3.0f) << "8 / 4 = 2 voices: falls back to Legato";
    EXPECT_FLOAT_EQ(manager.Get(poly), 1.0f) << "the selection itself is only re-sent";
    const size_t before = manager.mWrites.size();
    manager.Edit(poly, 1.0f);
    // The edit itself is one write, as the last check of this test shows, so at most two more may
    // follow. The limiter re-sends the selection and must not keep answering its own writes.
    EXPECT_LT(manager.mWrites.size() - before, 4u);

    limiter->SetInstrument(0, 0);
    manager.ClearLog();
    manager.Edit(poly, 0.0f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "instrument 0 leaves it inactive";
}

TEST_F(PolyTest, ZeroVoiceItemsAndNonInternalPolyDoNotCrash)
{
    manager.AddList("Unison0", Internal(4), {"0", "2"});
    Xml xml("<poly_limiter poly_display_param=\"Display\"><instrument name=\"" + name +
            "\" poly_param=\"Poly\" unison_param=\"Unison0\" max_voices=\"8\" max_allowed_cpu=\"50\"/></poly_limiter>");
    auto limiter = PolyLimiter::Create(
        xml.Root(), 0, &manager, [this](uint32_t, const std::string& n) { return manager.Resolve(n); }, context);
    manager.Init(poly, ParamValue(1.0f));
    limiter->SetInstrument(JuceVelmoraLib::PresetCatalog::kProductId, 0);
    EXPECT_FLOAT_EQ(limiter->GetLimitedPolySelection(), 1.0f) << "a \"0\" unison counts as one voice: g = 8";

    manager.AddList("VstPoly", MakeParamId(0, 7, false), {"1", "2"});
    auto vst = Make("max_voices=\"4\"", "VstPoly");
    EXPECT_NO_THROW(vst->SetInstrument(JuceVelmoraLib::PresetCatalog::kProductId, 0));
    // The limit of 4 voices is published as 4 / 512, and on the display list "4" is index 2 of 3,
    // hence 2/3.
    EXPECT_FLOAT_EQ(manager.Get(reserved), 4.0f / 512.0f);
    EXPECT_FLOAT_EQ(manager.Get(display), 2.0f / 3.0f) << "the display shows max voices";
}

TEST_F(PolyTest, CreationErrors)
{
    EXPECT_EQ(ErrorOf([&] { Make("max_voices_single=\"4\""); }),
              "PolyLimiter: " + name + ": max_voices_multi required if you have max_voices_single");
    Xml unknown(R"(<poly_limiter><instrument name="NoSuchInstrument" max_allowed_cpu="1"/></poly_limiter>)");
    // The resolver is empty because the instrument name is refused without any parameter name
    // being looked up.
    EXPECT_EQ(ErrorOf([&] { PolyLimiter::Create(unknown.Root(), 0, &manager, {}, context); }),
              "poly_limiter: Unknown instrument \"NoSuchInstrument\".");
}
} // namespace
