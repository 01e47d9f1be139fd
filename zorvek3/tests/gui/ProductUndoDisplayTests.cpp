// Undo in the product's editor over the real controller: the header's Undo and Redo follow the history a knob
// drag writes, name the step in their tooltips, take the drag back and do it again, and "LIST" opens the
// history with every step and the current one selected.
#include "ProductEditorRig.h"

#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/lists/UndoSystemDisplay.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::Button;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
class ProductUndoDisplay : public producttest::ProductOpenedEditorTest
{
protected:
    Button& FindButton(const std::string& name)
    {
        auto* button = dynamic_cast<Button*>(&Find(name));
        EXPECT_NE(button, nullptr) << name;
        return *button;
    }
};
} // namespace

TEST_F(ProductUndoDisplay, UndoAndRedoFollowTheHistoryOfAKnobDragAndTheListShowsIt)
{
    Button& undo = FindButton("Undo");
    Button& redo = FindButton("Redo");
    auto* list = dynamic_cast<JuceVelmoraLib::UndoSystemDisplayList*>(&Find("UndoHistoryList"));
    ASSERT_NE(list, nullptr);
    JuceVelmoraLib::IUndoSystem* history = mBuilder->GetContext().mParamControllerGenerator->GetUndoSystem();
    ASSERT_NE(history, nullptr);
    // The history takes no step in the moments after it was cleared (a preset load's echoes): the editor's
    // first preset has settled once they are over.
    testkit::gui::PumpMessagesFor(3200);
    EXPECT_EQ(undo.isEnabled(), history->CanUndo());
    EXPECT_EQ(redo.isEnabled(), history->CanRedo());
    if (!history->CanUndo())
    {
        EXPECT_EQ(undo.mTooltipText, "Undo");
    }
    const size_t steps = history->GetSize();

    const auto cutoff = mController->IdOf("FilterEnv303_Cutoff");
    const double before = mController->getParamNormalized(cutoff);
    SmartComponent& knob = Find("Cutoff");
    testkit::gui::Drag(knob, Centre(knob), Centre(knob) + juce::Point<float>(0.0f, -40.0f));
    const double dragged = mController->getParamNormalized(cutoff);
    ASSERT_GT(dragged, before);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return undo.isEnabled() && history->GetSize() > steps; }))
        << "history " << history->GetSize() << " can undo " << history->CanUndo();
    EXPECT_FALSE(redo.isEnabled());
    EXPECT_NE(undo.mTooltipText.find("Undo \""), std::string::npos) << undo.mTooltipText;
    EXPECT_NE(undo.mTooltipText.find("Cutoff"), std::string::npos) << undo.mTooltipText;
    EXPECT_EQ(list->GetRowCount(), static_cast<int32_t>(history->GetSize()) + 1);

    ClickCentre(undo);
    EXPECT_NEAR(mController->getParamNormalized(cutoff), before, 1e-6);
    EXPECT_EQ(undo.isEnabled(), history->CanUndo());
    EXPECT_TRUE(redo.isEnabled());
    EXPECT_NE(redo.mTooltipText.find("Cutoff"), std::string::npos) << redo.mTooltipText;

    ClickCentre(redo);
    EXPECT_NEAR(mController->getParamNormalized(cutoff), dragged, 1e-6);
    EXPECT_TRUE(undo.isEnabled());

    // "LIST" opens the history and closes it again.
    SmartComponent& panel = Find("UndoHistoryPanel");
    EXPECT_FALSE(panel.isVisible());
    ClickCentre(Find("ShowHistory"));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(list->GetText(0, 0), "Initial State");
    EXPECT_EQ(list->GetRowCount(), static_cast<int32_t>(history->GetSize()) + 1);
    ClickCentre(Find("ShowHistory"));
    EXPECT_FALSE(panel.isVisible());
}

// A step's keys are named in the history and the message bar by what they set: the accent by the step's velocity
// as the engine steps it (1 without accent, 127 with), the slide and the gate as off or on.
TEST_F(ProductUndoDisplay, AStepKeyIsNamedInWordsInTheHistoryAndTheMessageBar)
{
    auto* list = dynamic_cast<JuceVelmoraLib::UndoSystemDisplayList*>(&Find("UndoHistoryList"));
    ASSERT_NE(list, nullptr);
    SmartComponent& bar = Find("Toolbar_bottom_Description");
    testkit::gui::PumpMessagesFor(3200);
    const struct
    {
        const char* key;
        const char* step;
        const char* message;
    } cases[] = {
        {"Step4Accent", "Step 4 Velocity : 1 > 127", "Step 4 Velocity: 127"},
        {"Step4Accent", "Step 4 Velocity : 127 > 1", "Step 4 Velocity: 1"},
        {"Step4Slide", "Step 4 Slide : Off > On", "Step 4 Slide: On"},
        {"Step4Gate", "Step 4 Gate : On > Off", "Step 4 Gate: Off"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        // Edits closer together than the history's merge window would make one step.
        testkit::gui::PumpMessagesFor(300);
        const int32_t rows = list->GetRowCount();
        ClickCentre(Find(c.key));
        ASSERT_TRUE(testkit::gui::PumpUntil([&] { return list->GetRowCount() > rows; }));
        EXPECT_EQ(list->GetText(list->GetRowCount() - 1, 0), c.step);
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return bar.GetText() == c.message; })) << bar.GetText();
    }
}
