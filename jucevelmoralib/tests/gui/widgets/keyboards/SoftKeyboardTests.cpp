// The soft keyboard built from small descriptions: key placement with and without stretch, velocities from
// the press height, sliding between keys, notes shown from the parameters, the moving window, notes released
// whatever happens to the keyboard during a press, the older form built from four key images, and the load
// errors.
#include "jucevelmoralib/src/widgets/keyboards/SoftKeyboard.h"

#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/ImageStripWriter.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::IButton;
using JuceVelmoraLib::SoftKeyboard;
namespace gui = testkit::gui;
using Lines = std::vector<std::string>;

namespace
{
// Entry i of the note parameters has the id 100 + i, whatever part of them the keys show.
constexpr int kFirstId = 100;

// Fixture with two ways to count. Key() takes a place in the twelve visible keys, Value() an entry
// among the 24 parameters. They agree at offset 0; at offset 12, key 3 stands for entry 15.
struct Keyboards : gui::WidgetFromXml
{
    Keyboards() : gui::WidgetFromXml(600, 300)
    {
        // As many parameters as nb-keys-handled says, twice the visible keys. The window can move
        // by 12 and stay inside; an offset of 20 makes it run past the end.
        for (int i = 0; i < 24; ++i)
            AddParameter("n" + std::to_string(i), kFirstId + i);
    }
    // A keyboard from C of 52-pixel white keys (100 high) and 30-pixel black keys (60 high).
    bool BuildKeyboard(int width, const std::string& attributes = {}, const std::string& children = {})
    {
        // Children given by a test replace both default templates, so a test can leave one out or
        // give it the wrong type.
        const std::string templates = children.empty()
                                          ? R"(<ibutton title="kb White Key Template" x="0" y="0" w="52" h="100"/>
               <ibutton title="kb Black Key Template" x="0" y="0" w="30" h="60"/>)"
                                          : children;
        return Build(R"(<soft-keyboard title="kb" x="0" y="0" w=")" + std::to_string(width) +
                     R"(" h="100" param="n0" nb-keys="12" nb-keys-handled="24" first-midi-note="60" )" + attributes +
                     ">" + templates + "</soft-keyboard>");
    }
    // Needs a successful build, as the expectation does not stop a null from being dereferenced.
    SoftKeyboard& Kb()
    {
        auto* keyboard = Find<SoftKeyboard>("kb");
        EXPECT_NE(keyboard, nullptr);
        return *keyboard;
    }
    IButton& Key(int index)
    {
        IButton* key = Kb().GetKey(index);
        EXPECT_NE(key, nullptr) << index;
        return *key;
    }
    float Value(int entry) { return Parameter(kFirstId + entry).value; }
    // The set lines of the journal since the last call.
    Lines Sets()
    {
        Lines lines;
        // Starts where the last call stopped, so each check sees just the writes made since the
        // previous one. rfind with position 0 tests whether the line begins with "set"; other
        // lines are dropped.
        for (size_t i = mSeen; i < mParameters.mJournal.size(); ++i)
            if (mParameters.mJournal[i].rfind("set", 0) == 0)
                lines.push_back(mParameters.mJournal[i]);
        // Moves past all lines, including those left out, so that nothing is looked at twice.
        mSeen = mParameters.mJournal.size();
        return lines;
    }
    // Positions are in the coordinates of the key that took the press, even when they lie on
    // another key or outside the keyboard.
    void DragOn(IButton& key, juce::Point<float> position, juce::Point<float> downAt)
    {
        gui::MouseOptions options;
        options.dragged = true;
        options.downAt = downAt;
        key.mouseDrag(gui::MakeMouseEvent(key, position, options));
    }
    size_t mSeen = 0;
};

// Places of the white keys in an octave that starts at C, to turn the n-th white key into a key
// index.
const int kWhiteKeys[] = {0, 2, 4, 5, 7, 9, 11};

std::string Png(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, std::max(width, 1), std::max(height, 1), true);
    image.clear(image.getBounds(), colour);
    juce::PNGImageFormat png;
    const juce::MemoryBlock block = gui::EncodeImage(image, png);
    // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// The tag is left open so that a test can add attributes before it closes it with "/>". The file
// names must match those written by WriteKeyImages.
constexpr const char* kImageKeyboard =
    R"(<soft-keyboard title="kb" x="0" y="0" w="140" h="100" param="n0" nb-keys="12" first-midi-note="60" )"
    R"(white-pressed="wp.png" white-released="wr.png" black-pressed="bp.png" black-released="br.png" )";

