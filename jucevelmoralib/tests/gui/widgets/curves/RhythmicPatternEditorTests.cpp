// The rhythmic pattern: the length found from the stored first byte, steps clicked outside the length kept
// until the length grows, the enabled buttons, and the construction checks.
#include "jucevelmoralib/src/widgets/curves/RhythmicPatternEditor.h"

#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::RhythmicPatternEditor;
namespace gui = testkit::gui;

namespace
{
// Builds a pattern editor over a row of toggle buttons and checks that the stored bytes, the
// length parameter and the buttons stay in step. Byte 0 of the data is the length, and byte 1 + i
// is the step that button i shows. A test changes a parameter and then calls the editor's update
// for that id, so the pattern and the length can arrive one at a time. Builds that must fail are
// judged by their error text.
struct Pattern
{
    // The default 17 bytes are one length and 16 steps. Fewer buttons than steps, an empty length
    // list or a size of 0 set up the odd cases.
    explicit Pattern(int buttons = 16, std::vector<std::string> lengths = {"4", "8", "12", "16"}, size_t dataSize = 17)
    {
        auto& pattern = gui.AddParameter("Pat", 1);
        pattern.dataSize = dataSize;
        pattern.data.assign(dataSize, '\0');
        gui.AddParameter("Len", 2).items = std::move(lengths);
        std::string steps;
        for (int i = 0; i < buttons; ++i)
            steps += R"(<button title="s)" + std::to_string(i) + R"(" x="0" y="0" w="5" h="5" toggle="1"/>)";
        built = gui.Build(
            R"(<rhythmic-pattern-editor title="r" x="0" y="0" w="100" h="10">)"
            R"(<multiple_params title="pattern" param="Pat"/><multiple_params title="length" param="Len"/>)"
            R"(<smartcomponent title="row" x="0" y="0" w="100" h="10">)" +
            steps + "</smartcomponent></rhythmic-pattern-editor>");
        editor = gui.Find<RhythmicPatternEditor>("r");
    }
    void Store(const std::string& bytes)
    {
        gui.Parameter(1).data = bytes;
        editor->UpdateViewFromModel(1);
    }
    gui::WidgetFromXml gui {200, 100};
    bool built = false;
    RhythmicPatternEditor* editor = nullptr;
};
} // namespace

TEST(RhythmicPatternEditor, FollowsThePatternAndTheLength)
{
    // Twelve buttons under lengths up to 16 leave bytes 13 to 16 with no button; byte 15 is set so
    // that one of them can be followed.
    Pattern p(12);
    ASSERT_TRUE(p.built) << p.gui.Error();
    auto& editor = *p.editor;
    ASSERT_EQ(editor.GetButtons().size(), 12u);
    std::string bytes(17, '\0');
    bytes[0] = 12;
    bytes[2] = 1;
    bytes[15] = 1;
    p.Store(bytes);
    // 12 is the third of four lengths, index 2 of 0 to 3, so the parameter becomes 2/3.
    EXPECT_FLOAT_EQ(p.gui.Parameter(2).value, 2.0f / 3.0f);
    EXPECT_TRUE(editor.GetButtons()[1]->GetToggleState());
    EXPECT_FALSE(editor.GetButtons()[0]->GetToggleState());

    // A first byte that is no length: the last length, and the byte stays until the length change arrives.
    bytes[0] = 5;
    p.Store(bytes);
    EXPECT_FLOAT_EQ(p.gui.Parameter(2).value, 1.0f);
    EXPECT_EQ(editor.GetPattern()[0], 5);
    editor.UpdateViewFromModel(2);
    EXPECT_EQ(editor.GetPattern()[0], 16);

    // Length 8: step 10 clicked writes nothing, buttons past 8 disabled; growing to 12 writes it.
    p.gui.Parameter(2).value = 0.3f;
    // 0.3 is nearest to 1/3, the second length, 8; the 0.6 used below is nearest to 2/3, which is
    // 12.
    editor.UpdateViewFromModel(2);
    EXPECT_EQ(editor.GetPattern()[0], 8);
    EXPECT_TRUE(editor.GetButtons()[7]->isEnabled());
    EXPECT_FALSE(editor.GetButtons()[8]->isEnabled());
    p.gui.mParameters.mJournal.clear();
    // Index 9 is step 10, stored in byte 10. The state is set before the click is reported, as the
    // call itself carries only the button and the mouse event.
    editor.GetButtons()[9]->SetToggleState(true);
    editor.onSmartComponentClicked(editor.GetButtons()[9], gui::MakeMouseEvent(editor, {0.0f, 0.0f}));
    EXPECT_TRUE(p.gui.mParameters.mJournal.empty());
    p.gui.Parameter(2).value = 0.6f;
    editor.UpdateViewFromModel(2);
    // An assertion that stops the test, because the bytes are indexed right after it.
    ASSERT_EQ(p.gui.Parameter(1).data.size(), 17u);
    EXPECT_EQ(p.gui.Parameter(1).data[0], 12);
    EXPECT_EQ(p.gui.Parameter(1).data[10], 1);
    // Bytes of steps without a button are written back unchanged.
    EXPECT_EQ(p.gui.Parameter(1).data[15], 1);

    // A click inside the length writes at once.
    editor.GetButtons()[0]->SetToggleState(true);
    editor.onSmartComponentClicked(editor.GetButtons()[0], gui::MakeMouseEvent(editor, {0.0f, 0.0f}));
    EXPECT_EQ(p.gui.Parameter(1).data[1], 1);
}

