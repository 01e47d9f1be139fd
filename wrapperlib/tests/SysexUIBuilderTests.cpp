// The screen-description builder: the dialect, its errors, and descriptions written to exhaust it.
#include "wrapperlib/tests/HardwareHostFake.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <sys/stat.h>

namespace
{
using namespace WrapperLib;
using hwtest::FakeHost;

// Builds descriptions from strings, with a new tree and a new context in each Build. Find and the
// checks on top refer to the latest build, and pointers from an earlier one are dead.
class SysexBuilderTest : public ::testing::Test
{
protected:
    SysexBuilderTest() { host.AddKeyboardParams(); }

    // The context holds a raw pointer to the old tree, so it is dropped before that tree is
    // replaced.
    bool Build(const std::string& xml)
    {
        context.reset();
        top = std::make_unique<SysexComponent>("top");
        context = std::make_unique<SysexShared>(&manager, &host, top.get());
        return SysexUIBuilder::BuildSysexBrowserFromXML(*context, xml, "test.xml");
    }

    // The extra nodes come before the components, which is where the tests put constants. Neither
    // argument is escaped, so broken markup can be passed through on purpose.
    static std::string Doc(const std::string& components, const std::string& rest = "")
    {
        return "<rootnode>" + rest + "<syxcomponents>" + components + "</syxcomponents></rootnode>";
    }

    // Gives null for an unknown name and does not add it to the map, so a test can also check that
    // something was not built.
    SysexComponent* Find(const std::string& name) const
    {
        const auto found = context->mComponents.find(name);
        return found == context->mComponents.end() ? nullptr : found->second;
    }

    // The order matters for destruction: the context goes before the tree it points to, the tree
    // before the manager and host, and JUCE last.
    juce::ScopedJuceInitialiser_GUI juce;
    FakeHost host;
    OutputHWManager manager {&host};
    std::unique_ptr<SysexComponent> top;
    std::unique_ptr<SysexShared> context;
};

TEST_F(SysexBuilderTest, BuildsComponentsConstantsAndConnections)
{
    testkit::LogCapture log("controllers info\nmidi info\n");
    // Constants may build on earlier ones. With IS_TONARIUM at 0, WIDTH is 3, TWICE is 6 and the
    // index TWICE + 3 is 9. A plain if wants the value 1, so 6 fails it, while
    // positive_or_negative accepts 6.
    const std::string xml = R"(<rootnode>
      <constants>
        <double name="WIDTH" value="IS_TONARIUM + 3"/>
        <double name="TWICE" value="WIDTH * 2"/>
        <string name="PREFIX" value="Row"/>
        <string name="LABEL" value="PREFIX label"/>
        <color name="ACCENT" value="ff102030"/>
      </constants>
      <syxcomponents text="LABEL">
        <syxcomponent title="A" text="LABEL" color="ACCENT" hide="0"/>
        <syxcomponent title="B">
          <syxcomponent title="C" hide="true"/>
        </syxcomponent>
        <if constant="IS_TONARIUM"><syxcomponent title="never"/></if>
        <if constant="TWICE"><syxcomponent title="not one"/></if>
        <if constant="TWICE" positive_or_negative="true"><syxcomponent title="positive"/></if>
        <for src="ROWNUM" from="1" to="3"><syxcomponent title="PREFIX_ROWNUM"/></for>
        <mx3_button title="b" index="9"/>
        <mx3_button title="a" index="TWICE + 3"/>
      </syxcomponents>
      <actions>
        <multi_connect signal="VisibilityChanged" slot="ShowComponent">
          <src name="A"/><src name="B"/><dest name="B"/><dest name="C"/>
        </multi_connect>
        <actions><connect signal="Hidden" src="A" slot="ResetColor" dest="B"/></actions>
      </actions>
    </rootnode>)";
    // The streamed message is evaluated only when the build fails; it then shows the last log line
    // as the likely reason.
    ASSERT_TRUE(Build(xml)) << log.Lines().back().message;
    // Two steps of substitution: the attribute LABEL becomes its value "PREFIX label", in which
    // PREFIX was replaced by "Row".
    EXPECT_EQ(top->mText, "Row label");
    SysexComponent* a = Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mText, "Row label");
    EXPECT_TRUE(a->mHasColour);
    // The eight digits are read with alpha first, so ff is the opaque part and 102030 the colour.
    EXPECT_EQ(a->mColour, 0xff102030u);
    EXPECT_TRUE(a->IsReady());
    EXPECT_FALSE(Find("C")->mVisible);
    EXPECT_EQ(Find("C")->GetParent(), Find("B"));
    EXPECT_EQ(Find("never"), nullptr);
    EXPECT_EQ(Find("not one"), nullptr);
    EXPECT_NE(Find("positive"), nullptr);
    // The title PREFIX_ROWNUM holds two names joined by an underscore, and both are replaced. The
    // range includes its end, so 1 to 3 gives three rows.
    for (const char* row : {"Row_1", "Row_2", "Row_3"})
        EXPECT_NE(Find(row), nullptr) << row;
    // A, B, "positive", three rows and two buttons make 8. C counts under B, and the if and for
    // elements leave no component of their own.
    EXPECT_EQ(top->GetChildren().size(), 8u);
    // A to B, A to C, B to C; and the nested connect.
    EXPECT_EQ(a->GetConnections().size(), 3u);
    // Two sources and two destinations would make four pairs, but B is not connected to itself, so
    // three remain and B keeps only the one to C.
    EXPECT_EQ(Find("B")->GetConnections().size(), 1u);
    // The tree is told in name order: "a" before "b".
    const auto checks = log.Containing("(title=");
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_NE(checks[0].message.find("(title=a)"), std::string::npos);
    EXPECT_NE(checks[1].message.find("(title=b)"), std::string::npos);
    // A bad index is reported but does not fail the build, which is why Build returned true above.
    EXPECT_TRUE(log.Contains("[MX3SysexButton] Index assignment must be within 1..8 (inclusive)"));
}

