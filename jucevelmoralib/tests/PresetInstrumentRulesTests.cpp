// The instrument rule sets: advice, failed corrections and corrections of the working copy, over the
// cases that each set's rules single out; this product's own instrument has none.
#include "jucevelmoralib/src/SoundDesign/PresetValidation.h"

#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;

namespace
{
// One run of the rules: it holds the preset they read and correct, the two reports they fill and
// the changed flag. Check is called on the error report and receives the warnings, the preset and
// the flag by name, so after it the corrected values can be read with V.
struct RuleRun
{
    PresetValidationReport errors;
    PresetValidationReport warnings;
    PresetData preset;
    bool changed = false;

    // changedBefore starts the run with the flag already set, as if an earlier step had modified
    // the preset.
    explicit RuleRun(int32_t instrument, std::map<std::string, float> values = {}, bool changedBefore = false)
    {
        preset.mId.mInstrumentId = instrument;
        preset.mId.mName = "Lead";
        preset.mParamValues = std::move(values);
        changed = changedBefore;
    }
    // Returns the run itself, so that a test can chain Lines onto it.
    RuleRun& Check()
    {
        errors.CheckInstrumentRules(warnings, preset, changed);
        return *this;
    }
    // "W: advice" and "E: failed text" per code-17 finding, "E42"/"W41" for the others.
    std::vector<std::string> Lines() const
    {
        // Code-17 messages start with this head, for example "[Orvella] Lead". It is rebuilt from
        // the instrument's catalog name and the preset name given in the constructor, so changing
        // either one there changes what is cut off below.
        const std::string head = "[" + InstrumentCatalog::GetName(static_cast<uint32_t>(preset.mId.mInstrumentId)) +
                                 "] Lead";
        std::vector<std::string> lines;
        // The error report is walked first, so "E" lines come before "W" lines whatever their
        // codes. The expected lists and the front() check further down depend on this order.
        for (const auto& [report, tag] : {std::pair {&errors, "E"}, {&warnings, "W"}})
            for (const auto& [code, list] : report->Issues())
                for (const PresetValidationIssue& issue : list)
                {
                    // Other codes keep their whole message, head included, as in "E42: [Orvella]
                    // Lead".
                    if (code != 17)
                    {
                        lines.push_back(tag + std::to_string(code) + ": " + issue.mMessage);
                        continue;
                    }
                    std::string text = issue.mMessage.substr(head.size());
                    // After the head, advice continues with " - " and a failed correction with "
                    // (failed). ". Text that doesn't start with the first is assumed to have the
                    // second, and its 11 characters are dropped.
                    text = text.rfind(" - ", 0) == 0 ? text.substr(3) : text.substr(std::string(" (failed). ").size());
                    // The last character of the message, its closing full stop, is dropped: "[X]
                    // Lead - advice." becomes "W: advice".
                    lines.push_back(std::string(tag) + ": " + text.substr(0, text.size() - 1));
                }
        return lines;
    }
    // at() throws for a parameter that isn't in the working copy, so a check against 0 also shows
    // that the rules put an entry there.
    float V(const std::string& name) const { return preset.mParamValues.at(name); }
};

// Adds "FX 1", "FX 2" and so on, numbered from 1 in list order, to the given on/off switches.
std::map<std::string, float> FxSlots(std::vector<float> kinds, std::map<std::string, float> switches)
{
    std::map<std::string, float> values = std::move(switches);
    for (size_t i = 0; i < kinds.size(); ++i)
        values["FX " + std::to_string(i + 1)] = kinds[i];
    return values;
}
} // namespace

TEST(InstrumentRules, TheProductsOwnInstrumentHasNoneAndReadsNothing)
{
    RuleRun run(PresetCatalog::kProductId, {{"Cutoff", 0.5f}});
    run.Check();
    EXPECT_TRUE(run.Lines().empty());
    // Rules that read a missing parameter leave an entry for it in the map. A size still at 1
    // therefore shows that nothing was looked up.
    EXPECT_EQ(run.preset.mParamValues.size(), 1u);
    EXPECT_FALSE(run.changed);
}

