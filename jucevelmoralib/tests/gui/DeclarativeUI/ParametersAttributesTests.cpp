// Parameter attributes of bound widgets read from small descriptions: ranges, titled lists with style
// defaults, the main parameter, the resolver's strict and lenient modes, and their errors; then applied to a
// view and the parameter tooltip manager.
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"

#include "basictools/CException.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/FakeParameterController.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <map>
#include <memory>
#include <string>

using namespace JuceVelmoraLib::DeclarativeUI;

namespace
{
// Gives each test a fresh context with a small table of parameter names and ids, and keeps every
// parsed text and document until the test ends, since nodes and styles are handed around as plain
// pointers.
class ParamAttributes : public testing::Test
{
protected:
    void SetUp() override
    {
        // "Step1 Gate" to "Step16 Gate" get the ids 101 to 116, so an expected id shows at once
        // which step it belongs to.
        for (int i = 1; i <= 16; ++i)
            ids["Step" + std::to_string(i) + " Gate"] = 100 + i;
        ids["Cutoff"] = 5;
        ids["Resonance"] = 6;
        ids["Decay"] = 7;
        ids["Macro 1"] = 50;
        // An unknown name gives 0xFFFFFFFF, which is -1 once read as a signed id. The first
        // argument and the flag play no part in this lookup.
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool&) {
            const auto found = ids.find(name);
            return found == ids.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(found->second);
        };
        context.mParamControllerGenerator = &generator;
    }

    // Parses the text (kept alive by the fixture) and answers its first element.
    const Node* Parse(const std::string& xml)
    {
        // rapidxml parses in place: it writes into the text, and its nodes point into it. Each
        // string sits in its own heap object because a growing vector would move short strings,
        // characters included, and leave those nodes dangling.
        texts.push_back(std::make_unique<std::string>(xml));
        documents.push_back(std::make_unique<rapidxml::xml_document<char>>());
        documents.back()->parse<0>(texts.back()->data());
        return documents.back()->first_node();
    }

    ParametersAttributes Read(const std::string& xml) { return ParametersAttributes(Parse(xml), "knob", context); }

    std::map<std::string, std::int32_t> ids;
    SShared context;
    testkit::gui::FakeParameterControllerGenerator generator;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> documents;
};
} // namespace

