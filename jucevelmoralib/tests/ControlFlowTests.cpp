/*
 * Drives UIBuilderUtils::BuildArray over inline descriptions and compares the elements it hands
 * out, covering if, with, for, message, array, group and templates. Walk loads a description,
 * reads its templates into a test builder and then records each element passed to the callback, so
 * the order of the strings is the order of the walk. Tests add constants to the builder's context
 * between construction and Run. Faults in template definitions therefore throw from the
 * constructor, and faults in the body from Run.
 */
#include "BuilderFixture.h"

#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentTemplates.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using JuceVelmoraLib::DeclarativeUI::SShared;
namespace Utils = JuceVelmoraLib::DeclarativeUI::UIBuilderUtils;
using testkit::MessageOf;
using List = std::vector<std::string>;

// Walks a description's "body" element with the templates of its "templates" element, recording each element
// handed out as "name" or "name:title" with the title's constants resolved.
class Walk
{
public:
    // The syntax version is set before the templates are read, so definitions and body are handled
    // under the same rules; from version 2 on names are written as "${N}". The document is kept as
    // a member because Run still walks its nodes.
    explicit Walk(const std::string& xml, int flags = 0, int syntaxVersion = 1) : mBuilder(&mPresets)
    {
        mDocument = xml_tools::LoadXmlFromString(xml, false);
        SShared& context = mBuilder.GetContext();
        context.mSyntaxVersion = syntaxVersion;
        context.mDollarSyntax = syntaxVersion >= 2;
        if (const auto* templates = mDocument->mRoot->first_node("templates"))
            JuceVelmoraLib::DeclarativeUI::ReadComponentTemplates(templates, mBuilder);
        mFlags = flags;
    }

    // An empty filter lets every element name through. The walk starts afresh on each call, so one
    // Walk can be run with several filters.
    List Run(std::string_view filter = {})
    {
        List seen;
        SShared& context = mBuilder.GetContext();
        Utils::BuildArray(
            mDocument->mRoot->first_node("body"), context, filter,
            [&](const rapidxml::xml_node<char>* element) {
                std::string text(xml_tools::NameOf(*element));
                // The title has to be resolved here, while the walk still has its loop, with and
                // template constants in place; after the walk they are gone.
                if (const auto* title = element->first_attribute("title"))
                    text += ":" + context.SubstituteConstants(std::string(xml_tools::ValueOf(*title)));
                seen.push_back(text);
            },
            mFlags);
        return seen;
    }

    SShared& Context() { return mBuilder.GetContext(); }

private:
    buildertest::Resources mResources;
    // Declared before mBuilder, which receives its address: members are built in this order and
    // destroyed in reverse, so the builder does not outlive it.
    buildertest::FakePresetManager mPresets;
    buildertest::TestBuilder mBuilder;
    std::unique_ptr<xml_tools::XmlDocument> mDocument;
    int mFlags = 0;
};
} // namespace

TEST(ControlFlowTests, IfWalksItsChildrenOnlyForOneOrWithSignForPositives)
{
    struct Case
    {
        const char* condition;
        bool walked;
    };
    // The condition is an expression and must come to 1: neither 2 nor 0.9 will do. With
    // positive_or_negative present the sign decides, so 2 passes and -1 does not.
    const Case cases[] = {
        {R"(constant="1")", true},
        {R"(constant="2")", false},
        {R"(constant="0.9")", false},
        {R"(constant="2" positive_or_negative="x")", true},
        {R"(constant="-1" positive_or_negative="x")", false},
        {R"(constant="ONE*1")", true},
    };
    for (const Case& c : cases)
    {
        Walk walk(std::string("<r><body><if ") + c.condition + "><knob/></if><label/></body></r>");
        walk.Context().mDoubleConstants["ONE"] = 1.0;
        // The label after the if is expected either way, which shows that a failed condition skips
        // only the children of the if.
        EXPECT_EQ(walk.Run(), c.walked ? List({"knob", "label"}) : List({"label"})) << c.condition;
    }
}