TEST(InstrumentRules, EffectSlotsAreReorderedSoTheFifthKnobIsNotNeeded)
{
    const std::map<std::string, float> on {{"Flanger On/Off", 1},
                                           {"Phaser On/Off", 1},
                                           {"Chorus On/Off", 1},
                                           {"Delay On/Off", 1},
                                           {"Overdrive On/Off", 0}};
    {
        RuleRun run(14, FxSlots({0, 0.25f, 0.5f, 0.75f, 1}, on));
        EXPECT_TRUE(run.Check().Lines().empty()) << "slot 5 is off";
    }
    {
        // Here the effect in slot 5 is on, and the Chorus in slot 3 (value 0.5) is off. The
        // switched-off effect goes to slot 5 and the later ones move up: 0, 0.25, 0.5, 0.75, 1
        // becomes 0, 0.25, 0.75, 1, 0.5.
        auto switches = on;
        switches["Chorus On/Off"] = 0;
        switches["Overdrive On/Off"] = 1;
        RuleRun run(14, FxSlots({0, 0.25f, 0.5f, 0.75f, 1}, switches));
        EXPECT_EQ(
            run.Check().Lines(),
            (std::vector<std::string> {"W: FX 5 active will not be accessible on Tonarium - please reorder your fx"}));
        EXPECT_EQ((std::vector<float> {run.V("FX 1"), run.V("FX 2"), run.V("FX 3"), run.V("FX 4"), run.V("FX 5")}),
                  (std::vector<float> {0, 0.25f, 0.75f, 1, 0.5f}));
        EXPECT_TRUE(run.changed);
    }
    {
        // The value 0.25 stands in both slot 1 and slot 5. The rule reports an error besides the
        // advice and leaves the order alone, even though the Flanger is off.
        auto switches = on;
        switches["Flanger On/Off"] = 0;
        RuleRun run(14, FxSlots({0.25f, 0, 0.5f, 0.75f, 0.25f}, switches));
        EXPECT_EQ(
            run.Check().Lines(),
            (std::vector<std::string> {"E42: [Orvella] Lead",
                                       "W: FX 5 active will not be accessible on Tonarium - please reorder your fx"}));
        EXPECT_EQ(run.V("FX 5"), 0.25f) << "nothing changed";
        EXPECT_FALSE(run.changed);
    }
}

