// The "Save As" popup over a real indexed library: each outcome of its checks with its message (refusals, a
// file the browser does not show, the overwrite questions in and out of sound-design mode, a plain save),
// the confirmation's two answers, and how it fills and reads its fields (title, bank, trimming, the record
// of a factory origin, the type of a typed subtype, the name limit, the focus timer).
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "jucevelmoralib/tests/gui/MessagePopupFixture.h"
#include "jucevelmoralib/tests/gui/PresetLibraryGui.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::PresetDataId;
using JuceVelmoraLib::PresetSavePopup;
using JuceVelmoraLib::TextBox;

namespace
{
constexpr const char* kPopup = "PresetSavePopup";

// Stands in for the owner of the popup: it keeps each saved identity in order and counts the
// closings, so a test can tell a save from a plain close.
struct Saves : JuceVelmoraLib::SavePopupListener
{
    void PopupSaveOk(const PresetDataId& id, bool fromPopup) override
    {
        saved.push_back(id);
        EXPECT_TRUE(fromPopup);
    }
    void PopupClosed() override { ++closed; }
    std::vector<PresetDataId> saved;
    int closed = 0;
};

PresetDataId Identity(bool factory, const std::string& pack, const std::string& name)
{
    return testfixtures::LibraryIdentity(factory, pack, name);
}

// Puts a save popup and a message popup in one GUI over the indexed library. A test opens the
// popup on a source identity, edits the fields, presses Ok, then reads the result from the
// listener or from the message popup.
struct SaveGui : testfixtures::PresetLibraryGui
{
    // Nothing is asserted here, since some tests build a popup that must fail. A test checks
    // `built` before it uses the pointers.
    explicit SaveGui(const std::string& popup = testfixtures::SavePopupElement())
    {
        built = gui.Build(testfixtures::MessagePopupElement() + popup);
        popupPtr = gui.Find<PresetSavePopup>(kPopup);
        message = gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    }

    PresetSavePopup& Popup() { return *popupPtr; }
    // Open fills the fields from the source and takes the listener; Show then makes the popup
    // visible. Opening again replaces what an earlier test step left in the fields.
    void OpenWith(const PresetDataId& source, int part = 0)
    {
        Popup().Open(source, &listener, part);
        Popup().Show();
    }
    // Sets the box's own text, without going through key events in its live editor.
    void Type(TextBox* box, const std::string& text) { box->SetTextBoxText(text); }
    // Clicks the centre in the button's local coordinates, so the press takes the mouse path
    // instead of calling a handler directly.
    static void Press(JuceVelmoraLib::IButton& button)
    {
        testkit::gui::Click(button, button.getLocalBounds().getCentre().toFloat());
    }
    void PressOk() { Press(*Popup().GetOkButton()); }
    // The message popup's button (0 "Ok", 1 "Cancel").
    void Answer(int index) { Press(*message->mButtons[static_cast<size_t>(index)].button); }
    std::string MessageTitle() const { return message->mTitleElement->GetText(); }
    std::string MessageText() const { return message->mMessageElement->GetText(); }

    bool built = false;
    PresetSavePopup* popupPtr = nullptr;
    JuceVelmoraLib::MessagePopup* message = nullptr;
    Saves listener;
};
} // namespace

