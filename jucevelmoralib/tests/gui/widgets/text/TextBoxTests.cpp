// Text boxes built from descriptions: the typing filters, the decimal and hexadecimal forms, commit, cancel
// and validation with their signals, shortening, the password box's privacy, the bound box on data and
// discrete parameters with its gestures, and the code box's colours.
#include "jucevelmoralib/src/widgets/text/CodeBox.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"
#include "jucevelmoralib/src/widgets/text/TextBoxControlled.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/FocusWindow.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using JuceVelmoraLib::CodeBox;
using JuceVelmoraLib::TextBox;
using JuceVelmoraLib::TextBoxControlled;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using testkit::gui::WidgetFromXml;

namespace
{
// Starts with a space so that it can follow the title attribute directly. The width of 200 is also
// what the shortened text has to fit.
constexpr const char* kGeometry = R"( x="0" y="0" w="200" h="24")";

// Records the box's signals in emission order.
struct SignalLog
{
    // Signals are fetched by name and must be asked for with their exact signature, so the names
    // are grouped by what they carry. One that is not found is skipped and shows up as an event
    // missing from the expected list. The slots capture this, so a log must not be copied or moved
    // once it is made.
    explicit SignalLog(TextBox& box)
    {
        for (const char* name : {"ReturnKeyPressed", "EscapeKeyPressed", "TextEditorFocusLost"})
        {
            SignalSlotEntry entry;
            if (box.GetSignal(name, entry))
                if (auto* signal = GetSignalObject<void()>(entry))
                    signal->connect([this, name] { mEvents.push_back(name); });
        }
        for (const char* name : {"TextValidatedSuccessfully", "TextChanged"})
        {
            SignalSlotEntry entry;
            // Logged as the name, a space and the text, as in "TextChanged first".
            if (box.GetSignal(name, entry))
                if (auto* signal = GetSignalObject<void(const std::string&)>(entry))
                    signal->connect(
                        [this, name](const std::string& text) { mEvents.push_back(std::string(name) + " " + text); });
        }
        SignalSlotEntry entry;
        if (box.GetSignal("CurrentlyEditing", entry))
            if (auto* signal = GetSignalObject<void(std::int32_t)>(entry))
                signal->connect(
                    [this](std::int32_t on) { mEvents.push_back("CurrentlyEditing " + std::to_string(on)); });
    }
    std::vector<std::string> mEvents;
};

// A box under the title "t", found as a TextBox whatever the tag, so that a codebox can be built
// the same way. The pointer is null when the build failed.
struct BoxRig
{
    explicit BoxRig(const std::string& attributes, const std::string& tag = "textbox")
    {
        built = gui.Build("<" + tag + " title=\"t\"" + kGeometry + " " + attributes + "/>");
        box = gui.Find<TextBox>("t");
    }
    WidgetFromXml gui;
    bool built = false;
    TextBox* box = nullptr;
};

// Types the text into the box's editor as a user would, and lets its change reach the box.
void Type(TextBox& box, const std::string& text)
{
    // Inserting at the caret runs the editor's input filter and replaces the selection, as typing
    // does. The editor reports its change through a posted message, so without the pump below the
    // box would not have heard of it yet.
    box.GetEditor().insertTextAtCaret(juce::String::fromUTF8(text.c_str()));
    testkit::gui::PumpMessagesFor(20);
}

void Press(TextBox& box, int keyCode)
{
    // The key goes straight to the editor, which therefore needs neither focus nor a window; what
    // the key posts is delivered by the pump.
    box.GetEditor().keyPressed(juce::KeyPress(keyCode));
    testkit::gui::PumpMessagesFor(20);
}
} // namespace

