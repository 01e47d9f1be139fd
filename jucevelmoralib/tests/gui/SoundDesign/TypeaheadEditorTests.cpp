// The parameter-name field of the sound designer's utilities page: matching, the popup's size, keys, choices,
// the hint before the instrument check, and closing when another application comes to the front.
#include "jucevelmoralib/src/SoundDesign/TypeaheadEditor.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::SoundDesignManager;
using testkit::gui::PumpMessagesFor;
using testkit::gui::PumpUntil;

namespace
{
// A parameter's id is its index in names, so the ids handed out and the names looked up fit
// together as long as names is unchanged between the two calls. parts records the part numbers
// asked for, which tells a test whether a retrieval took place and for which part.
class NamesManager : public IPresetManager
{
public:
    NamesManager() : IPresetManager(nullptr) {}
    void GetPartParamIds(PresetParamIdList& out, unsigned part) override
    {
        parts.push_back(part);
        out.clear();
        for (PresetParamId id = 0; id < names.size(); ++id)
            out.push_back(id);
    }
    // at() throws std::out_of_range for an id beyond the list, so an id kept from a longer list
    // shows up as an exception and not as a wrong name.
    std::string GetParamNameById(PresetParamId id) override { return names.at(id); }
    std::vector<std::string> names {"Cutoff", "Resonance", "FilterCUTOFF", "Drive"};
    std::vector<unsigned> parts;
};

class Typeahead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The popup's expected bounds derive from this size: 200 * 2.5 = 500 wide, and 24 below
        // the editor's top.
        field.setBounds(0, 0, 200, 24);
        window.setBounds(100, 100, 300, 60);
        window.addAndMakeVisible(field);
        // A component has to be showing to take the keyboard focus, so the window goes on the
        // desktop and becomes visible before grabKeyboardFocus.
        window.addToDesktop(0);
        window.setVisible(true);
        field.mEditor.grabKeyboardFocus();
        // Both hooks capture the fixture and read its members at call time, so a test changes the
        // answer by assigning foreground or focused.
        field.mIsForeground = [this] { return foreground; };
        // The window manager's focus is not the test's to give.
        field.mFocusedComponent = [this] { return focused; };
    }
    void Press()
    {
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &field.mEditor, &field.mEditor, juce::Time::getCurrentTime(),
                                     {5.0f, 5.0f}, juce::Time::getCurrentTime(), 1, false);
        field.mouseDown(event);
    }
    void Type(const std::string& text)
    {
        // The text editor posts its change message instead of calling its listeners at once, so
        // messages are pumped before the rows are looked at.
        field.mEditor.setText(text, true);
        PumpMessagesFor(20);
    }
    // No popup also gives an empty list, so the tests assert on mPopup as well.
    std::vector<std::string> Rows() const { return field.mPopup ? field.mPopup->mItems : std::vector<std::string>(); }

    // Order matters here: the controller takes the manager's address, the field takes the
    // controller's, and focused is initialised from the field's editor. Destruction runs
    // backwards, so the field leaves the window before the window goes.
    NamesManager manager;
    SoundDesignerModeController controller {&manager, 87};
    juce::Component window;
    TypeaheadEditor field {&controller};
    bool foreground = true;
    juce::Component* focused = &field.mEditor;
};
} // namespace

TEST_F(Typeahead, TypedTextOffersTheNamesContainingItInAnyCase)
{
    controller.mAllPresetsSameInstrument = true;
    Press();
    EXPECT_EQ(controller.GetStatus().mText, "Retrieving parameters");
    EXPECT_EQ(manager.parts, (std::vector<unsigned> {1}));
    // Matches keep the order of names: "cut" is found in index 0 and, whatever its case, in index
    // 2.
    Type("cut");
    EXPECT_EQ(Rows(), (std::vector<std::string> {"Cutoff", "FilterCUTOFF"}));
    ASSERT_NE(field.mPopup, nullptr);
    EXPECT_TRUE(field.isTimerRunning());
    // Under the field, two and a half times as wide, one row per match.
    EXPECT_EQ(field.mPopup->getBounds(),
              juce::Rectangle<int>(field.mEditor.getScreenX(), field.mEditor.getScreenY() + 24, 500,
                                   2 * field.mPopup->mListBox.getRowHeight()));
    Type("");
    EXPECT_EQ(Rows(), manager.names);
    Type("zzz");
    EXPECT_EQ(field.mPopup, nullptr);
    EXPECT_FALSE(field.isTimerRunning());

    // At most fifteen rows show; the rest scroll.
    manager.names.clear();
    // Twenty matches exceed the limit: mItems holds 20 entries while the height stays at 15 rows.
    for (int i = 0; i < 20; ++i)
        manager.names.push_back("Param " + std::to_string(i));
    Press();
    Type("param");
    ASSERT_NE(field.mPopup, nullptr);
    EXPECT_EQ(Rows().size(), 20u);
    EXPECT_EQ(field.mPopup->getHeight(), 15 * field.mPopup->mListBox.getRowHeight());
}

