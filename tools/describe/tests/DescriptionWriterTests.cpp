/*
 * Runs the description writer on small made-up inputs and reads its text back, with no engine
 * library or committed description involved. Value and Data build the engine's side, Write wraps
 * an overlay body in its root element and returns the written XML, and the tests inspect that
 * through AttributeOf, ReadParameterOrder or the parsed nodes. Error turns a refusal into its
 * message. The pattern tests come first because the overlay rules rest on that matching. The tests
 * share no state and can run in any order.
 */
#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "generated/ProductInfo.h"
#include "tools/describe/DescriptionWriter.h"

#include <gtest/gtest.h>

#include <memory>

using describe::EngineParameter;

namespace
{
// A float parameter as the engine would report it. Passing false for stable stands for a default
// that differs between processors, which the writer refuses unless the overlay settles the matter.
EngineParameter Value(const std::string& name, float value = 0.0f, bool stable = true)
{
    EngineParameter p;
    p.mName = name;
    p.mDefaultValue = value;
    p.mDefaultStable = stable;
    return p;
}

// A data parameter has a size in place of a float default, so nothing is set for the latter.
EngineParameter Data(const std::string& name, uint64_t size)
{
    EngineParameter p;
    p.mName = name;
    p.mIsData = true;
    p.mDataSize = size;
    return p;
}

std::string Write(const std::vector<EngineParameter>& engine, const std::string& overlayBody,
                  const describe::ParameterOrder& order = {}, const std::string& rootAttributes = "")
{
    // The attributes are joined directly to the tag name, so a caller has to begin them with a
    // space. The parsed document is held in a local because the root handed to the writer belongs
    // to it; the returned text is a string of its own.
    const auto overlay = xml_tools::LoadXmlFromString("<describe" + rootAttributes + ">" + overlayBody + "</describe>",
                                                      false);
    return describe::WriteDescription(engine, *overlay->mRoot, order);
}

// The value of the named parameter's attribute in a written description; "-" when it has none.
std::string AttributeOf(const std::string& text, const char* section, const std::string& name, const char* key)
{
    const auto document = xml_tools::LoadXmlFromString(text, true);
    // The section has to be present in the text, as its node is used without a check.
    const xml_tools::Node* list = document->mDocument.first_node("rootnode")->first_node(section);
    for (const xml_tools::Node* p = list->first_node("param"); p; p = p->next_sibling("param"))
        if (name == p->first_attribute("name")->value())
            return p->first_attribute(key) ? p->first_attribute(key)->value() : "-";
    // Differs from "-" on purpose: a misspelt name or a parameter in the other section cannot pass
    // where a missing attribute is expected.
    return "no such parameter";
}

// An empty result means that the writer accepted the overlay, so this serves for refusals and for
// acceptance alike. Another type of exception is not caught and fails the test through gtest.
std::string Error(const std::vector<EngineParameter>& engine, const std::string& overlayBody)
{
    try
    {
        Write(engine, overlayBody);
    }
    catch (const Velmora::CException& e)
    {
        return e.what();
    }
    return {};
}
} // namespace