TEST(TextBox, TypingObeysTheFilterOfEachDataType)
{
    struct Case
    {
        std::string attributes;
        std::string typed;
        std::string shown;
    };
    // The filters drop characters and keep the rest as typed, so "0xfFgG9z" becomes "0xfF9" with
    // its capital letter. In the last case the filter works before the limit: "a/bcd" first loses
    // its slash and is then cut to "abc"; cutting first would leave "ab".
    const Case cases[] = {
        {R"(data-type="string")", "any/thing: é", "any/thing: é"},
        {R"(data-type="filename")", "a\\b/c:d*e?f\"g<h>i|j", "abcdefghij"},
        {R"(data-type="limited-string")", "Ab_1 (x)!é#", "Ab_1 (x)"},
        {R"(data-type="dec")", "1a2-3", "123"},
        {R"(data-type="hex")", "0xfFgG9z", "0xfF9"},
        {R"(max-length="5")", "abcdefgh", "abcde"},
        {R"(data-type="filename" max-length="3")", "a/bcd", "abc"},
    };
    for (const Case& c : cases)
    {
        // Without immediate updates nothing is committed while typing, so the editor shows the
        // work of the filter alone and not a number put into its canonical form.
        BoxRig rig(c.attributes + R"( editable="1" immediate-text-update="0")");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        Type(*rig.box, c.typed);
        EXPECT_EQ(rig.box->GetEditor().getText().toStdString(), c.shown) << c.attributes;
    }

    // Five characters present and two selected leave room for two.
    BoxRig rig(R"(max-length="5" editable="1" immediate-text-update="0")");
    Type(*rig.box, "abcde");
    // Selects "bc". Three characters remain beside the selection, so only "XY" of the next text
    // fits, between "a" and "de".
    rig.box->GetEditor().setHighlightedRegion({1, 3});
    Type(*rig.box, "XYZ");
    EXPECT_EQ(rig.box->GetEditor().getText().toStdString(), "aXYde");
}

TEST(TextBox, NumberTypesShowTheirCanonicalFormAndLogWhatTheyCannotRead)
{
    struct Case
    {
        std::string type;
        std::string text;
        std::string shown;
        std::string logged;
    };
    // Unreadable text leaves the box empty and a number beyond 32 bits becomes the largest one,
    // 4294967295 or 0xffffffff; both are logged. A minus sign makes a decimal unreadable, and an
    // empty text is accepted as empty.
    const Case cases[] = {
        {"hex", "ff", "0xff", ""},
        {"hex", "0X1A", "0x1a", ""},
        {"dec", "007", "7", ""},
        {"dec", "abc", "", "the text entered in textbox is non decimal : abc"},
        {"hex", "zz", "", "the text entered in textbox is non hexadecimal : zz"},
        {"dec", "-5", "", "non decimal : -5"},
        {"dec", "99999999999", "4294967295", "the integer entered in textbox is too big : 99999999999."},
        {"hex", "1ffffffff", "0xffffffff", "too big : 1ffffffff."},
        {"dec", "", "", ""},
    };
    for (const Case& c : cases)
    {
        testkit::LogCapture log("gui debug\n");
        BoxRig rig("data-type=\"" + c.type + "\"");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // Set from code, the text does not pass the typing filter, which is how letters reach a
        // decimal box at all.
        rig.box->SetTextBoxText(c.text);
        EXPECT_EQ(rig.box->GetText(), c.shown) << c.type << " " << c.text;
        // An empty entry means the log is not looked at for that case.
        if (!c.logged.empty())
        {
            EXPECT_TRUE(log.Contains(c.logged)) << c.text;
        }
    }
}

TEST(TextBox, BadAttributesFailWithTheirMessages)
{
    struct Case
    {
        std::string attributes;
        std::string error;
    };
    // The four-byte password character is refused with the same message as two asterisks. The
    // highlight colour is refused because its value is the one that stands for the default.
    const Case cases[] = {
        {R"(data-type="octal")", "textbox: unknown data type 'octal'"},
        {R"(password-char="**")", "textbox: password-char: must be only one unicode character."},
        {"password-char=\"\xF0\x9F\x98\x80\"", "textbox: password-char: must be only one unicode character."},
        {R"(highlight-color="0x00FFFFFF")",
         "Cannot use transparentwhite colour for attribute highlight-color on component textbox as it is the default value"},
    };
    for (const Case& c : cases)
    {
        BoxRig rig(c.attributes);
        EXPECT_FALSE(rig.built) << c.attributes;
        // Searched for as a part, since the error may hold more than this message.
        EXPECT_NE(rig.gui.Error().find(c.error), std::string::npos) << rig.gui.Error();
    }
}