TEST_F(Typeahead, DownEntersTheListAndAChoiceReplacesTheTextWithoutReopening)
{
    controller.mAllPresetsSameInstrument = true;
    Press();
    Type("cut");
    ASSERT_NE(field.mPopup, nullptr);
    EXPECT_TRUE(field.keyPressed(juce::KeyPress(juce::KeyPress::downKey), &field.mEditor));
    EXPECT_EQ(field.mPopup->mListBox.getSelectedRow(), 0);
    EXPECT_FALSE(field.keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0),
                                  &field.mEditor));
    // A letter typed in the list goes back to the field.
    EXPECT_TRUE(field.keyPressed(juce::KeyPress('x', {}, 'x'), &field.mPopup->mListBox));
    EXPECT_EQ(field.mEditor.getText(), juce::String("cutx"));
    // "cutx" is in none of the names, so the text goes back to "cut" to get a popup with two rows.
    Type("cut");
    ASSERT_NE(field.mPopup, nullptr);
    // Row 1 counts among the matches, so it is "FilterCUTOFF" and not names[1], "Resonance".
    field.mPopup->mListBox.selectRow(1);
    field.mPopup->returnKeyPressed(1);
    EXPECT_EQ(field.mEditor.getText(), juce::String("FilterCUTOFF"));
    EXPECT_TRUE(PumpUntil([&] { return field.mPopup == nullptr; }));
    // A text change sent by the choice would arrive as a later message and open the popup again;
    // this wait gives it the time to do so.
    PumpMessagesFor(50);
    EXPECT_EQ(field.mPopup, nullptr) << "a choice sends no text change";
}

TEST_F(Typeahead, BeforeTheCheckEachPressAddsTheHintWhichCannotBeClicked)
{
    Press();
    Press();
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText, field.mCheckMessage);
    EXPECT_TRUE(manager.parts.empty());
    // The hints are filtered like names, so the typed word has to occur in the hint. Two presses
    // made two equal rows.
    Type("check");
    EXPECT_EQ(Rows(), (std::vector<std::string>(2, field.mCheckMessage)));
    ASSERT_NE(field.mPopup, nullptr);
    field.mPopup->listBoxItemClicked(0, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, field.mPopup.get(),
                                                         field.mPopup.get(), juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ(field.mEditor.getText(), juce::String("check"));
    // Unlike the click, Return on the same row does put the hint into the field.
    field.mPopup->returnKeyPressed(0);
    EXPECT_EQ(field.mEditor.getText().toStdString(), field.mCheckMessage);
}

TEST_F(Typeahead, AnotherApplicationInFrontClosesThePopup)
{
    controller.mAllPresetsSameInstrument = true;
    Press();
    Type("r");
    ASSERT_NE(field.mPopup, nullptr);
    // The timer is called by hand, so the result does not depend on its interval.
    field.timerCallback();
    EXPECT_NE(field.mPopup, nullptr) << "the focus is in the field";
    focused = &field.mPopup->mListBox;
    field.timerCallback();
    EXPECT_NE(field.mPopup, nullptr) << "the focus is in the list";
    focused = &window;
    field.timerCallback();
    EXPECT_EQ(field.mPopup, nullptr) << "the focus went elsewhere";
    focused = &field.mEditor;
    Type("re");
    ASSERT_NE(field.mPopup, nullptr);
    // The focus still counts as being in the field, so the foreground flag alone closes the popup
    // here.
    foreground = false;
    field.timerCallback();
    EXPECT_EQ(field.mPopup, nullptr);
    EXPECT_FALSE(field.isTimerRunning());
}