TEST_F(SysexBuilderTest, RefusesBrokenAndHostileDescriptions)
{
    // Forty string constants, each twice the one before.
    const auto constantName = [](int i) {
        // Gives names of equal length such as QAaQ for 0 and QBbQ for 27. With a Q at both ends,
        // two names written side by side still read as two names.
        std::string name = "Q";
        name += static_cast<char>('A' + i / 26);
        name += static_cast<char>('a' + i % 26);
        name += 'Q';
        return name;
    };
    // Starts with 32 bytes. Constant 11 would hold 32 * 2048 = 65536 bytes, exactly the limit, and
    // constant 12 goes over it, so the chain must be refused long before its fortieth entry.
    std::string doubling = "<string name=\"" + constantName(0) + "\" value=\"0123456789abcdef0123456789abcdef\"/>";
    for (int i = 1; i < 40; ++i)
        doubling += "<string name=\"" + constantName(i) + "\" value=\"" + constantName(i - 1) + constantName(i - 1) +
                    "\"/>";
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "<syxcomponent title=\"n" + std::to_string(i) + "\">";
    // The elements are closed again so that the XML is well formed and only the depth of 70, over
    // the limit of 64, can be the reason for the refusal.
    for (int i = 0; i < 70; ++i)
        deep += "</syxcomponent>";
    const std::string cycle = R"(<mx3_button title="tA" index="0"/><mx3_button title="tB" index="1"/>
        <syxcomponent title="A"/><syxcomponent title="B"/>)";
    // A change of B drives A and a change of A drives B. Once the tab group switches a page, the
    // signals would run in a circle, so the build has to stop with an error and not recurse until
    // the stack is used up.
    const std::string cycleActions = R"(<actions>
        <connect signal="VisibilityChanged" src="B" slot="ShowComponent" dest="A"/>
        <connect signal="VisibilityChanged" src="A" slot="HideComponent" dest="B"/>
        <tab_group title="tabs"><controller control="tA"><component name="A"/></controller>
          <controller control="tB"><component name="B"/></controller></tab_group></actions>)";

    // Documents with their actions after the components.
    const auto withActions = [](const std::string& components, const std::string& actions) {
        // Connections and tab groups refer to components by title, so the actions come after the
        // components they name.
        return "<rootnode><syxcomponents>" + components + "</syxcomponents><actions>" + actions +
               "</actions></rootnode>";
    };
    struct Case
    {
        const char* what;
        std::string xml;
        const char* logged;
    };
    // Each row breaks one rule and names a piece of the message it must produce. The two loop rows
    // hit different limits: 1000000000 is refused for its rounds, while 2100 rounds stay below
    // 4096 but make two components each, 4200 in total. Rows about connect attributes leave out
    // one half of a pair at a time: signal and src belong together, and so do slot and dest.
    const Case cases[] = {
        {"no rootnode", "<other><syxcomponents/></other>", " Error on opening XML document test.xml"},
        {"malformed XML", "<rootnode><syxcomponents></rootnode>", "[SYXML] Error on parse file test.xml"},
        {"no syxcomponents", "<rootnode/>", "Node (syxcomponents) required not defined "},
        {"unknown tag", Doc("<SyxComponent title=\"x\"/>"),
         "[SYXML] Cannot create component with tag SyxComponent: tag not recognized"},
        {"no title", Doc("<syxcomponent/>"), "Attribute (title) required not defined"},
        {"two titles", Doc("<syxcomponent title=\"x\"/><syxcomponent title=\"x\"/>"),
         "[SYXML] Component x already found."},
        {"xmlfile constant", Doc("", "<constants><xmlfile name=\"f\"/></constants>"),
         "[SYXML] No support for xmlfile in constants node."},
        {"constant twice",
         Doc("", "<constants><double name=\"K\" value=\"1\"/><double name=\"K\" value=\"2\"/></constants>"),
         "already exists"},
        {"IS_TONARIUM redefined", Doc("", "<constants><double name=\"IS_TONARIUM\" value=\"1\"/></constants>"),
         "already exists"},
        {"for 0 to 10^9", Doc("<for src=\"K_I\" from=\"0\" to=\"1000000000\"><syxcomponent title=\"c_K_I\"/></for>"),
         "[SYXML] a for loop runs more than 4096 rounds"},
        {"too many components",
         Doc("<for src=\"K_I\" from=\"1\" to=\"2100\"><syxcomponent title=\"a_K_I\"/><syxcomponent "
             "title=\"b_K_I\"/></for>"),
         "[SYXML] more than 4096 components and actions"},
        {"40 doubling constants", Doc("", "<constants>" + doubling + "</constants>"),
         "[SYXML] substituted text longer than 65536 bytes"},
        {"deep nesting", Doc(deep), "[SYXML] elements nested deeper than 64"},
        {"components that hide each other",
         "<rootnode><syxcomponents>" + cycle + "</syxcomponents>" + cycleActions + "</rootnode>",
         "[SYXML] connection cycle at "},
        {"tab group on a non-button",
         withActions("<syxcomponent title=\"x\"/>", "<tab_group title=\"g\"><controller control=\"x\"/></tab_group>"),
         "[SYXML] Cannot point non-button component 'x' to tab group 'g'"},
        {"unsupported action", withActions("", "<foo title=\"t\"/>"), "[SYXML] Unsupported action foo title = t"},
        {"unknown name",
         withActions("<syxcomponent title=\"x\"/>",
                     "<connect signal=\"Shown\" src=\"x\" slot=\"ResetColor\" dest=\"nobody\"/>"),
         "[SYXML] 'nobody' not found in components and actions."},
        {"connect without a destination",
         withActions("<syxcomponent title=\"x\"/>", "<connect signal=\"Shown\" src=\"x\"/>"),
         "[SYXML] Cannot connect signal Shown from component  (x) to slot  for component ()"},
        {"signal without its source",
         withActions("<syxcomponent title=\"x\"/>", "<connect signal=\"Shown\" slot=\"ResetColor\" dest=\"x\"/>"),
         "connect: can't have attribute signal without attribute src."},
        {"source without its signal",
         withActions("<syxcomponent title=\"x\"/>", "<connect src=\"x\" slot=\"ResetColor\" dest=\"x\"/>"),
         "connect: can't have attribute src without attribute signal."},
        {"destination without its slot",
         withActions("<syxcomponent title=\"x\"/>", "<connect signal=\"Shown\" src=\"x\" dest=\"x\"/>"),
         "connect: can't have attribute dest without attribute slot."},
        {"slot without its destination",
         withActions("<syxcomponent title=\"x\"/>", "<connect signal=\"Shown\" src=\"x\" slot=\"ResetColor\"/>"),
         "connect: can't have attribute slot without attribute dest."},
        {"refused connection",
         withActions("<syxcomponent title=\"x\"/>",
                     "<connect signal=\"Shown\" src=\"x\" slot=\"ShowComponent\" dest=\"x\"/>"),
         "[SYXML] Cannot connect signal Shown from component  (x) to slot ShowComponent for component (x)"},
        {"multi_connect odd child",
         withActions("<syxcomponent title=\"x\"/>",
                     "<multi_connect signal=\"Shown\" slot=\"ResetColor\"><x/></multi_connect>"),
         "[SYXML][multi_connect] Unknown node x, or missing name attribute"},
        {"multi_connect without destination",
         withActions("<syxcomponent title=\"x\"/>",
                     "<multi_connect signal=\"Shown\" slot=\"ResetColor\"><src name=\"x\"/></multi_connect>"),
         "[SYXML][multi_connect] Missing sources or destinations"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row, so a message logged by an earlier row can't satisfy a later
        // one.
        testkit::LogCapture log("controllers info\ngui info\n");
        // Both checks let the loop go on after a failure, and the row's name tells which
        // description it was.
        EXPECT_FALSE(Build(c.xml)) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what;
    }
}