TEST(ControlFlowTests, WithDefinesScopedConstants)
{
    // Numbered sources are defined together. As text the double 2.7 becomes "2", so "A_B" turns
    // into "x_2". Both names must have left the context after the walk.
    Walk walk(R"(<r><body><with src="A" string="x" src2="B" double2="2.7"><knob title="A_B"/></with></body></r>)");
    EXPECT_EQ(walk.Run(), List({"knob:x_2"}));
    EXPECT_EQ(walk.Context().mStringConstants.count("A"), 0u);
    EXPECT_EQ(walk.Context().mStringConstants.count("B"), 0u);
    EXPECT_EQ(walk.Context().mDoubleConstants.count("B"), 0u);

    // The value may be an expression too: PW/2 is 150, the comparison N==150 then yields 1 and the
    // if lets its knob through.
    Walk half(R"(<r><body><with src="N" double="PW/2"><if constant="N==150"><knob/></if></with></body></r>)");
    half.Context().mDoubleConstants["PW"] = 300.0;
    EXPECT_EQ(half.Run(), List({"knob"}));
}

TEST(ControlFlowTests, WalkerErrorsCarryTheirMessages)
{
    struct Case
    {
        const char* body;
        int flags;
        const char* message;
    };
    // The number in a message follows the source at fault, here src3 with string3, double3 or
    // color3. The two cases with flags 4 show array and group being refused, even when an ordinary
    // knob comes first.
    const Case cases[] = {
        {R"(<with src="A" string="x" src2="B" double2="1" src3="C"/>)", 0,
         "<with>: src3 needs string3 or double3 or color3."},
        {R"(<with src="A" string="x" double="1"/>)", 0, "<with>: src can't have both string and double."},
        {R"(<with src="TAKEN" string="x"/>)", 0, "String constant TAKEN already exists !"},
        {R"(<if/>)", 0, "if: Attribute (constant) required not defined"},
        {R"(<knob/><group/>)", 4, "<array> and <replace> nodes are not supported in this context. Use <for> instead."},
        {R"(<array/>)", 4, "<array> and <replace> nodes are not supported in this context. Use <for> instead."},
        {R"(<for src="i" from="1" to="2"/><replace src="i" from="1" to="2"/>)", 0,
         "Can't mix <for> and <replace> inside the same node"},
        {R"(<template:nothere/>)", 0, "template: invalid id: 'nothere' not found in the component template map"},
    };
    for (const Case& c : cases)
    {
        // Run alone is wrapped below, so a fault while reading the description would escape
        // MessageOf and fail the test. Each case gets TAKEN, though only one of them uses it.
        Walk walk(std::string("<r><body>") + c.body + "</body></r>", c.flags, 2);
        walk.Context().mStringConstants["TAKEN"] = "t";
        EXPECT_EQ(MessageOf([&] { walk.Run(); }), c.message) << c.body;
    }
}

TEST(ControlFlowTests, FilterKeepsMatchingElementsAndControlElementsNeverReachTheCallback)
{
    Walk walk(R"(<r><body><for src="i" in="a,b"><param title="p_i"/><other/></for><other/><template:/>
                 <message title="m" text="t"/><attribute name="x"/></body></r>)");
    // The filter also applies inside the loop: both rounds hand over their param and drop their
    // other.
    EXPECT_EQ(walk.Run("param"), List({"param:p_a", "param:p_b"}));
    // for, message and attribute are consumed by the walk, but an element named "template:" with
    // no id after the colon is handed out like an ordinary one.
    EXPECT_EQ(walk.Run(), List({"param:p_a", "other", "param:p_b", "other", "other", "template:"}));
}

TEST(ControlFlowTests, MessagesAreLoggedWithTheirEvaluation)
{
    // The capture has to exist before the walk that writes the message.
    testkit::LogCapture log("gui debug\n");
    Walk walk(R"(<r><body><message title="size" text="W*2" eval="1"/></body></r>)");
    walk.Context().mStringConstants["W"] = "21";
    walk.Context().mDoubleConstants["W"] = 21;
    EXPECT_TRUE(walk.Run().empty());
    // The log shows the text after substitution, "21*2" for "W*2", followed by its result because
    // eval is set.
    EXPECT_TRUE(log.Contains("[XML][DEBUG] Message node size: 21*2. Evaluated to: 42"));
}

