// Combo boxes built from descriptions: display order, exclusions, disabled and renamed entries, sub menus and
// the second parameter in the menu the scripted runner receives; choices written in one gesture, and late
// results after the entries changed or the combo box was deleted writing nothing; the face's cut text and
// drop-down glyph; the MIDI-learn overlay and the learn hook that sees every press first.
#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::Combobox;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using testkit::gui::ScriptedModalRunner;

namespace
{
// Builds one 120 by 24 combo box from XML and keeps what its tests need: the scripted runner that
// receives its menus, the parameters behind it and a pointer to the box. Parameter 5, "Wave",
// carries the entries under test, and parameter 6, "Extra", is an off/on choice that starts at
// 0.8.
struct ComboRig
{
    // The value is normalised: with n entries, entry i stands at i / (n - 1). The entries must be
    // in place before Build, because a description that names an entry the parameter lacks makes
    // the build fail.
    ComboRig(const std::string& attributes, std::vector<std::string> items, float value = 0.0f,
             const std::string& children = "")
    {
        // This reference is done with before the second AddParameter call, so nothing here depends
        // on that call leaving earlier parameters where they were.
        auto& parameter = gui.AddParameter("Wave", 5, value);
        parameter.items = std::move(items);
        auto& second = gui.AddParameter("Extra", 6, 0.8f);
        second.items = {"off", "on"};
        // The raw string ends in a space, so the attributes can be appended as they are. The
        // outcome is kept rather than asserted, since some tests expect the build to fail and then
        // read Error().
        built = gui.Build(R"(<combobox title="c" x="0" y="0" w="120" h="24" )" + attributes + ">" + children +
                          "</combobox>");
        box = gui.Find<Combobox>("c");
    }
    // The texts of the last menu's entries, with a "-" for a disabled one.
    std::vector<std::string> MenuTexts()
    {
        // Builds the text as depth, disabled mark, name, tick: ">-E" is a disabled E one sub menu
        // down, and "A*" is a ticked A at the top level. At least one menu must have been opened,
        // because back() needs a non-empty list.
        std::vector<std::string> texts;
        for (const auto& item : ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu))
            texts.push_back(std::string(item.mDepth, '>') + (item.mEnabled ? "" : "-") + item.mText +
                            (item.mTicked ? "*" : ""));
        return texts;
    }
    // The journal gathers the calls made on the parameters in order. Tests clear it just before
    // the action they check, so that the comparison covers that action alone.
    std::vector<std::string>& Journal() { return gui.mParameters.mJournal; }

    // Declared before gui, so the runner exists before the box is built and is destroyed after it.
    ScriptedModalRunner runner;
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    // Not owned here. It is usable only after a successful build, and it dangles once the root's
    // children are cleared.
    Combobox* box = nullptr;
};

// With four entries one step is 1/3, so B is written as 0.3333. With the six below one step is
// 1/5.
const std::vector<std::string> kFour {"A", "B", "C", "D"};
const std::vector<std::string> kSix {"A", "B", "C", "D", "E", "F"};
} // namespace

