// The file drop target: paths accepted by kind, count and pattern, the drag feedback and the four signals of a
// drop, the overlay variant, and the pattern attributes' errors.
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"
#include "jucevelmoralib/src/widgets/files/FileDropTarget.h"

#include "testkit/TempDir.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using JuceVelmoraLib::FileDropTarget;
using JuceVelmoraLib::FileDropTargetAttributes;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;

namespace
{
// One path of each kind a drag can contain. The files hold a single byte, since acceptance goes by
// path and kind and not by content.
struct Files
{
    Files()
    {
        wav = dir.Write("a.wav", "x").string();
        upper = dir.Write("b.WAV", "x").string();
        backup = dir.Write("c.wav.bak", "x").string();
        text = dir.Write("d.txt", "x").string();
        folder = (dir.Path() / "folder").string();
        std::filesystem::create_directories(folder);
        // Named like a sound file but neither a regular file nor a folder, so it must be refused
        // whichever of the two is accepted.
        fifo = (dir.Path() / "pipe.wav").string();
        ::mkfifo(fifo.c_str(), 0600);
        // Only the path is formed; nothing is created there.
        missing = (dir.Path() / "gone.wav").string();
    }
    testkit::TempDir dir;
    std::string wav, upper, backup, text, folder, fifo, missing;
};

juce::StringArray Paths(std::initializer_list<std::string> paths)
{
    juce::StringArray array;
    for (const std::string& path : paths)
        array.add(juce::String::fromUTF8(path.c_str()));
    return array;
}

// Builds one drop target from XML with the given attributes. They are inserted as written, so they
// must be valid XML with their own quotes. The target may be used only when built is true;
// otherwise the reason is in gui.Error().
struct TargetFixture
{
    explicit TargetFixture(const std::string& attributes)
    {
        built = gui.Build(R"(<filedroptarget title="d" x="0" y="0" w="50" h="40" )" + attributes + "/>");
        target = gui.Find<FileDropTarget>("d");
    }
    // Holds the widget that target points to, so the pointer must not be used after the fixture is
    // gone.
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    FileDropTarget* target = nullptr;
};
} // namespace

TEST(FileDropTarget, AcceptsPathsByKindCountAndPattern)
{
    Files f;
    struct Case
    {
        const char* attributes;
        std::vector<std::string> paths;
        bool accepted;
    };
    // By default a drag may contain one existing regular file and no folder. One unsuitable path
    // refuses the whole drag, while an empty list passes. Patterns ignore case and must match the
    // whole path, so b.WAV passes "*.wav" and c.wav.bak does not. They apply to files only: the
    // folder is accepted beside "*.wav" although its name does not fit.
    const Case cases[] = {
        {"", {f.wav}, true},
        {"", {f.folder}, false},
        {"", {f.wav, f.text}, false},
        {"", {f.missing}, false},
        {"", {f.fifo}, false},
        {"", {}, true},
        {R"(accept-folder="1" accept-file="0")", {f.folder}, true},
        {R"(accept-folder="1" accept-file="0")", {f.wav}, false},
        {R"(accept-folder="1")", {f.folder}, true},
        {R"(accept-folder="1")", {f.fifo}, false},
        {R"(accept-file="0")", {f.wav}, false},
        {R"(wildcard="*.wav")", {f.upper}, true},
        {R"(wildcard="*.wav")", {f.backup}, false},
        {R"(wildcard="*.wav;*.txt")", {f.text}, true},
        {R"(wildcard="*.wav" accept-multiple="1")", {f.wav, f.upper}, true},
        {R"(wildcard="*.wav" accept-multiple="1")", {f.wav, f.text, f.upper}, false},
        {R"(wildcard="*.wav" accept-multiple="1" accept-folder="1")", {f.wav, f.folder}, true},
        {R"(regex=".*/[ab]\.wav")", {f.wav}, true},
        {R"(regex=".*/[ab]\.wav")", {f.text}, false},
    };
    for (const Case& c : cases)
    {
        TargetFixture t(c.attributes);
        ASSERT_TRUE(t.built) << c.attributes << ": " << t.gui.Error();
        juce::StringArray paths;
        for (const std::string& path : c.paths)
            paths.add(juce::String::fromUTF8(path.c_str()));
        EXPECT_EQ(t.target->isInterestedInFileDrag(paths), c.accepted)
            << c.attributes << " " << paths.joinIntoString(";");
    }
    // Each star becomes ".*", the dot is escaped and the semicolon turns into an alternative, so
    // one expression covers all the wildcards.
    EXPECT_EQ(FileDropTargetAttributes::WildcardToRegex("*.wav;*.aif"), R"(.*\.wav|.*\.aif)");
    // A question mark stands for one character, while characters with a meaning in regular
    // expressions are escaped. The doubled backslash in the input is a single one after C++ has
    // read it.
    EXPECT_EQ(FileDropTargetAttributes::WildcardToRegex("a?(b)[c]+$^/\\"), R"(a.\(b\)\[c\]\+\$\^\/\\)");
}

