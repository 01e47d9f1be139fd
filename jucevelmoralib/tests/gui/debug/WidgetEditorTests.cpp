// The widget editor window built from its authored description: the panels it finds, the template catalogue's
// pages (overview, a category, next, previous, back), a template handed to the advanced editor, and a
// component of the plug-in's description loaded with its styles, stepped through and saved back.
#include "jucevelmoralib/src/debug/WidgetEditor.h"
#include "jucevelmoralib/src/debug/WidgetEditorPanel.h"
#include "jucevelmoralib/src/debug/WidgetEditorWindow.h"
#include "jucevelmoralib/src/debug/WidgetTemplateCatalog.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/text/CodeBox.h"

#include "basictools/xml_tools.h"
#include "testkit/TempDir.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace JuceVelmoraLib::Debug;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// "knob" refers to the style "Knob", whose title "Knob:Base" leads on to "Base", so loading it
// collects two styles. The text is also compared whole with the file after a save that must write
// nothing.
constexpr const char* kPluginGui = R"(<gui>
  <components>
    <box title="panel" x="0" y="0" w="200" h="100"><box title="knob" x="1" y="2" predefined-style="Knob"/></box>
  </components>
  <predefined-styles>
    <predefined-style title="Knob:Base" w="40"/>
    <predefined-style title="Base" h="40"/>
  </predefined-styles>
</gui>
)";

// The plug-in's preview builders: plain boxes over the fake parameters.
struct PreviewPresets : testkit::gui::FakePresetManager
{
    // The builder takes this object as its source of parameters and accepts "box" as a plain tag,
    // the one tag that the components in these descriptions use.
    void CreateUIBuilder(int, SmartComponent& root,
                         std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>& out) override
    {
        auto builder = std::make_unique<testkit::gui::TestUIBuilder>(this, &root, 1);
        builder->mPlainTags = {"box"};
        out = std::move(builder);
    }
};