// Call it before the build, which loads the images. Seven white pictures of 20 pixels fill the 140
// of the keyboard exactly.
void WriteKeyImages(Keyboards& keyboards)
{
    keyboards.mGui.mFolder.Write("wp.png", Png(20, 100, juce::Colours::grey));
    keyboards.mGui.mFolder.Write("wr.png", Png(20, 100, juce::Colours::white));
    keyboards.mGui.mFolder.Write("bp.png", Png(12, 60, juce::Colours::darkgrey));
    keyboards.mGui.mFolder.Write("br.png", Png(12, 60, juce::Colours::black));
}
} // namespace

TEST(SoftKeyboardTests, WhiteKeysSpreadOverTheWidthAndBlackKeysSitInTheGaps)
{
    struct Case
    {
        int width;
        const char* attributes;
        std::vector<int> whiteX;
        std::vector<int> whiteWidths;
    };
    // Seven keys of 52 and six gaps of 3 make 382. At 385 the stretched step is 388 / 7 = 55.43,
    // cut to whole pixels: the fourth key starts at 166, so the third, at 110, is 166 - 110 - 3 =
    // 53 wide. Without stretch the 3 spare pixels become a margin, 1 of them on the left.
    const Case cases[] = {
        {382, "", {0, 55, 110, 165, 220, 275, 330}, {52, 52, 52, 52, 52, 52, 52}},
        {385, "", {0, 55, 110, 166, 221, 277, 332}, {52, 52, 53, 52, 53, 52, 53}},
        {385, R"(stretch="0")", {1, 56, 111, 166, 221, 276, 331}, {52, 52, 52, 52, 52, 52, 52}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.attributes);
        Keyboards keyboards;
        ASSERT_TRUE(keyboards.BuildKeyboard(c.width, c.attributes)) << keyboards.Error();
        for (size_t i = 0; i < 7; ++i)
        {
            IButton& key = keyboards.Key(kWhiteKeys[i]);
            EXPECT_EQ(key.getX(), c.whiteX[i]) << i;
            EXPECT_EQ(key.getWidth(), c.whiteWidths[i]) << i;
            EXPECT_EQ(key.getHeight(), 100);
        }
        // C sharp: centred in the gap after C, above the white keys.
        IButton& sharp = keyboards.Key(1);
        // The offset is negative, as the key is wider than the gap: -27 / 2 is cut to -13, so with
        // C at 0 the sharp starts at 39.
        EXPECT_EQ(sharp.getX(), c.whiteX[0] + 52 + (3 - 30) / 2);
        EXPECT_EQ(sharp.getWidth(), 30);
        // A higher child index is further in front in JUCE. The comparison is with the last white
        // key, so a black key has to lie above even a white key placed well after it.
        EXPECT_GT(sharp.getParentComponent()->getIndexOfChildComponent(&sharp),
                  sharp.getParentComponent()->getIndexOfChildComponent(&keyboards.Key(11)));
        // The templates stay in the tree as models for the keys and must not be drawn themselves.
        EXPECT_FALSE(keyboards.Find("kb White Key Template")->isVisible());
        EXPECT_FALSE(keyboards.Find("kb Black Key Template")->isVisible());
    }
}

TEST(SoftKeyboardTests, APressWritesItsHeightAsVelocityAndTheReleaseWritesZero)
{
    struct Case
    {
        float y;
        float value;
        int velocity;
    };
    // Half of 127 is 63.5 and gives 63. The top edge is raised to 1, because 0 would mean a
    // release, and a point below the key is capped at 127.
    const Case cases[] = {
        {0.0f, 1.0f / 127.0f, 1}, {50.0f, 63.0f / 127.0f, 63}, {100.0f, 1.0f, 127}, {140.0f, 1.0f, 127}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.y);
        Keyboards keyboards;
        ASSERT_TRUE(keyboards.BuildKeyboard(382)) << keyboards.Error();
        IButton& e = keyboards.Key(4);
        gui::MouseDown(e, {10.0f, c.y});
        EXPECT_FLOAT_EQ(keyboards.Value(4), c.value);
        EXPECT_TRUE(e.GetToggleState());
        gui::MouseUp(e, {10.0f, c.y});
        EXPECT_EQ(keyboards.Value(4), 0.0f);
        // The direct call must agree with the value written by the press, which is this velocity
        // over 127.
        EXPECT_EQ(keyboards.Kb().GetVelocity(false, false, static_cast<int>(c.y), 100), c.velocity);
    }
    Keyboards keyboards;
    ASSERT_TRUE(keyboards.BuildKeyboard(382)) << keyboards.Error();
    // A key of no height answers the lowest velocity.
    EXPECT_EQ(keyboards.Kb().GetVelocity(false, false, 10, 0), 1);
}