TEST(FileDropTarget, ShowsTheDragAndReportsTheDrop)
{
    Files f;
    TargetFixture t(R"(fg-color="0xFF112233" text="Drop here" fg-color-drag="0xFFFF0000" drag-text="Release")");
    ASSERT_TRUE(t.built) << t.gui.Error();
    FileDropTarget& target = *t.target;
    std::vector<std::string> heard;
    // Reused for all four signals: GetSignal fills it by name, and the connection is made before
    // the next call overwrites it. The function type given to GetSignalObject has to be the one of
    // the named signal.
    SignalSlotEntry entry;
    ASSERT_TRUE(target.GetSignal("FileDropped", entry));
    GetSignalObject<void(const std::string&)>(entry)->connect(
        [&](const std::string& p) { heard.push_back("file " + p); });
    ASSERT_TRUE(target.GetSignal("FileDroppedCoords", entry));
    GetSignalObject<void(const std::string&, std::int32_t, std::int32_t)>(entry)->connect(
        [&](const std::string& p, int x, int y) {
            heard.push_back("at " + p + " " + std::to_string(x) + "," + std::to_string(y));
        });
    ASSERT_TRUE(target.GetSignal("FileDroppedVoid", entry));
    GetSignalObject<void()>(entry)->connect([&] { heard.push_back("void"); });
    ASSERT_TRUE(target.GetSignal("MultipleFilesDropped", entry));
    GetSignalObject<void(const std::string&)>(entry)->connect(
        [&](const std::string& p) { heard.push_back("all " + p); });

    target.fileDragEnter(Paths({f.wav}), 3, 4);
    EXPECT_EQ(target.Foreground().GetColour(), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(target.GetText(), "Release");
    // Leaving without a drop has to restore both the colour and the text that the drag replaced.
    target.fileDragExit(Paths({f.wav}));
    EXPECT_EQ(target.Foreground().GetColour(), juce::Colour(0xFF112233u));
    EXPECT_EQ(target.GetText(), "Drop here");

    target.fileDragEnter(Paths({f.wav}), 3, 4);
    // None of these paths exists, and there are three although multiple files are not enabled. The
    // drop reports them all the same: whether a drag is acceptable is answered earlier, by
    // isInterestedInFileDrag.
    target.filesDropped(Paths({"/x/1.wav", "/x/2.wav", "/x/3.wav"}), 7, 9);
    EXPECT_EQ(target.GetText(), "Drop here") << "the feedback is undone before the signals";
    // Each file sends its path and then its path with the drop position, before the next file
    // follows. The signal without arguments comes once after all files, and the list joined by
    // semicolons comes last.
    const std::vector<std::string> expected = {
        "file /x/1.wav", "at /x/1.wav 7,9", "file /x/2.wav", "at /x/2.wav 7,9",
        "file /x/3.wav", "at /x/3.wav 7,9", "void",          "all /x/1.wav;/x/2.wav;/x/3.wav"};
    EXPECT_EQ(heard, expected);
}

TEST(FileDropTarget, OverlayShowsDuringTheDragAndPatternsAreChecked)
{
    TargetFixture t(
        R"(use-opengl-overlay="1" use-bg-color="1" bg-color="0xFF000000" fg-color-drag="0xFF00FF00" drag-text="In")");
    ASSERT_TRUE(t.built) << t.gui.Error();
    JuceVelmoraLib::OpenGLRenderedSmartComponent* overlay = t.target->GetOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetNameUtf8(), "d_OpenGLOverlay");
    EXPECT_FALSE(overlay->isVisible());
    // The overlay is set up in advance with the drag colour as its background and the drag text,
    // so a drag only has to show or hide it.
    EXPECT_EQ(overlay->Background().GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(overlay->GetText(), "In");
    // No paths are needed here: entering shows the feedback without looking at the list.
    t.target->fileDragEnter({}, 0, 0);
    EXPECT_TRUE(overlay->isVisible());
    // With an overlay the target keeps its own background during the drag.
    EXPECT_EQ(t.target->Background().GetColour(), juce::Colour(0xFF000000u));
    t.target->fileDragExit({});
    EXPECT_FALSE(overlay->isVisible());

    // Either attribute alone is valid, but together they make the build fail. The message is
    // searched for within the error, which may contain more text around it.
    TargetFixture both(R"(wildcard="*.wav" regex=".*")");
    EXPECT_FALSE(both.built);
    EXPECT_NE(both.gui.Error().find("filedroptarget: pattern and regex are mutually exclusive."), std::string::npos)
        << both.gui.Error();
    // An expression that does not compile is refused when the widget is built, not at the first
    // drag.
    TargetFixture broken(R"(regex="([")");
    EXPECT_FALSE(broken.built);
}