TEST(InstrumentRules, MissingRoutingsAreConnectedInAFreeSlotOrReportedAsFailed)
{
    {
        // The smallest float above 0.8f, which this rule treats as a free slot input. Slots 2 and
        // 6 both hold it; slot 6 receives the routing and slot 2 keeps its value.
        const float free = std::nextafter(0.8f, 1.0f);
        RuleRun run(3, {{"MODULATION02_INPUT", free}, {"MODULATION06_INPUT", free}, {"TRAPPE_MODUL", 1}});
        EXPECT_EQ(
            run.Check().Lines(),
            (std::vector<std::string> {"W: LFO must be connected on CUTOFF on modulation matrix (Slot 6 Available)"}));
        EXPECT_EQ(run.V("MODULATION06_INPUT"), 8.0f / 15.0f);
        EXPECT_EQ(run.V("MODULATION06_OUTPUT"), 11.0f / 35.0f);
        EXPECT_EQ(run.V("MODULATION06_AMOUNT"), 0.5f);
        EXPECT_EQ(run.V("MODULATION02_INPUT"), free);
        EXPECT_TRUE(run.changed);
    }
    {
        // The flag is set before the check, so the missing LFO is reported but not connected. The
        // next block repeats the same preset with the flag clear.
        RuleRun run(8, {{"Modulation 1 Source", 0.3f}}, true);
        EXPECT_EQ(run.Check().Lines(),
                  (std::vector<std::string> {"W: LFO not connected on modulation matrix / filter / vco1 / vco2"}));
        EXPECT_EQ(run.V("Modulation 2 Source"), 0.0f) << "no slot searched once the flag was set";
    }
    {
        // Slot 1 is taken by the value 0.3, so the first empty one is slot 2. It receives the
        // source and the destination, and the search ends there.
        RuleRun run(8, {{"Modulation 1 Source", 0.3f}});
        run.Check();
        EXPECT_EQ(run.V("Modulation 2 Source"), 0.875f);
        EXPECT_EQ(run.V("Modulation 2 Destination"), 4.0f / 13.0f);
        EXPECT_EQ(run.V("Modulation 3 Source"), 0.0f) << "one slot only";
    }
    {
        // With all eight sources in use there is no slot to fill, so the failed correction is
        // reported along with the advice.
        std::map<std::string, float> full;
        for (int i = 1; i <= 8; ++i)
            full["Modulation " + std::to_string(i) + " Source"] = 0.3f;
        RuleRun run(8, full);
        EXPECT_EQ(run.Check().Lines(),
                  (std::vector<std::string> {"E: LFO not connected - no empty slot",
                                             "W: LFO not connected on modulation matrix / filter / vco1 / vco2"}));
    }
    {
        // Every envelope already feeds a slot: nothing to assign.
        std::map<std::string, float> used;
        for (int e = 1; e <= 5; ++e)
        {
            // Envelope e is source number 10 + e, scaled by 0.037037037: envelope 1 gives 11 times
            // that, about 0.407.
            used["Voice1_ModSlot" + std::to_string(e) + "_src"] = static_cast<float>(10 + e) * 0.037037037f;
            used["Voice1_ModSlot" + std::to_string(e) + "_dest"] = 0.5f;
        }
        RuleRun run(13, used);
        EXPECT_EQ(run.Check().Lines(),
                  (std::vector<std::string> {"E: No Env mapped on Filter Freq/Res - no Env available",
                                             "E: No Env mapped on VCA2", "W: No Envelope assigned to filter",
                                             "W: No LFO as input of CUTOFF on modulation"}));
        EXPECT_FALSE(run.changed);
    }
    {
        // Envelope 1 is already in use in slot 1, with destination 10/47. The rule therefore takes
        // envelope 2, source number 12, and also sets a destination and a decay for it.
        RuleRun run(13, {{"Voice1_ModSlot1_src", 11 * 0.037037037f}, {"Voice1_ModSlot1_dest", 0.21276595f}});
        run.Check();
        EXPECT_EQ(run.V("Voice1_ModSlot2_src"), 12 * 0.037037037f) << "envelope 2 into the first empty slot";
        EXPECT_EQ(run.V("Voice1_ModSlot2_dest"), 7.0f / 47.0f);
        EXPECT_EQ(run.V("Voice1_Env2_Decay"), 26.0f / 63.0f);
        EXPECT_TRUE(run.changed);
    }
}

