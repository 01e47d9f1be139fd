// The preset validator: the code tables, the header check, version comparison, recording, removing and
// resolving findings, and the general rules over a preset that passes them, changed one way at a time.
#include "jucevelmoralib/src/SoundDesign/PresetValidation.h"

#include "jucevelmoralib/src/Utils/CaseChecker.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// A product preset that passes every general rule.
PresetData Passing()
{
    PresetData preset;
    PresetDataId& id = preset.mId;
    id.mName = "Deep and Dark";
    id.mPackName = "Acid Lines";
    id.mInstrumentId = PresetCatalog::kProductId;
    id.mSoundDesigner = "Velmora";
    id.mIsFactory = true;
    id.mComment = "A round acid line with a slow filter sweep.";
    // Type, subtype and characteristic come from the same catalogue tables that Reports::Check
    // passes in, so the preset stays valid when the tables change. The first type with subtypes is
    // taken, because an empty subtype is itself a finding (code 11).
    const auto& types = PresetCatalog::PresetTypeTable(false);
    for (const auto& [type, subtypes] : types)
        if (!subtypes.empty())
        {
            id.mType = type;
            id.mSubtype = subtypes.front();
            break;
        }
    const auto& characteristics = PresetCatalog::CharacteristicCategoryTable(false);
    const auto& first = *characteristics.begin();
    id.mCharacteristics[first.first] = {first.second.front()};
    return preset;
}

struct Reports
{
    PresetValidationReport errors {"/root"};
    PresetValidationReport warnings {"/root"};
    bool changed = false;

    // The default set holds the pack of Passing(). A test that uses another pack name passes its
    // own set, or has to expect code 25 as well.
    void Check(PresetData& preset, const std::set<std::string>& packs = {"Acid Lines"})
    {
        PresetValidator::CheckIdentity(errors, warnings, preset, PresetCatalog::PresetTypeTable(false),
                                       PresetCatalog::CharacteristicCategoryTable(false), packs, changed);
    }
    // "E12: message" / "W3: message" per finding, errors first.
    std::vector<std::string> Lines() const
    {
        // Flattening both reports into text lets a test compare the full outcome at once, so an
        // unexpected extra finding fails it too. Within one report the expected lists run by
        // ascending code.
        std::vector<std::string> lines;
        for (const auto& [report, tag] : {std::pair {&errors, "E"}, {&warnings, "W"}})
            for (const auto& [code, list] : report->Issues())
                for (const PresetValidationIssue& issue : list)
                    lines.push_back(tag + std::to_string(code) + ": " + issue.mMessage);
        return lines;
    }
};

std::string Label(const PresetData& preset)
{
    return PresetLabel(preset);
}

class FakeSpelling : public ISpellChecker
{
public:
    bool IsCorrect(const std::string& word) override
    {
        mAsked.push_back(word);
        return mKnown.count(word) != 0;
    }
    std::vector<std::string> Suggest(const std::string& word) override
    {
        return word == "Bas" ? std::vector<std::string> {"Bass", "Bias"} : std::vector<std::string> {};
    }
    std::set<std::string> mKnown {"A", "round", "acid", "line", "Lead", "Bass"};
    std::vector<std::string> mAsked;
};
} // namespace

TEST(PresetValidation, TheTablesHoldEveryCodeButFortyOneAndFiveHelpTexts)
{
    const auto& titles = PresetValidationMessages();
    // Codes run from 0 to 47 with 41 left out: 48 - 1 = 47 entries.
    EXPECT_EQ(titles.size(), 47u);
    EXPECT_EQ(titles.count(41), 0u);
    EXPECT_EQ(titles.rbegin()->first, 47);
    EXPECT_EQ(titles.at(0), "Comment shoud start with a capital letter ");
    EXPECT_EQ(titles.at(29), "The preset name shouldn't contain the word \"Moog\"");
    std::vector<int> help;
    for (const auto& [code, text] : PresetValidationFixTexts())
        help.push_back(code);
    EXPECT_EQ(help, (std::vector<int> {10, 11, 12, 13, 14}));
}

