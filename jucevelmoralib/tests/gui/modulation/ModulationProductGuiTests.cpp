// The product GUI's modulation block, built with the engine's parameter names and ids: the editors find their
// knobs and rows, the grid cells they compute are the engine's parameters, and a source dropped on a strip
// routes it to that control.
#include "jucevelmoralib/src/modulation/DestinationEditor.h"
#include "jucevelmoralib/src/modulation/ModulationDragAndDrop.h"
#include "jucevelmoralib/src/modulation/SourceEditor.h"

#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace JuceVelmoraLib;

namespace
{
// The block between its two comments in the product GUI.
std::string ModulationBlock()
{
    const std::filesystem::path resources = ZORVEK_RESOURCES_DIR;
    std::ifstream file(resources / "zorvek3_vst3_gui.xml");
    const std::string gui((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t begin = gui.find("<!-- Modulation routing:");
    const std::string endMark = "<!-- End of modulation routing. -->";
    const size_t end = gui.find(endMark);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return gui.substr(begin, end + endMark.size() - begin);
}

// The engine's parameters: "index<TAB>name<TAB>...", one a line.
std::map<std::string, std::int32_t> EngineParameters()
{
    const std::filesystem::path resources = ZORVEK_RESOURCES_DIR;
    std::ifstream file(resources.parent_path() / "engine" / "synth" / "tests" / "golden" /
                       "engine_parameter_names.txt");
    std::map<std::string, std::int32_t> ids;
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream fields(line);
        std::int32_t id = -1;
        std::string name;
        if (fields >> id >> name)
            ids[name] = id;
    }
    return ids;
}

struct ProductBlock
{
    ProductBlock() : gui(2400, 1520)
    {
        for (const auto& [name, id] : EngineParameters())
            gui.AddParameter(name, id, name.find("_Activated") != std::string::npos ? 1.0f : 0.5f);
        built = gui.Build(ModulationBlock());
    }
    float Value(const std::string& name) { return gui.Parameter(gui.mIds.at(name)).value; }

    testkit::gui::WidgetFromXml gui;
    bool built = false;
};
} // namespace

TEST(ModulationProductGui, TheBlockBuildsOnTheEngineGridAndADropRoutesASourceToItsControl)
{
    ProductBlock block;
    ASSERT_TRUE(block.built) << block.gui.Error();
    auto* editor = block.gui.Find<SourceEditorWithMatrix>("ModSourceEditor");
    auto* destinations = block.gui.Find<DestinationEditorWithMatrix>("ModDestEditor");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(destinations, nullptr);
    EXPECT_EQ(editor->GetAmountKnobs().size(), 3u);
    EXPECT_EQ(destinations->GetRows().size(), 8u);
    EXPECT_EQ(destinations->GetLinkedSourceEditor(), editor);
    // Destination by destination, three sources each: the engine's numbering of its grid.
    EXPECT_EQ(editor->Cell(SourceEditorWithMatrix::kFirstAmount, 2, 1),
              block.gui.mIds.at("Modulations_Dst2_Src3_Amount"));
    EXPECT_EQ(editor->Cell(SourceEditorWithMatrix::kFirstActivated, 0, 26),
              block.gui.mIds.at("Modulations_Dst27_Src1_Activated"));
    for (const char* name : {"Tuning", "Cutoff", "Resonance", "EnvMod", "Decay", "Accent", "Drive", "DriveMix", "Gate"})
    {
        auto* dest = block.gui.Find<ModulationDragDestComponent>(std::string(name) + "ModDest");
        ASSERT_NE(dest, nullptr) << name;
        EXPECT_EQ(dest->GetSourceEditor(), editor) << name;
        EXPECT_EQ(dest->GetDisplays().size(), 1u) << name;
    }

    // F2 dropped on the Cutoff strip routes source 2 to VCF_Cutoff; F2's editor then lists it.
    auto* source = block.gui.Find<ModulationDragSource>("ModSource2");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetDestinationEditor(), destinations);
    auto* cutoff = block.gui.Find<ModulationDragDestComponent>("CutoffModDest");
    const juce::DragAndDropTarget::SourceDetails details(juce::var(), source, {});
    cutoff->itemDragEnter(details);
    cutoff->itemDropped(details);
    EXPECT_FLOAT_EQ(block.Value("Modulations_Dst2_Src2_Amount"), 0.625f);
    destinations->SetOwner(source);
    source->mGroupHovered = true;
    destinations->timerCallback(IModulationEditor::kShowTimer);
    ASSERT_EQ(destinations->GetShownRows().size(), 1u);
    EXPECT_EQ(destinations->GetShownRows()[0].mName, "Cutoff");
    EXPECT_EQ(destinations->GetRows()[0].mOffOn->GetParamIdFromIdx(0),
              block.gui.mIds.at("Modulations_Dst2_Src2_Activated"));
}
