// The widget editor's write-back and its GUI description lookup: an edited element replaces its namesake in
// its file only in the developer mode, only inside the resources folder, only in a regular file and only when
// it parses; titles are found through includes, and style chains that loop end.
#include "jucevelmoralib/src/debug/WidgetEditorPanel.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/GuiNodeLookup.h"

#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using JuceVelmoraLib::Debug::WriteElementBack;

namespace
{
constexpr const char* kDescription = R"(<gui>
  <components>
    <box title="panel" x="0">
      <box title="knob" x="1" predefined-style="Knob"/>
    </box>
    <xmlfile_component title="more" filename="gui_xml/more.xml"/>
  </components>
  <predefined-styles>
    <predefined-style title="Knob:Base" w="40"/>
    <predefined-style title="Base" h="40"/>
  </predefined-styles>
</gui>
)";

// A resources folder holding the description, with the developer mode on or off.
struct WriteBackRig
{
    // Each rig starts with an empty program data folder, so the developer mode is off until
    // DebugMode() is called.
    WriteBackRig()
    {
        const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
        // The old value is copied into a string because the pointer from getenv may no longer be
        // valid after the setenv below.
        mSaved = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        setenv("ZORVEK_PROGRAMDATA", mProgramData.Path().c_str(), 1);
        Velmora::Resources::GetInstance()->SetResourcesFolder(mResources.Path().string());
        mResources.Write("plug_gui.xml", kDescription);
        mResources.Write("gui_xml/more.xml", R"(<gui><components><box title="deep" y="2"/></components></gui>)");
    }
    // This body runs before the members are destroyed, so the variable stops naming the temporary
    // folder while that folder still exists. A variable that was unset before is unset again, not
    // left as an empty string.
    ~WriteBackRig()
    {
        if (mSaved)
            setenv("ZORVEK_PROGRAMDATA", mSaved->c_str(), 1);
        else
            unsetenv("ZORVEK_PROGRAMDATA");
    }
    // The file is written empty: its presence below the program data folder switches the mode on,
    // not its content.
    void DebugMode() { mProgramData.Write("Velmora/debugmode.txt", ""); }
    std::string Text(const std::string& name) { return xml_tools::ReadWholeFile(mResources.Path() / name); }

    testkit::TempDir mProgramData;
    testkit::TempDir mResources;
    testkit::TempDir mOutside;
    std::optional<std::string> mSaved;
};
} // namespace