TEST(PresetValidation, TheHeaderCheckComparesThirtyOneCharactersAndAnswersTheVersionDigit)
{
    testkit::TempDir dir;
    struct Case
    {
        std::string content;
        int version;
        std::vector<int> codes;
    };
    // "22 serialization::archive 10 0 " is 31 characters long with its trailing space, so the
    // version digit is the 32nd character. The first two cases match and answer 9 and 7. The third
    // differs in its second character, which adds code 38 but still answers 5. The last two end
    // before the digit, so they answer -1 and add code 38.
    const std::vector<Case> cases {
        {"22 serialization::archive 10 0 9 0 7 4 Init", 9, {}},
        {"22 serialization::archive 10 0 7\nrest", 7, {}},
        {"23 serialization::archive 10 0 5 and more after", 5, {38}},
        {"22 serialization", -1, {38}},
        {"", -1, {38}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        const fs::path file = dir.Path() / "p";
        // The temporary stream closes at the end of the statement, so the text is written out
        // before CheckHeader reads it; opening truncates the previous case.
        std::ofstream(file, std::ios::binary) << c.content;
        PresetValidationReport report;
        EXPECT_EQ(report.CheckHeader(file), c.version);
        std::vector<int> codes;
        for (const auto& [code, list] : report.Issues())
            codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
    }
    PresetValidationReport report;
    const fs::path file = dir.Path() / "p";
    // The loop's last case left the file empty. The message quotes the path and the first 32
    // characters, prefix plus digit, and drops the rest.
    std::ofstream(file, std::ios::binary) << "23 serialization::archive 10 0 5 and more after";
    report.CheckHeader(file);
    EXPECT_EQ(report.Issues().at(38).front().mMessage, file.string() + " : 23 serialization::archive 10 0 5");

    PresetValidationReport missing;
    EXPECT_EQ(missing.CheckHeader(dir.Path() / "none"), -1);
    // A missing file gives two findings, 34 for itself and 38 because the empty header differs.
    // Code 34 carries the path only in its message and leaves mPath empty.
    EXPECT_EQ(missing.Issues().at(34).front().mMessage, (dir.Path() / "none").string());
    EXPECT_EQ(missing.Issues().count(38), 1u) << "nothing read differs too";
    EXPECT_TRUE(missing.Issues().at(34).front().mPath.empty()) << "bare";
}

TEST(PresetValidation, VersionsCompareOnThreeNumbers)
{
    // The two flags are the expected answers for less and for less or equal, so equal versions
    // read false, true. Parts compare as numbers: "1.10" is above "1.9.9" since 10 > 9, though
    // text order says otherwise. Missing parts count as 0, so "1.2" equals "1.2.0" and "" is below
    // "0.0.1"; text behind the third number is ignored.
    const std::vector<std::tuple<std::string, std::string, bool, bool>> cases {
        {"1.2.3", "1.2.4", true, true},     {"1.2.3", "1.2.3", false, true}, {"1.10", "1.9.9", false, false},
        {"2", "1.99.99", false, false},     {"1.2", "1.2.0", false, true},   {"", "0.0.1", true, true},
        {"1.2.3abc", "1.2.3", false, true},
    };
    for (const auto& [a, b, less, lessOrEqual] : cases)
    {
        EXPECT_EQ(CompareVersionLess(a, b), less) << a << " " << b;
        EXPECT_EQ(CompareVersionLessOrEqual(a, b), lessOrEqual) << a << " " << b;
    }
}

TEST(PresetValidation, FindingsKeepTheirCopyAndFollowAFixToItsNewFile)
{
    PresetValidationReport report("/root");
    PresetData preset = Passing();
    const PresetValidationIssue& first = report.AddIssue(20, "no comment", preset);
    const std::string display = InstrumentCatalog::GetDisplayName(PresetCatalog::kProductId, true);
    EXPECT_EQ(first.mPath, "/root/" + display + "/Factory/Acid Lines/Deep and Dark");
    EXPECT_EQ(first.mRecordedPath, first.mPath);
    // The preset changes between the AddIssue calls. Code 20 must keep the old comment and code 19
    // get the new one, which holds only if a finding stores its own copy of the preset.
    preset.mId.mComment = "corrected";
    report.AddIssue(19, "short", preset);
    report.AddIssue(19, "short again", preset);
    EXPECT_NE(report.Issues().at(20).front().mPreset.mId.mComment, "corrected") << "recorded before the change";
    EXPECT_EQ(report.Issues().at(19).front().mPreset.mId.mComment, "corrected");

    // The fix renamed the file: the other code's findings move with it, its own code's other findings do not.
    PresetValidationIssue fixed = report.Issues().at(20).front();
    // Only mPath gets the new name. mRecordedPath still holds the old one, which the findings
    // under code 19 also carry, so ResolveIssue receives both the old and the new location.
    fixed.mPath = "/root/" + display + "/Factory/Acid Lines/Renamed";
    fixed.mPreset.mId.mName = "Renamed";
    report.ResolveIssue(fixed);
    EXPECT_EQ(report.Issues().count(20), 0u) << "the last finding of a code takes the code along";
    // Path, recorded path and preset copy are all replaced, so a later fix of one of these
    // findings starts from the renamed file.
    for (const PresetValidationIssue& issue : report.Issues().at(19))
    {
        EXPECT_EQ(issue.mPath, fixed.mPath);
        EXPECT_EQ(issue.mRecordedPath, fixed.mPath);
        EXPECT_EQ(issue.mPreset.mId.mName, "Renamed");
    }
    // Both findings under code 19 have the same path and preset name, yet one call removes just
    // one of them. The finding built below matches nothing, so the list stays as it is.
    report.RemoveIssue(report.Issues().at(19).front());
    ASSERT_EQ(report.Issues().at(19).size(), 1u);
    EXPECT_EQ(report.Issues().at(19).front().mMessage, "short again");
    report.RemoveIssue(PresetValidationIssue {"", "/elsewhere", "", {}, 19});
    EXPECT_EQ(report.Issues().at(19).size(), 1u);

    // ResolveIssue changed the copies inside the report, so preset itself is still called "Deep
    // and Dark" here. The expected text asks for instrument 87 while Passing() sets kProductId, so
    // the two must name the same instrument.
    report.AddGuideline(preset, "Set the cutoff");
    report.AddFailedGuideline(preset, "Set the drive");
    const auto& guidelines = report.Issues().at(17);
    EXPECT_EQ(guidelines[0].mMessage, "[" + InstrumentCatalog::GetName(87) + "] Deep and Dark - Set the cutoff.");
    EXPECT_EQ(guidelines[1].mMessage,
              "[" + InstrumentCatalog::GetName(87) + "] Deep and Dark (failed). Set the drive.");
}

TEST(PresetValidation, APassingPresetHasNoFindingAndEachChangeGivesItsOwn)
{
    {
        // The unchanged preset is checked first: unless it gives no findings, the lines expected
        // below cannot be put down to the single change of a case.
        Reports r;
        PresetData preset = Passing();
        r.Check(preset);
        EXPECT_TRUE(r.Lines().empty()) << ::testing::PrintToString(r.Lines());
        EXPECT_FALSE(r.changed);
    }
    // This is the label of the unchanged preset. Cases whose message labels a preset with another
    // name or pack build it from a preset altered the same way.
    const std::string label = Label(Passing());
    const std::string forFile = " for file " + label;
    struct Case
    {
        const char* what;
        std::function<void(PresetData&)> change;
        std::vector<std::string> lines;
        bool changed = false;
    };
    // Some cases mark where a comment rule begins. Blanks or a single character count as an empty
    // comment (20), while "Warm pad" gives 1 and 19. A lower-case first letter gives 0, a digit or
    // a quote does not, and the UTF-8 bytes C3 89, an accented capital E, do.
    const std::vector<Case> cases {
        {"user preset", [](PresetData& p) { p.mId.mIsFactory = false; }, {}, true},
        {"favourite", [](PresetData& p) { p.mId.mFavorite = true; }, {"E9: " + label}, true},
        {"unknown type", [](PresetData& p) { p.mId.mType = "Kazoo"; }, {"E22: Invalid Type Kazoo" + forFile}},
        {"empty subtype",
         [](PresetData& p) { p.mId.mSubtype.clear(); },
         {"E11: Invalid SubType  [Type:" + Passing().mId.mType + "]" + forFile}},
        {"designer",
         [](PresetData& p) { p.mId.mSoundDesigner = "Nobody"; },
         {"E23: Invalid Sound Designer Nobody" + forFile}},
        {"tribute artist",
         [](PresetData& p) { p.mId.mArtist = "Somebody"; },
         {"E24: Invalid Tribute Artist Somebody" + forFile}},
        {"tribute pack",
         [](PresetData& p) { p.mId.mPackName = "Acid Tribute"; },
         {"E24: Tribute pack Acid Tribute have empty Tribute Artist for file" + Label([] {
              // The pack name breaks two rules: a tribute pack needs a tribute artist (24), and
              // "Acid Tribute" is not in the default pack set (25).
              PresetData p = Passing();
              p.mId.mPackName = "Acid Tribute";
              return p;
          }()),
          "E25: Acid Tribute for file " + Label([] {
              PresetData p = Passing();
              p.mId.mPackName = "Acid Tribute";
              return p;
          }())},
         true},
        {"no characteristic",
         [](PresetData& p) { p.mId.mCharacteristics.clear(); },
         {"W10: No characteristic on file " + label}},
        {"empty comment", [](PresetData& p) { p.mId.mComment = "   "; }, {"W20: " + label}},
        {"one character", [](PresetData& p) { p.mId.mComment = "A"; }, {"W20: " + label}},
        {"short comment", [](PresetData& p) { p.mId.mComment = "  Warm pad "; }, {"W1: " + label, "W19: " + label}},
        {"lower-case start",
         [](PresetData& p) { p.mId.mComment = "a round acid line with a sweep."; },
         {"W0: " + label}},
        {"digit start", [](PresetData& p) { p.mId.mComment = "303 lines with a slow sweep of the filter."; }, {}},
        {"quote start", [](PresetData& p) { p.mId.mComment = "\"Round\" acid lines with a slow sweep."; }, {}},
        {"accented start",
         [](PresetData& p) { p.mId.mComment = "\xC3\x89lan of a round acid line, slow."; },
         {"W0: " + label}},
        {"reserved string",
         [](PresetData& p) { p.mStringValues["X__STATE__RESERVED__Y"] = "1"; },
         {"W15: Data param __STATE__RESERVED__ found" + forFile}},
        {"name word", [](PresetData& p) { p.mId.mName = "Deep dark"; }, {"E5: " + Label([] {
                                                                             // The lower-case "dark" gives code 5. The next case
                                                                             // lists forms that pass without a leading capital:
                                                                             // "wBlue", "dB" and "d'Or".
                                                                             PresetData p = Passing();
                                                                             p.mId.mName = "Deep dark";
                                                                             return p;
                                                                         }())}},
        {"allowed forms", [](PresetData& p) { p.mId.mName = "Bass wBlue Pad dB d'Or"; }, {}},
        {"brackets and underscore",
         [](PresetData& p) { p.mId.mName = "Deep ( Dark )_X"; },
         {"E2: " + Label([] {
              PresetData p = Passing();
              p.mId.mName = "Deep ( Dark )_X";
              return p;
          }()),
          "E3: " + Label([] {
              PresetData p = Passing();
              p.mId.mName = "Deep ( Dark )_X";
              return p;
          }()),
          "E4: " + Label([] {
              PresetData p = Passing();
              p.mId.mName = "Deep ( Dark )_X";
              return p;
          }())}},
        {"the word", [](PresetData& p) { p.mId.mName = "Deep MOOG"; }, {"E29: Deep MOOG"}},
        {"exempt name", [](PresetData& p) { p.mId.mName = "Smooger Bass"; }, {}},
        {"macro bounds",
         [](PresetData& p) {
             // Four bytes make Macro1_Mapped3 a mapping, which switches on the check of the
             // matching minimum and maximum. -0.000005 lies below 0 but gives no finding, so the
             // bound has a small tolerance; 1.5 is reported, printed with six decimals.
             p.mStringValues["Macro1_Mapped3"] = std::string(4, '\0');
             p.mParamValues["Macro1_MinValue3"] = -0.000005f;
             p.mParamValues["Macro1_MaxValue3"] = 1.5f;
             p.mParamValues["Macro2_MaxValue1"] = 7.0f; // not mapped: not checked
         },
         {"W12: Macro1_MaxValue3 1.500000 in " + label}},
        {"hardware mapping",
         [](PresetData& p) { p.mParamValues["_Slot2_HardwareMappingChanged"] = 1.0f; },
         {"E16: TRQ mappings changed in preset " + label}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetData preset = Passing();
        c.change(preset);
        Reports r;
        r.Check(preset);
        std::vector<std::string> lines = r.Lines();
        // The expected line needs the label of a user preset, so it is built here and the empty
        // list in the table goes unused. Wrapping c.what in a std::string compares text, not
        // pointers.
        if (std::string(c.what) == "user preset")
        {
            PresetData user = Passing();
            user.mId.mIsFactory = false;
            EXPECT_EQ(lines, (std::vector<std::string> {"E8: " + Label(user)}));
        }
        else
            EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(r.changed, c.changed);
    }
}

TEST(PresetValidation, PackCharacteristicsDefaultAndSupersededRules)
{
    {
        Reports r;
        PresetData preset = Passing();
        preset.mId.mPackName = "My pack_";
        // The pack is put into the known set to keep code 25 out of the result; codes 6 and 18
        // remain, both caused by the name itself.
        r.Check(preset, {"My pack_"});
        const std::string label = Label(preset);
        EXPECT_EQ(r.Lines(), (std::vector<std::string> {"E6: My pack_", "E18: Pack My pack_ for file " + label}));
    }
    // A pack name may have 24 characters; the 25th sets off code 21. Just that code is counted, so
    // other rules have no say here.
    for (const auto& [pack, flagged] : {std::pair {std::string(24, 'A'), false}, {std::string(25, 'A'), true}})
    {
        Reports r;
        PresetData preset = Passing();
        preset.mId.mPackName = pack;
        r.Check(preset, {pack});
        EXPECT_EQ(r.errors.Issues().count(21), flagged ? 1u : 0u) << pack.size();
    }
    {
        Reports r;
        PresetData preset = Passing();
        const auto& category = *PresetCatalog::CharacteristicCategoryTable(false).begin();
        preset.mId.mCharacteristics[category.first] = {category.second.front(), "Nowhere"};
        r.Check(preset);
        EXPECT_EQ(r.Lines(),
                  (std::vector<std::string> {"E10: " + category.first + "|Nowhere for file " + Label(preset)}));
    }
    {
        Reports r;
        PresetData preset = Passing();
        // The name "Default" turns the rules round: type "Template" without subtype and
        // characteristics passes, whereas under another name an empty subtype gives code 11 and
        // missing characteristics code 10.
        preset.mId.mName = "Default";
        preset.mId.mType = "Template";
        preset.mId.mSubtype.clear();
        preset.mId.mCharacteristics.clear();
        r.Check(preset);
        EXPECT_TRUE(r.Lines().empty()) << ::testing::PrintToString(r.Lines());
        preset.mId.mType = Passing().mId.mType;
        preset.mId.mSubtype = Passing().mId.mSubtype;
        // With a normal type, subtype and characteristic back in place, all three become errors
        // under the name "Default". The second Reports starts empty, so nothing carries over from
        // the first check.
        preset.mId.mCharacteristics["Mood"] = {"Dark"};
        Reports again;
        again.Check(preset);
        const std::string forFile = " for file " + Label(preset);
        EXPECT_EQ(again.Lines(), (std::vector<std::string> {"E10: Expected empty characs" + forFile,
                                                            "E11: Expected empty Subtype" + forFile,
                                                            "E22: Expected Type:Template" + forFile}));
    }
    {
        Reports r;
        PresetData preset = Passing();
        // The cleared factory flag alone gives code 8 for the product's own instrument. No line at
        // all here shows that the general rules do not apply to a superseded instrument.
        preset.mId.mInstrumentId = 4; // superseded
        preset.mId.mIsFactory = false;
        preset.mId.mName = "bad_name";
        r.Check(preset);
        EXPECT_TRUE(r.Lines().empty());
    }
}

TEST(PresetValidation, TheFiveStudioRulesAndAShortMappedTextCountAsUnmapped)
{
    Reports r;
    PresetData preset = Passing();
    preset.mId.mInstrumentId = 60;
    preset.mId.mPackName = "Acid Lines";
    // A part at 1.0 counts as on and one at 0.5 does not, so Part 1 is reported and Part 2 is not.
    preset.mParamValues["Part1_OnOff"] = 0.5f;
    preset.mParamValues["Part2_OnOff"] = 1.0f;
    preset.mStringValues["Macro1_Mapped1"] = "\x01\x02"; // two bytes: unmapped
    // The length is given because a plain literal would end at the first zero byte, leaving one
    // byte, and so short a text counts as unmapped.
    preset.mStringValues["Macro2_Mapped5"] = std::string("\x03\x00\x00\x00", 4);
    // Four FF bytes read as a signed 32-bit number are -1. The text has its full length, yet code
    // 13 is not given for it.
    preset.mStringValues["Macro3_Mapped6"] = std::string("\xFF\xFF\xFF\xFF", 4);
    // The slot's own macro is mapped too but is not counted under code 13. It does get the bounds
    // check, which reports -2 as code 12.
    preset.mStringValues["_Slot1_Macro1_Mapped2"] = std::string(4, '\0');
    preset.mParamValues["_Slot1_Macro1_MinValue2"] = -2.0f;
    r.Check(preset);
    const std::string label = Label(preset);
    EXPECT_EQ(r.errors.Issues().at(35).size(), 1u) << "the studio in single mode";
    EXPECT_EQ(r.errors.Issues().at(14).front().mMessage, "Part 1 should be ON in " + label);
    EXPECT_EQ(r.errors.Issues().at(14).size(), 1u);
    ASSERT_EQ(r.errors.Issues().at(13).size(), 1u);
    EXPECT_EQ(r.errors.Issues().at(13).front().mMessage, "Macro2_Mapped5 mapped in " + label);
    EXPECT_EQ(r.warnings.Issues().at(12).front().mMessage, "_Slot1_Macro1_MinValue2 -2.000000 in " + label);
}

TEST(PresetValidation, NameLimitsAndSampleChecksGiveBareFindings)
{
    struct Case
    {
        int32_t instrument;
        std::string name;
        std::string disk;
        std::vector<std::string> lines;
    };
    const std::string display87 = InstrumentCatalog::GetDisplayName(87, true);
    const std::string display66 = InstrumentCatalog::GetDisplayName(66, true);
    // Instrument 87 allows 32 characters and 66 allows 13; both limits are tried exactly and one
    // above. The disk name "ok" differs from the preset's name without a finding, so the two are
    // not matched against each other. The characters of both are checked, which is why "Lead!" and
    // "Lead?" give one line each.
    const std::vector<Case> cases {
        {87, std::string(32, 'a'), "ok", {}},
        {87,
         std::string(33, 'a'),
         "ok",
         {"32: " + std::string(33, 'a') + " (32 characters max for instrument " + display87 + ")"}},
        {66,
         std::string(14, 'a'),
         "ok",
         {"32: " + std::string(14, 'a') + " (13 characters max for instrument " + display66 + ")"}},
        {66, std::string(13, 'a'), "ok", {}},
        {87, " Lead", "ok", {"31: This  name cannot start or end with a space."}},
        {87, "Lead!", "Lead?", {"30: Lead! - [PDATA]", "30: Lead? - [DISK]"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresetData preset;
        preset.mId.mInstrumentId = c.instrument;
        preset.mId.mName = c.name;
        PresetValidationReport report;
        preset.CheckNameLimits(report, c.disk);
        std::vector<std::string> lines;
        for (const auto& [code, list] : report.Issues())
            for (const auto& issue : list)
            {
                lines.push_back(std::to_string(code) + ": " + issue.mMessage);
                EXPECT_TRUE(issue.mPath.empty());
            }
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> expected = c.lines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }

    testkit::TempDir dir;
    fs::create_directories(dir.Path() / "Kit");
    std::ofstream(dir.Path() / "Kit" / "a.wav") << "x";
    PresetData preset = Passing();
    PresetValidationReport report;
    // The path is checked for existence and the name for its characters, independently of each
    // other: "a+b.wav" is accepted beside the existing a.wav.
    PresetValidator::CheckSample(report, preset, (dir.Path() / "Kit" / "a.wav").string(), "a+b.wav", nullptr);
    EXPECT_TRUE(report.Empty()) << "present, and '+' is a sample-name character";
    PresetValidator::CheckSample(report, preset, (dir.Path() / "Kit" / "gone.wav").string(), "gone*.wav", nullptr);
    EXPECT_EQ(report.Issues().at(28).front().mMessage,
              "Deep and Dark -> \"" + (dir.Path() / "Kit" / "gone.wav").string() + "\" not found. ");
    EXPECT_EQ(report.Issues().at(33).front().mMessage, "gone*.wav");
    CaseChecker checker;
    checker.SetCaseCheckEnabled(true);
    PresetValidationReport cased;
    PresetValidator::CheckSample(cased, preset, (dir.Path() / "Kit" / "a.wav").string(), "a.wav", &checker);
    EXPECT_TRUE(cased.Empty()) << "spelled as on disk";
    // "kit" would exist only on a file system that ignores case; here it is missing.
    PresetValidator::CheckSample(cased, preset, (dir.Path() / "kit" / "a.wav").string(), "a.wav", &checker);
    EXPECT_EQ(cased.Issues().count(28), 1u);
    // cased still holds the finding from the call before, so just code 31 is read. That code
    // covers a leading dot here and a leading space in the preset names above.
    PresetValidator::CheckSample(cased, preset, {}, ".wav", nullptr);
    EXPECT_EQ(cased.Issues().at(31).front().mMessage, "This  name cannot start or end with a dot.");
}

TEST(PresetValidation, CommentSpellingSplitsTokensAndListsSuggestions)
{
    // A slash between words splits the token, while one at either end stays with it. Brackets,
    // quotes and closing punctuation are stripped, but a token with nothing else in it, such as
    // "(", comes back as it is.
    const std::vector<std::pair<std::string, std::vector<std::string>>> tokens {
        {"(Lead/Bass),", {"Lead", "Bass"}}, {"word.", {"word"}}, {"/path", {"/path"}}, {"end/", {"end/"}},
        {"\"quoted\"", {"quoted"}},         {"'x'", {"x"}},      {"[a]", {"a"}},       {"(", {"("}},
    };
    for (const auto& [word, expected] : tokens)
        EXPECT_EQ(SplitSpellToken(word), expected) << word;

    FakeSpelling spelling;
    PresetData preset = Passing();
    // "line," and "(Lead/Bass)" come down to known words. That leaves "Bas", which has
    // suggestions, and "qqq", which has none and so gets no arrow or list.
    preset.mId.mComment = "A round Bas line, (Lead/Bass) qqq.";
    PresetValidationReport warnings;
    warnings.CheckCommentSpelling(preset, spelling);
    std::vector<std::string> messages;
    for (const auto& issue : warnings.Issues().at(44))
        messages.push_back(issue.mMessage);
    EXPECT_EQ(messages, (std::vector<std::string> {"Deep and Dark: Bas -> (Bass, Bias)", "Deep and Dark: qqq"}));
    // The comment still holds both unknown words, so the empty report comes from the instrument
    // alone: 16 is left out of the spelling check.
    preset.mId.mInstrumentId = 16;
    PresetValidationReport skipped;
    skipped.CheckCommentSpelling(preset, spelling);
    EXPECT_TRUE(skipped.Empty());
}
