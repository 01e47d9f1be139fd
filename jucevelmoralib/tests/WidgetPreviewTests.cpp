// The widget preview: a component text framed, its styles inlined (bounded chains), constants substituted,
// and the result built by a builder of the plug-in with the plug-in's GUI description as context.
#include "BuilderFixture.h"

#include "jucevelmoralib/src/BasicUI/WidgetPreviewBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "basictools/xml_tools.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::WidgetPreviewBuilder;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// The plug-in as the preview sees it: the builder of its GUI, and new builders over a root.
class PluginPresets : public buildertest::FakePresetManager
{
public:
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetUIBuilder() override { return &mPluginBuilder; }
    // Calls are counted even when no builder is made. In that case out is left as the caller
    // passed it, which is how a plug-in without a builder looks to the preview.
    void CreateUIBuilder(int slot, SmartComponent& root,
                         std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>& out) override
    {
        ++mCreated;
        if (mMakesBuilders)
            out = std::make_unique<buildertest::TestBuilder>(this, &root, slot);
    }

    // Tests put constants into this builder's context, and the preview reads them from there
    // through GetUIBuilder().
    buildertest::TestBuilder mPluginBuilder {this};
    bool mMakesBuilders = true;
    int mCreated = 0;
};

// The expected texts are this opening tag, the component, then kFooter, which closes the tag. The
// comparisons are exact, so spacing matters in both.
constexpr const char* kHeader = R"(<components title="GUI" x="0" y="0" w="PW" h="PH">)";
constexpr const char* kFooter =
    R"(<smartcomponent title="Toolbar_bottom_BG" x="0" y="0" w="PW" h="PH" hide="1" /> </components>)";

// mPreview holds pointers to mPresets and mRoot, so it is declared last: it is then built after
// them and destroyed before them.
struct Preview
{
    Preview()
    {
        mRoot.setSize(200, 100);
        // The stem selects the GUI description: "plugin" goes with the plugin_gui.xml that the
        // last test writes.
        mPreview.SetModuleStem("plugin");
    }
    buildertest::Resources mFolder;
    PluginPresets mPresets;
    SmartComponent mRoot {"preview"};
    WidgetPreviewBuilder mPreview {&mPresets, &mRoot};
};
} // namespace

TEST(WidgetPreview, GeneratesTheFramedDescriptionWithStylesAndConstantsInlined)
{
    Preview preview;
    auto& context = preview.mPresets.mPluginBuilder.GetContext();
    context.mDollarSyntax = true;
    context.mDoubleConstants["KW"] = 48;
    // A fractional value beside a whole one checks the number format: 40.5 keeps its fraction,
    // while 48 is written without a decimal point.
    context.mDoubleConstants["KNOB_H"] = 40.5;
    const std::vector<std::string> styles = {R"(<predefined-style title="Knob:Base" w="KW" h="KNOB_H"/>)",
                                             R"(<predefined-style title="Base" color="${C}"/>)"};
    // "Knob" matches "Knob:Base", which gives w="KW" h="KNOB_H", and its parent "Base" adds
    // color="${C}". Substitution then turns these into 48, 40.5 and FF0000. PXB and PYE stay as
    // names.
    const std::string xml = preview.mPreview.GenerateXml(
        R"(<knob title="k" x="PXB+2" y="PYE" predefined-style="Knob"/>)", styles, {{"C", "FF0000"}});
    // The two spaces after PYE are expected: one stood before the predefined-style attribute, and
    // the inlined style text begins with its own.
    EXPECT_EQ(xml, std::string(kHeader) +
                       R"(<knob title="k" x="PXB+2" y="PYE"  w="48" h="40.5" color="FF0000" check-bounds="0"/>)" +
                       kFooter);

    // A start tag gets the attribute before its ">"; an unknown style stays for the builder to resolve.
    EXPECT_EQ(preview.mPreview.GenerateXml(R"(<group title="g" predefined-style="Other"><a/></group>)", styles, {}),
              std::string(kHeader) + R"(<group title="g" predefined-style="Other" check-bounds="0"><a/></group>)" +
                  kFooter);
    // Nothing left to show.
    EXPECT_EQ(preview.mPreview.GenerateXml("", styles, {}),
              std::string(kHeader) +
                  R"(<smartcomponent title="message" center-x="PW/2" center-y="PH/2" w="FILL" h="20" )"
                  R"(text-color="BABABA" font-size="20" text="No widget to show"/>)" +
                  kFooter);
}

TEST(WidgetPreview, TheBuildersLayoutVariablesStayAsNamesWhateverThePluginContextLeftInThem)
{
    Preview preview;
    auto& context = preview.mPresets.mPluginBuilder.GetContext();
    // The values the plug-in's builder left from the last component it placed, beside a product constant.
    const std::vector<std::string> layout = {"PW",  "PH",  "PXB",  "PXE",    "PXC",   "PYB",
                                             "PYE", "PYC", "FILL", "THIS_W", "THIS_H"};
    // The value 7 would show in the output as "7+3" if one of these names were substituted.
    for (const std::string& name : layout)
        context.mDoubleConstants[name] = 7;
    // GAP is the control: it must become 3 in the same expression, which proves that substitution
    // ran and passed over the layout name. For PW the result is "PW+3".
    context.mDoubleConstants["GAP"] = 3;
    for (const std::string& name : layout)
        EXPECT_EQ(preview.mPreview.GenerateXml(R"(<a x=")" + name + R"(+GAP"/>)", {}, {}),
                  std::string(kHeader) + R"(<a x=")" + name + R"(+3" check-bounds="0"/>)" + kFooter)
            << name;
}