TEST(TextBox, ReturnCommitsAndValidatesAndEscapeRestoresTheLastCommittedText)
{
    BoxRig rig(R"(editable="1" immediate-text-update="0")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // Connected after the build, so signals from setting up the box are not in the list.
    SignalLog signals(*rig.box);
    rig.box->SetEditing(true);
    Type(*rig.box, "first");
    EXPECT_EQ(rig.box->GetText(), "") << "nothing is committed while typing";
    Press(*rig.box, juce::KeyPress::returnKey);
    EXPECT_EQ(rig.box->GetText(), "first");
    EXPECT_FALSE(rig.box->IsEditing());
    // The order matters to listeners: the text changes first, editing ends next, and when the key
    // and the validation are announced the box already holds the committed text.
    EXPECT_EQ(signals.mEvents,
              (std::vector<std::string> {"CurrentlyEditing 1", "TextChanged first", "CurrentlyEditing 0",
                                         "ReturnKeyPressed", "TextValidatedSuccessfully first"}));

    signals.mEvents.clear();
    rig.box->SetEditing(true);
    // With everything selected, "second" replaces "first" and is not added to it.
    rig.box->GetEditor().selectAll();
    Type(*rig.box, "second");
    Press(*rig.box, juce::KeyPress::escapeKey);
    EXPECT_EQ(rig.box->GetText(), "first");
    EXPECT_EQ(rig.box->GetEditor().getText(), "first");
    // No TextChanged and no validation: the typed text was never committed, so going back to
    // "first" changes nothing for listeners.
    EXPECT_EQ(signals.mEvents,
              (std::vector<std::string> {"CurrentlyEditing 1", "CurrentlyEditing 0", "EscapeKeyPressed"}));
}

TEST(TextBox, EveryKeystrokeCommitsByDefaultAndAnUnchangedFilteredTextEmitsNothing)
{
    BoxRig rig(R"(editable="1" data-type="dec")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    SignalLog signals(*rig.box);
    Type(*rig.box, "1");
    Type(*rig.box, "2");
    // "012" becomes "12" in canonical form, which the box already holds, so no third signal
    // follows.
    rig.box->ApplyText("012");
    EXPECT_EQ(signals.mEvents, (std::vector<std::string> {"TextChanged 1", "TextChanged 12"}));
    EXPECT_EQ(rig.box->GetText(), "12");
}

TEST(TextBox, ForceEmptyTextFillsAnEmptiedBoxOnReturn)
{
    BoxRig rig(R"(editable="1" force-empty-text="1" empty-text="untitled" text="x")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // Return commits the emptied text, and the forced empty text takes its place in the box
    // itself, not just on display.
    rig.box->GetEditor().clear();
    Press(*rig.box, juce::KeyPress::returnKey);
    EXPECT_EQ(rig.box->GetText(), "untitled");
}

TEST(TextBox, AnEllipsizedTextEndsInDotsAndFits)
{
    BoxRig rig(R"(text-ellipsize="1")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // Eighty wide letters cannot fit into 200 pixels, so the text must be shortened.
    const std::string longText(80, 'w');
    rig.box->SetTextBoxText(longText);
    const juce::String shown = rig.box->GetEditor().getText();
    EXPECT_TRUE(shown.endsWith("...")) << shown;
    // Measured without the three dots: the part before them is what must fit the editor's width.
    EXPECT_LE(rig.box->GetEditor().getFont().getStringWidthFloat(shown.dropLastCharacters(3)),
              static_cast<float>(rig.box->GetEditor().getWidth()));
    EXPECT_EQ(rig.box->GetText(), longText) << "the box keeps the whole text";
}

TEST(TextBox, AnIdlePasswordBoxShowsNoneOfItsTextAnywhere)
{
    // Once with the editor in place and once with it hidden while unfocused, as the idle box may
    // draw its text in either way.
    for (const char* mode : {"", R"( hide-editor-if-not-focused="1")"})
    {
        BoxRig secret(std::string(R"(password-char="*" editable="1")") + mode);
        // The same attributes and another text of the same length, so that a difference between
        // the two pictures can only come from the letters.
        BoxRig other(std::string(R"(password-char="*" editable="1")") + mode);
        ASSERT_TRUE(secret.built) << secret.gui.Error();
        secret.box->SetTextBoxText("hunter22");
        other.box->SetTextBoxText("xxxxxxxx");
        // Titles are set again before and after the accessibility texts, because each of these
        // calls could bring the text into a title.
        secret.box->UpdateEditorTitle();
        secret.box->SetAccessibilityTexts("", "", "", false);
        secret.box->UpdateEditorTitle();

        // Two texts of one length paint alike: no glyph of either text is drawn.
        const juce::Image a = testkit::gui::PaintComponent(*secret.box);
        const juce::Image b = testkit::gui::PaintComponent(*other.box);
        bool same = true;
        // Both loops stop at the first pixel that differs.
        for (int y = 0; y < a.getHeight() && same; ++y)
            for (int x = 0; x < a.getWidth() && same; ++x)
                same = a.getPixelAt(x, y) == b.getPixelAt(x, y);
        EXPECT_TRUE(same) << mode;
        EXPECT_FALSE(secret.box->GetTextDisplay());
        // In an ordinary box the tooltip follows the text, as the slot test shows; here it must
        // not.
        EXPECT_EQ(secret.box->mTooltipText.find("hunter"), std::string::npos);
        EXPECT_FALSE(secret.box->GetEditor().getTitle().contains("hunter"));
        EXPECT_FALSE(secret.box->getTitle().contains("hunter"));
        EXPECT_EQ(secret.box->GetText(), "hunter22") << "the text itself is kept for its owner";
    }
}

TEST(TextBox, SlotsOpenTheEditorAndSetTheText)
{
    BoxRig rig(R"(editable="1")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    SignalSlotEntry entry;
    // A slot is found by name and called through the signature it was registered with; the on and
    // off slots take an integer, 1 or 0. The entry is filled anew by each lookup.
    ASSERT_TRUE(rig.box->GetSlot("SetTextBoxText", entry));
    (*entry.GetSlotCallable<void(const std::string&)>())("from a slot");
    EXPECT_EQ(rig.box->GetText(), "from a slot");
    EXPECT_EQ(rig.box->mTooltipText, "from a slot");
    ASSERT_TRUE(rig.box->GetSlot("OpenEditor", entry));
    (*entry.GetSlotCallable<void(std::int32_t)>())(1);
    EXPECT_TRUE(rig.box->IsEditing());
    // The editor is still open from the step before, so taking away the right to edit must close
    // it as well.
    ASSERT_TRUE(rig.box->GetSlot("SetEditable", entry));
    (*entry.GetSlotCallable<void(std::int32_t)>())(0);
    EXPECT_FALSE(rig.box->IsEditable());
    EXPECT_FALSE(rig.box->IsEditing());
}

namespace
{
// A box bound to the parameter "Name" at index 3, the index the tests also pass when they update
// the view. The fake parameters write down each call in a journal, which shows the order of
// gestures and writes.
struct BoundRig
{
    BoundRig(const std::string& attributes, const testkit::gui::FakeParameter& parameter)
    {
        // The parameter must exist and have its kind before the build, since the box looks at both
        // while it is built.
        auto& added = gui.AddParameter("Name", 3);
        // Copying the given parameter over the added one overwrites its name too, so the name is
        // kept aside and put back; without it the description could not find "Name".
        const std::string name = added.name;
        added = parameter;
        added.name = name;
        built = gui.Build(std::string("<textbox title=\"t\" param=\"Name\"") + kGeometry + " " + attributes + "/>");
        box = gui.Find<TextBoxControlled>("t");
    }
    testkit::gui::FakeParameter& Parameter() { return gui.Parameter(3); }
    std::vector<std::string>& Journal() { return gui.mParameters.mJournal; }

    WidgetFromXml gui;
    bool built = false;
    TextBoxControlled* box = nullptr;
};

testkit::gui::FakeParameter DataParameter(std::size_t size)
{
    testkit::gui::FakeParameter parameter;
    parameter.dataSize = size;
    return parameter;
}

// A discrete parameter is one with items; "v0", "v1" and so on serve just to give it its count.
testkit::gui::FakeParameter Discrete(int count)
{
    testkit::gui::FakeParameter parameter;
    for (int i = 0; i < count; ++i)
        parameter.items.push_back("v" + std::to_string(i));
    return parameter;
}
} // namespace

TEST(TextBoxControlled, ATextInADataParameterEndsAtItsFirstZeroAndUpdatesOnlyWhenItChanged)
{
    BoundRig rig(R"(editable="1")", DataParameter(16));
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.box->ApplyText("abc");
    // Three letters and thirteen zeros: the whole parameter of 16 bytes is written, so nothing of
    // a longer earlier text remains behind the new one.
    EXPECT_EQ(rig.Parameter().data, std::string("abc") + std::string(13, '\0'));
    SignalLog signals(*rig.box);
    // Updated twice from the same 16 bytes. The text ends at the first zero and equals what the
    // box holds, so neither call may emit a signal.
    rig.box->UpdateViewFromModel(3);
    rig.box->UpdateViewFromModel(3);
    EXPECT_EQ(rig.box->GetText(), "abc");
    EXPECT_TRUE(signals.mEvents.empty()) << "the padding is no change of text";

    rig.box->ApplyText("ABCDEFGHIJKLMNOPQRST");
    // Twenty letters are cut to the 16 that fit, with no zero at the end: a full parameter ends at
    // its size.
    EXPECT_EQ(rig.Parameter().data, "ABCDEFGHIJKLMNOP");

    // Nine two-byte characters into 16 bytes: eight of them, never half of one.
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += "\xC3\xA9";
    rig.box->ApplyText(nine);
    EXPECT_EQ(rig.Parameter().data, nine.substr(0, 16));

    // Stored bytes that are no UTF-8 are shown replaced, never handed on raw.
    rig.Parameter().data = std::string("ok\xFF\xFEzz") + std::string(10, '\0');
    rig.box->UpdateViewFromModel(3);
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(rig.box->GetText().c_str(), 64));
    // A search from the end limited to position 0, which is true only when the text begins with
    // "ok".
    EXPECT_EQ(rig.box->GetText().rfind("ok", 0), 0u);
}

TEST(TextBoxControlled, NumbersInDataParametersAreLittleEndianAndClampedTo32Bits)
{
    struct Case
    {
        std::string type;
        std::size_t size;
        std::string typed;
        std::string bytes;
        std::string shown;
    };
    // The lengths are given because a literal with zeros inside would otherwise end at the first
    // one. "ff" puts FF into the first byte and zeros into the others, whether the parameter has
    // 2, 4 or 6 bytes; the number too big for 32 bits fills all four with FF.
    const Case cases[] = {
        {"hex", 4, "ff", std::string("\xFF\0\0\0", 4), "0xff"},
        {"hex", 6, "ff", std::string("\xFF\0\0\0\0\0", 6), "0xff"},
        {"hex", 2, "ff", std::string("\xFF\0", 2), "0xff"},
        {"dec", 4, "99999999999", std::string("\xFF\xFF\xFF\xFF", 4), "4294967295"},
    };
    for (const Case& c : cases)
    {
        testkit::LogCapture log("gui debug\n");
        BoundRig rig("editable=\"1\" data-type=\"" + c.type + "\"", DataParameter(c.size));
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        rig.box->ApplyText(c.typed);
        EXPECT_EQ(rig.Parameter().data, c.bytes) << c.typed;
        // Reads the bytes back, so the number must survive the way into the parameter and out
        // again in its canonical form.
        rig.box->UpdateViewFromModel(3);
        EXPECT_EQ(rig.box->GetText(), c.shown);
    }
}

TEST(TextBoxControlled, DiscreteParametersShowTheIndexPlusTheOffsetAndWriteWhatFits)
{
    struct Case
    {
        std::string attributes;
        int count;
        std::string typed;
        std::string written;
    };
    // The value is the typed number less the offset, divided by the highest index. With 8 items
    // and offset 1, "5" is index 4 and 4/7 gives 0.5714; "0" would be -1 and is held at 0; "12"
    // would be 11 and is held at 7, which is 1. A single item has the highest index 0 and gives 0
    // without a division. The journal says notify where the typed number was out of range.
    const Case cases[] = {
        {R"(data-type="dec" discrete-offset="1")", 8, "0", "set Name 0.0000 notify"},
        {R"(data-type="dec" discrete-offset="1")", 8, "12", "set Name 1.0000 notify"},
        {R"(data-type="dec" discrete-offset="1")", 8, "5", "set Name 0.5714"},
        {R"(data-type="dec")", 1, "3", "set Name 0.0000 notify"},
        {R"(data-type="hex")", 256, "ff", "set Name 1.0000"},
    };
    for (const Case& c : cases)
    {
        BoundRig rig(std::string(R"(editable="1" )") + c.attributes, Discrete(c.count));
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // Leaves only what ApplyText causes in the journal.
        rig.Journal().clear();
        rig.box->ApplyText(c.typed);
        // A begin and a write but no end: the gesture stays open until Return, Escape or the end
        // of the box.
        ASSERT_EQ(rig.Journal().size(), 2u) << c.typed;
        EXPECT_EQ(rig.Journal()[0], "begin Name");
        EXPECT_EQ(rig.Journal()[1], c.written) << c.attributes << " " << c.typed;
    }

    BoundRig rig(R"(data-type="dec" discrete-offset="1")", Discrete(8));
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The value 1 is the last of 8 items, index 7, shown as 8 with the offset of 1.
    rig.Parameter().value = 1.0f;
    rig.box->UpdateViewFromModel(3);
    EXPECT_EQ(rig.box->GetText(), "8");
    BoundRig hex(R"(data-type="hex")", Discrete(256));
    // The last of 256 items is index 255, shown as 0xff.
    hex.Parameter().value = 1.0f;
    hex.box->UpdateViewFromModel(3);
    EXPECT_EQ(hex.box->GetText(), "0xff");
}

TEST(TextBoxControlled, OneEditIsOneGestureClosedByReturnOrEscapeOrDestruction)
{
    BoundRig rig(R"(editable="1")", DataParameter(8));
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Journal().clear();
    rig.box->SetEditing(true);
    Type(*rig.box, "a");
    Type(*rig.box, "b");
    Press(*rig.box, juce::KeyPress::returnKey);
    // Each keystroke writes all 8 bytes, but the gesture begins once and ends once. Return adds no
    // write, as the text was already committed by the last key.
    EXPECT_EQ(rig.Journal(),
              (std::vector<std::string> {"begin Name", "data Name 8 notify", "data Name 8 notify", "end Name"}));

    rig.Journal().clear();
    rig.box->SetEditing(true);
    Type(*rig.box, "c");
    Press(*rig.box, juce::KeyPress::escapeKey);
    // Asserted first, because front and back may not be called on an empty journal.
    ASSERT_FALSE(rig.Journal().empty());
    EXPECT_EQ(rig.Journal().front(), "begin Name");
    EXPECT_EQ(rig.Journal().back(), "end Name");

    rig.Journal().clear();
    // Typed without opening the editor first: the change alone must begin the gesture.
    Type(*rig.box, "d");
    // The journal belongs to the fake parameters and outlives the box, so it can be read after the
    // children are cleared. The box pointer of the rig must not be used from then on.
    auto& journal = rig.Journal();
    rig.gui.mGui.mRoot.ClearNamedChildren();
    EXPECT_EQ(journal.back(), "end Name") << "a box destroyed mid-edit closes its gesture";
}

TEST(TextBoxControlled, WrongParameterKindsFailToBuild)
{
    // Neither a data size nor items, so the parameter is of no kind the box can show.
    testkit::gui::FakeParameter plain;
    BoundRig notData(R"(data-type="dec")", plain);
    EXPECT_FALSE(notData.built);
    EXPECT_NE(notData.gui.Error().find("t: TextBox parameter must be data or discrete."), std::string::npos)
        << notData.gui.Error();
    // The items can only be shown as an index, so a box for plain text is refused.
    BoundRig notNumber(R"(data-type="string")", Discrete(4));
    EXPECT_FALSE(notNumber.built);
    EXPECT_NE(
        notNumber.gui.Error().find("t: TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\"."),
        std::string::npos)
        << notNumber.gui.Error();
}

TEST(CodeBox, QuotedStringsSpecialCharactersAndPlainTextTakeTheirColours)
{
    BoxRig rig("", "codebox");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The rig finds the box by its base class; the cast proves that the tag built a CodeBox.
    auto* box = dynamic_cast<CodeBox*>(rig.box);
    ASSERT_NE(box, nullptr);
    using Run = CodeBox::Run;
    const auto plain = CodeBox::kPlainColour;
    const auto quoted = CodeBox::kStringColour;
    const auto special = CodeBox::kSpecialColour;
    // Plain characters, spaces included, are gathered into one run, and a quoted string is one run
    // with both its quotes. Special characters get a run each, even "/" and ">" side by side.
    EXPECT_EQ(box->SplitHighlightedText("<a b=\"c\"/>"),
              (std::vector<Run> {
                  {"<", special}, {"a b", plain}, {"=", special}, {"\"c\"", quoted}, {"/", special}, {">", special}}));
    // A quote that is never closed colours everything up to the end.
    EXPECT_EQ(box->SplitHighlightedText("x\"y"), (std::vector<Run> {{"x", plain}, {"\"y", quoted}}));
    EXPECT_EQ(box->SplitHighlightedText("a=b"), (std::vector<Run> {{"a", plain}, {"=", special}, {"b", plain}}));

    box->SetHighlightedText("<a b=\"c\"/>");
    // Colouring splits the text into runs, and together they must give back exactly the text that
    // was set.
    EXPECT_EQ(box->GetEditor().getText(), "<a b=\"c\"/>");
    EXPECT_EQ(box->GetText(), "<a b=\"c\"/>");
    // The last run here is a special character. The editor's text colour must return to plain
    // after it, or text added later would take the special colour.
    EXPECT_EQ(box->GetEditor().findColour(juce::TextEditor::textColourId).getARGB(), plain);
}

namespace
{
// A box whose desktop-wide mouse listener the test reaches.
struct ListenedBox : TextBox
{
    // The attributes are made by a lambda called on the spot, as the base class needs them,
    // already editable, when it is constructed.
    ListenedBox()
        : TextBox("box", [] {
              JuceVelmoraLib::TextBoxAttributes attributes;
              attributes.mEditable = true;
              return attributes;
          }())
    {
    }
    using TextBox::mGlobalMouseHandler;
};

// The box and another focusable component side by side in a window on the desktop.
struct BoxInWindow
{
    // The two lie apart, from 10 to 110 and from 150 to 250, so that a point in one is never in
    // the other. The window goes on the desktop because a component can only get the keyboard
    // focus inside a window there.
    BoxInWindow()
    {
        window.setBounds(0, 0, 300, 100);
        box.setBounds(10, 10, 100, 24);
        other.setBounds(150, 10, 100, 24);
        other.setWantsKeyboardFocus(true);
        window.addAndMakeVisible(box);
        window.addAndMakeVisible(other);
        window.addToDesktop(0);
        window.setVisible(true);
    }
    ~BoxInWindow() { window.removeFromDesktop(); }
    juce::Component window;
    ListenedBox box;
    juce::Component other;
};
} // namespace

TEST(TextBox, AClickElsewhereEndsEditingAndTheFocusLossThenValidates)
{
    BoxInWindow rig;
    ListenedBox& box = rig.box;
    juce::Component& other = rig.other;
    SignalLog signals(box);

    // A release over the box itself, or one ending a drag selection anywhere, keeps editing.
    box.SetEditing(true);
    box.GetEditor().setText("typed", true);
    // The handler is called directly, so no real mouse is needed; the position is relative to the
    // component given, here inside the box.
    box.mGlobalMouseHandler.mouseUp(testkit::gui::MakeMouseEvent(box, {20.0f, 10.0f}));
    EXPECT_TRUE(box.IsEditing());
    box.GetEditor().setHighlightedRegion({0, 3});
    testkit::gui::MouseOptions dragged;
    // Released over the other component, this would end editing were it not the end of a drag that
    // began elsewhere.
    dragged.dragged = true;
    dragged.downAt = juce::Point<float>(5.0f, 5.0f);
    box.mGlobalMouseHandler.mouseUp(testkit::gui::MakeMouseEvent(other, {20.0f, 10.0f}, dragged));
    EXPECT_TRUE(box.IsEditing());

    signals.mEvents.clear();
    // Without the selection and the drag, what follows is a plain click outside the box.
    box.GetEditor().setHighlightedRegion({});
    box.mGlobalMouseHandler.mouseUp(testkit::gui::MakeMouseEvent(other, {20.0f, 10.0f}));
    EXPECT_FALSE(box.IsEditing());
    // Called by hand, since the test does not rely on the window having the real focus. Editing
    // has already ended by now, and the focus loss must validate the text nevertheless.
    box.textEditorFocusLost(box.GetEditor());
    EXPECT_NE(std::find(signals.mEvents.begin(), signals.mEvents.end(), "TextValidatedSuccessfully typed"),
              signals.mEvents.end());
}

namespace
{
// Searches the component itself and then its children, depth first. The editor keeps its caret in
// a component further down, so a look at its direct children would not do.
juce::CaretComponent* FindCaret(juce::Component& component)
{
    if (auto* caret = dynamic_cast<juce::CaretComponent*>(&component))
        return caret;
    for (juce::Component* child : component.getChildren())
        if (juce::CaretComponent* caret = FindCaret(*child))
            return caret;
    return nullptr;
}
} // namespace

// A box and, left of it so that the window's default focus goes to it, a button that holds the focus, in a
// window whose focus the test gives and takes as a window manager that focuses on click does.
class TextBoxWindowFocus : public ::testing::Test
{
protected:
    // The window member already holds the content when this body runs, so the button can take the
    // focus here, and each test starts with the focus on it.
    TextBoxWindowFocus()
    {
        content.setSize(300, 100);
        liked.setBounds(10, 10, 100, 24);
        box.setBounds(150, 10, 100, 24);
        content.addAndMakeVisible(liked);
        content.addAndMakeVisible(box);
        liked.grabKeyboardFocus();
    }
    // False leaves out the children: the editor itself must have the focus.
    bool EditorFocused() { return box.GetEditor().hasKeyboardFocus(false); }

    // Records the focus changes the desktop announces.
    struct Announced : juce::FocusChangeListener
    {
        Announced() { juce::Desktop::getInstance().addFocusChangeListener(this); }
        // Must be removed, or the desktop would go on calling a listener that no longer exists.
        ~Announced() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }
        void globalFocusChanged(juce::Component* focused) override { seen.push_back(focused); }
        std::vector<juce::Component*> seen;
    };

    ListenedBox box;
    juce::TextButton liked {"Liked"};
    juce::Component content;
    // Declared last, since it is built around the content, and so the first to be destroyed.
    testkit::gui::FocusWindow window {content};
};

TEST_F(TextBoxWindowFocus, AClickWhileTheWindowHadNoFocusKeepsTheFocusWhenTheWindowGetsItBack)
{
    ASSERT_TRUE(liked.hasKeyboardFocus(false));
    // The window manager takes the window's focus, the click reaches the box, and the focus comes back: the
    // toolkit hands it to the button focused before, the box takes it again.
    window.SetWindowFocused(false);
    // The window has no focus to give yet, so the box must remember that it wants it until the
    // window gets it.
    box.FocusAndSelectAll();
    EXPECT_FALSE(EditorFocused());
    window.SetWindowFocused(true);
    // The box takes the focus back from the button through messages that come later, hence the
    // pumping, for up to 2000 ms.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return EditorFocused(); }, 2000));
    EXPECT_FALSE(liked.hasKeyboardFocus(false));
}

TEST_F(TextBoxWindowFocus, AClickThatFocusedTheWindowKeepsTheFocusWhenTheToolkitHearsOfIt)
{
    // The box's grab focuses the window at once; the display's notice, which comes after, makes the toolkit
    // give the focus to the button that had it when the window lost it.
    window.SetWindowFocused(false);
    // Set before the grab, as the notice would otherwise come together with it and not after it.
    window.SetFocusNoticeDeferred(true);
    box.FocusAndSelectAll();
    EXPECT_TRUE(EditorFocused());
    window.DeliverFocusNotice();
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return EditorFocused(); }, 2000));
    EXPECT_FALSE(liked.hasKeyboardFocus(false));
}