TEST(DescribePattern, MatchesStarsAndSingleCharacters)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // The whole name has to match, so a trailing 2 is refused. A question mark takes exactly one
    // character, while a star takes any run, even an empty one. In "abxbyc" the first star can
    // take nothing and the second "xby"; with a final d no split works.
    const Case cases[] = {
        {"Osc303_Coarse", "Osc303_Coarse", true},
        {"Osc303_Coarse", "Osc303_Coarse2", false},
        {"*_Bypass", "FX1_Distortion_Bypass", true},
        {"*_Bypass", "FX1_BypassUselessParam", false},
        {"FX?_ModuleType", "FX4_ModuleType", true},
        {"FX?_ModuleType", "FX1_Distortion_ModuleType", false},
        {"*Current*Feedback", "FX1_Phaser_LFO_CurrentPhaseFeedback", true},
        {"*", "", true},
        {"?", "", false},
        {"a*b*c", "abxbyc", true},
        {"a*b*c", "abxbyd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe::MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST(DescribePattern, CapturesWhatEachWildcardMatched)
{
    using Captures = std::vector<std::string>;
    EXPECT_EQ(describe::MatchPattern("Function?_PointX*", "Function2_PointX17"), (Captures {"2", "17"}));
    // The star runs across underscores, so it takes "Delay_X" and leaves only the last "_Bypass"
    // to the pattern.
    EXPECT_EQ(describe::MatchPattern("FX?_*_Bypass", "FX3_Delay_X_Bypass"), (Captures {"3", "Delay_X"}));
    // An empty match still has its place in the list, which keeps the numbers of the wildcards
    // behind it in step.
    EXPECT_EQ(describe::MatchPattern("a*", "a"), (Captures {""}));
    // No match is an empty optional, which differs from a match without wildcards. Here the
    // question mark takes the 1 and the 2 then meets the underscore.
    EXPECT_FALSE(describe::MatchPattern("FX?_Mix", "FX12_Mix").has_value());
}

// A rule's display name and groups may take the text its wildcards matched, so that one rule names a whole family
// and puts each effect slot in its own section.
TEST(DescribeWriter, DisplayNamesTakeTheWildcardsTexts)
{
    const std::string text = Write({Value("Function1_PointX3"), Value("Function2_PointX12")},
                                   R"(<param match="Function?_PointX*" display_name="F$1 Point $2 Time" unit="$"
                        parent_group_name="Modulation $1" group_name="F$1"/>)");
    const auto document = xml_tools::LoadXmlFromString(text, true);
    // Without a previous order the parameters keep the engine's, so the first node is
    // Function1_PointX3, whose wildcards give $1 = 1 and $2 = 3.
    const xml_tools::Node* first = document->mDocument.first_node("rootnode")->first_node("vst")->first_node("param");
    EXPECT_STREQ(first->first_attribute("display_name")->value(), "F1 Point 3 Time");
    EXPECT_STREQ(first->first_attribute("unit")->value(), "$") << "only names take the wildcards' texts";
    EXPECT_STREQ(first->first_attribute("parent_group_name")->value(), "Modulation 1");
    EXPECT_STREQ(first->first_attribute("group_name")->value(), "F1");
    EXPECT_STREQ(first->next_sibling("param")->first_attribute("display_name")->value(), "F2 Point 12 Time");
    EXPECT_STREQ(first->next_sibling("param")->first_attribute("group_name")->value(), "F2");
}

// The root's host automation flag goes to every automatable VST parameter whose rules set none; a host order
// takes the wildcards' texts, so that one rule orders each effect slot apart.
TEST(DescribeWriter, TheRootsHostAutomationFlagsTheParametersNoRuleFlags)
{
    const std::string text = Write({Value("Osc"), Value("FX1_Mix"), Value("FX2_Mix"), Value("Meter"), Value("Fixed"),
                                    Value("Hidden"), Data("Blob", 8)},
                                   R"(<param match="FX?_Mix" host_order="8$10" host_automation="1"/>
                                   <param match="Meter" ismetervalue="1"/>
                                   <param match="Fixed" automatable="0"/>
                                   <param match="Hidden" list="internal"/>)",
                                   {}, R"( host_automation="0")");
    struct Case
    {
        const char* section;
        const char* name;
        const char* key;
        const char* value;
    };
    // "8$10" reads as 8, wildcard 1 and a literal 0, not as wildcard 10: FX1_Mix gives 810 and
    // FX2_Mix 820. The dashes are the parameters the root's flag must pass over: the meter, the
    // one with automation switched off, and the two in the internal list, where the data parameter
    // lands by itself.
    const Case cases[] = {
        {"vst", "Osc", "host_automation", "0"},         {"vst", "FX1_Mix", "host_automation", "1"},
        {"vst", "FX1_Mix", "host_order", "810"},        {"vst", "FX2_Mix", "host_order", "820"},
        {"vst", "Meter", "host_automation", "-"},       {"vst", "Fixed", "host_automation", "-"},
        {"internal", "Hidden", "host_automation", "-"}, {"internal", "Blob", "host_automation", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttributeOf(text, c.section, c.name, c.key), c.value) << c.name << " " << c.key;
    EXPECT_EQ(AttributeOf(Write({Value("Osc")}, ""), "vst", "Osc", "host_automation"), "-")
        << "without the root's flag, none is written";
}

// The root's save optimisation goes to every parameter a state or a preset stores and whose rule or declaration
// sets none.
TEST(DescribeWriter, TheRootsSaveOptimisationFlagsTheStoredParametersNoRuleFlags)
{
    const std::string text = Write({Value("Osc"), Value("Kept"), Value("Meter"), Value("Pref"), Value("Reset"),
                                    Value("StateOnly"), Data("Blob", 8)},
                                   R"(<param match="Kept" optimizesave="0"/>
              <param match="Meter" ismetervalue="1"/>
              <param match="Pref" savedinpreffile="1" savedinstate="0" savedinpreset="0"/>
              <param match="Reset" resetonload="1"/>
              <param match="StateOnly" savedinpreset="0"/>
              <internal><param name="Own" defaultvalnorm="0"/><param name="Loose" savedinstate="0" savedinpreset="false"/></internal>)",
                                   {}, R"( optimizesave="1")");
    // StateOnly still gets the flag, as being stored in one of the two places is enough. Loose
    // gets none, which also shows that "0" and "false" both switch storing off. Own is declared by
    // the overlay alone and is flagged like an engine parameter.
    const std::pair<const char*, const char*> cases[] = {
        {"Osc", "1"},       {"Kept", "0"}, {"Meter", "-"}, {"Pref", "-"},  {"Reset", "-"},
        {"StateOnly", "1"}, {"Blob", "-"}, {"Own", "1"},   {"Loose", "-"},
    };
    for (const auto& [name, value] : cases)
    {
        // The names are plain char pointers, so they are wrapped in a string_view to compare their
        // text and not their addresses.
        const char* section = std::string_view(name) == "Blob" || std::string_view(name) == "Own" ||
                                      std::string_view(name) == "Loose"
                                  ? "internal"
                                  : "vst";
        EXPECT_EQ(AttributeOf(text, section, name, "optimizesave"), value) << name;
    }
    EXPECT_EQ(AttributeOf(Write({Value("Osc")}, ""), "vst", "Osc", "optimizesave"), "-")
        << "without the root's flag, none is written";
}

TEST(DescribeWriter, MergesEngineParametersWithTheOverlay)
{
    const std::string text = Write(
        {Value("Cutoff", 0.25f), Value("Mode"), Value("Meter"), Data("Blob", 64), Value("MPE_PitchBend_3"),
         Value("GUI Visible")},
        R"(<processor instance="Zorvek" libname="zorvek3Processor" libpath="." libpath64="."/>
        <param match="Mode" display_name="Mode" default_item="1"><item text="A"/><item text="B"/></param>
        <param match="Mo*" group_name="M"/>
        <param match="Meter" ismetervalue="1"/>
        <vst><param name="Own" automatable="0"/></vst>
        <internal><param name="Hidden" transmittedtoprocessor="0"/></internal>)");
    const auto document = xml_tools::LoadXmlFromString(text, true);
    const xml_tools::Node* root = document->mDocument.first_node("rootnode");
    ASSERT_NE(root, nullptr);
    // The two attributes carry different forms of the product version: the short one here and the
    // full one below.
    EXPECT_STREQ(root->first_attribute("version")->value(), ProductInfo::kShortVersion);
    EXPECT_STREQ(root->first_attribute("instrument_version_generated")->value(), ProductInfo::kVersion);
    EXPECT_NE(root->first_node("processor"), nullptr);

    const describe::ParameterOrder order = describe::ReadParameterOrder(text);
    // Automatable first; reserved names are the reader's own and left out.
    EXPECT_EQ(order.mVst, (std::vector<std::string> {"Cutoff", "Mode", "Meter", "Own"}));
    EXPECT_EQ(order.mInternal, (std::vector<std::string> {"Blob", "Hidden"}));

    const xml_tools::Node* cutoff = root->first_node("vst")->first_node("param");
    EXPECT_STREQ(cutoff->first_attribute("defaultvalnorm")->value(), "0.25");
    const xml_tools::Node* mode = cutoff->next_sibling("param");
    EXPECT_EQ(mode->first_attribute("defaultvalnorm"), nullptr) << "the overlay's default_item wins";
    // Both "Mode" and "Mo*" match this parameter and their attributes add up, so a broad rule can
    // supply the group while a narrow one gives the items.
    EXPECT_STREQ(mode->first_attribute("group_name")->value(), "M");
    EXPECT_STREQ(mode->first_node("item")->next_sibling("item")->first_attribute("text")->value(), "B");
    // No rule names Blob. Being data is enough to put it in the internal list with its size and
    // the mark that keeps it from being loaded.
    const xml_tools::Node* blob = root->first_node("internal")->first_node("param");
    EXPECT_STREQ(blob->first_attribute("datasize")->value(), "64");
    EXPECT_STREQ(blob->first_attribute("ignoreonload")->value(), "1");
}

TEST(DescribeWriter, KeepsThePreviousOrderAndAppendsNewParametersToTheirBlock)
{
    describe::ParameterOrder previous;
    previous.mVst = {"B", "A", "Fixed2", "Fixed1"};
    const std::string text = Write({Value("A"), Value("New"), Value("B"), Value("Fixed1"), Value("Fixed2")},
                                   R"(<param match="Fixed?" automatable="0"/>)", previous);
    // New is automatable, so it goes behind A at the end of that block and not at the end of the
    // list, which would break the rule that automatable parameters come first. Fixed2 stays ahead
    // of Fixed1 as in the previous order, although the engine reports them the other way round.
    EXPECT_EQ(describe::ReadParameterOrder(text).mVst,
              (std::vector<std::string> {"B", "A", "New", "Fixed2", "Fixed1"}));
    EXPECT_EQ(text, Write({Value("A"), Value("New"), Value("B"), Value("Fixed1"), Value("Fixed2")},
                          R"(<param match="Fixed?" automatable="0"/>)", previous))
        << "the output is a function of its inputs";
}

TEST(DescribeWriter, RefusesOverlaysThatCannotBeRight)
{
    struct Case
    {
        std::vector<EngineParameter> engine;
        const char* overlay;
        const char* message;
    };
    // Each case breaks one rule, and only a telling part of the message is compared, so the rest
    // of the wording may change. An overlay that is accepted by mistake yields an empty message,
    // in which the part is not found, and fails as well.
    const Case cases[] = {
        {{Value("A")}, R"(<param match="Typo"/>)", "overlay rule Typo matches no engine parameter"},
        {{Value("A1")},
         R"(<param match="A?" display_name="A $2"/>)",
         "overlay rule A?: \"A $2\" names wildcard $2, which the pattern does not have"},
        {{Value("A")}, R"(<param match="*" name="B"/>)", "the name is the engine's"},
        {{Value("MPE_Aftertouch_0")}, R"(<param match="MPE_*"/>)", "which the reader adds itself"},
        {{Value("A")}, R"(<vst><param name="A"/></vst>)", "overlay declares A twice or as an engine parameter"},
        {{Value("A")}, R"(<internal><param name="CPU"/></internal>)", "overlay declares CPU, which the reader"},
        {{Value("Phase", 0.3f, false)}, "", "changes from one processor to the next"},
        {{Data("Blob", 4)}, R"(<param match="Blob" list="vst"/>)", "a data parameter cannot be a vst parameter"},
        {{Value("A"), Value("A")}, "", "the engine reports A twice"},
        {{Value("")}, "", "has no name"},
        {{Value("A")}, "<unknown/>", "unknown overlay element unknown"},
        {{Value("A")}, R"(<rootnode version="2.0.0"/>)", "version is the product's version"},
        {{Value("A")}, R"(<rootnode instrument_version_generated="2"/>)", "generated is the product's version"},
    };
    for (const Case& c : cases)
        EXPECT_NE(Error(c.engine, c.overlay).find(c.message), std::string::npos) << c.overlay;
    // An unstable engine default is fine once the overlay gives one.
    EXPECT_EQ(Error({Value("Phase", 0.3f, false)}, R"(<param match="Phase" defaultvalnorm="0"/>)"), "");
}

TEST(DescribeWriter, FormatsDefaultsSoTheyReadBackExactly)
{
    for (float value : {0.0f, 1.0f, 0.5f, 0.0317460336f, 0.437598318f, 3.33333337e-05f})
        EXPECT_EQ(std::stof(describe::FormatFloat(value)), value) << describe::FormatFloat(value);
    // Reading back exactly must not cost needless digits: a value with a short form is written in
    // it.
    EXPECT_EQ(describe::FormatFloat(0.25f), "0.25");
}

// An engine value whose content leaves the engine as data is made a data parameter by its overlay rule.
TEST(DescribeWriter, AnOverlayDataSizeMakesADataParameterWithoutAFloatDefault)
{
    // Export's default is marked unstable, which would be refused for a float parameter; the data
    // size lifts that, as no float default is written. Level sits in the same list without a size
    // and keeps its 0.5, so it is the size and not the list that drops the default.
    const std::string text = Write({Value("Export", 0.0f, false), Value("Level", 0.5f)},
                                   R"(<param match="Export" list="internal" datasize="6152"/>
                                      <param match="Level" list="internal"/>)");
    EXPECT_EQ(AttributeOf(text, "internal", "Export", "datasize"), "6152");
    EXPECT_EQ(AttributeOf(text, "internal", "Export", "defaultvalnorm"), "-");
    EXPECT_EQ(AttributeOf(text, "internal", "Level", "defaultvalnorm"), "0.5");
}