TEST(SoftKeyboardTests, SlidingMovesTheNoteAndLeavingTheKeyboardOnlyEndsIt)
{
    Keyboards keyboards;
    ASSERT_TRUE(keyboards.BuildKeyboard(382)) << keyboards.Error();
    IButton& c = keyboards.Key(0);
    // 90 / 100 * 127 = 114.3, cut to 114, and 114 / 127 is the 0.8976 in the journal.
    gui::MouseDown(c, {10.0f, 90.0f});
    EXPECT_EQ(keyboards.Sets(), (Lines {"set n0 0.8976 notify"}));
    // Onto C sharp (at x 39, 30 wide, 60 high), then back onto C below the black key.
    keyboards.DragOn(c, {45.0f, 30.0f}, {10.0f, 90.0f});
    // The old note ends before the new one starts. The velocity uses the black key's own height:
    // 30 of 60 gives 63, or 0.4961.
    EXPECT_EQ(keyboards.Sets(), (Lines {"set n0 0.0000 notify", "set n1 0.4961 notify"}));
    keyboards.DragOn(c, {46.0f, 31.0f}, {10.0f, 90.0f});
    // One pixel further is still C sharp, so nothing is written, not even a new velocity.
    EXPECT_EQ(keyboards.Sets(), Lines {});
    keyboards.DragOn(c, {20.0f, 80.0f}, {10.0f, 90.0f});
    // x = 20 is left of C sharp, so C sounds again, with the height of this point: 101 / 127 =
    // 0.7953.
    EXPECT_EQ(keyboards.Sets(), (Lines {"set n1 0.0000 notify", "set n0 0.7953 notify"}));
    keyboards.DragOn(c, {20.0f, 150.0f}, {10.0f, 90.0f});
    // y = 150 is below the keyboard, where no key can take over, so there is one write and not
    // two.
    EXPECT_EQ(keyboards.Sets(), (Lines {"set n0 0.0000 notify"}));
    gui::MouseUp(c, {20.0f, 150.0f});
    // The note has already ended, and the release must not write a second zero.
    EXPECT_EQ(keyboards.Sets(), Lines {});
}

TEST(SoftKeyboardTests, KeysShowTheirParametersInsideTheWindow)
{
    Keyboards keyboards;
    ASSERT_TRUE(keyboards.BuildKeyboard(382)) << keyboards.Error();
    SoftKeyboard& kb = keyboards.Kb();
    struct Case
    {
        float value;
        bool pressed;
    };
    // Any value above zero shows as pressed, however small, and a negative one does not. The order
    // matters: the last case leaves the key up, and the window moves below rely on no key being
    // pressed.
    for (const Case& c : {Case {0.0001f, true}, Case {0.0f, false}, Case {1.0f, true}, Case {-0.5f, false}})
    {
        keyboards.Parameter(kFirstId + 3).value = c.value;
        kb.UpdateViewFromModel(kFirstId + 3);
        EXPECT_EQ(keyboards.Key(3).GetToggleState(), c.pressed) << c.value;
    }
    // Outside the window nothing shows.
    keyboards.Parameter(kFirstId + 15).value = 1.0f;
    // Entry 15 is three places past the visible 0 to 11. It keeps its value and becomes key 3 when
    // the window moves by 12.
    kb.UpdateViewFromModel(kFirstId + 15);
    for (int k = 0; k < 12; ++k)
        EXPECT_FALSE(keyboards.Key(k).GetToggleState()) << k;

    // The same offset changes nothing; another one while no key shows pressed only moves the window.
    kb.SetStartNoteOffset(0);
    kb.SetStartNoteOffset(12);
    EXPECT_EQ(kb.GetStartNoteOffset(), 12);
    // Entry 15 is at 1.0, but with no key pressed before the move the keys are not read again; the
    // next update of that parameter shows it.
    EXPECT_FALSE(keyboards.Key(3).GetToggleState());
    kb.UpdateViewFromModel(kFirstId + 15);
    EXPECT_TRUE(keyboards.Key(3).GetToggleState());
    // With a key pressed, a move shows the new window's notes.
    kb.SetStartNoteOffset(0);
    // Key 3 was pressed, so this move does read the parameters again. It now stands for entry 3,
    // left at -0.5 by the last case.
    EXPECT_FALSE(keyboards.Key(3).GetToggleState());
    // Puts one key down so that the next move refreshes the keys. Afterwards key 5 stands for
    // entry 17, which is zero, and must come up.
    keyboards.Parameter(kFirstId + 5).value = 0.5f;
    kb.UpdateViewFromModel(kFirstId + 5);
    kb.SetStartNoteOffset(12);
    EXPECT_TRUE(keyboards.Key(3).GetToggleState());
    EXPECT_FALSE(keyboards.Key(5).GetToggleState());
}