// "3_0-1" reads as entry 3, then the range 0 to 1, which gives D, A, B and leaves C out. The value
// 2/3 selects entry 2, so the face still says C although the menu has no place for it.
TEST(Combobox, ADisplayOrderListsItsEntriesAndAChoiceWritesItsIndexInOneGesture)
{
    ComboRig rig(R"(param="Wave" display-order="3_0-1" header="0")", kFour, 2.0f / 3.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_EQ(rig.box->GetText(), "C");
    EXPECT_EQ(rig.box->GetDisplayIndex(), -1) << "C is not displayed";
    rig.box->ShowPopupMenu();
    ASSERT_EQ(rig.runner.mMenus.size(), 1u);
    EXPECT_EQ(rig.MenuTexts(), (std::vector<std::string> {"D", "A", "B"}));
    rig.Journal().clear();
    // Menu results count from 1 in display order. Result 3 is the third line, B, whose own index
    // is 1, so 1/3 is written and not a value taken from the display position.
    ASSERT_TRUE(rig.runner.AnswerMenu(3));
    EXPECT_EQ(rig.Journal(), (std::vector<std::string> {"begin Wave", "set Wave 0.3333 notify", "end Wave"}));
}

TEST(Combobox, ExcludedEntriesAreAbsentDisabledOnesGreyedAndRenamedOnesRelabelTheFace)
{
    // Exclusion matches entries by their text. A is ticked because the value defaults to 0.
    ComboRig excluded(R"(param="Wave" exclude-elements="B,C" header="0")", kFour);
    ASSERT_TRUE(excluded.built) << excluded.gui.Error();
    excluded.box->ShowPopupMenu();
    EXPECT_EQ(excluded.MenuTexts(), (std::vector<std::string> {"A*", "D"}));

    ComboRig disabled(R"(param="Wave" disable-elements="B" renamed-elements="A,Alpha" header="0")", kFour);
    ASSERT_TRUE(disabled.built) << disabled.gui.Error();
    EXPECT_EQ(disabled.box->GetText(), "Alpha");
    // The new name shows on the face, while the menu goes on listing the entry as "A".
    disabled.box->ShowPopupMenu();
    EXPECT_EQ(disabled.MenuTexts(), (std::vector<std::string> {"A*", "-B", "C", "D"}));
}

// A disabled item stays greyed wherever the display order, an exclusion or a sub menu puts it.
TEST(Combobox, ADisabledItemIsGreyedWhereverItIsDisplayed)
{
    // Each case moves the disabled entry to another menu position, so a mark applied by position
    // instead of by entry index would show up on a different line.
    const struct
    {
        const char* attributes;
        const char* children;
        std::vector<std::string> menu;
    } cases[] = {
        {R"(display-order="2_0_1_3" disable-elements="C")", "", {"-C", "A*", "B", "D"}},
        {R"(exclude-elements="B" disable-elements="C")", "", {"A*", "-C", "D"}},
        {R"(disable-elements="C")", "", {"A*", "B", "-C", "D"}},
        {R"(display-order="0-3" disable-elements="E")",
         R"(<submenu title="More" display-order="4_5"/>)",
         {"A*", "B", "C", "D", "More", ">-E", ">F"}},
    };
    for (const auto& c : cases)
    {
        // The length of the expected menu picks the entry list: the sub menu case has seven lines,
        // counting the "More" heading, and needs six entries, while the others fit in four.
        ComboRig rig(std::string(R"(param="Wave" header="0" )") + c.attributes, c.menu.size() > 4 ? kSix : kFour, 0.0f,
                     c.children);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        rig.box->ShowPopupMenu();
        EXPECT_EQ(rig.MenuTexts(), c.menu) << c.attributes;
    }
}

// The "More" heading takes no result number. A to D answer to 1 to 4, E to 5 and F to 6, so result
// 6 picks entry 5 and writes 5/5 = 1.
TEST(Combobox, SubMenusTakeTheDisplayIndexesAfterTheMainEntries)
{
    ComboRig rig(R"(param="Wave" display-order="0-3" header="0")", kSix, 0.0f,
                 R"(<submenu title="More" display-order="4_5"/>)");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.box->ShowPopupMenu();
    EXPECT_EQ(rig.MenuTexts(), (std::vector<std::string> {"A*", "B", "C", "D", "More", ">E", ">F"}));
    rig.Journal().clear();
    rig.runner.AnswerMenu(6);
    EXPECT_EQ(rig.Journal(), (std::vector<std::string> {"begin Wave", "set Wave 1.0000 notify", "end Wave"}));
}

// Highlighting marks the icon entry as hovered in both cases. What the hover-color attribute
// decides is whether the background changes and whether the entry repaints on mouse activity.
TEST(Combobox, IconEntriesHoverInTheBoxsHoverColourWhileTheMenuHighlightsThem)
{
    struct Case
    {
        const char* hover;
        bool hovers;
    };
    for (const Case c : {Case {R"( hover-color="FF00FF00")", true}, Case {"", false}})
    {
        ComboRig rig(std::string(R"(param="Wave" header="0" uses-icon="1" bg-color="FF000040" text-color="FFFF0000")") +
                         c.hover,
                     kFour);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        rig.box->ShowPopupMenu();
        ASSERT_EQ(rig.runner.mMenus.size(), 1u);
        // The runner's record keeps the menu, and through it the reference-counted custom
        // component, alive while the raw pointers below are in use.
        juce::PopupMenu::MenuItemIterator it(rig.runner.mMenus.back().mMenu);
        ASSERT_TRUE(it.next());
        juce::PopupMenu::CustomComponent* entry = it.getItem().customComponent.get();
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->getNumChildComponents(), 1);
        auto* item = dynamic_cast<JuceVelmoraLib::ComboboxIconItem*>(entry->getChildComponent(0));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetTextColour(), juce::Colour(0xFFFF0000u));
        EXPECT_FALSE(item->IsHovered());
        entry->setHighlighted(true);
        EXPECT_TRUE(item->IsHovered());
        // Comparing the equality itself with the flag lets one line cover both cases: green when a
        // hover colour was given, some other colour when it was not.
        EXPECT_EQ(item->GetCurrentDrawable().Background().GetColour() == juce::Colour(0xFF00FF00u), c.hovers)
            << c.hover;
        EXPECT_EQ(item->GetRepaintsOnMouseActivity(), c.hovers) << c.hover;
    }
}