TEST(ControlFlowTests, ArraysCopyTheirBodyAndGroupsStayContainers)
{
    // The array dissolves into its copies, while box is handed out as a single element. The group
    // inside it is not expanded by this walk, so no "g3" appears.
    Walk walk(R"(<r><body><array><replace src="X" from="1" to="2"/><knob title="kX"/></array>
                 <box><group><replace src="X" from="3" to="3"/><knob title="gX"/></group></box></body></r>)");
    walk.Context().mStringConstants["X"] = "";
    EXPECT_EQ(walk.Run(), List({"knob:k1", "knob:k2", "box"}));

    // Directly under the walked element a group does expand, once for each value of its replace.
    Walk grouped(R"(<r><body><group><replace src="X" from="3" to="4"/><knob title="gX"/></group></body></r>)");
    grouped.Context().mStringConstants["X"] = "";
    EXPECT_EQ(grouped.Run(), List({"knob:g3", "knob:g4"}));
}

TEST(ControlFlowTests, AWalkAskingForGroupsGetsEachContainersOwnGroupsOnce)
{
    const std::string groups = R"(<group title="a"><replace src="X" from="1" to="2"/><knob title="gX"/></group>)"
                               R"(<group title="b"/>)";
    Walk direct("<r><body>" + groups + "</body></r>");
    direct.Context().mStringConstants["X"] = "";
    // Asked for by name, a group is handed over whole: "a" appears once although its replace would
    // make two copies, and the empty "b" appears as well.
    EXPECT_EQ(direct.Run("group"), List({"group:a", "group:b"}));
    // Inside a loop each round's container hands its groups over.
    Walk looped(R"(<r><body><for src="N" in="1,2"><group title="gN"/></for></body></r>)");
    EXPECT_EQ(looped.Run("group"), List({"group:g1", "group:g2"}));
    // The knobs of the copies still reach a walk that asks for them.
    Walk knobs("<r><body>" + groups + "</body></r>");
    knobs.Context().mStringConstants["X"] = "";
    // Only group "a" contributes, with one knob per value; "b" has no children to copy.
    EXPECT_EQ(knobs.Run("knob"), List({"knob:g1", "knob:g2"}));
}

TEST(ControlFlowTests, TemplatesBindTheirArgumentsAndRestoreThem)
{
    // Big inherits from Knob and changes the default of N. Outer calls Knob with an N of its own,
    // which must hide the outer value only for the length of that call.
    Walk walk(R"(<r><templates>
          <template id="Knob"><attribute name="N" type="string" default="def"/><attribute name="X" type="double"
            default="1+1"/><attribute name="I" type="index" default="0"/><knob title="${N}"/><if constant="X==2"><label
            title="two"/></if><if constant="I==3"><label title="three"/></if></template>
          <template id="Big:Knob" N="big" title="ignored"/>
          <template id="Outer"><attribute name="N" type="string"/><knob title="${N}"/><template:Knob N="inner"/><knob
            title="${N}"/></template>
        </templates><body><template:Knob/><template:Big I="3.9"/><template:Outer N="outer"/></body></r>)",
              0, 2);
    EXPECT_EQ(walk.Run(), List({"knob:def", "label:two", "knob:big", "label:two", "label:three", "knob:outer",
                                "knob:inner", "label:two", "knob:outer"}));
    EXPECT_EQ(walk.Context().mStringConstants.count("N"), 0u);
    EXPECT_EQ(walk.Context().mDoubleConstants.count("X"), 0u);
    EXPECT_EQ(walk.Context().mDoubleConstants.count("I"), 0u);
}

TEST(ControlFlowTests, TemplateArgumentsOfEachTypeBind)
{
    struct Case
    {
        const char* attribute;
        const char* instance;
        const char* expectedTitle;
    };
    // A string argument with neither value nor default binds as empty text. An index is cut toward
    // zero, so -3.9 gives -3 and not -4, and a given value wins over the default.
    const Case cases[] = {
        {R"(<attribute name="S" type="string"/>)", "", "[]"},
        {R"(<attribute name="S" type="index"/>)", R"(S="-3.9")", "[-3]"},
        {R"(<attribute name="S" type="string" default="d"/>)", R"(S="given")", "[given]"},
    };
    for (const Case& c : cases)
    {
        Walk walk(std::string("<r><templates><template id=\"T\">") + c.attribute +
                      "<knob title=\"[${S}]\"/></template></templates><body><template:T " + c.instance +
                      "/></body></r>",
                  0, 2);
        EXPECT_EQ(walk.Run(), List({std::string("knob:") + c.expectedTitle})) << c.attribute;
    }
    // Without the dollar syntax a string argument is stored under its "${...}" form.
    Walk legacy(R"(<r><templates><template id="T"><attribute name="S" type="string"/><knob title="x${S}x"/>
        </template></templates><body><template:T S="y"/></body></r>)");
    EXPECT_EQ(legacy.Run(), List({"knob:xyx"}));
    EXPECT_EQ(legacy.Context().mStringConstants.count("${S}"), 0u);
}