TEST_F(TextBoxWindowFocus, TheEditorHasTheFocusAgainWhenItsWindowLosesItAndGetsItBack)
{
    box.FocusAndSelectAll();
    ASSERT_TRUE(EditorFocused());
    window.SetWindowFocused(false);
    // The window's loss is the editor's loss too, which makes the return below a real change.
    EXPECT_FALSE(EditorFocused());
    window.SetWindowFocused(true);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return EditorFocused(); }, 2000));
    EXPECT_FALSE(liked.hasKeyboardFocus(false));
}

TEST_F(TextBoxWindowFocus, AFocusTheUserMovesOnBeforeTheWindowsNoticeStaysWhereItWent)
{
    window.SetWindowFocused(false);
    window.SetFocusNoticeDeferred(true);
    box.FocusAndSelectAll();
    ASSERT_TRUE(EditorFocused());
    // Sent through the window as a real key press would be; the letter reaching the editor shows
    // that its focus works before the notice has come.
    ASSERT_TRUE(window.getPeer()->handleKeyPress(juce::KeyPress('d', 0, 'd')));
    EXPECT_EQ(box.GetEditor().getText(), "d");
    // The user moves on (a click, the tab key) before the display's notice comes.
    Announced announced;
    liked.grabKeyboardFocus();
    window.DeliverFocusNotice();
    // Waits until the move to the button has been announced. Checked at once, the focus could look
    // right before the box had its chance to take it back.
    ASSERT_TRUE(testkit::gui::PumpUntil(
        [&] { return std::count(announced.seen.begin(), announced.seen.end(), &liked) > 0; }, 2000));
    EXPECT_TRUE(liked.hasKeyboardFocus(false));
    EXPECT_FALSE(EditorFocused());
}

TEST(TextBox, OnlyTheFocusedEditorHasABlinkingCaret)
{
    BoxInWindow rig;
    ListenedBox& box = rig.box;
    // A component that is not showing cannot take the focus, so the window must be up first.
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return rig.window.isShowing(); }));
    // An idle box keeps no caret, so no caret timer wakes the editor.
    EXPECT_EQ(FindCaret(box.GetEditor()), nullptr);

    box.FocusAndSelectAll();
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return box.EditorHasFocus(); }));
    // The caret is created when the focus arrives and must be gone again after it leaves, so both
    // changes are waited for before looking.
    EXPECT_NE(FindCaret(box.GetEditor()), nullptr);
    EXPECT_TRUE(box.GetEditor().isCaretVisible());

    rig.other.grabKeyboardFocus();
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return !box.EditorHasFocus(); }));
    EXPECT_EQ(FindCaret(box.GetEditor()), nullptr);
}