TEST(Combobox, ALateResultAfterTheEntriesShrankOrTheBoxWentAwayWritesNothing)
{
    ComboRig rig(R"(param="Wave")", kSix);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.box->ShowPopupMenu();
    // Result 5 meant entry 4 of six when the menu opened. With three entries left it is out of
    // range by the time the answer comes.
    rig.gui.Parameter(5).items = {"A", "B", "C"};
    rig.Journal().clear();
    rig.runner.AnswerMenu(5);
    EXPECT_TRUE(rig.Journal().empty());

    rig.box->ShowPopupMenu();
    // This deletes the box while its menu is still open, so rig.box must not be used afterwards.
    // Result 2 would fit the three entries, so the empty journal comes from the box being gone and
    // not from the range check.
    rig.gui.mGui.mRoot.ClearNamedChildren();
    rig.runner.AnswerMenu(2);
    EXPECT_TRUE(rig.Journal().empty());
}

// The two slots write differently: SwitchToIdx sets the value with no begin or end around it,
// while SetNextItem wraps its write in a gesture. The indexes -1 and 4 lie just outside the valid
// 0 to 3.
TEST(Combobox, SwitchToIdxOutsideTheItemsWritesNothingAndNextItemWraps)
{
    ComboRig rig(R"(param="Wave")", kFour, 1.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    SignalSlotEntry slot;
    ASSERT_TRUE(rig.box->GetSlot("SwitchToIdx", slot));
    rig.Journal().clear();
    (*slot.GetSlotCallable<void(std::int32_t)>())(-1);
    (*slot.GetSlotCallable<void(std::int32_t)>())(4);
    EXPECT_TRUE(rig.Journal().empty());
    (*slot.GetSlotCallable<void(std::int32_t)>())(1);
    EXPECT_EQ(rig.Journal(), (std::vector<std::string> {"set Wave 0.3333 notify"}));

    // Changing the stored value does not go through the box, so UpdateViewFromModel brings it to
    // D, the last entry. The next entry is then A, written as 0.
    rig.gui.Parameter(5).value = 1.0f;
    rig.box->UpdateViewFromModel(5);
    rig.Journal().clear();
    ASSERT_TRUE(rig.box->GetSlot("SetNextItem", slot));
    (*slot.GetSlotCallable<void()>())();
    EXPECT_EQ(rig.Journal(), (std::vector<std::string> {"begin Wave", "set Wave 0.0000 notify", "end Wave"}));
}

TEST(Combobox, TheSecondParameterIsAToggleAtTheEndOfTheMenu)
{
    // There is no param attribute here: the children name the main and the additional parameter
    // instead. Extra's 0.8 counts as on, hence the tick on its line.
    ComboRig rig(
        R"(header="0")", {"A", "B"}, 0.0f,
        R"(<multiple_params param="Wave" title="main-param"/><multiple_params param="Extra" title="additional-param"/>)");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.box->ShowPopupMenu();
    const auto texts = rig.MenuTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "Extra display*");
    rig.Journal().clear();
    // Result 3 is the line after A and B. It switches Extra from on to 0 and must leave Wave at
    // its own 0.
    rig.runner.AnswerMenu(3);
    EXPECT_EQ(rig.gui.Parameter(6).value, 0.0f);
    EXPECT_EQ(rig.gui.Parameter(5).value, 0.0f);
}