// Sets up a program data folder, a description folder with templates and one open editor window.
// The setup order matters: the environment variable and the files come first, then the window that
// is built from them.
struct EditorRig
{
    EditorRig()
    {
        const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once setenv has changed the variable. An empty optional records that the variable was
        // not set at all.
        mSaved = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        setenv("ZORVEK_PROGRAMDATA", mProgramData.Path().c_str(), 1);
        mFolder.Write(
            "gui_xml/gui-widget-editor-generated.xml",
            xml_tools::ReadWholeFile(std::string(ZORVEK_RESOURCES_DIR) + "/gui_xml/gui-widget-editor-generated.xml"));
        // Nine templates are one more than a page of eight holds, so this category needs a second
        // page with a single tile.
        for (int i = 1; i <= 9; ++i)
            mFolder.Write("gui_xml/widgetEditorTemplatesGenerated/many/t" + std::to_string(i) + ".xml",
                          "<smartcomponent title=\"t" + std::to_string(i) + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>");
        // One template file can carry a component and its styles, separated by a comma. This one
        // has a style, while "b" has none.
        mFolder.Write(
            "gui_xml/widgetEditorTemplatesGenerated/two/a.xml",
            R"(<smartcomponent title="a" x="0" y="0" w="10" h="10" predefined-style="S"/>,<predefined-style title="S" h="5"/>)");
        mFolder.Write("gui_xml/widgetEditorTemplatesGenerated/two/b.xml",
                      R"(<smartcomponent title="b" x="0" y="0" w="10" h="10"/>)");
        mFolder.Write("plug_gui.xml", kPluginGui);
        window = std::make_unique<WidgetEditorWindow>(true, &mPresets);
        window->SetPluginContext(&mContext);
    }
    ~EditorRig()
    {
        // The window goes first, while the variable still points at the temporary folder. Only
        // then is the old value put back, or the variable removed if there was none.
        window.reset();
        if (mSaved)
            setenv("ZORVEK_PROGRAMDATA", mSaved->c_str(), 1);
        else
            unsetenv("ZORVEK_PROGRAMDATA");
    }

    // Both this and the panel accessors dereference without a check, so a test must first assert
    // that the window was built.
    WidgetEditor& Editor() { return *window->GetWidgetEditor(); }
    WidgetEditorCatalogPanel& Catalog() { return *Editor().GetCatalogPanel(); }
    WidgetEditorAdvancedPanel& Advanced() { return *Editor().GetAdvancedPanel(); }
    // Calls the listener directly with a made-up mouse event. No hit test takes place, so even a
    // hidden button can be "clicked", which the paging test uses on the last page.
    void Click(JuceVelmoraLib::DeclarativeUI::ISmartComponentListener& listener, SmartComponent* component)
    {
        listener.onSmartComponentClicked(component, SmartComponent::MakeSyntheticMouseEvent());
    }
    SmartComponent* Find(const std::string& name) { return window->GetBuilder()->FindComponent(name); }
    // The tiles shown in the container, by name.
    std::vector<std::string> Shown()
    {
        // Children of the container that are not template tiles are skipped. The names keep the
        // order of the children, so comparisons with the result also check the sorting.
        std::vector<std::string> names;
        for (const auto& child : Catalog().GetTemplates()->GetNamedChildren())
            if (auto* tile = dynamic_cast<WidgetTemplateComponent*>(child.mChild.get()))
                names.push_back(tile->GetRecord().mName);
        return names;
    }
    // Searches only the tiles shown now: "t9" gives null while the first page is open. The caller
    // has to be on the right page before it uses the result.
    WidgetTemplateComponent* Tile(const std::string& name)
    {
        for (const auto& child : Catalog().GetTemplates()->GetNamedChildren())
            if (auto* tile = dynamic_cast<WidgetTemplateComponent*>(child.mChild.get()))
                if (tile->GetRecord().mName == name)
                    return tile;
        return nullptr;
    }
    // Reads the component's own visible flag and not that of its parents, so a button can count as
    // visible inside a hidden panel. The name must exist, as the result of the search is not
    // checked.
    bool Visible(const std::string& name) { return Find(name)->isVisible(); }

    testkit::TempDir mProgramData;
    PreviewPresets mPresets;
    testkit::gui::DescriptionFolder mFolder;
    JuceVelmoraLib::DeclarativeUI::SShared mContext;
    std::optional<std::string> mSaved;
    // Declared last, so it would be destroyed before the presets and the context, whose addresses
    // it was given.
    std::unique_ptr<WidgetEditorWindow> window;
};
} // namespace

TEST(WidgetEditor, TheWindowBuildsItsPanelsAndShowsTheCatalogue)
{
    EditorRig rig;
    // A fatal check, because the accessors used below dereference parts that exist only after a
    // successful build.
    ASSERT_TRUE(rig.window->IsBuilt());
    EXPECT_EQ(rig.window->getName(), "Widget Editor");
    EXPECT_FALSE(rig.window->isAlwaysOnTop());
    EXPECT_EQ(rig.window->getContentComponent(), &rig.Editor());
    ASSERT_NE(rig.Editor().GetAdvancedPanel(), nullptr);
    EXPECT_TRUE(rig.Visible("catalog-panel"));
    EXPECT_FALSE(rig.Visible("advanced-editor-panel"));
    EXPECT_FALSE(rig.Visible("side-panel"));
    // The two main panels exclude each other: opening one hides the other, and the second click
    // below brings the catalogue back.
    rig.Click(rig.Editor(), rig.Find("open-advanced-editor-panel-button"));
    EXPECT_TRUE(rig.Visible("advanced-editor-panel"));
    EXPECT_FALSE(rig.Visible("catalog-panel"));
    rig.Click(rig.Editor(), rig.Find("open-templates-panel-button"));
    EXPECT_TRUE(rig.Visible("catalog-panel"));
}

