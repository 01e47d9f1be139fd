/*
 * Feeds fragments of controller XML to ParseControllerActions and checks the error texts of broken
 * rules and the tables that valid input fills. Error hands a fragment to Parse, which wraps it in
 * a controller element, parses it with rapidxml and runs the action parser on the fixed lookups of
 * Context. An exception comes back as its text and success as an empty string, so one string
 * carries either outcome. The last test calls the number readers directly.
 */
#include "wrapperlib/src/Midi/OutputActionParser.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

using namespace WrapperLib;

namespace
{
ActionParseContext Context()
{
    ActionParseContext context;
    context.mResolver = [](const std::string& name) -> ParamId {
        if (name == "Cutoff")
            return 10;
        if (name == "Mode")
            return 11;
        if (name == "Free")
            return 12;
        // The answer for an unresolved name; the case with param Nope relies on it to get the bad
        // parameter name error. A new name used in these tests has to be added above, or it ends
        // here.
        return 0xFFFFFFFFu;
    };
    context.mItems = [](ParamId id) -> std::optional<ParamItemInfo> {
        // Mode is the parameter with items. A single item element for it fails as 1 against 3,
        // while Free, which has none, is refused for senddiscreteval.
        if (id == 11)
            return ParamItemInfo {3, true};
        return ParamItemInfo {0, false};
    };
    return context;
}

// Parses the children of a "controller" element into a description named "Pad"; answers the error text.
std::string Parse(const std::string& children, ControllerDescription& description)
{
    // rapidxml parses in place: it writes terminators into the buffer and leaves the nodes
    // pointing at it. The text therefore has to be writable and outlive the use of the document.
    std::string text = "<controller name=\"Pad\">" + children + "</controller>";
    rapidxml::xml_document<char> document;
    document.parse<0>(text.data());
    description.mName = "Pad";
    try
    {
        ParseControllerActions(*document.first_node(), description, Context());
    }
    catch (const std::exception& e)
    {
        const std::string message = e.what();
        // CException texts end with the source location.
        return message;
    }
    return "";
}

std::string Error(const std::string& children)
{
    // A new description per call: many cases assign Cutoff, and a shared one would report it as
    // assigned twice.
    ControllerDescription description;
    return Parse(children, description);
}
} // namespace

