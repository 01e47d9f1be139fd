// Eight-positions keyboards built from generated image folders: the folder scan and its errors, the same key
// map whatever the file system's order, velocities from the press height, the position of a key from its
// left neighbours, the notes already held shown when the keys are built, the glissando and the notes released
// at destruction.
#include "jucevelmoralib/src/widgets/keyboards/EightPositionsKeyboard.h"

#include "testkit/TempDir.h"
#include "testkit/gui/ImageStripWriter.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

using JuceVelmoraLib::EightPositionsKeyboard;
using JuceVelmoraLib::EightPositionsKeyboardKey;
namespace gui = testkit::gui;
namespace fs = std::filesystem;

namespace
{
// The white width and key height match the 70 by 40 keyboard built below: seven white keys of 10
// pixels fill one octave. The black height is 24 / 40 = 0.6 of the key height, the ratio the
// velocity test relies on.
constexpr int kWhiteWidth = 10;
constexpr int kKeyHeight = 40;
constexpr int kBlackHeight = 24;

// Position j of a key shows red j * 20 and green note.
juce::Colour PositionColour(int note, int position)
{
    // Both channels stay within a byte: red reaches 8 * 20 = 160 and green the note number. One
    // pixel therefore tells which note's picture is on screen and in which position.
    return juce::Colour(static_cast<juce::uint8>(position * 20), static_cast<juce::uint8>(note), 0);
}

// Creates the parent folders as needed, so callers can name a key folder that does not exist yet.
// PNG is lossless, which lets the tests compare pixels exactly.
void WritePng(const fs::path& file, int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    juce::PNGImageFormat png;
    const juce::MemoryBlock bytes = gui::EncodeImage(image, png);
    fs::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the picture is complete on
    // disk before a keyboard scans the folder.
    std::ofstream(file, std::ios::binary)
        .write(static_cast<const char*>(bytes.getData()), static_cast<std::streamsize>(bytes.getSize()));
}

// Keys from the first note: white keys 10 pixels wide with an upper and a lower part in eight positions, black
// keys 6 pixels wide with an upper part in two positions.
void WriteKeyFolder(const fs::path& folder, int first, int count)
{
    fs::create_directories(folder);
    // The scan needs this file: without it the build reports the folder as not found, even with
    // all the key folders in place.
    std::ofstream(folder / "info.txt") << "keys";
    // Counts white keys so far, not semitones, because black keys take no room of their own in the
    // row.
    int white = 0;
    for (int note = first; note < first + count; ++note)
    {
        const fs::path key = folder / ("key_" + std::to_string(note));
        if (JuceVelmoraLib::IsBlackNote(note))
        {
            // Centres the 6 pixels on the border between two white keys. For C sharp one white key
            // has passed, so x is 1 * 10 - 3 = 7 and the picture covers 7 to 13.
            const int x = white * kWhiteWidth - 3;
            for (int j = 1; j <= 2; ++j)
                WritePng(key / ("pos_" + std::to_string(j) + "_x_" + std::to_string(x) + ".png"), 6, kBlackHeight,
                         PositionColour(note, j));
            continue;
        }
        // The increment comes after the read: this key takes the current slot, and a black key
        // that follows already counts it.
        const int x = white++ * kWhiteWidth;
        // File names number positions from 1, while the keys' mPositionIndex starts at 0, so pos_8
        // is the picture of index 7.
        for (int j = 1; j <= 8; ++j)
        {
            const std::string suffix = "pos_" + std::to_string(j) + "_x_" + std::to_string(x) + ".png";
            WritePng(key / ("upper_" + suffix), kWhiteWidth, kKeyHeight, PositionColour(note, j));
            WritePng(key / ("lower_" + suffix), kWhiteWidth, kKeyHeight, PositionColour(note, j));
        }
    }
}

// Fixture that ties notes to parameters: note n has the parameter id 100 + n - 60, so C at 60 is
// 100. A test writes the key folder first, then builds, then looks up keys.
struct Keyboards : gui::WidgetFromXml
{
    Keyboards()
    {
        // Thirteen parameters, so that even the case asking for thirteen keys has one for each
        // note.
        for (int k = 0; k < 13; ++k)
            AddParameter("n" + std::to_string(k), 100 + k);
    }
    fs::path Folder() const { return mGui.mFolder.Path() / "keys"; }
    // The attributes are pasted in just before the tag closes, so they must be complete
    // name="value" pairs. The default folder is the one Folder() points to; a test can pass a full
    // path instead.
    bool BuildKeyboard(int keyCount, const std::string& attributes = {}, const std::string& folder = "keys")
    {
        return Build(R"(<eight-positions-keyboard title="k" x="0" y="0" w="70" h="40" param="n0" img-path=")" + folder +
                     R"(" midi-first="60" nb-keys=")" + std::to_string(keyCount) + "\" " + attributes + "/>");
    }
    // Needs a keyboard that was built: the expectation reports a null but does not stop the test
    // before the reference is taken.
    EightPositionsKeyboard& Get()
    {
        auto* keyboard = Find<EightPositionsKeyboard>("k");
        EXPECT_NE(keyboard, nullptr);
        return *keyboard;
    }
    // The note must be in the map, since at() throws otherwise. Black keys have no lower part, so
    // upper = false is for white keys.
    EightPositionsKeyboardKey& Key(int note, bool upper = true)
    {
        const auto& keys = Get().GetKeys();
        EightPositionsKeyboardKey* key = upper ? keys.at(note).mUpperKey.getComponent()
                                               : keys.at(note).mLowerKey.getComponent();
        EXPECT_NE(key, nullptr) << note;
        return *key;
    }
    // The model's echo of a parameter change to both parts of the note.
    void Echo(int note)
    {
        // A black key's lower part is null and is skipped, so the same call serves both kinds of
        // key.
        for (const bool upper : {true, false})
            if (EightPositionsKeyboardKey* key = upper ? Get().GetKeys().at(note).mUpperKey.getComponent()
                                                       : Get().GetKeys().at(note).mLowerKey.getComponent())
                key->UpdateViewFromModel(-1);
    }
    float Value(int note) { return Parameter(100 + note - 60).value; }
};
} // namespace

