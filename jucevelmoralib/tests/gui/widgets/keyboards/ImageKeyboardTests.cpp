// The image keyboard from a generated folder of key pictures: the scan and its file-name rules, the keys'
// names, places and stacking, equal spacing, the velocity from the click height, and playing and gliding
// with the mouse through the keys' parameters.
#include "jucevelmoralib/src/widgets/keyboards/Keyboard.h"

#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::Keyboard;
using JuceVelmoraLib::KeyboardKey;

namespace
{
// White pictures are 20 by 100 and black ones 12 by 60. The down picture is blue for both kinds
// and keeps the size of the up picture, so pressing changes the colour and not the layout.
juce::Image Key(bool black, bool down)
{
    return testkit::gui::ImageFixtures::Solid(juce::Colour(down ? 0xFF0000FFu : (black ? 0xFF000000u : 0xFFFFFFFFu)),
                                              black ? 12 : 20, black ? 60 : 100);
}

// Writes the pictures, builds the keyboard in the constructor and keeps the outcome in built, so
// that a test can check a failed load as well as a good one.
struct KeyboardFixture
{
    // files: note -> x of its up and down pictures.
    KeyboardFixture(const std::vector<std::pair<int, int>>& keys, const std::string& attributes,
                    const std::vector<std::string>& extraFiles = {})
    {
        // The keyboard is bound to id 1 and the notes count up from there: with midi-first 60,
        // note 61 uses id 2 and note 62 id 3.
        gui.AddParameter("Key", 1, 0.0f);
        for (const auto& [note, x] : keys)
        {
            const bool black = JuceVelmoraLib::IsBlackNote(note);
            images.WritePng("kbd/key_up_" + std::to_string(note) + "_bounds_" + std::to_string(x) + ".png",
                            Key(black, false));
            images.WritePng("kbd/key_down_" + std::to_string(note) + "_bounds_" + std::to_string(x) + ".png",
                            Key(black, true));
        }
        // Extra files all hold the same white picture; what matters about them is the name.
        for (const std::string& name : extraFiles)
            images.WritePng("kbd/" + name, Key(false, false));
        built = gui.Build(R"(<keyboard title="kb" x="0" y="0" w="200" h="100" param="Key" img-path=")" +
                          images.Resources().string() + R"(/kbd" )" + attributes + "/>");
        // Stays null when no keyboard is found, so tests assert built before they use it.
        keyboard = gui.Find<Keyboard>("kb");
    }
    // Keys are found by a title made of the keyboard's title and the note, such as kb_60. The
    // result is null for a note without a key.
    KeyboardKey* KeyOf(int note) { return gui.Find<KeyboardKey>("kb_" + std::to_string(note)); }

    testkit::gui::WidgetFromXml gui;
    testkit::gui::ImageFixtures images;
    bool built = false;
    Keyboard* keyboard = nullptr;
};
} // namespace

TEST(ImageKeyboard, ScansItsFolderAndPlacesTheKeys)
{
    // None of the three extra files may disturb the load: the first two lack the bounds part, and
    // note 70 is outside a keyboard of one key.
    KeyboardFixture f({{60, 10}}, R"(midi-first="60" nb-keys="1")",
                      {"readme.png", "key_up_60.png", "key_up_70_bounds_5.png"});
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_NE(f.KeyOf(60), nullptr);
    const Keyboard::KeyInfo& info = f.keyboard->GetKeyInfos().at(60);
    // Positions are counted from the leftmost key in use, so the 10 in the file name becomes 0.
    // Had the ignored note 70 with its x of 5 counted, this key would sit at 5.
    EXPECT_EQ(info.mUpX, 0);
    EXPECT_EQ(info.mDownX, 0);
    EXPECT_EQ(f.KeyOf(60)->getX(), 0);
    EXPECT_EQ(f.KeyOf(60)->getWidth(), 20);

    KeyboardFixture scaled({{60, 101}, {61, 141}}, R"(midi-first="60" nb-keys="2" scale-keys-pos-x="0.5")");
    ASSERT_TRUE(scaled.built) << scaled.gui.Error();
    // The file positions are halved before the shift to the left edge: 101 gives 50, 141 gives 70,
    // and the second key lands at 20.
    EXPECT_EQ(scaled.KeyOf(61)->getX(), 70 - 50);

    struct Case
    {
        std::vector<std::string> extra;
        const char* attributes;
        const char* message;
    };
    // Each folder starts with a valid key 60. In turn the faults are a last word that is neither
    // top nor bottom, a state that is neither up nor down, fewer keys than asked for, and a
    // required attribute left out.
    const Case cases[] = {
        {{"key_up_61_bounds_30_50_middle.png"},
         R"(midi-first="60" nb-keys="2")",
         "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND_top "},
        {{"key_side_61_bounds_30.png"},
         R"(midi-first="60" nb-keys="2")",
         "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND "},
        {{}, R"(midi-first="60" nb-keys="3")", "Nb keys in xml (3) is different of nb resources files (1)"},
        {{}, R"(nb-keys="1")", "Attribute (midi-first) required not defined"},
    };
    for (const Case& c : cases)
    {
        KeyboardFixture bad({{60, 10}}, c.attributes, c.extra);
        EXPECT_FALSE(bad.built);
        EXPECT_NE(bad.gui.Error().find(c.message), std::string::npos) << bad.gui.Error();
    }
    // A word after top is accepted. The file must count as note 61, or the load would fail with
    // one key found for two asked. It also shows that an up picture without a down picture is
    // enough.
    KeyboardFixture eight({{60, 10}}, R"(midi-first="60" nb-keys="2")", {"key_up_61_bounds_30_50_top_x.png"});
    EXPECT_TRUE(eight.built) << eight.gui.Error();
}