TEST_F(SysexBuilderTest, ManagerRefusesUnreadableDescriptions)
{
    testkit::TempDir dir;
    // The manager looks for a description in the browser folder below this path, under the given
    // name followed by "-generated.xml".
    host.controllersFolder = dir.Path().string();
    ::mkdir((dir.Path() / "browser").c_str(), 0755);
    testkit::LogCapture log("controllers info\n");

    // A FIFO in place of the file never blocks the build.
    ASSERT_EQ(::mkfifo((dir.Path() / "browser" / "Fifo-generated.xml").c_str(), 0644), 0);
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so returning at
    // all is part of the check.
    EXPECT_FALSE(manager.BuildSysexBrowser("Fifo", false));
    EXPECT_TRUE(log.Contains(": [SYXML] File error: "));
    // A failed build leaves no tree behind.
    EXPECT_EQ(manager.GetTopComponent(), nullptr);

    // Just under 1 MiB of nesting is a parse error, not a crash.
    std::string nested;
    // Each round adds three bytes and one more open element, about 349500 levels in the end. The
    // 64 bytes held back leave room for the 25 bytes of opening tags put in front, so the file
    // stays below 1 MiB.
    while (nested.size() < (1u << 20) - 64)
        nested += "<a>";
    dir.Write("browser/Deep-generated.xml", "<rootnode><syxcomponents>" + nested);
    // None of the elements is closed, so the parser must report an error, and it must do so
    // without running out of stack on the way.
    EXPECT_FALSE(manager.BuildSysexBrowser("Deep", false));
    EXPECT_TRUE(log.Contains("[SYXML] Error on parse file"));

    // A description that builds but has no browser.
    dir.Write("browser/Plain-generated.xml", Doc("<syxcomponent title=\"x\"/>"));
    // The components themselves are valid, yet the manager refuses the result, because without a
    // browser nothing would become its root.
    EXPECT_FALSE(manager.BuildSysexBrowser("Plain", false));
    EXPECT_TRUE(log.Contains("Plain: Midi Controller Browser not created"));
    // The finished tree is thrown away as well, so the manager ends up as it was before the call.
    EXPECT_EQ(manager.GetRoot(), nullptr);
    EXPECT_EQ(manager.GetTopComponent(), nullptr);
}
} // namespace