TEST(Combobox, BadDisplayOrdersFailWithTheirMessages)
{
    // Holds the attributes that must stop the build and a part of the message expected for them.
    // The part is searched for within the error, so the surrounding wording may vary.
    struct Case
    {
        std::string attributes;
        std::string error;
    };
    const Case cases[] = {
        {R"(display-order="0_1_2_3_4")", "not well formed (idxVstX_idxVstY_...)"},
        {R"(display-order="0_7")", "out of order for indexParam 7"},
        {R"(display-order="01-2")", "display-order 01-2 attribute on component c not well formed"},
        {R"(exclude-elements="B,X")", "c: exclude-elements: 'X' not found in text array."},
        {R"(display-order="0" exclude-elements="B")", "c: display-order and exclude-elements are not compatible"},
        {R"(renamed-elements="A;B,b")", "c: renamed-elements badly formatted"},
    };
    for (const Case& c : cases)
    {
        ComboRig rig(std::string(R"(param="Wave" )") + c.attributes, kFour);
        EXPECT_FALSE(rig.built) << c.attributes;
        EXPECT_NE(rig.gui.Error().find(c.error), std::string::npos) << rig.gui.Error();
    }
}

// Values outside 0 to 1 do not stop the update. They are logged, and -0.2 selects index 0 while
// 1.5 selects index 3, the last of four.
TEST(Combobox, OutOfRangeValuesSelectTheEndsAndAreLogged)
{
    testkit::LogCapture log("gui debug\n");
    ComboRig rig(R"(param="Wave")", kFour);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.gui.Parameter(5).value = -0.2f;
    rig.box->UpdateViewFromModel(5);
    EXPECT_EQ(rig.box->GetDisplayIndex(), 0);
    EXPECT_TRUE(log.Contains("Combobox updated to a negative value"));
    rig.gui.Parameter(5).value = 1.5f;
    rig.box->UpdateViewFromModel(5);
    EXPECT_EQ(rig.box->GetDisplayIndex(), 3);
    EXPECT_TRUE(log.Contains("Combobox updated to a > 1 value"));
}

TEST(ComboboxView, TheFaceTextIsCutToItsLimitAndTheGlyphIsDrawn)
{
    ComboRig rig(
        R"(param="Wave" nb-char-max="3" display-drop-down="1" drop-down-color="0xFFFF0000" bg-color="0xFF000000")",
        {"Sawtooth", "Square"});
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_EQ(rig.box->GetText(), "Saw");
    std::vector<std::string> told;
    SignalSlotEntry entry;
    ASSERT_TRUE(rig.box->GetSignal("TextChanged", entry));
    GetSignalObject<void(const std::string&)>(entry)->connect([&](const std::string& text) { told.push_back(text); });
    // The signal carries the text as cut for the face: "Square" is announced as "Squ".
    rig.gui.Parameter(5).value = 1.0f;
    rig.box->UpdateViewFromModel(5);
    EXPECT_EQ(told, std::vector<std::string> {"Squ"});

    // The glyph sits at the right end, in its colour.
    const juce::Rectangle<int> glyph = rig.box->GetGlyphBounds();
    EXPECT_EQ(glyph.getRight(), 120);
    const juce::Image picture = testkit::gui::PaintComponent(*rig.box);
    // Counts strongly red pixels from the glyph's left edge to the box's right edge at 120. The
    // low green limit keeps white or grey pixels out, and asking for just a few hits leaves room
    // for anti-aliased edges.
    int red = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = glyph.getX(); x < 120; ++x)
            red += picture.getPixelAt(x, y).getRed() > 128 && picture.getPixelAt(x, y).getGreen() < 64 ? 1 : 0;
    EXPECT_GT(red, 4);
}