TEST(SoftKeyboardTests, ANoteEndsOnTheParameterItsPressWroteWhateverHappensMeanwhile)
{
    // Three things that can happen between press and release: the window moves, the keys are built
    // again, or the keyboard is deleted.
    enum class Meanwhile
    {
        Offset,
        Rebuild,
        Destroy,
    };
    for (const Meanwhile meanwhile : {Meanwhile::Offset, Meanwhile::Rebuild, Meanwhile::Destroy})
    {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        Keyboards keyboards;
        ASSERT_TRUE(keyboards.BuildKeyboard(382)) << keyboards.Error();
        SoftKeyboard& kb = keyboards.Kb();
        IButton& key = keyboards.Key(0);
        gui::MouseDown(key, {10.0f, 50.0f});
        ASSERT_GT(keyboards.Value(0), 0.0f);
        switch (meanwhile)
        {
        case Meanwhile::Offset:
        {
            JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
            // Reaches the offset through its named slot, as a connection in a description would.
            // The callable is null when the signature asked for does not fit, hence the check.
            ASSERT_TRUE(kb.GetSlot("SetStartNoteOffset", entry));
            const auto* slot = entry.GetSlotCallable<void(std::int32_t)>();
            ASSERT_NE(slot, nullptr);
            (*slot)(12);
        }
            // Key 0 stands for entry 12 by now, but the zero belongs to entry 0, which the press
            // wrote.
            gui::MouseUp(key, {10.0f, 50.0f});
            break;
        case Meanwhile::Rebuild:
            // Building the keys again has to end the note by itself. The reference to the old key
            // is not used after this point, so no mouse release follows.
            kb.UpdateAfterChildrenLoading();
            EXPECT_NE(kb.GetKey(0), nullptr);
            break;
        case Meanwhile::Destroy:
            auto* parent = dynamic_cast<JuceVelmoraLib::DeclarativeUI::SmartComponent*>(kb.getParentComponent());
            ASSERT_NE(parent, nullptr);
            // Deletes the keyboard through its parent, after which neither kb nor key may be used.
            // The checks below read the parameters and the journal, which belong to the fixture.
            parent->DeleteNamedChild(&kb);
            break;
        }
        EXPECT_EQ(keyboards.Value(0), 0.0f);
        EXPECT_EQ(keyboards.Value(12), 0.0f);
        // One press and one zero, both on n0. A note left sounding, a second zero or a write to
        // n12 would each change this list.
        EXPECT_EQ(keyboards.Sets(), (Lines {"set n0 0.4961 notify", "set n0 0.0000 notify"}));
    }
}

TEST(SoftKeyboardTests, AKeyPastTheNoteParametersWritesNothing)
{
    Keyboards keyboards;
    ASSERT_TRUE(keyboards.BuildKeyboard(382)) << keyboards.Error();
    // Key 6 then stands for entry 26, past the last entry, 23. Neither the press nor the release
    // may write anywhere.
    keyboards.Kb().SetStartNoteOffset(20);
    IButton& key = keyboards.Key(6);
    gui::MouseDown(key, {10.0f, 50.0f});
    gui::MouseUp(key, {10.0f, 50.0f});
    EXPECT_EQ(keyboards.Sets(), Lines {});
}