// A pattern shorter than the buttons: button i shows byte 1 + i, so only buttons whose byte came with it change.
TEST(RhythmicPatternEditor, AShortPatternLeavesTheButtonsPastItsBytesAlone)
{
    Pattern p(16, {"4", "8", "12", "16"}, 9);
    ASSERT_TRUE(p.built) << p.gui.Error();
    auto& buttons = p.editor->GetButtons();
    std::string longer(17, '\0');
    longer[0] = 16;
    longer[9] = 1;
    p.Store(longer);
    ASSERT_TRUE(buttons[8]->GetToggleState());
    // Byte 9 was 1 in the longer record, so a leftover of it applied with the short pattern would
    // switch this button on again and fail the last check.
    buttons[8]->SetToggleState(false);

    std::string bytes(9, '\0');
    bytes[0] = 8;
    bytes[1] = 1;
    p.Store(bytes);
    EXPECT_TRUE(buttons[0]->GetToggleState());
    for (size_t i = 1; i < 8; ++i)
        EXPECT_FALSE(buttons[i]->GetToggleState()) << i;
    EXPECT_FALSE(buttons[8]->GetToggleState()) << "byte 9 did not come with the pattern";
}

TEST(RhythmicPatternEditor, ConstructionChecks)
{
    // The expected text includes the constructor's qualified name and the number after it, so a
    // change to either fails the match.
    Pattern words(4, {"4", "x"});
    EXPECT_FALSE(words.built);
    EXPECT_NE(words.gui.Error().find("[RhythmicPatternEditor] r: the length parameter must have integer discrete values"
                                     "(Velmora::JuceVelmoraLib::RhythmicPatternEditor::RhythmicPatternEditor:26)"),
              std::string::npos)
        << words.gui.Error();
    // An empty list is not the default one: it leaves the length parameter without discrete
    // values.
    Pattern continuous(4, {});
    EXPECT_FALSE(continuous.built);
    EXPECT_NE(continuous.gui.Error().find("needs to have a discrete parameter for the pattern length"
                                          "(Velmora::JuceVelmoraLib::RhythmicPatternEditor::RhythmicPatternEditor:20)"),
              std::string::npos);
    Pattern plain(4, {"4"}, 0);
    EXPECT_FALSE(plain.built);
    EXPECT_NE(plain.gui.Error().find("needs to have a data parameter(Velmora::JuceVelmoraLib::RhythmicPatternEditor::"
                                     "RhythmicPatternEditor:16)"),
              std::string::npos);
}

TEST(RhythmicPatternEditor, RefusesAnUnboundRole)
{
    // Both parameters exist with valid contents in each case, and only the binding of one role is
    // left out. The two roles fail with different messages: the pattern is named, the length shows
    // up as param_id -1.
    const struct
    {
        const char* mBound;
        const char* mExpected;
    } cases[] = {
        {R"(<multiple_params title="length" param="Len"/>)", "r: Missing required parameter pattern."},
        {R"(<multiple_params title="pattern" param="Pat"/>)",
         "An IViewControlled does not have its IParameterController param_id -1"},
    };
    for (const auto& c : cases)
    {
        gui::WidgetFromXml gui {200, 100};
        auto& pattern = gui.AddParameter("Pat", 1);
        pattern.dataSize = 17;
        pattern.data.assign(17, '\0');
        gui.AddParameter("Len", 2).items = {"4", "8"};
        EXPECT_FALSE(gui.Build(std::string(R"(<rhythmic-pattern-editor title="r" x="0" y="0" w="100" h="10">)") +
                               c.mBound + "</rhythmic-pattern-editor>"));
        EXPECT_NE(gui.Error().find(c.mExpected), std::string::npos) << gui.Error();
    }
}
