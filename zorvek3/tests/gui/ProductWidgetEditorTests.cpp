// The widget editor over the product's editor in the developer mode: Ctrl+Shift+D opens the debug tool with the
// widget editor, an Alt-click on a knob of the product's GUI loads its element into the advanced panel, and the
// preview, built by the product's own parameter-bound builder, shows the knob bound to its parameter and
// follows an edit of its text.
#include "ProductEditorRig.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/debug/DebugController.h"
#include "jucevelmoralib/src/debug/DebugWindow.h"
#include "jucevelmoralib/src/debug/WidgetEditor.h"
#include "jucevelmoralib/src/debug/WidgetEditorPanel.h"
#include "jucevelmoralib/src/debug/WidgetEditorWindow.h"
#include "jucevelmoralib/src/widgets/text/CodeBox.h"
#include "jucevelmoralib/tests/DatabaseTestSupport.h"
#include "basictools/xml_tools.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using JuceVelmoraLib::DeclarativeUI::IViewControlled;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
namespace fs = std::filesystem;

namespace
{
class ProductWidgetEditor : public producttest::ProductEditorTest
{
protected:
    void SetUp() override
    {
        fs::create_directories(mProgramData.Path() / "Velmora");
        std::ofstream(mProgramData.Path() / "Velmora" / "debugmode.txt");
        producttest::ProductEditorTest::SetUp();
    }
    // The knob as the preview built it, with its bound parameter's name and value.
    struct Shown
    {
        SmartComponent* component = nullptr;
        std::string param;
        float value = -1.0f;
    };
    static Shown ShownIn(SmartComponent& preview, const std::string& name)
    {
        Shown shown;
        shown.component = preview.FindChild(name, true);
        auto* bound = dynamic_cast<IViewControlled*>(shown.component);
        if (bound != nullptr && bound->HasControllers())
        {
            const std::int32_t id = bound->GetCurrentParamId();
            shown.param = bound->GetParamName(id);
            shown.value = bound->GetParamController(id).GetValue();
        }
        return shown;
    }

    // Created before the controller, so that the developer mode is on from the start.
    dbtest::ScopedProgramData mProgramData {false};
};
} // namespace

TEST_F(ProductWidgetEditor, AnAltClickedKnobIsPreviewedBoundToItsParameterAndFollowsAnEdit)
{
    ASSERT_NE(OpenEditor(), nullptr);
    SmartComponent* knob = mBuilder->FindComponent("Cutoff");
    ASSERT_NE(knob, nullptr) << mBuilder->GetLastError();
    const fs::path description = Product() / "resources" / "zorvek3_vst3_gui.xml";
    const std::string before = xml_tools::ReadWholeFile(description);

    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    ASSERT_TRUE(EditorView()->keyPressed(juce::KeyPress('D', juce::ModifierKeys(shift | ctrl), 0)));
    ASSERT_NE(mBuilder->GetDebugWindow(), nullptr);
    JuceVelmoraLib::Debug::WidgetEditorWindow* window =
        mBuilder->GetDebugWindow()->GetController().GetWidgetEditorWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsBuilt());
    // This process is the test binary; the plug-in's module is "zorvek3_vst3".
    window->GetWidgetEditor()->SetModuleStem("zorvek3_vst3");
    JuceVelmoraLib::Debug::WidgetEditorAdvancedPanel& advanced = *window->GetWidgetEditor()->GetAdvancedPanel();

    testkit::gui::Click(*knob, {2.0f, 2.0f}, juce::ModifierKeys(juce::ModifierKeys::altModifier));
    EXPECT_TRUE(knob->mDebugToolSelected);
    EXPECT_NE(advanced.GetComponentText().find(R"(title="Cutoff")"), std::string::npos) << advanced.GetComponentText();
    EXPECT_EQ(window->GetBuilder()->FindComponent("component-editor-filename")->GetText(), "zorvek3_vst3_gui.xml");

    const WrapperLib::ParamId cutoff = mController->IdOf("FilterEnv303_Cutoff");
    ASSERT_NE(cutoff, WrapperLib::kNoParamId);
    SmartComponent& preview = advanced.GetPreviewer();
    Shown shown = ShownIn(preview, "Cutoff");
    // The preview builds the element as written: in the description's units, twice the 100 % pixels.
    ASSERT_NE(shown.component, nullptr) << preview.GetText();
    EXPECT_EQ(shown.component->getWidth(), 144);
    EXPECT_EQ(shown.param, "FilterEnv303_Cutoff");
    EXPECT_NEAR(shown.value, mController->getParamNormalized(cutoff), 1e-4);

    // The edited text, taken with Return, rebuilds the preview; the GUI and its file stay as they were.
    std::string edited = advanced.GetComponentText();
    const size_t width = edited.find(R"(w="144")");
    ASSERT_NE(width, std::string::npos) << edited;
    edited.replace(width, 7, R"(w="192")");
    juce::TextEditor& editor = advanced.GetComponentEditor().GetEditor();
    editor.setText(edited);
    advanced.textEditorReturnKeyPressed(editor);
    shown = ShownIn(preview, "Cutoff");
    ASSERT_NE(shown.component, nullptr) << preview.GetText();
    EXPECT_EQ(shown.component->getWidth(), 192);
    EXPECT_EQ(shown.param, "FilterEnv303_Cutoff");
    EXPECT_EQ(knob->getWidth(), 72);
    EXPECT_EQ(xml_tools::ReadWholeFile(description), before);

    mBuilder->CloseDebugToolWindow();
}