TEST(WidgetEditor, TheCataloguePagesEightTilesAtATimeAndGoesBack)
{
    EditorRig rig;
    ASSERT_TRUE(rig.window->IsBuilt());
    WidgetEditorCatalogPanel& catalog = rig.Catalog();
    // The categories in byte order of their folders' names.
    EXPECT_EQ(rig.Shown(), (std::vector<std::string> {"many", "two"}));
    EXPECT_FALSE(rig.Visible("catalog-templates-back-button"));
    EXPECT_FALSE(rig.Visible("catalog-templates-previous-button"));
    EXPECT_FALSE(rig.Visible("catalog-templates-next-button"));

    // A click on a category tile in the overview opens that category at its first page.
    rig.Click(catalog, rig.Tile("many"));
    EXPECT_EQ(rig.Shown(), (std::vector<std::string> {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"}));
    // Nine templates at eight a page make two pages.
    EXPECT_EQ(catalog.GetPageCount(), 2);
    EXPECT_TRUE(rig.Visible("catalog-templates-next-button"));
    EXPECT_FALSE(rig.Visible("catalog-templates-previous-button"));
    EXPECT_TRUE(rig.Visible("catalog-templates-back-button"));
    // The container's width is kept for both tile checks. A full page uses a quarter of it for
    // each tile and a page of two uses half, less 20 in both cases.
    const int width = catalog.GetTemplates()->getWidth();
    EXPECT_EQ(rig.Tile("t1")->getWidth(), width / 4 - 20);
    EXPECT_EQ(rig.Tile("t1")->GetRoundedCornersSize(), 0.0f);
    // A tile's label: its title in capitals, in opaque grey, taking no clicks.
    const SmartComponent* title = rig.Tile("t1")->GetTitle();
    EXPECT_EQ(title->TextElement().GetTextCase(), JuceVelmoraLib::TextDrawable::UpperCase);
    EXPECT_EQ(title->TextElement().GetTextColour(), juce::Colour(0xFFAAAAAAu));
    // Both flags start as true, so the checks pass only if the call really writes false. With the
    // label out of the way, a click on it goes to the tile beneath.
    bool self = true;
    bool children = true;
    title->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);

    // The second page holds what is left after eight tiles, and the visible arrows swap: there is
    // a page before it but none after.
    rig.Click(catalog, rig.Find("catalog-templates-next-button"));
    EXPECT_EQ(rig.Shown(), (std::vector<std::string> {"t9"}));
    EXPECT_FALSE(rig.Visible("catalog-templates-next-button"));
    EXPECT_TRUE(rig.Visible("catalog-templates-previous-button"));
    // Another "next" on the last page must leave the page alone. Pages count from 0, so the second
    // page is 1.
    rig.Click(catalog, rig.Find("catalog-templates-next-button"));
    EXPECT_EQ(catalog.GetPage(), 1);
    rig.Click(catalog, rig.Find("catalog-templates-previous-button"));
    EXPECT_EQ(rig.Shown().size(), 8u);
    // Back leaves the category for the overview, which is category 0 and shows one tile for each
    // of the two folders.
    rig.Click(catalog, rig.Find("catalog-templates-back-button"));
    EXPECT_EQ(catalog.GetCategory(), 0);
    EXPECT_EQ(rig.Shown().size(), 2u);

    // Two templates get two wide tiles.
    rig.Click(catalog, rig.Tile("two"));
    EXPECT_EQ(rig.Shown(), (std::vector<std::string> {"a", "b"}));
    EXPECT_EQ(rig.Tile("a")->getWidth(), width / 2 - 20);

    // A template goes to the advanced editor with its styles.
    rig.Click(catalog, rig.Tile("a"));
    // Inside a category a click on a tile no longer opens a page; it hands the template over and
    // switches panels.
    EXPECT_TRUE(rig.Visible("advanced-editor-panel"));
    EXPECT_FALSE(rig.Visible("catalog-panel"));
    WidgetEditorAdvancedPanel& advanced = rig.Advanced();
    // The file's text was split at the comma between the two elements, and the style arrives
    // unchanged.
    EXPECT_EQ(advanced.GetStyleTexts(), (std::vector<std::string> {R"(<predefined-style title="S" h="5"/>)"}));
    EXPECT_EQ(advanced.GetComponentEditor().GetEditor().getText().toStdString(), advanced.GetComponentText());
    // A template did not come from the plug-in's description, so the component's save button stays
    // hidden, while erasing is offered because there is something to erase.
    EXPECT_FALSE(rig.Visible("component-editor-save"));
    EXPECT_TRUE(rig.Visible("erase-all-button"));
    EXPECT_TRUE(rig.Visible("style-editor-button-notifications"));
}

TEST(WidgetEditor, AComponentOfThePluginGuiLoadsWithItsStylesAndSavesBack)
{
    EditorRig rig;
    ASSERT_TRUE(rig.window->IsBuilt());
    WidgetEditorAdvancedPanel& advanced = rig.Advanced();
    // The stem picks the description file: "plug" leads to "plug_gui.xml", the name shown in the
    // editor below.
    rig.Editor().SetModuleStem("plug");
    // "knob" sits inside the box "panel", so the search has to go below the top level of the
    // components.
    rig.window->LoadComponent("knob");
    EXPECT_NE(advanced.GetComponentText().find(R"(title="knob")"), std::string::npos);
    // The walk goes from the reference "Knob" to "Knob:Base" and from there to "Base". The size
    // check is fatal because the second text is indexed later.
    ASSERT_EQ(advanced.GetStyleTexts().size(), 2u);
    EXPECT_EQ(rig.Find("style-editor-button-notifications")->GetText(), "2");
    EXPECT_EQ(rig.Find("component-editor-filename")->GetText(), "plug_gui.xml");
    // After loading, the last style is the one shown, index 1 of 0 and 1, so there is an earlier
    // one to step back to.
    EXPECT_TRUE(rig.Visible("style-editor-previous"));
    EXPECT_TRUE(rig.Visible("component-editor-save"));
    EXPECT_TRUE(rig.Visible("style-editor-save"));

    rig.Click(advanced, rig.Find("style-editor-previous"));
    EXPECT_EQ(advanced.GetStyleIndex(), 0u);
    rig.Click(advanced, rig.Find("style-editor-next"));
    EXPECT_EQ(advanced.GetStyleIndex(), 1u);
    EXPECT_EQ(advanced.GetStyleEditor().GetEditor().getText().toStdString(), advanced.GetStyleTexts()[1]);
    // Stepping past the last style keeps the index at 1 and does not wrap round to 0.
    rig.Click(advanced, rig.Find("style-editor-next"));
    EXPECT_EQ(advanced.GetStyleIndex(), 1u);

    // Return stores both edits.
    advanced.GetStyleEditor().GetEditor().setText(R"(<predefined-style title="Base" h="44"/>)");
    // Both editors are changed before Return is sent. The style edit belongs to index 1, which is
    // the style shown at this point.
    advanced.GetComponentEditor().GetEditor().setText(R"(<box title="knob" x="9" predefined-style="Knob"/>)");
    // The event comes from the component's editor alone, yet the style's edit must be stored with
    // it.
    advanced.textEditorReturnKeyPressed(advanced.GetComponentEditor().GetEditor());
    EXPECT_EQ(advanced.GetStyleTexts()[1], R"(<predefined-style title="Base" h="44"/>)");
    EXPECT_EQ(advanced.GetComponentText(), R"(<box title="knob" x="9" predefined-style="Knob"/>)");

    // Saving needs the developer mode; then the component's and the style's elements are replaced.
    const std::filesystem::path file = rig.mFolder.Path() / "plug_gui.xml";
    // Without the mode file the click is accepted but the description must stay the same, byte for
    // byte.
    rig.Click(advanced, rig.Find("component-editor-save"));
    EXPECT_EQ(xml_tools::ReadWholeFile(file), kPluginGui);
    // An empty file is enough, since its presence turns the mode on. The same window saves right
    // after this, so the mode is looked up at the time of the click and not kept from the start.
    rig.mProgramData.Write("Velmora/debugmode.txt", "");
    // The two saves write to the same file one after the other. Both changes are looked for in the
    // final text, so the second save must not bring back the old component.
    rig.Click(advanced, rig.Find("component-editor-save"));
    rig.Click(advanced, rig.Find("style-editor-save"));
    const std::string written = xml_tools::ReadWholeFile(file);
    EXPECT_NE(written.find(R"(title="knob" x="9")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"(title="Base" h="44")"), std::string::npos) << written;

    // Erasing empties the texts and also hides the buttons that would act on them, including the
    // erase button itself.
    rig.Click(advanced, rig.Find("erase-all-button"));
    EXPECT_TRUE(advanced.GetComponentText().empty());
    EXPECT_TRUE(advanced.GetStyleTexts().empty());
    for (const char* name : {"style-editor-previous", "style-editor-next", "component-editor-save", "style-editor-save",
                             "erase-all-button"})
        EXPECT_FALSE(rig.Visible(name)) << name;

    // A name the description lacks: empty texts, no save buttons.
    rig.window->LoadComponent("missing");
    // "missing" must not leave the result of an earlier load behind, neither as text nor as a save
    // button.
    EXPECT_TRUE(advanced.GetComponentText().empty());
    EXPECT_FALSE(rig.Visible("component-editor-save"));
}

// Styles that name each other ("A:B" and "B:A"), or themselves, are each collected once and the walk ends; a
// chain of 20 different styles stops after 16; a component's reference "A:C" collects C only.
TEST(WidgetEditor, AStyleChainThatComesBackOnItselfStopsAtTheFirstStyleSeenAgain)
{
    EditorRig rig;
    ASSERT_TRUE(rig.window->IsBuilt());
    // Builds "S0:S1", "S1:S2" and so on up to "S19:S20". No name comes twice, so only the limit on
    // the length can stop the walk at 16.
    std::string chain;
    for (int i = 0; i < 20; ++i)
        chain += "<predefined-style title=\"S" + std::to_string(i) + ":S" + std::to_string(i + 1) + "\" w=\"1\"/>";
    // Each box starts one kind of walk: a ring of two styles, a style that names itself, a long
    // chain, and a reference that itself holds a colon.
    rig.mFolder.Write("loop_gui.xml", R"(<gui>
  <components>
    <box title="pair" x="0" y="0" w="10" h="10" predefined-style="A"/>
    <box title="self" x="0" y="0" w="10" h="10" predefined-style="C"/>
    <box title="long" x="0" y="0" w="10" h="10" predefined-style="S0"/>
    <box title="colon" x="0" y="0" w="10" h="10" predefined-style="A:C"/>
  </components>
  <predefined-styles>
    <predefined-style title="A:B" w="1"/>
    <predefined-style title="B:A" h="2"/>
    <predefined-style title="C:C" w="3"/>
    )" + chain + R"(
  </predefined-styles>
</gui>)");
    rig.Editor().SetModuleStem("loop");
    WidgetEditorAdvancedPanel& advanced = rig.Advanced();
    rig.window->LoadComponent("pair");
    // "A" gives "A:B", which leads to "B:A", which leads back to "A". That one has been seen, so
    // the walk ends with two styles in the order visited.
    ASSERT_EQ(advanced.GetStyleTexts().size(), 2u);
    EXPECT_NE(advanced.GetStyleTexts()[0].find(R"(title="A:B")"), std::string::npos);
    EXPECT_NE(advanced.GetStyleTexts()[1].find(R"(title="B:A")"), std::string::npos);
    rig.window->LoadComponent("self");
    // One style after the two of the load before shows that each load replaces the list and does
    // not add to it.
    ASSERT_EQ(advanced.GetStyleTexts().size(), 1u);
    EXPECT_NE(advanced.GetStyleTexts()[0].find(R"(title="C:C")"), std::string::npos);
    rig.window->LoadComponent("long");
    // The styles S0 to S15 are taken and the remaining four are left out.
    EXPECT_EQ(advanced.GetStyleTexts().size(), 16u);
    // A reference holding ":" names no style itself: the chain goes on with the part after it.
    rig.window->LoadComponent("colon");
    ASSERT_EQ(advanced.GetStyleTexts().size(), 1u);
    EXPECT_NE(advanced.GetStyleTexts()[0].find(R"(title="C:C")"), std::string::npos);
}