TEST(ControlFlowTests, TemplateDefinitionsAndInstancesReportTheirFaults)
{
    struct Case
    {
        const char* templates;
        const char* body;
        const char* message;
    };
    // Definition faults come with an empty body, since reading the templates already throws. A
    // double without value or default is refused, whereas a string may be left out but not given
    // as "". The template that calls itself is stopped by a depth check and not by the definition.
    const Case cases[] = {
        {R"(<template id="T"><attribute name="D" type="double"/></template>)", "<template:T/>",
         "template:: attribute D must be defined or have a default value"},
        {R"(<template id="T"><attribute name="D" type="string"/></template>)", R"(<template:T D=""/>)",
         "template:: attribute has no value"},
        {R"(<template id="T"><attribute name="D" type="int"/></template>)", "",
         "<attribute>: type int is not supported. Supported types: 'double', 'string', 'color'"},
        // A second definition of a taken id is still read, and its faults reported.
        {R"(<template id="T"/><template id="T"><attribute name="D" type="int"/></template>)", "",
         "<attribute>: type int is not supported. Supported types: 'double', 'string', 'color'"},
        {R"(<template id="T"><attribute name="predefined-style" type="string"/></template>)", "",
         "Template: attribute name 'predefined-style' is not allowed."},
        {R"(<template id="A:B"/>)", "", "template: trying to inherit from undefined template \"B\""},
        {R"(<template id="B"/><template id="A:B"><knob/></template>)", "",
         "Template: defining extra XML nodes is not supported when inheriting from a base template."},
        {R"(<knob/>)", "", "templates can only have template children"},
        {R"(<template id="T"><attribute name="TAKEN" type="double" default="1"/></template>)", "<template:T/>",
         "template:: attribute TAKEN is already defined in the map, probably declared twice in the definition node"},
        {R"(<template id="Loop"><knob/><template:Loop/></template>)", "<template:Loop/>",
         "Nesting too deep: template:Loop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf([&] {
                      // The Walk is built inside the lambda because many of these messages come
                      // from its constructor.
                      Walk walk(std::string("<r><templates>") + c.templates + "</templates><body>" + c.body +
                                    "</body></r>",
                                0, 2);
                      // Set only after the definitions have been read, so the clash over TAKEN
                      // arises when the template is used.
                      walk.Context().mDoubleConstants["TAKEN"] = 1;
                      walk.Run();
                  }),
                  c.message)
            << c.templates;
}

TEST(ControlFlowTests, TemplateIdsKeepTheFirstDefinitionAndInheritedOnesWarnOfUnknownAttributes)
{
    testkit::LogCapture log("gui debug\n");
    Walk walk(R"(<r><templates><template id="T"><knob title="first"/></template><template id="T"><knob
        title="second"/></template></templates><body><template:T/></body></r>)");
    // A repeated id is no error; the later definition is ignored.
    EXPECT_EQ(walk.Run(), List({"knob:first"}));
    // Everything after the first colon names the base.
    EXPECT_EQ(MessageOf([] { Walk inherit(R"(<r><templates><template id="A:B:C"/></templates><body/></r>)"); }),
              "template: trying to inherit from undefined template \"B:C\"");
    // Building the Walk is enough to cause the warning, as inherited attributes are compared with
    // the base while the templates are read. "b" is unknown to K and is reported, but title is
    // accepted without being declared.
    Walk warn(R"(<r><templates><template id="K"><attribute name="a" type="string"/></template>
        <template id="W:K" b="1" title="t" id2="x"/></templates><body/></r>)");
    EXPECT_TRUE(log.Contains("Inherited template defines an attribute \"b\" but this attribute is not defined in the "
                             "base template."));
    EXPECT_FALSE(log.Contains("attribute \"title\""));
}