TEST(ImageKeyboard, VelocityFollowsTheClickHeight)
{
    KeyboardFixture f({{60, 0}}, R"(midi-first="60" nb-keys="1")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    struct Case
    {
        bool black;
        int y;
        int velocity;
    };
    // White keys use the full height: 99 / 100 * 127 = 125.7 gives 125, and the top edge is raised
    // from 0 to 1. A black key is already at 127 half way down, since its range ends higher up and
    // is capped.
    for (const Case c :
         {Case {false, 0, 1}, Case {false, 99, 125}, Case {true, 99, 127}, Case {false, 50, 63}, Case {true, 50, 127}})
        EXPECT_EQ(f.keyboard->GetVelocity(c.black, false, c.y, 100), c.velocity) << c.black << " " << c.y;
}

TEST(ImageKeyboard, PlaysAndGlidesThroughTheKeyParameters)
{
    KeyboardFixture f({{60, 0}, {61, 15}, {62, 22}}, R"(midi-first="60" nb-keys="3")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    KeyboardKey* c = f.KeyOf(60);
    ASSERT_NE(c, nullptr);
    testkit::gui::MouseDown(*c, {5.0f, 50.0f});
    EXPECT_NEAR(f.gui.Parameter(1).value, 63.0f / 127.0f, 1e-6f);

    // Dragging within the key does nothing; onto the next key, one note-off and one note-on.
    testkit::gui::MouseOptions drag;
    // The events must look like one gesture: left button held, marked as dragged, and starting
    // from the point of the press above.
    drag.modifiers = juce::ModifierKeys::leftButtonModifier;
    drag.dragged = true;
    drag.downAt = juce::Point<float>(5.0f, 50.0f);
    c->mouseDrag(testkit::gui::MakeMouseEvent(*c, {10.0f, 60.0f}, drag));
    // Height 60 would give velocity 76, so an unchanged 63 shows that moving within a key does not
    // strike it again.
    EXPECT_NEAR(f.gui.Parameter(1).value, 63.0f / 127.0f, 1e-6f);
    // Past the black key, which the layout stretches to the keyboard's height.
    c->mouseDrag(testkit::gui::MakeMouseEvent(*c, {40.0f, 80.0f}, drag));
    EXPECT_FLOAT_EQ(f.gui.Parameter(1).value, 0.0f);
    // D covers 22 to 42, so x = 40 is on it, and the height of the new point sets the velocity: 80
    // / 100 * 127 = 101.6, cut to 101.
    EXPECT_NEAR(f.gui.Parameter(3).value, 101.0f / 127.0f, 1e-6f);

    // The release ends the note sounding now.
    testkit::gui::MouseUp(*c, {40.0f, 80.0f});
    EXPECT_FLOAT_EQ(f.gui.Parameter(3).value, 0.0f);
    EXPECT_TRUE(f.keyboard->GetHeldNotes().empty());

    // A parameter set from elsewhere shows the key pressed, at the size of its down picture.
    f.gui.Parameter(2).value = 0.8f;
    // Id 2 is the parameter of note 61. Writing its value does not tell the key, so the test makes
    // the call that updates it.
    f.KeyOf(61)->UpdateViewFromModel(2);
    EXPECT_TRUE(f.KeyOf(61)->GetToggleState());
}

TEST(ImageKeyboard, AdjustsWhiteKeyGapsToTheSmallestOrTheMinimum)
{
    // White keys 20 wide at 0, 23, 48, 72: gaps 3, 5 and 4; the black keys between them do not count.
    for (const auto& [attributes, target] :
         {std::pair<const char*, int>(R"(midi-first="60" nb-keys="6" adjust-spacing="1")", 3),
          std::pair<const char*, int>(R"(midi-first="60" nb-keys="6" adjust-spacing="1" minimal-spacing="6")", 6)})
    {
        KeyboardFixture f({{60, 0}, {61, 15}, {62, 23}, {63, 40}, {64, 48}, {65, 72}}, attributes);
        ASSERT_TRUE(f.built) << f.gui.Error();
        const auto& infos = f.keyboard->GetKeyInfos();
        // Pairs each white key with the white key before it, skipping the black ones, and measures
        // from the right edge of one to the left edge of the next.
        for (const auto& [note, previous] : {std::pair<int, int>(62, 60), {64, 62}, {65, 64}})
            EXPECT_EQ(infos.at(note).mXOn - (infos.at(previous).mXOn + infos.at(previous).mWOn), target) << note;
        // The first key's own gap was 3, and the difference comes out of its width: with a target
        // of 3 it keeps 20 pixels, with 6 it shrinks to 17.
        EXPECT_EQ(f.KeyOf(60)->getWidth(), 20 + 3 - target);
    }
}

TEST(ImageKeyboard, StacksTheKeysByHalvesWithTransparency)
{
    std::vector<std::pair<int, int>> keys;
    // Steps of 10 pixels with pictures 20 or 12 wide make neighbours overlap, so the stacking
    // order decides which key is seen and clicked.
    for (int note = 60; note < 72; ++note)
        keys.emplace_back(note, 10 * (note - 60));
    // Back to front.
    const std::vector<int> kOpaque = {71, 70, 69, 68, 67, 66, 65, 64, 63, 62, 61, 60};
    // The upper half keeps its falling order at the back. The lower half is turned round, so 65
    // ends up in front instead of 60.
    const std::vector<int> kTransparent = {71, 70, 69, 68, 67, 66, 60, 61, 62, 63, 64, 65};
    for (const auto& [attributes, order] :
         {std::pair<const char*, const std::vector<int>*>(R"(midi-first="60" nb-keys="12")", &kOpaque),
          {R"(midi-first="60" nb-keys="12" transparency="1")", &kTransparent}})
    {
        SCOPED_TRACE(attributes);
        KeyboardFixture f(keys, attributes);
        ASSERT_TRUE(f.built) << f.gui.Error();
        std::vector<int> stacked;
        // JUCE lists children from back to front, so walking them gives the stacking order
        // directly. Children that are not keys are passed over.
        for (juce::Component* child : f.keyboard->getChildren())
            if (auto* key = dynamic_cast<KeyboardKey*>(child))
                stacked.push_back(key->mNote);
        EXPECT_EQ(stacked, *order);
    }
}

TEST(ImageKeyboard, BottomPartsComeFromSplitUpPicturesAndShareTheKeysParameter)
{
    // Note 60 exists only as top and bottom pictures and note 61 only as whole ones, so one
    // keyboard shows both forms side by side.
    KeyboardFixture split({{61, 14}}, R"(midi-first="60" nb-keys="2")",
                          {"key_up_60_bounds_0_20_top.png", "key_up_60_bounds_0_20_bottom.png",
                           "key_down_60_bounds_0_20_top.png", "key_down_60_bounds_0_20_bottom.png"});
    ASSERT_TRUE(split.built) << split.gui.Error();
    auto* bottom = split.gui.Find<KeyboardKey>("kb_60_Bottom");
    ASSERT_NE(bottom, nullptr);
    // The two parts are one note: with the same parameter they sound and light up together. The
    // next check makes sure the ids are not simply equal for all keys.
    EXPECT_EQ(bottom->GetParamIdFromIdx(0), split.KeyOf(60)->GetParamIdFromIdx(0));
    EXPECT_NE(split.KeyOf(61)->GetParamIdFromIdx(0), split.KeyOf(60)->GetParamIdFromIdx(0));
    // No split picture of the black key: no bottom part.
    EXPECT_EQ(split.gui.Find<KeyboardKey>("kb_61_Bottom"), nullptr);

    // A split "down" picture alone splits nothing.
    KeyboardFixture whole({{60, 0}}, R"(midi-first="60" nb-keys="1")", {"key_down_60_bounds_0_20_bottom.png"});
    ASSERT_TRUE(whole.built) << whole.gui.Error();
    EXPECT_EQ(whole.gui.Find<KeyboardKey>("kb_60_Bottom"), nullptr);
}

// Many Linux hosts set a locale with a decimal comma; the key position scale must still read 0.5, not 0.
TEST(ImageKeyboard, KeyPositionScaleReadsTheSameInAHostLocaleWithADecimalComma)
{
    // Must be in force before the fixture is made, because the scale attribute is read during the
    // build.
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    KeyboardFixture scaled({{60, 101}, {61, 141}}, R"(midi-first="60" nb-keys="2" scale-keys-pos-x="0.5")");
    ASSERT_TRUE(scaled.built) << scaled.gui.Error();
    // A scale cut short at the point would read as 0 and put both keys at 0 instead of 20 pixels
    // apart.
    EXPECT_EQ(scaled.KeyOf(61)->getX(), 70 - 50);
}