// The two problems are handled differently: a font that cannot be found is logged and the box is
// still built, while two attributes that exclude each other fail the build.
TEST(ComboboxView, ABadDropDownFontIsLoggedAndTheDefaultKept)
{
    testkit::LogCapture log("gui debug\n");
    ComboRig rig(R"(param="Wave" display-drop-down="1" drop-down-font="nosuchfont.ttf")", kFour);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_TRUE(log.Contains("nosuchfont.ttf"));

    ComboRig incompatible(R"(param="Wave" display-drop-down="1" responsive-drop-down="1" dropdown-icon-offset-x="4")",
                          kFour);
    EXPECT_FALSE(incompatible.built);
    EXPECT_NE(incompatible.gui.Error().find(
                  "Incompatible attributes ('dropdown-icon-offset-x' and 'responsive-drop-down') on component c"),
              std::string::npos)
        << incompatible.gui.Error();
}

TEST(Combobox, MidiLearnFramesAndTintsTheFaceAndEveryPressGoesToTheLearnHookFirst)
{
    ComboRig rig(R"(param="Wave" bg-color="0xFFFFFFFF")", kFour);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    JuceVelmoraLib::MidiAssignable& learn = rig.box->GetMidiAssignable(5);
    // The builder hands combo boxes its own manager, which this fixture leaves out.
    learn.mManager = &rig.gui.mMidiConfig;
    learn.mIsMidiAssignable = true;
    learn.mLearnModeOn = true;
    // The parameter selected for learning is framed.
    learn.mSelected = true;
    // The alpha of 0x80 mixes the tint about half and half with what lies below: white becomes
    // roughly (196, 149, 240) and black roughly (69, 22, 113).
    const juce::Colour violet(0x808A2BE2u);
    // The pixel at x = 30 lies on the face and the one at x = 1 on the frame. The frame pixel is
    // expected as tinted black, so the tint has to cover the frame as well.
    const juce::Image learning = testkit::gui::PaintComponent(*rig.box);
    EXPECT_TRUE(testkit::gui::NearlyEqual(learning.getPixelAt(30, 12), juce::Colours::white.overlaidWith(violet), 8))
        << learning.getPixelAt(30, 12).toString();
    EXPECT_TRUE(testkit::gui::NearlyEqual(learning.getPixelAt(1, 12), juce::Colours::black.overlaidWith(violet), 8))
        << learning.getPixelAt(1, 12).toString();
    // The same pixel is painted with learn mode on and then off while the box is disabled. Equal
    // colours show that learn mode adds nothing there, without fixing what the disabled look is.
    rig.box->setEnabled(false);
    const juce::Colour disabledLearning = testkit::gui::PaintComponent(*rig.box).getPixelAt(30, 12);
    learn.mLearnModeOn = false;
    EXPECT_EQ(testkit::gui::PaintComponent(*rig.box).getPixelAt(30, 12), disabledLearning)
        << "a disabled box shows no learn overlay";
    rig.box->setEnabled(true);
    EXPECT_TRUE(
        testkit::gui::NearlyEqual(testkit::gui::PaintComponent(*rig.box).getPixelAt(30, 12), juce::Colours::white, 8));

    // The hook sees the press first. When learn takes it, the menu opens only for a parameter that cannot be
    // learned.
    struct Case
    {
        bool taken;
        bool learnable;
        std::size_t menus;
    };
    for (const Case c : {Case {true, false, 1u}, Case {true, true, 0u}, Case {false, true, 1u}})
    {
        // The menus and the journal are reset for each case, so the counts and the first journal
        // line belong to this press alone.
        rig.runner.mMenus.clear();
        rig.gui.Parameter(5).clickTaken = c.taken;
        rig.gui.Parameter(5).midiAssignable = c.learnable;
        rig.Journal().clear();
        testkit::gui::MouseDown(*rig.box, {5.0f, 5.0f});
        testkit::gui::MouseUp(*rig.box, {5.0f, 5.0f});
        ASSERT_FALSE(rig.Journal().empty());
        // "select Wave" must come first in all three cases, including those where the press goes
        // on to open the menu.
        EXPECT_EQ(rig.Journal().front(), "select Wave");
        EXPECT_EQ(rig.runner.mMenus.size(), c.menus) << c.taken << c.learnable;
    }
}