TEST_F(ParamAttributes, RangeExpandsOnceForEveryIndex)
{
    // The constant must exist before a range is read, or the read throws. Its own value doesn't
    // matter here, as each index of the range takes its place.
    context.AddStringConstant("PARAM_IDX", "0", false);
    const auto record = Read(R"(<knob multi-param="StepPARAM_IDX Gate" param-idx-min="1" param-idx-max="16"/>)");
    ASSERT_EQ(record.mParamIds.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(record.mParamIds[size_t(i)], 101 + i);
    // Names are stored with the index filled in, in range order: position 3 holds index 4, whose
    // id is 104.
    EXPECT_EQ(record.mParamNames[3], "Step4 Gate");
    EXPECT_EQ(record.mParamId, 101); // no main attribute: the list's first

    // A range whose minimum lies above its maximum gives an empty list, not an error.
    EXPECT_TRUE(
        Read(R"(<knob multi-param="StepPARAM_IDX Gate" param-idx-min="9" param-idx-max="2"/>)").mParamIds.empty());
}

TEST_F(ParamAttributes, MalformedDescriptionsThrowTheirMessages)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The context is new for this test and has no PARAM_IDX, which is what the second case relies
    // on. The last two cases cover titles: they must be unique within one element, and a titled
    // entry may not follow an untitled one.
    const Case cases[] = {
        {R"(<knob multi-param="x" param-idx-max="3"/>)", "Attribute (param-idx-min) required not defined"},
        {R"(<knob multi-param="x" param-idx-min="1" param-idx-max="3"/>)",
         "PARAM_IDX need to be defined as string when using multi-param"},
        {R"(<knob><multiple_params param="Cutoff" title="a"/><multiple_params param="Decay" title="a"/></knob>)",
         "Component knob : There are multiple_params nodes sharing the same title, this seems to be a typo."},
        {R"(<knob><multiple_params param="Cutoff"/><multiple_params param="Decay" title="a"/></knob>)",
         "Component knob : You cannot add multiple_params with a title after multiple_params without title."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testkit::MessageOf([&] { Read(c.xml); }), c.message) << c.xml;

    // In strict mode the text has to be a known name. The same "12" is accepted as the number 12
    // in the lenient mode of the next test.
    context.mStrictParamIds = true;
    EXPECT_EQ(testkit::MessageOf([&] { Read(R"(<knob param="12"/>)"); }), "Param id not found 12");
    // GetParamAttribute is called directly because reading a whole element without a main
    // parameter is allowed, as the range test shows.
    EXPECT_EQ(testkit::MessageOf([&] { GetParamAttribute(Parse("<knob/>"), "knob", "param", context); }),
              "No parameter attribute for node knob");
}

TEST_F(ParamAttributes, LenientNamesReadAsNumbersAndTitledParamsAppendBeforeUntitled)
{
    EXPECT_EQ(Read(R"(<knob param="12"/>)").mParamId, 12);
    // Reading as a number skips leading blanks and stops at the first character that doesn't fit,
    // so " -3x" gives -3. Text without digits and numbers too large for 32 bits both give -1.
    EXPECT_EQ(Read(R"(<knob param=" -3x"/>)").mParamId, -3);
    EXPECT_EQ(Read(R"(<knob param="Nothing"/>)").mParamId, -1);
    EXPECT_EQ(Read(R"(<knob param="99999999999"/>)").mParamId, -1);

    const auto record = Read(
        R"(<knob param="Decay"><multiple_params param="Cutoff" title="a"/><params><multiple_params param="Resonance"/></params></knob>)");
    // Entries placed directly in the element and those inside params end up in one list. The main
    // parameter, Decay with id 7, is kept apart and not added to it.
    EXPECT_EQ(record.mParamIds, (std::vector<std::int32_t> {5, 6}));
    EXPECT_EQ(record.mParamId, 7);
}

TEST_F(ParamAttributes, ElementTitlesReplaceTheStylesDefaultsInPlace)
{
    const Node* style = Parse(R"(<style><multiple_params param="Cutoff" title="one"/>)"
                              R"(<multiple_params param="Resonance" title="two"/>)"
                              R"(<multiple_params param="Decay" title="three"/></style>)");
    // The context holds only a pointer to the style's node, so the document behind it must outlive
    // every Read that names the style.
    context.mPredefinedStyles["trio"] = style;
    const auto record = Read(R"(<knob predefined-style="trio"><multiple_params param="Macro 1" title="two"/></knob>)");
    // The element's "two" takes the place of the style's entry with that title: 5, 6, 7 becomes 5,
    // 50, 7. Appending it instead would shift the positions of the other entries.
    EXPECT_EQ(record.mParamIds, (std::vector<std::int32_t> {5, 50, 7}));
}

// A list written with a loop and a condition gives the same ids as one written out (a loop was skipped
// without a word, leaving the widget with no parameters).
TEST_F(ParamAttributes, LoopsAndConditionsInsideTheListExpand)
{
    // Lets ${i} be filled in within the loop. The bounds are inclusive, so 1 to 4 gives the ids
    // 101 to 104; the condition on 0 adds nothing and the one on 1 adds Resonance, 6.
    context.mDollarSyntax = true;
    const auto record = Read(R"(<knob><for src="i" from="1" to="4">)"
                             R"(<multiple_params title="Gate ${i}" param="Step${i} Gate"/></for>)"
                             R"(<if constant="0"><multiple_params title="Never" param="Cutoff"/></if>)"
                             R"(<if constant="1"><multiple_params title="Tone" param="Resonance"/></if></knob>)");
    EXPECT_EQ(record.mParamIds, (std::vector<std::int32_t> {101, 102, 103, 104, 6}));
    // An entry with a title is stored under that title, not under its parameter name "Step3 Gate".
    EXPECT_EQ(record.mParamNames[2], "Gate 3");
    EXPECT_EQ(record.mParamId, 101);
}

TEST_F(ParamAttributes, ViewAttributesRebindAndTheTooltipManagerWatchesOnce)
{
    struct Widget : SmartComponent, IViewControlled
    {
        // The widget starts out bound to Decay, id 7, alone, so the rebinding below has a current
        // parameter to find again in the new list.
        explicit Widget(testkit::gui::FakeParameterControllerGenerator* g)
            : SmartComponent("knob"), IViewControlled(g, std::vector<std::int32_t> {7}, this)
        {
        }
        void UpdateViewFromModel(std::int32_t) override {}
    } widget(&generator);
    struct Manager : ParamTooltipManagerBase
    {
        Manager() : ParamTooltipManagerBase(nullptr) {}
        void ShowTooltip(IViewControlled*) override {}
        void HideTarget(int) override {}
        // Opens the base class's list of watched widgets to the test, which needs its size to tell
        // one registration from two.
        size_t Count() const { return mWatched.size(); }
    } manager;

    const Node* node = Parse(
        R"(<knob macro-param-id="Macro 1" param-tooltip-name="Filter" param-tooltip-color="FF102030")"
        R"( param-tooltip-popup="1" param-tooltip-desc="0">)"
        R"(<multiple_params param="Cutoff"/><multiple_params param="Decay"/></knob>)");
    const ParametersAttributes record(node, "knob", context);
    // Replaces the widget's list {7} with {5, 7}. The selection follows the parameter, not the
    // position, so the index moves from 0 to 1.
    ReadViewParamAttributes(node, "knob", context, record, widget, true);
    EXPECT_EQ(widget.GetCurrentIndex(), 1); // still showing Decay, now second in the list
    ASSERT_NE(widget.mMacroController, nullptr);
    EXPECT_EQ(widget.mTooltipName, "Filter");
    // The colour is written as bare hexadecimal digits, alpha first, without a 0x prefix.
    EXPECT_EQ(widget.mTooltipColour, juce::Colour(0xFF102030));

    ApplyParametersAttributes(widget, widget, &manager, record);
    // The repeat is the point: applying the same record again must not make the manager watch the
    // widget twice.
    ApplyParametersAttributes(widget, widget, &manager, record);
    EXPECT_EQ(manager.Count(), 1u);
    EXPECT_TRUE(widget.mTooltipPopup);
    EXPECT_FALSE(widget.mTooltipDescription);
    EXPECT_TRUE(widget.HasListener(&manager));
}

TEST_F(ParamAttributes, TooltipPopupReadsStringAndDoubleConstants)
{
    context.mSyntaxVersion = 2;
    context.mDollarSyntax = true;
    context.AddStringConstant("POPUP", "1", false);
    context.AddDoubleConstant("NO_POPUP", 0.0, false);
    // A missing attribute reads as 2, which keeps it apart from a written off (0) or on (1).
    // Constants count by their value whatever their type: the string "1" gives 1 and the double
    // 0.0 gives 0. The word true works as well.
    const std::pair<const char*, std::int32_t> cases[] = {
        {R"(<knob param="Cutoff"/>)", 2},
        {R"(<knob param="Cutoff" param-tooltip-popup="${POPUP}"/>)", 1},
        {R"(<knob param="Cutoff" param-tooltip-popup="${NO_POPUP}"/>)", 0},
        {R"(<knob param="Cutoff" param-tooltip-popup="true"/>)", 1},
    };
    for (const auto& [xml, expected] : cases)
        EXPECT_EQ(Read(xml).mTooltipPopup, expected) << xml;
    // Text that is neither a number nor a known word throws, so a typing error isn't mistaken for
    // a missing attribute.
    EXPECT_THROW(Read(R"(<knob param="Cutoff" param-tooltip-popup="maybe"/>)"), Velmora::CException);
}