TEST(InstrumentRules, SectionsEqualizerVoicesMacrosAndVersions)
{
    {
        // The bass volume is 0 while Cello is 0.4, so the volume is raised to 0.5 and Cello is set
        // to 0. The upper section has a volume of 0.7 and stays as it is, which leaves a single
        // piece of advice.
        RuleRun run(12, {{"Cello", 0.4f}, {"Bass Volume", 0}, {"Upper Volume", 0.7f}, {"Violin", 1}});
        run.Check();
        EXPECT_EQ(run.V("Bass Volume"), 0.5f);
        EXPECT_EQ(run.V("Cello"), 0.0f);
        EXPECT_EQ(run.V("Violin"), 1.0f) << "the upper volume is not 0";
        EXPECT_EQ(run.Lines().size(), 1u);
    }
    {
        // Band 2 already has a Q of 0.1 and draws no advice. Band 3 comes without a Q, so it is
        // the one that is corrected.
        RuleRun run(28, {{"Equalizer Low Shelf Active", 1},
                         {"Equalizer High Shelf Active", 1},
                         {"Equalizer Band 1 Gain", 0.7f},
                         {"Equalizer Band 1 Active", 1},
                         {"Equalizer Band 2 Q", 0.1f}});
        EXPECT_EQ(run.Check().Lines(),
                  (std::vector<std::string> {"W: Bad Equalizer Band 3 Q default value -> set to 0.1f"}));
        EXPECT_EQ(run.V("Equalizer Band 3 Q"), 0.1f);
        EXPECT_EQ(run.V("Equalizer Band 3 Gain"), 0.0f) << "read, so kept in the working copy";
    }
    {
        // Both runs hold nine children named "Voice" and one named "Empty"; only the position of
        // the gap differs. A gap at index 2 ends the count early, while one at index 9 lets it
        // reach nine, which is above the limit of 8.
        RuleRun run(26);
        for (int i = 0; i < 10; ++i)
            run.preset.mChildren.emplace_back().mName = i == 2 ? "Empty" : "Voice";
        EXPECT_TRUE(run.Check().Lines().empty()) << "the scan stops at slot 4 after the gap at 2";
        RuleRun full(26);
        for (int i = 0; i < 10; ++i)
            full.preset.mChildren.emplace_back().mName = i == 9 ? "Empty" : "Voice";
        EXPECT_EQ(
            full.Check().Lines(),
            (std::vector<std::string> {
                "W: More than 8 Voices defined, cannot access all voices level in Tonarium (8 faders available)"}));
    }
    {
        RuleRun run(60, {{"FX1_OnOff", 0}, {"FX2_OnOff", 1}});
        // The length is given because a plain literal would end at the embedded null. The advice
        // still appears, so the bytes behind the null don't stop the name from counting as
        // defined.
        run.preset.mStringValues["__Macro2_Name"] = std::string("Wobble\0junk", 11);
        run.preset.mStringValues["__Macro3_Name"] = "Mapped";
        // Four bytes count as a mapping, so macro 3, which has a name too, draws no advice.
        run.preset.mStringValues["_Slot1_Macro3_Mapped2"] = std::string("\x05\x00\x00\x00", 4);
        run.preset.mStringValues["_Slot1_Macro2_Mapped1"] = "\x05"; // too short: unmapped
        // The second colon in the FX1 line belongs to the rule's own message; Lines only adds the
        // first.
        EXPECT_EQ(run.Check().Lines(),
                  (std::vector<std::string> {"W: Macro 2 has a defined name but no assigned paramaters",
                                             "W: : FX1_OnOff is OFF"}));
    }
    for (const auto& [version, wheelFound] : {std::pair {"10.0", true}, {"1.0", false}})
    {
        // 18.5 / 27 is source 18 (the wheel) out of 27, but source 17 out of 26.
        RuleRun run(22, {{"VCA_Source", 18.5f / 27.0f},
                         {"FX1_ModuleType", 1},
                         {"FX2_ModuleType", 1},
                         {"Modulations_A_Macro 1_Amount", 0.1f},
                         {"Modulations_B_Macro 2_Amount", 0.1f},
                         {"Modulations_C_Macro 3_Amount", 0.1f},
                         {"Modulations_D_Macro 4_Amount", 0.1f}});
        // The version is the one difference between the two runs. The other values keep the
        // remaining rules quiet, so the list is empty exactly when the wheel is recognised.
        run.preset.mId.mInstrumentVersion = version;
        run.preset.mStringValues = {{"Highlight_1", ""}, {"Highlight_2", ""}};
        const auto lines = run.Check().Lines();
        EXPECT_EQ(lines.empty(), wheelFound) << version << ::testing::PrintToString(lines);
    }
    {
        RuleRun run(22, {{"VCA_Source", 0.5f}});
        const auto lines = run.Check().Lines();
        // Other findings may follow; the error is at the front because Lines puts errors before
        // warnings.
        EXPECT_EQ(lines.front(), "E: ERROR : No Ochre version in the preset");
    }
    {
        // The unison value 0.9 is read as 8 and the polyphony value 0.3 as 4. The advised
        // polyphony is their product, 8 * 4 = 32. The remaining values draw no advice.
        RuleRun run(51, {{"UnisonNb", 0.9f},
                         {"Polyphony", 0.3f},
                         {"FX1_ModuleType", 1},
                         {"FX2_ModuleType", 1},
                         {"FX1_Bypass", 1},
                         {"FX2_Bypass", 1},
                         {"ModMatrixAmount_Src8_Dest7", 0.9f},
                         {"ModMatrixDest7", 1}});
        EXPECT_EQ(run.Check().Lines(),
                  (std::vector<std::string> {"W: Uni = 8 and poly = 4. You should consider changing the poly to 32"}));
    }
}