TEST(PresetSavePopup, EachCheckOutcomeShowsItsMessageAndSavesOnlyWhenNothingStops)
{
    // Begins with the full stop that ends the sentence before it, so both questions that use it
    // are built as "... already exists" plus this tail.
    const std::string overwrite = ". Are you sure you want to overwrite it ? This operation cannot be reverted.";
    struct Case
    {
        const char* what;
        bool soundDesign;
        PresetDataId source;
        std::string name, pack, author;
        // The expected message. In a refusal, an empty text loosens the check to any message
        // containing "preset"; the saving row leaves both empty because no message may show.
        std::string title, text;
        bool confirmation; // the popup hides for a question; it stays open for a refusal
        bool saved;
    };
    // The two sources differ in their factory flag, which decides between the two sound-design
    // questions asked about the same target, "Acid Line" in "Core".
    const PresetDataId user = Identity(false, "Mine", "My Bass");
    const PresetDataId factory = Identity(true, "Core", "Acid Line");
    // Each refusal row breaks one rule and keeps the other fields valid, so the message can come
    // only from that rule. The reserved bank is typed in lower case and quoted back as typed.
    const Case cases[] = {
        {"no author", false, user, "New One", "Mine", "", "Missing information", "Author's name is mandatory", false,
         false},
        {"no name", false, user, "", "Mine", "Ann", "Missing information", "Preset's name is mandatory", false, false},
        {"reserved bank", false, user, "New One", "factory", "Ann", "Reserved bank name",
         "factory is a reserved bank name", false, false},
        {"bad name", false, user, "..", "Mine", "Ann", "Action canceled", "", false, false},
        {"file the browser does not show", false, user, "Unlisted", "Mine", "Ann", "Overwriting (Case-Sensitive)",
         "You are trying to update to an existing preset.\nOperation not permitted.", false, false},
        {"user over factory in sound design", true, user, "Acid Line", "Core", "Ann", "Save",
         "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and BANK name. "
         "This will erase the FACTORY preset. Are you sure you want to overwrite it ? This operation cannot be "
         "reverted.",
         true, false},
        {"factory over factory in sound design", true, factory, "Acid Line", "Core", "Ann", "Save",
         "The preset you chose already exists (FACTORY)" + overwrite, true, false},
        {"user over user", false, user, "My Bass", "Mine", "Ann", "Save",
         "The preset you chose already exists" + overwrite, true, false},
        {"new preset", false, user, "Fresh", "Mine", "Ann", "", "", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new GUI and library for each row, so that no message, saved identity or closing count
        // carries over from the row before.
        SaveGui f;
        ASSERT_TRUE(f.built) << f.gui.Error();
        f.Write(Identity(false, "Mine", "Unlisted")); // on disk after the indexing: no browser row
        // The mode is set before the popup opens and stays the same until the press, so filling
        // the fields and checking them see the same mode.
        f.Manager().mSoundDesign = c.soundDesign;
        f.OpenWith(c.source);
        // The row's values replace what Open filled in, empty strings included: the "no author"
        // and "no name" rows depend on the field being cleared.
        f.Type(f.Popup().GetNameEditor(), c.name);
        f.Popup().GetPackSelector()->SetText(c.pack);
        f.Type(f.Popup().GetAuthorEditor(), c.author);
        f.PressOk();
        if (c.saved)
        {
            ASSERT_EQ(f.listener.saved.size(), 1u);
            EXPECT_EQ(f.listener.saved[0].mName, c.name);
            EXPECT_EQ(f.listener.saved[0].mPackName, c.pack);
            EXPECT_FALSE(f.Popup().isVisible());
            EXPECT_FALSE(f.message->isVisible());
            // A save closes the popup too, so PopupClosed comes once in addition to PopupSaveOk.
            EXPECT_EQ(f.listener.closed, 1);
            continue;
        }
        // Holds for refusals and questions alike: a question saves nothing until it is answered.
        EXPECT_TRUE(f.listener.saved.empty());
        EXPECT_TRUE(f.message->isVisible());
        EXPECT_EQ(f.MessageTitle(), c.title);
        if (!c.text.empty())
            EXPECT_EQ(f.MessageText(), c.text);
        else
            EXPECT_NE(f.MessageText().find("preset"), std::string::npos) << f.MessageText();
        EXPECT_EQ(f.Popup().isVisible(), !c.confirmation);
        if (c.confirmation)
        {
            EXPECT_EQ(f.message->mButtons[0].button->GetText(), "Ok");
            EXPECT_EQ(f.message->mButtons[1].button->GetText(), "Cancel");
        }
    }
}

TEST(PresetSavePopup, TheConfirmationSavesOnOkAndReopensTheFieldsOnCancel)
{
    SaveGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    // Name and bank stay as filled in, so Ok targets the preset that is already there and raises
    // the "user over user" question.
    f.OpenWith(Identity(false, "Mine", "My Bass"));
    // The outer spaces show that a comment is not trimmed, unlike a name. They must survive both
    // the cancelled question and the save.
    f.Type(f.Popup().GetCommentEditor(), "  kept as typed ");
    f.PressOk();
    ASSERT_TRUE(f.message->isVisible());
    EXPECT_FALSE(f.Popup().isVisible());

    f.Answer(1);
    EXPECT_TRUE(f.listener.saved.empty());
    EXPECT_TRUE(f.Popup().isVisible());
    // The focus timer runs again after Cancel, so the reopened popup can put the name editor back
    // into editing.
    EXPECT_TRUE(f.Popup().isTimerRunning());
    EXPECT_EQ(f.Popup().GetNameEditor()->GetText(), "My Bass");
    EXPECT_EQ(f.Popup().GetCommentEditor()->GetText(), "  kept as typed ");

    // The same fields are submitted again without retyping, which raises the question a second
    // time; this time it is confirmed.
    f.PressOk();
    f.Answer(0);
    ASSERT_EQ(f.listener.saved.size(), 1u);
    const PresetDataId& saved = f.listener.saved[0];
    EXPECT_EQ(saved.mName, "My Bass");
    EXPECT_EQ(saved.mPackName, "Mine");
    EXPECT_EQ(saved.mComment, "  kept as typed ");
    EXPECT_FALSE(saved.mIsFactory);
    // Only a non-zero stamp is required, because the test does not control the time of the save.
    EXPECT_GT(saved.mSaveTime, 0u);
}

TEST(PresetSavePopup, OpeningFillsTheFieldsAndTheSavedIdentityComesFromThem)
{
    SaveGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    PresetSavePopup& popup = f.Popup();

    // A factory preset outside sound-design mode: the bank shows "User", the copy records its origin.
    PresetDataId source = Identity(true, "Core", "Acid Line");
    source.mComment = "from the box";
    source.mCharacteristics["Styles"] = {"Dark", "Warm"};
    // Set to a non-zero value so that the 0 expected in the saved copy proves the save resets it.
    source.mPlaylistPreset = 3;
    f.OpenWith(source);
    EXPECT_EQ(popup.GetTitle()->GetText(), "Save As");
    EXPECT_EQ(popup.GetPackSelector()->GetTextBox()->GetText(), "User");
    // The selector shows the subtype, while its type stays empty on opening. The type is worked
    // out at the save, where "Sub Bass" gives "Bass".
    EXPECT_EQ(popup.GetTypeSelector()->GetTextBox()->GetText(), "Sub Bass");
    EXPECT_TRUE(popup.GetTypeSelector()->mType.empty());
    EXPECT_EQ(popup.GetAuthorEditor()->GetText(), "Ann");
    ASSERT_EQ(popup.GetViewers().size(), 1u);
    auto* styles = popup.GetViewers()[0].second;
    EXPECT_EQ(styles->GetSelectedItems(), (std::vector<std::string> {"Dark", "Warm"}));
    // An extra entry after the real values. It is not selected, so it does not reach the saved
    // styles.
    EXPECT_EQ(styles->GetAllItems().back(), " + ");

    EXPECT_EQ(popup.getTimerInterval(), 500);
    // The callback is run by hand, so the test need not wait for the 500 ms interval; one tick
    // starts editing the name.
    popup.timerCallback();
    EXPECT_TRUE(popup.GetNameEditor()->IsEditing());

    // Return in the name editor trims the name in the editor and in the identity, and saves.
    TextBox* name = popup.GetNameEditor();
    // The untrimmed name goes into the box here and into its live editor on the next line, so both
    // hold the spaces when Return is handled.
    f.Type(name, "  Acid Copy ");
    name->GetEditor().setText("  Acid Copy ", false);
    name->textEditorReturnKeyPressed(name->GetEditor());
    EXPECT_EQ(name->GetText(), "Acid Copy");
    ASSERT_EQ(f.listener.saved.size(), 1u);
    // Refers into the listener's vector, so it has to be read before the next save, whose
    // push_back may move the elements.
    const PresetDataId& copy = f.listener.saved[0];
    EXPECT_EQ(copy.mName, "Acid Copy");
    EXPECT_EQ(copy.mPackName, "User");
    EXPECT_FALSE(copy.mIsFactory);
    // The copy is a user preset in bank "User", so its own name and bank no longer tell where it
    // came from; the original fields keep "Core" and "Acid Line".
    EXPECT_TRUE(copy.mOriginalFactory);
    EXPECT_EQ(copy.mOriginalPackName, "Core");
    EXPECT_EQ(copy.mOriginalPresetName, "Acid Line");
    EXPECT_EQ(copy.mType, "Bass") << "the type of a known subtype";
    EXPECT_EQ(copy.mComment, "from the box");
    EXPECT_EQ(copy.mPlaylistPreset, 0);
    EXPECT_EQ(copy.mCharacteristics.at("Styles"), (std::vector<std::string> {"Dark", "Warm"}));
    EXPECT_FALSE(popup.isVisible());

    // A subtype typed by hand that no type knows saves as "Custom"; sound design saves into the factory.
    f.Manager().mSoundDesign = true;
    // A user source keeps its own bank, "Mine", where the factory source above was shown as
    // "User".
    f.OpenWith(Identity(false, "Mine", "My Bass"));
    EXPECT_EQ(popup.GetPackSelector()->GetTextBox()->GetText(), "Mine");
    popup.GetTypeSelector()->SetText("Wobble");
    f.Type(name, "Wobbler");
    f.PressOk();
    ASSERT_EQ(f.listener.saved.size(), 2u);
    // Only the type falls back to "Custom"; the typed "Wobble" is kept as the subtype.
    EXPECT_EQ(f.listener.saved[1].mType, "Custom");
    EXPECT_EQ(f.listener.saved[1].mSubtype, "Wobble");
    EXPECT_TRUE(f.listener.saved[1].mIsFactory);
    // Switched off again because the titles and banks below are expected outside sound-design
    // mode.
    f.Manager().mSoundDesign = false;

    // Titles: part 2 of a multi-part instrument names Part 1; the bank of a factory preset shows "User".
    PresetDataId multi = Identity(true, "Factory", "Layered");
    multi.mInstrumentId = 60;
    f.OpenWith(multi, 2);
    EXPECT_EQ(popup.GetTitle()->GetText(), "Save As (Part 1)");
    EXPECT_EQ(popup.GetPackSelector()->GetTextBox()->GetText(), "User");
    multi.mMode = PresetDataId::eMode_Multi;
    f.OpenWith(multi, 0);
    // Searching backwards from position 0 can match only at the start, so this means "begins
    // with". The middle of the title is left open; only its start and its end are fixed.
    EXPECT_EQ(popup.GetTitle()->GetText().rfind("Save As ", 0), 0u);
    EXPECT_NE(popup.GetTitle()->GetText(), "Save As");
    // Takes the last 7 characters, the length of " Preset" with its leading space.
    EXPECT_EQ(popup.GetTitle()->GetText().substr(popup.GetTitle()->GetText().size() - 7), " Preset");

    // Without a subtype the selector shows "Default" and remembers "Template".
    PresetDataId bare = Identity(false, "Mine", "Bare");
    bare.mSubtype.clear();
    bare.mInstrumentId = 66;
    f.OpenWith(bare);
    EXPECT_EQ(popup.GetTypeSelector()->GetTextBox()->GetText(), "Default");
    EXPECT_EQ(popup.GetTypeSelector()->mRememberedType, "Template");
    EXPECT_TRUE(popup.GetTypeSelector()->mType.empty());
    name->GetEditor().setText("", false);
    // Inserting at the caret goes through the editor's input filter, which setText bypasses. The
    // 20 letters are cut to the first 13.
    name->GetEditor().insertTextAtCaret("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(name->GetEditor().getText().length(), 13) << "instrument 66 names take 13 characters";

    // Cancel hides and tells the listener; the listener can leave before the popup.
    const int closed = f.listener.closed;
    SaveGui::Press(*popup.GetCancelButton());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(f.listener.closed, closed + 1);
    f.OpenWith(Identity(false, "Mine", "Gone"));
    // After this the popup still accepts Ok and hides, but reports to nobody: the saved count
    // stays at 2.
    popup.ForgetListener(&f.listener);
    f.PressOk();
    EXPECT_EQ(f.listener.saved.size(), 2u);
    EXPECT_FALSE(popup.isVisible());
}

TEST(PresetSavePopup, AMissingRequiredChildFailsTheBuild)
{
    // One child is left out at a time, so each must be enough on its own to stop the build.
    for (const char* child : {"Save Preset Name Editor", "Save Type Selector", "Save Buttons Ok", "Toolbar_Save Title"})
    {
        SCOPED_TRACE(child);
        SaveGui f(testfixtures::SavePopupElement(child));
        EXPECT_FALSE(f.built);
        EXPECT_NE(f.gui.Error().find("Missing mandatory components in PresetSavePopup"), std::string::npos)
            << f.gui.Error();
    }
    // The counterpart: without the artist name editor the popup still builds, so that child is
    // optional.
    SaveGui optional(testfixtures::SavePopupElement("Save Artist Name Editor"));
    EXPECT_TRUE(optional.built) << optional.gui.Error();
}