TEST(OutputActionParser, BrokenRulesFailWithTheirTexts)
{
    const struct
    {
        const char* xml;
        // Expected beginning of the error, including leading blanks and stray quotes. The wording
        // depends on the path taken: Cutoff assigned by two single actions is reported by name,
        // but by id 10 when the second assignment sits in an actions group.
        const char* text;
    } cases[] = {
        {R"(<action type="blink" version="1" param="Cutoff" itemid="1"/>)", "Pad: Unknown midi message type 'blink'"},
        {R"(<action type="set_led_color" version="1" param="Cutoff" itemid="1"/>)",
         "Pad: Action 'set_led_color' not supported by protocol version 1"},
        {R"(<action type="set_value" version="4" param="Cutoff" itemid="1"/>)",
         "Pad: Bad version for action node: '4'. Max version is 3"},
        {R"(<action type="set_value" version="x" param="Cutoff" itemid="1"/>)",
         "Pad: Bad version for action node: 'x'"},
        {R"(<action type="set_value" version="1" param="Nope" itemid="1"/>)", "Pad: bad parameter name: Nope"},
        {R"(<action type="set_value" version="1" itemid="1"/>)",
         "  Pad: single action node requires \"init\" \"on_close\" or \"param\" attribute."},
        {R"(<action type="set_value" version="1" param="Cutoff" itemid="1"/><action type="set_led" version="1" param="Cutoff" itemid="2"/>)",
         "Pad: param Cutoff has been assigned twice."},
        {R"(<action type="set_value" version="1" param="Cutoff" itemid="1"/><actions type="set_led" version="1"><param param="Cutoff" itemid="2"/></actions>)",
         "Pad: paramid 10 have been assigned two times."},
        {R"(<action type="lcd" version="2" init="1"/>)", "Pad: lcd or soft_connect action can't be done at init."},
        {R"(<actions type="set_value" version="1" param="Cutoff"/>)", "  Pad: actions node can't have"},
        {R"(<action type="set_value" version="1" param="Cutoff" itemid="1" onvalue="128"/>)",
         "Pad: onvalue must be between 0 and 127."},
        {R"(<action type="set_value" version="1" param="Cutoff" itemid="1" onvalue="-1"/>)",
         "Pad: onvalue must be between 0 and 127."},
        {R"(<action type="set_value" version="1" param="Cutoff" itemid="1" onvalue="abc"/>)", "Pad: Bad onvalue: abc"},
        {R"(<action type="lcd" version="2" param="Cutoff" onvalue="1"/>)", "Pad: lcd: can't have 'onvalue' attribute."},
        {R"(<action type="set_value" version="1" param="Cutoff" itemid="1" onlyfromcc="1" transmitfromcc="1"/>)",
         "Pad: onlyfromcc can't be used with transmitfromcc, transmitfromrpn or transmitfromother."},
        {R"(<action type="set_value" version="1" param="Cutoff"/>)",
         "Pad: action on init : must have either an itemid attribute or a list of items'"},
        {R"(<actions type="set_value" version="1"><param param="Cutoff"/></actions>)",
         "Pad: action on param Cutoff: must have either an itemid attribute or a list of items'"},
        {R"(<action type="set_value" version="1" param="Cutoff" itemid="1"><item itemid="2"/></action>)",
         "Pad: action on init : can't have an itemid attribute and a list of items'"},
        {R"(<action type="set_value" version="1" param="Cutoff"><item itemid="0"/></action>)",
         "Pad: cannot have itemid=0."},
        {R"(<action type="set_value" version="1" param="Cutoff"><item all_items_off="true"/></action>)",
         "Pad: noitem=1 is the only syntax enabled with attribute all_items_off"},
        {R"(<action type="set_value" version="1" param="Cutoff"><item itemid="1" all_items_off="1"/></action>)",
         "Pad: must have EITHER an itemid=Item HW"},
        {R"(<action type="set_value" version="1" param="Mode"><item itemid="1"/></action>)",
         "Pad: nb items (1) MUST BE EQUAL to param nb items (3)"},
        {R"(<action type="set_value" version="1" param="Cutoff" itemid="1" index="2"/>)",
         "Pad: action set_value does not support 'index' attribute"},
        {R"(<action type="set_value" version="1" param="Cutoff" itemid="1"><value string="1"/></action>)",
         "Pad: action set_value don't support group values."},
        {R"(<actions type="set_led_color_string" version="2"><control control="3" itemid="1"><value string="1"/></control></actions>)",
         "Pad: action  on param - missing parameter attribute."},
        {R"(<action type="set_value" version="1" param="Free" itemid="1" senddiscreteval="1"/>)",
         "Pad: 'senddiscreteval' needs a param with items: Free"},
        {R"(<actions type="set_value" version="1"><control control="130" itemid="1"/></actions>)",
         "Pad: cc 130 must be between 0 and 129."},
        {R"(<actions type="set_value" version="1"><control control="4" itemid="1"/><control control="4" itemid="2"/></actions>)",
         "Pad: cc 4 has been assigned twice."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // rfind from position 0 can match at index 0 and nowhere else, so this is a starts-with
        // test that leaves out the source location at the end. A case that parses without error
        // gives an empty string and fails here too.
        EXPECT_EQ(Error(c.xml).rfind(c.text, 0), 0u) << Error(c.xml);
    }
}

TEST(OutputActionParser, ActionsLandInTheirTables)
{
    ControllerDescription description;
    // Cutoff stands in three single actions without being a duplicate: init and on_close send the
    // first two to their own lists, and the rpn action takes the entry for id 10.
    const std::string xml = R"(
      <action type="set_value" version="2" param="Cutoff" init="1" itemid="3"/>
      <action type="connect" version="3" subcommandid="0x10" on_close="1" param="Cutoff" itemid="1"/>
      <action type="rpn" version="junk" param="Cutoff" itemid="9" onvalue="010" async="1"/>
      <action type="set_led_color_string" version="2" param="Mode" itemid="4">
        <value string="0x4142"/><value string="0x414"/><value string="0X41"/>
      </action>
      <actions type="set_property" version="3" subcommandid="5" index="300">
        <param param="Free" itemid="2" onlyfromcc="1"/>
        <control control="129" itemid="7" onlyifchanged="false"/>
        <control control="1+2" multipleitems="1"><item itemid="4"/><multiple_item itemid="5"/></control>
        <init itemid="8"/>
      </actions>
      <flags display_values="1" singleinstance_link="1"/><flags display_values="0"/>)";
    ASSERT_EQ(Parse(xml, description), "");
    ASSERT_EQ(description.mInitActions.size(), 2u);
    // An init action does not keep the Cutoff named in its element; -1 means no parameter.
    EXPECT_EQ(description.mInitActions[0].mParamId, -1);
    // The init child of the group has index 0 although the group says 300. The param child does
    // take the group's index.
    EXPECT_EQ(description.mInitActions[1].mIndex, 0);
    ASSERT_EQ(description.mCloseActions.size(), 1u);
    EXPECT_EQ(description.mCloseActions[0].mSubCommandId, 16);

    const OutputAction& rpn = description.mParamActions.at(10);
    EXPECT_EQ(rpn.mType, OutputActionType::Rpn);
    // For rpn the version text junk is no error and gives 1, whereas set_value refuses version x.
    EXPECT_EQ(rpn.mVersion, 1);
    EXPECT_EQ(rpn.mOnValue, 8);
    EXPECT_TRUE(rpn.mAsync);

    // Hex text becomes bytes, two digits at a time: 0x4142 gives 41 and 42, the letters AB. The
    // odd digit count of 0x414 gives an empty string, and 0X41 with a capital X is kept as plain
    // text.
    EXPECT_EQ(description.mParamActions.at(11).mValues, (std::vector<std::string> {"AB", "", "0X41"}));

    const OutputAction& free = description.mParamActions.at(12);
    // The index is reduced modulo 256: 300 - 256 = 44.
    EXPECT_EQ(free.mIndex, 44);
    EXPECT_TRUE(free.mTransmitFromCc);
    EXPECT_FALSE(free.mTransmitFromRpn);
    EXPECT_FALSE(free.mTransmitFromOther);

    const OutputAction& top = description.mControlActions.at(129);
    EXPECT_EQ(top.mControl, 129);
    EXPECT_FALSE(top.mOnlyIfChanged);
    // The control text 1+2 is summed to controller 3.
    const OutputAction& sum = description.mControlActions.at(3);
    EXPECT_TRUE(sum.mOnlyIfChanged);
    EXPECT_EQ(sum.mItems, std::vector<uint32_t> {4});
    EXPECT_FALSE(sum.mMultipleItems);

    // The flags nodes accumulate: the second one turns display_values off and leaves 0x200 from
    // the first.
    EXPECT_EQ(description.mFlags, 0x200u);
}

TEST(OutputActionParser, NumbersAreReadInCNotation)
{
    EXPECT_EQ(ParseCInteger("0x7F"), 127);
    EXPECT_EQ(ParseCInteger("010"), 8);
    EXPECT_EQ(ParseCInteger("0"), 0);
    EXPECT_EQ(ParseCInteger("-12"), -12);
    EXPECT_THROW(ParseCInteger("12a"), std::invalid_argument);
    EXPECT_THROW(ParseCInteger(""), std::invalid_argument);
    // The value needs 65 bits. Well-formed text that is too large gives out_of_range, which a
    // caller can tell from the invalid_argument of malformed text.
    EXPECT_THROW(ParseCInteger("0x1FFFFFFFFFFFFFFFF"), std::out_of_range);
    EXPECT_THROW(ParseUnsignedDecimal("-1"), std::invalid_argument);
}