TEST(SoftKeyboardTests, BadDescriptionsFailToLoad)
{
    struct Case
    {
        const char* element;
        const char* message;
    };
    // The rest of the element, starting with the ">" that closes the opening tag. Both templates
    // are valid, so the attributes in each case are the cause of its failure.
    const char* templates =
        R"(><ibutton title="kb White Key Template" x="0" y="0" w="52" h="100"/><ibutton title="kb Black Key Template" x="0" y="0" w="30" h="60"/></soft-keyboard>)";
    const Case cases[] = {
        {R"(<soft-keyboard title="kb" x="0" y="0" w="100" h="100" param="n0" first-midi-note="60")",
         "Attribute (nb-keys) required not defined"},
        {R"(<soft-keyboard title="kb" x="0" y="0" w="100" h="100" param="n0" nb-keys="0" first-midi-note="60")",
         "nb-keys must be at least 1"},
        {R"(<soft-keyboard title="kb" x="0" y="0" w="100" h="100" param="n0" nb-keys="3")",
         "Attribute (first-midi-note) required not defined"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        Keyboards keyboards;
        EXPECT_FALSE(keyboards.Build(std::string(c.element) + templates));
        EXPECT_NE(keyboards.Error().find(c.message), std::string::npos) << keyboards.Error();
    }
    // Here the element field holds children rather than a keyboard. The second list has a child
    // with the right title but the wrong type, which gets a message of its own.
    const Case children[] = {
        {R"(<ibutton title="kb White Key Template" x="0" y="0" w="52" h="100"/>)",
         "Mandatory child kb Black Key Template not found"},
        {R"(<ibutton title="kb White Key Template" x="0" y="0" w="52" h="100"/><smartcomponent title="kb Black Key Template" x="0" y="0" w="30" h="60"/>)",
         "Mandatory child kb Black Key Template was found but didn't have the expected type"},
    };
    for (const Case& c : children)
    {
        SCOPED_TRACE(c.element);
        Keyboards keyboards;
        EXPECT_FALSE(keyboards.BuildKeyboard(382, "", c.element));
        EXPECT_NE(keyboards.Error().find(c.message), std::string::npos) << keyboards.Error();
    }
}

TEST(SoftKeyboardTests, TheImageFormBuildsItsTemplatesFromTheKeyImagesAndWarnsOnce)
{
    struct Case
    {
        const char* attributes;
        int whiteWidth;
        int blackWidth;
    };
    // The margin is taken off the widths of both kinds of key, 20 to 18 and 12 to 10, while the
    // heights stay those of the pictures.
    for (const Case& c : {Case {"", 20, 12}, Case {R"(white-margin="2")", 18, 10}})
    {
        SCOPED_TRACE(c.attributes);
        // Must exist before the build, which is when the warning is logged.
        testkit::LogCapture log("gui debug\n");
        Keyboards keyboards;
        WriteKeyImages(keyboards);
        ASSERT_TRUE(keyboards.Build(std::string(kImageKeyboard) + c.attributes + "/>")) << keyboards.Error();
        // The element name is the same as for the newer form; the image attributes lead to this
        // class instead.
        EXPECT_NE(dynamic_cast<JuceVelmoraLib::SoftKeyboardWithImages*>(&keyboards.Kb()), nullptr);
        EXPECT_EQ(log.Containing("Using old XML description for <soft-keyboard/>").size(), 1u);
        EXPECT_EQ(keyboards.Key(0).getWidth(), c.whiteWidth);
        EXPECT_EQ(keyboards.Key(0).getHeight(), 100);
        EXPECT_EQ(keyboards.Key(1).getWidth(), c.blackWidth);
        EXPECT_EQ(keyboards.Key(1).getHeight(), 60);
        EXPECT_TRUE(keyboards.Key(0).HasImage("bg-image"));
        EXPECT_TRUE(keyboards.Key(1).HasImage("active-bg-image"));
        IButton& key = keyboards.Key(2);
        gui::MouseDown(key, {5.0f, 99.0f});
        EXPECT_GT(keyboards.Value(2), 0.0f);
        gui::MouseUp(key, {5.0f, 99.0f});
        EXPECT_EQ(keyboards.Value(2), 0.0f);
    }
}

TEST(SoftKeyboardTests, TheImageFormRefusesMissingOrEmptyKeyImages)
{
    struct Case
    {
        const char* attributes;
        const char* message;
    };
    // A name left out, a file that does not exist and a file without content. The last two give
    // the same kind of message, so an image that cannot be read counts as not found.
    const Case cases[] = {
        {R"(<soft-keyboard title="kb" x="0" y="0" w="140" h="100" param="n0" nb-keys="12" first-midi-note="60" white-pressed="wp.png" white-released="wr.png" black-pressed="bp.png"/>)",
         "Attribute (black-released) required not defined"},
        {R"(<soft-keyboard title="kb" x="0" y="0" w="140" h="100" param="n0" nb-keys="12" first-midi-note="60" white-pressed="wp.png" white-released="none.png" black-pressed="bp.png" black-released="br.png"/>)",
         "Can't find image none.png"},
        {R"(<soft-keyboard title="kb" x="0" y="0" w="140" h="100" param="n0" nb-keys="12" first-midi-note="60" white-pressed="wp.png" white-released="empty.png" black-pressed="bp.png" black-released="br.png"/>)",
         "Can't find image empty.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Keyboards keyboards;
        WriteKeyImages(keyboards);
        // Written for every case, though only the last one names it; the other images are valid.
        keyboards.mGui.mFolder.Write("empty.png", "");
        EXPECT_FALSE(keyboards.Build(c.attributes));
        EXPECT_NE(keyboards.Error().find(c.message), std::string::npos) << keyboards.Error();
    }
}