TEST(EightPositionsKeyboardTests, TheFolderScanBuildsTheKeysInRangeOrFailsWithItsMessage)
{
    struct Case
    {
        int keyCount;
        std::string error;
    };
    // The folder holds twelve keys in each case. Asking for fewer builds a shorter keyboard from
    // the first ones, while asking for more is an error.
    const Case cases[] = {{12, ""},
                          {11, ""},
                          {13, "Nb keys in xml (13) is different of nb resources files (12)"},
                          {0, "[EightPositionsKeyboard] k: nb-keys must be at least 1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyCount);
        Keyboards keyboards;
        WriteKeyFolder(keyboards.Folder(), 60, 12);
        const bool built = keyboards.BuildKeyboard(c.keyCount);
        ASSERT_EQ(built, c.error.empty()) << keyboards.Error();
        if (!built)
        {
            // Searches for the message inside the error, which may carry more text around it.
            EXPECT_NE(keyboards.Error().find(c.error), std::string::npos) << keyboards.Error();
            continue;
        }
        const auto& keys = keyboards.Get().GetKeys();
        ASSERT_EQ(static_cast<int>(keys.size()), c.keyCount);
        EXPECT_EQ(keys.begin()->first, 60);
        EXPECT_EQ(keys.rbegin()->first, 60 + c.keyCount - 1);
        // White keys have both parts, black keys only the upper one.
        EXPECT_NE(keys.at(60).mLowerKey.getComponent(), nullptr);
        // C sharp's folder has pos_ files without an upper_ or lower_ prefix, and these count as
        // the upper part.
        EXPECT_EQ(keys.at(61).mLowerKey.getComponent(), nullptr);
        // The widest reach: B at 60 + 10 for twelve keys, A sharp at 57 + 6 for eleven.
        EXPECT_EQ(keyboards.Get().GetImagesWidth(), c.keyCount == 12 ? 70 : 63);
    }

    // Starts from a folder that the first case above shows to build with twelve keys, so the
    // change made by spoil is the sole cause of the failure.
    const auto failure = [](const std::function<void(const fs::path&)>& spoil, const std::string& expected) {
        Keyboards keyboards;
        WriteKeyFolder(keyboards.Folder(), 60, 12);
        spoil(keyboards.Folder());
        EXPECT_FALSE(keyboards.BuildKeyboard(12));
        EXPECT_NE(keyboards.Error().find(expected), std::string::npos) << keyboards.Error();
    };
    // The name has the key_ prefix but no note number after it. An entry like this stops the load
    // rather than being skipped.
    failure([](const fs::path& folder) { fs::create_directories(folder / "key_x"); },
            "EightPositionsKeyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND ");
    // Well formed except for position 9, one past the eight a key can have.
    failure(
        [](const fs::path& folder) { WritePng(folder / "key_60" / "upper_pos_9_x_0.png", 2, 2, juce::Colours::red); },
        "EightPositionsKeyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND ");
    // The folder and its key folders still exist here; the missing info.txt alone gives this
    // message.
    failure([](const fs::path& folder) { fs::remove(folder / "info.txt"); },
            "EightPositionsKeyboard folder not found: keys");
    failure([](const fs::path& folder) { fs::remove_all(folder / "key_60"); },
            "Nb keys in xml (12) is different of nb resources files (11)");
}

TEST(EightPositionsKeyboardTests, TheKeyMapIsTheSameWhateverTheFileSystemAndTheLastFileInNameOrderWins)
{
    // Returns one line for each note and position: note, upper file, lower file and x offset.
    // Comparing two such lists compares the whole result of the scan.
    const auto keyMap = [](const fs::path& folder, const std::string& imgPath) {
        WriteKeyFolder(folder, 60, 12);
        // Both name the upper part of position 1; the later name in order wins.
        WritePng(folder / "key_60" / "pos_1_x_3.png", kWhiteWidth, kKeyHeight, juce::Colours::blue);
        // With upper_pos_1_x_0.png from WriteKeyFolder, three files now claim the same picture.
        // Their x values 0, 3 and 5 differ, so the offset in the map shows which one won.
        WritePng(folder / "key_60" / "Upper_pos_1_x_5.png", kWhiteWidth, kKeyHeight, juce::Colours::blue);
        Keyboards keyboards;
        EXPECT_TRUE(keyboards.BuildKeyboard(12, "", imgPath)) << keyboards.Error();
        // Keeps file names without their folders, because the two runs use different paths and
        // would otherwise differ on each line.
        std::vector<std::string> map;
        for (const auto& [note, key] : keyboards.Get().GetKeys())
            for (size_t j = 0; j < 8; ++j)
                map.push_back(std::to_string(note) + " " + fs::path(key.mUpperPaths[j]).filename().string() + " " +
                              fs::path(key.mLowerPaths[j]).filename().string() + " " +
                              std::to_string(key.mXOffsets[j]));
        return map;
    };
    testkit::TempDir disk;
    const std::vector<std::string> onDisk = keyMap(disk.Path() / "keys", (disk.Path() / "keys").string());
    // Guards the front() below, which needs a list that is not empty.
    ASSERT_FALSE(onDisk.empty());
    // The expected winner fits an order that ignores case: pos_1_x_3, upper_pos_1_x_0,
    // Upper_pos_1_x_5. In plain byte order the capital U would sort first and lose. The offset 5
    // comes from the winner too, although the lower picture says 0.
    EXPECT_EQ(onDisk.front(), "60 Upper_pos_1_x_5.png lower_pos_1_x_0.png 5");
    // On Linux this is a file system in memory, which may list a folder in another order than the
    // disk does. Where it does not exist, the fixed first line above is still checked.
    if (fs::is_directory("/dev/shm"))
    {
        // The process id keeps test runs at the same time from sharing a folder.
        const fs::path shm = fs::path("/dev/shm") / ("zorvek-keys-" + std::to_string(::getpid()));
        EXPECT_EQ(keyMap(shm, shm.string()), onDisk);
        // No TempDir owns this folder, so it is removed by hand. The comparison above does not end
        // the test on failure, so the removal still happens.
        fs::remove_all(shm);
    }
}

TEST(EightPositionsKeyboardTests, APressWritesTheVelocityOfItsHeightAndTheReleaseWritesZero)
{
    Keyboards keyboards;
    WriteKeyFolder(keyboards.Folder(), 60, 12);
    ASSERT_TRUE(keyboards.BuildKeyboard(12, R"(black-key-height="24")")) << keyboards.Error();
    EightPositionsKeyboard& keyboard = keyboards.Get();
    // A black key height of 24 on a keyboard 40 high: the black part is 0.6 of the key image's height.
    EXPECT_FLOAT_EQ(keyboard.GetBlackKeyRatio(), 0.6f);
    EightPositionsKeyboardKey& white = keyboards.Key(60);
    // Half way down the 40 pixels: 20 / 40 * 127 = 63.5, which must come out as 63.
    gui::MouseDown(white, {5, 20});
    EXPECT_FLOAT_EQ(keyboards.Value(60), static_cast<float>(63) / 127.0f);
    gui::MouseUp(white, {5, 20});
    EXPECT_FLOAT_EQ(keyboards.Value(60), 0.0f);
    // 30 % of the black key's height over a ratio of 0.6 is half the range: velocity 63.
    EightPositionsKeyboardKey& black = keyboards.Key(61);
    gui::MouseDown(black, {3, 0.3f * kBlackHeight});
    EXPECT_FLOAT_EQ(keyboards.Value(61), static_cast<float>(63) / 127.0f);
    gui::MouseUp(black, {3, 0.3f * kBlackHeight});
    EXPECT_FLOAT_EQ(keyboards.Value(61), 0.0f);
    // The top edge still sounds: velocity 1.
    EXPECT_EQ(keyboard.GetVelocity(false, false, 0, kKeyHeight), 1);
    // A height of zero must not reach a division. It answers the lowest sounding velocity, since 0
    // is what a release writes.
    EXPECT_EQ(keyboard.GetVelocity(false, false, 5, 0), 1);
}

TEST(EightPositionsKeyboardTests, AKeyShowsThePositionOfItsOwnAndItsLeftNeighboursState)
{
    Keyboards keyboards;
    WriteKeyFolder(keyboards.Folder(), 60, 12);
    ASSERT_TRUE(keyboards.BuildKeyboard(12)) << keyboards.Error();
    EightPositionsKeyboardKey& d = keyboards.Key(62);
    // With no note held the index is 0, the picture named pos_1.
    EXPECT_EQ(d.mPositionIndex, 0);
    for (const int note : {60, 61, 62})
    {
        // Writing the value directly does not tell the keys, so each change is followed by its
        // echo.
        keyboards.Parameter(100 + note - 60).value = 1.0f;
        keyboards.Echo(note);
    }
    // The index adds up flags. The white left neighbour counts 4; the key itself and its black
    // left neighbour make up the other 3. With C, C sharp and D all held, D reaches 7.
    EXPECT_EQ(d.mPositionIndex, 7);
    EXPECT_EQ(keyboards.Key(62, false).mPositionIndex, 7);
    ASSERT_TRUE(d.mCurrentImage.isValid());
    // Index 7 is file position 8, hence red 160.
    EXPECT_EQ(d.mCurrentImage.getPixelAt(2, 2), PositionColour(62, 8));
    // C sharp only uses its own state; E sees D pressed through its white neighbour flag.
    EXPECT_EQ(keyboards.Key(61).mPositionIndex, 1);
    // E was given no echo of its own: D's update has to reach the key on its right.
    EXPECT_EQ(keyboards.Key(64).mPositionIndex, 4);
    keyboards.Parameter(100).value = 0.0f;
    // Echoes C alone, yet D must drop the 4 of its white neighbour and go from 7 to 3. Without
    // that passing on, D would keep a stale picture.
    keyboards.Echo(60);
    EXPECT_EQ(d.mPositionIndex, 3);
}

TEST(EightPositionsKeyboardTests, KeysShowTheNotesAlreadyHeldWhenTheyAreBuilt)
{
    Keyboards keyboards;
    WriteKeyFolder(keyboards.Folder(), 60, 12);
    // Set before the build and without any echo, so the keys can learn of the held notes only by
    // reading the parameters themselves.
    for (const int note : {60, 61, 62})
        keyboards.Parameter(100 + note - 60).value = 1.0f;
    ASSERT_TRUE(keyboards.BuildKeyboard(12)) << keyboards.Error();
    for (const int note : {60, 61, 62})
        EXPECT_TRUE(keyboards.Key(note).GetToggleState()) << note;
    EXPECT_FALSE(keyboards.Key(64).GetToggleState());
    EXPECT_EQ(keyboards.Key(62).mPositionIndex, 7);
    EXPECT_EQ(keyboards.Key(62, false).mPositionIndex, 7);
    // E is not held, but its first picture must already take D's state into account.
    EXPECT_EQ(keyboards.Key(64).mPositionIndex, 4);
    EXPECT_EQ(keyboards.Key(62).mCurrentImage.getPixelAt(2, 2), PositionColour(62, 8));
    // Reading the values wrote nothing back.
    EXPECT_TRUE(keyboards.mParameters.mJournal.empty());
}

TEST(EightPositionsKeyboardTests, ADragGlidesToTheNextKeyAndDestructionReleasesTheNoteThatSounds)
{
    Keyboards keyboards;
    WriteKeyFolder(keyboards.Folder(), 60, 12);
    ASSERT_TRUE(keyboards.BuildKeyboard(12)) << keyboards.Error();
    EightPositionsKeyboardKey& c = keyboards.Key(60);
    // Below the black keys, from C to D: C is released and D sounds, the release silences D.
    gui::MouseDown(c, {5, 35});
    // The drag goes to the key that took the press, as JUCE does, with the position in that key's
    // coordinates. x = 15 is 5 pixels into D, and y = 35 lies below the 24 pixels of C sharp.
    c.mouseDrag(gui::MakeMouseEvent(
        c, {15, 35},
        {juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1, true, juce::Point<float>(5, 35), {}}));
    EXPECT_FLOAT_EQ(keyboards.Value(60), 0.0f);
    EXPECT_GT(keyboards.Value(62), 0.0f);
    // Asked by the key that was pressed, not by the one under the mouse: the press that began on
    // 60 now sounds 62.
    EXPECT_EQ(keyboards.Get().CurrentNoteOf(60), 62);
    // The release also arrives at C, yet it has to end D's note.
    gui::MouseUp(c, {15, 35});
    EXPECT_FLOAT_EQ(keyboards.Value(62), 0.0f);

    gui::MouseDown(keyboards.Key(64), {5, 35});
    // Makes sure a note really sounds; otherwise the zero at the end would prove nothing.
    ASSERT_GT(keyboards.Value(64), 0.0f);
    // No mouse release comes first, so the destruction itself must write the zero. After this call
    // the keyboard and its keys must not be touched; the value is read from the parameter, which
    // outlives them.
    keyboards.mGui.mRoot.DeleteNamedChild(&keyboards.Get());
    EXPECT_FLOAT_EQ(keyboards.Value(64), 0.0f);
}