// The chain is tried twice, first by calling ExpandStyle directly, where the error is an
// exception, then through Update, where it becomes text on the root.
TEST(WidgetPreview, StylesExpandChildFirstAndLoopingChainsStopWithTheErrorText)
{
    // The element name, the title and the closing are dropped but the leading space is kept, so
    // the pieces can be joined or pasted into a tag without a separator.
    EXPECT_EQ(WidgetPreviewBuilder::StripStyle(R"(<predefined-style title="Knob:Base" w="1" h="2"/>)"),
              R"( w="1" h="2")");
    const std::vector<std::string> chain = {R"(<predefined-style title="Knob:Base" w="1"/>)",
                                            R"(<predefined-style title="Base" h="2"/>)"};
    EXPECT_EQ(WidgetPreviewBuilder::ExpandStyle("Knob", chain), R"( w="1" h="2")");

    // A names B as its parent and B names A, so the expansion would go round without end if its
    // depth were not bounded.
    const std::vector<std::string> loop = {R"(<predefined-style title="A:B" w="1"/>)",
                                           R"(<predefined-style title="B:A" h="2"/>)"};
    try
    {
        WidgetPreviewBuilder::ExpandStyle("A", loop);
        FAIL() << "no exception";
    }
    catch (const Velmora::CException& e)
    {
        // rfind with position 0 tests for a prefix only, so the end of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("[WidgetPreview] style chain too deep at ", 0), 0u) << e.what();
    }

    testkit::LogCapture log("gui debug\n");
    Preview preview;
    preview.mPreview.Update(R"(<smartcomponent title="c" predefined-style="A"/>)", loop, {});
    EXPECT_EQ(preview.mRoot.GetText().rfind("[WidgetPreview] style chain too deep at ", 0), 0u)
        << preview.mRoot.GetText();
    // The styles are expanded before a builder is requested, so a failure there must leave the
    // count at zero.
    EXPECT_EQ(preview.mPresets.mCreated, 0);
}

TEST(WidgetPreview, TheWrapperIsCentredOnTheParent)
{
    auto document = xml_tools::LoadXmlFromString(std::string(kHeader) + "<a x=\"3\"/>" + kFooter, false);
    // On the root, x and y are replaced in place by center-x and center-y, so the attributes keep
    // their order. The child's own x="3" must not change.
    WidgetPreviewBuilder::CentreComponent(*document);
    std::string attributes;
    for (auto* attribute = document->mRoot->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        attributes += std::string(attribute->name()) + "=" + attribute->value() + " ";
    EXPECT_EQ(attributes, "title=GUI center-x=PW/2 center-y=PH/2 w=PW h=PH ");
    EXPECT_STREQ(document->mRoot->first_node()->first_attribute("x")->value(), "3");
}

TEST(WidgetPreview, UpdateBuildsWithThePluginDescriptionOrShowsWhatWentWrong)
{
    testkit::LogCapture log("gui debug\n");
    Preview preview;
    // The components section is empty: the description is here only to supply SIDE, which the
    // previewed text uses without defining it.
    preview.mFolder.Write("plugin_gui.xml",
                          R"(<gui><constants><double name="SIDE" value="30"/></constants><components/></gui>)");
    preview.mPreview.Update(R"(<smartcomponent title="w" x="0" y="0" w="SIDE" h="SIDE"/>)", {}, {});
    // These are assertions because the lines after them dereference the builder and the component.
    ASSERT_NE(preview.mPreview.GetPreviewBuilder(), nullptr);
    SmartComponent* built = preview.mRoot.FindChild("w", true);
    ASSERT_NE(built, nullptr) << preview.mPreview.GetPreviewBuilder()->GetLastError();
    // SIDE resolved to 30 through the plug-in's description.
    EXPECT_EQ(built->getWidth(), 30);
    EXPECT_EQ(preview.mRoot.GetText(), "");

    // An empty text keeps the preview; a text that does not parse shows the parser's message.
    preview.mPreview.Update("", {}, {});
    // Update ignores an empty text, whereas GenerateXml given one returns the "No widget to show"
    // message.
    EXPECT_NE(preview.mRoot.FindChild("w", true), nullptr);
    preview.mPreview.Update(R"(<smartcomponent title="w")", {}, {});
    // After a parse error the earlier widget is gone, so the message does not appear beside an
    // outdated preview.
    EXPECT_EQ(preview.mRoot.FindChild("w", true), nullptr);
    EXPECT_FALSE(preview.mRoot.GetText().empty());

    // A build that fails, and a plug-in that makes no builder, show that no preview is available.
    preview.mPreview.Update(R"(<smartcomponent title="w" x="0" y="0" w="NOPE" h="1"/>)", {}, {});
    EXPECT_EQ(preview.mRoot.GetText(), "Preview not available");
    preview.mPresets.mMakesBuilders = false;
    // Plain numbers are used here, so the missing builder is the only reason left for the failure.
    preview.mPreview.Update(R"(<smartcomponent title="w" x="0" y="0" w="1" h="1"/>)", {}, {});
    EXPECT_EQ(preview.mRoot.GetText(), "Preview not available");
    EXPECT_EQ(preview.mRoot.FindChild("w", true), nullptr);
}