// The same edit is refused with the mode off and accepted at the end with it on. The refusals in
// between run with the mode on, so each one is down to its own file name or text.
TEST(WidgetEditorWriteBack, WritesOnlyInTheDeveloperModeIntoRegularFilesInside)
{
    WriteBackRig rig;
    testkit::LogCapture log("gui debug\n");
    // The title picks the element to replace, and x going from 1 to 7 is the change to look for
    // afterwards.
    const std::string edited = R"(<box title="knob" x="7" predefined-style="Knob"/>)";
    EXPECT_FALSE(WriteElementBack("plug_gui.xml", edited));
    EXPECT_EQ(rig.Text("plug_gui.xml"), kDescription);

    rig.DebugMode();
    rig.mOutside.Write("plug_gui.xml", kDescription);
    // The link itself lies in the resources folder and only its target is outside, so a check of
    // the path's text alone would let it through.
    std::filesystem::create_symlink(rig.mOutside.Path() / "plug_gui.xml", rig.mResources.Path() / "linked.xml");
    // Computed from the two folders, because the way up and across depends on where the temporary
    // folders were created.
    const std::string outside =
        std::filesystem::relative(rig.mOutside.Path() / "plug_gui.xml", rig.mResources.Path()).string();
    struct Refusal
    {
        std::string file;
        std::string text;
    };
    // In order: a relative path that climbs out, an absolute path outside, a link to an outside
    // file, a folder, a text whose tag is never closed, and an empty file name.
    for (const Refusal& refusal :
         {Refusal {outside, edited}, Refusal {(rig.mOutside.Path() / "plug_gui.xml").string(), edited},
          Refusal {"linked.xml", edited}, Refusal {"gui_xml", edited}, Refusal {"plug_gui.xml", "<box title=\"knob\""},
          Refusal {"", edited}})
    {
        EXPECT_FALSE(WriteElementBack(refusal.file, refusal.text)) << refusal.file << " " << refusal.text;
        // Both files are compared after each case, so a write that reports failure but still
        // changes something shows up at the case that caused it.
        EXPECT_EQ(rig.Text("plug_gui.xml"), kDescription);
        EXPECT_EQ(xml_tools::ReadWholeFile(rig.mOutside.Path() / "plug_gui.xml"), kDescription);
    }
    // A write that renames a new file over the link would leave the outside file intact and pass
    // the comparisons above, so the link itself is checked too.
    EXPECT_TRUE(std::filesystem::is_symlink(rig.mResources.Path() / "linked.xml"));

    ASSERT_TRUE(WriteElementBack("plug_gui.xml", edited));
    const std::string written = rig.Text("plug_gui.xml");
    EXPECT_NE(written.find(R"(title="knob" x="7")"), std::string::npos) << written;
    // The enclosing box and a style further down must survive, as only the matching element is
    // replaced and not the whole file.
    EXPECT_NE(written.find(R"(<box title="panel" x="0">)"), std::string::npos);
    EXPECT_NE(written.find(R"(<predefined-style title="Base" h="40"/>)"), std::string::npos);
    // No temporary file is left beside it.
    int files = 0;
    // The iterator does not descend, so gui_xml/more.xml is not counted. linked.xml would pass as
    // a regular file, since that test follows links, and is left out by the second condition. That
    // leaves plug_gui.xml alone.
    for (const auto& entry : std::filesystem::directory_iterator(rig.mResources.Path()))
        files += entry.is_regular_file() && !entry.is_symlink() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(WidgetEditorWriteBack, TitlesAreFoundThroughIncludesAndStyleChainsEnd)
{
    WriteBackRig rig;
    JuceVelmoraLib::DeclarativeUI::SShared context;
    // Shared by the lookups and declared before their results, so the documents it holds outlive
    // the node pointers in them.
    std::vector<std::unique_ptr<xml_tools::XmlDocument>> documents;
    const std::string folder = rig.mResources.Path().string() + "/";
    const auto knob = XMLUtils::FindGuiNode(folder, "plug_gui.xml", "knob", "components", documents, context);
    ASSERT_NE(knob.mNode, nullptr);
    EXPECT_EQ(knob.mFileName, "plug_gui.xml");
    const auto deep = XMLUtils::FindGuiNode(folder, "plug_gui.xml", "deep", "components", documents, context);
    ASSERT_NE(deep.mNode, nullptr);
    // The result names the included file as the include wrote it, not the file where the search
    // began: an edit of this element belongs there.
    EXPECT_EQ(deep.mFileName, "gui_xml/more.xml");
    // A style is found by the part of its title before the colon, so "Knob" finds "Knob:Base".
    const auto style = XMLUtils::FindGuiNode(folder, "plug_gui.xml", "Knob", "predefined-styles", documents, context);
    ASSERT_NE(style.mNode, nullptr);
    // This title exists only under predefined-styles, so a search limited to components has to
    // miss it.
    EXPECT_EQ(XMLUtils::FindGuiNode(folder, "plug_gui.xml", "Knob:Base", "components", documents, context).mNode,
              nullptr);
    EXPECT_EQ(XMLUtils::FindGuiNode(folder, "plug_gui.xml", "none", "components", documents, context).mNode, nullptr);

    // A file that includes itself ends at the include limit.
    rig.mResources.Write(
        "loop_gui.xml",
        R"(<gui><components><xmlfile_component title="l" filename="loop_gui.xml"/></components></gui>)");
    // The title "x" occurs nowhere, so the search keeps following the include. Running into the
    // limit is an exception, unlike a title that is merely absent, which gives a null node.
    EXPECT_THROW(XMLUtils::FindGuiNode(folder, "loop_gui.xml", "x", "components", documents, context), std::exception);
}
