// Image files as the image manager reads them: header sizes against python3-pil's, ".astr" strips, and files
// that end early.

#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/graphics/ImageStripFile.h"

#include "platform/ProcessRunner.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/ImageStripWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{
using JuceVelmoraLib::VelmoraImageManager;
namespace fs = std::filesystem;

// Debian's interpreter, which has python3-pil (another python3 may come first on the PATH).
constexpr const char* kPython = "/usr/bin/python3";

// Sizes above 255 in both bytes, so a swapped byte order shows.
constexpr const char* kMakeFixtures = R"(
import os, sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
out = sys.argv[1]
def save(name, mode, size, colour, **options):
    Image.new(mode, size, colour).save(os.path.join(out, name), **options)
save("plain.png", "RGBA", (300, 23), (255, 0, 0, 255))
save("anim.gif", "P", (261, 17), 3)
save("baseline.jpg", "RGB", (513, 31), (0, 255, 0), quality=90, exif=b"Exif\x00\x00" + bytes(64))
save("progressive.jpg", "RGB", (270, 9), (0, 0, 255), progressive=True)
save("frame-jpeg.jpg", "RGB", (16, 12), (0, 0, 255))
save("frame-png.png", "RGBA", (16, 12), (0, 255, 0, 255))
save("frame-gif.gif", "RGB", (16, 12), (255, 0, 0))
# Headers announcing huge images, with valid checksums: PIL reads their size without decoding.
import struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(os.path.join(out, "huge.png"), "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 30000, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))
with open(os.path.join(out, "huge.gif"), "wb") as f:
    f.write(b"GIF89a" + struct.pack("<HHBBB", 60000, 50000, 0, 0, 0)
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, 60000, 50000, 0) + b"\x02\x02\x44\x01\x00\x3b")
for name in sorted(os.listdir(out)):
    with Image.open(os.path.join(out, name)) as image:
        print(name, image.size[0], image.size[1])
)";

// The result of one PIL run, shared by the tests that need its files. An empty error means that
// the files exist and sizes is filled, so those tests assert on it before they use either.
struct PilFixtures
{
    testkit::TempDir dir;
    // Keyed by bare file name, such as "plain.png"; FixturePath turns a key into a path.
    std::map<std::string, VelmoraImageManager::ImageSize> sizes;
    std::string error;
};

// Made once per run: the files written by PIL, with the sizes PIL reads back from them.
const PilFixtures& Fixtures()
{
    // A function-local static is initialised once, on the first call, and later calls return the
    // same object. It is never deleted, so the directory and its files stay available to every
    // test in the run.
    static const PilFixtures* fixtures = [] {
        auto* made = new PilFixtures;
        // Spawned, not forked: a fork of this many-threaded process could stop in the allocator before exec.
        platform::ProcessRequest request;
        request.program = kPython;
        // The script is passed as text with -c, so the directory that follows it arrives as
        // sys.argv[1].
        request.arguments = {"-c", kMakeFixtures, made->dir.Path().string()};
        request.environment = {"LANG=C.UTF-8"};
        const platform::ProcessResult run = platform::RunProcess(request);
        // Both conditions are needed, as the exit code says something only when the process ended
        // by itself. A process that never started has a reason in run.error; otherwise its output
        // is reported.
        if (run.outcome != platform::ProcessResult::Outcome::Exited || run.exitCode != 0)
        {
            made->error = run.outcome == platform::ProcessResult::Outcome::NotStarted
                              ? "cannot start " + std::string(kPython) + ": " + run.error
                              : "python3-pil failed: " + run.output;
            // Returned with no sizes but with the error set, so callers still get a valid
            // reference and can report why the fixtures are missing.
            return made;
        }
        const std::string output = run.output;
        std::istringstream lines(output);
        std::string name;
        VelmoraImageManager::ImageSize size;
        // The script prints one "name width height" line per file, for example "plain.png 300 23".
        // No name contains a space, so plain extraction splits the line, and the loop ends at the
        // first incomplete record.
        while (lines >> name >> size.width >> size.height)
            made->sizes[name] = size;
        return made;
    }();
    return *fixtures;
}

// The first call also creates the fixtures, since it goes through Fixtures().
std::string FixturePath(const std::string& name)
{
    return (Fixtures().dir.Path() / name).string();
}

// Writes the first count bytes, or the whole block when count is larger. Tests use it both to cut
// files short and to write altered bytes at full length.
void WriteBytes(const fs::path& path, const juce::MemoryBlock& bytes, std::size_t count)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes.getData()), std::streamsize(std::min(count, bytes.getSize())));
}

// FF C2 starts the frame header of a progressive JPEG. The search looks at byte pairs without
// following segments. Writing the bound as i + 1 < size keeps the second byte inside the block and
// also copes with an empty one.
bool HasProgressiveFrameMarker(const juce::MemoryBlock& jpeg)
{
    const auto* bytes = static_cast<const unsigned char*>(jpeg.getData());
    for (std::size_t i = 0; i + 1 < jpeg.getSize(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC2)
            return true;
    return false;
}
} // namespace

// Compares the sizes read from each header with those PIL reported, then adds two strips whose
// sizes were chosen here.
TEST(ImageFileTests, HeaderSizesEqualPilsForEveryFormat)
{
    const PilFixtures& fixtures = Fixtures();
    ASSERT_TRUE(fixtures.error.empty()) << fixtures.error;
    // The script saves seven ordinary images and two with huge headers. A missing one would
    // otherwise just shorten the loop below unnoticed.
    ASSERT_EQ(fixtures.sizes.size(), 9u);
    // Makes sure that PIL really wrote a progressive file; if not, that kind of frame header would
    // go untested.
    ASSERT_TRUE(HasProgressiveFrameMarker(testkit::gui::ReadFileBytes(FixturePath("progressive.jpg"))));

    // A strip reports its header's size, whatever its frames' own sizes.
    const fs::path strip = fixtures.dir.Path() / "../strip-size.astr";
    const auto& frame = fixtures.sizes.at("frame-png.png");
    // The strip announces 700 by 259 while its one frame is 300 by 23, so a reader that took the
    // frame's size would fail.
    ASSERT_FALSE(testkit::gui::WriteImageStrip(strip, 700, 259, {testkit::gui::ReadFileBytes(FixturePath("plain.png"))})
                     .empty());
    // A copy, because the fixtures are shared and constant while this test adds its own entries.
    std::map<std::string, VelmoraImageManager::ImageSize> expected = fixtures.sizes;
    expected[strip.string()] = {700, 259};
    // In the second strip the header and the frame agree, both 16 by 12.
    const fs::path pilSizedStrip = fixtures.dir.Path() / "../pil-sized.astr";
    testkit::gui::WriteImageStrip(pilSizedStrip, frame.width, frame.height,
                                  {testkit::gui::ReadFileBytes(FixturePath("frame-png.png"))});
    expected[pilSizedStrip.string()] = frame;

    for (const auto& [name, size] : expected)
    {
        SCOPED_TRACE(name);
        // The strips are keyed by absolute path and the PIL files by bare name, so a leading slash
        // tells which ones are already complete paths.
        const std::string path = name.front() == '/' ? name : FixturePath(name);
        const auto read = VelmoraImageManager::ReadImageFileSize(path);
        // Stops before the empty optional would be dereferenced below.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->width, size.width);
        EXPECT_EQ(read->height, size.height);
    }
    // The strips lie beside the fixture directory and not in it, so they are removed by hand.
    fs::remove(strip);
    fs::remove(pilSizedStrip);
}

TEST(ImageFileTests, HeaderSizeIsMissingForSvgShortAndUnknownFiles)
{
    ASSERT_TRUE(Fixtures().error.empty()) << Fixtures().error;
    const testkit::TempDir dir;
    const juce::MemoryBlock png = testkit::gui::ReadFileBytes(FixturePath("plain.png"));
    // Ensures that the cuts to 23 and 24 bytes below really shorten the file.
    ASSERT_GT(png.getSize(), 24u);
    // A PNG gives its size in bytes 16 to 23, after the 8-byte signature and the chunk's length
    // and type. With 23 bytes the last byte of the height is missing; with 24 the size is just
    // complete.
    WriteBytes(dir.Path() / "short.png", png, 23);
    WriteBytes(dir.Path() / "exactly24.png", png, 24);
    // These are the bytes of a valid PNG, so the missing size must come from the .svg name.
    WriteBytes(dir.Path() / "image.svg", png, png.getSize());
    // At 41 bytes the text is longer than the 24 that were enough for the PNG, so it is not turned
    // down for being short.
    dir.Write("notes.txt", "neither an image nor a strip, long enough");
    // A JPEG whose first segment points past the end of the file.
    dir.Write("cut.jpg", std::string("\xFF\xD8\xFF\xE0\x7F\xFF", 6) + std::string(40, '\0'));

    EXPECT_FALSE(VelmoraImageManager::ReadImageFileSize((dir.Path() / "short.png").string()));
    EXPECT_TRUE(VelmoraImageManager::ReadImageFileSize((dir.Path() / "exactly24.png").string()));
    EXPECT_FALSE(VelmoraImageManager::ReadImageFileSize((dir.Path() / "image.svg").string()));
    EXPECT_FALSE(VelmoraImageManager::ReadImageFileSize((dir.Path() / "notes.txt").string()));
    // The segment length 7F FF means 32767 bytes, but the file holds 46.
    EXPECT_FALSE(VelmoraImageManager::ReadImageFileSize((dir.Path() / "cut.jpg").string()));
    // A file that does not exist gives an empty result too, not an exception.
    EXPECT_FALSE(VelmoraImageManager::ReadImageFileSize((dir.Path() / "absent.png").string()));
}

// Mixes three formats in one strip and asks for each frame by index, which shows that the format
// is found per frame and not once per strip.
TEST(ImageFileTests, StripFramesOfEveryFormatDecodeOneAtATime)
{
    ASSERT_TRUE(Fixtures().error.empty()) << Fixtures().error;
    const testkit::TempDir dir;
    const fs::path strip = dir.Path() / "mixed.astr";
    // Frame 2 is a JPEG and frame 3 a PNG; the header's size differs from the frames'.
    ASSERT_EQ(testkit::gui::WriteImageStrip(strip, 99, 77,
                                            {testkit::gui::ReadFileBytes(FixturePath("frame-gif.gif")),
                                             testkit::gui::ReadFileBytes(FixturePath("frame-jpeg.jpg")),
                                             testkit::gui::ReadFileBytes(FixturePath("frame-png.png"))})
                  .size(),
              3u);
    // In the order the frames were written. Full green is given by value because
    // juce::Colours::green is a darker shade.
    const juce::Colour expected[] = {juce::Colours::red, juce::Colours::blue, juce::Colour(0xFF00FF00u)};
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const juce::Image frame = VelmoraImageManager::ReadStripFrame(strip.string(), i);
        ASSERT_TRUE(frame.isValid());
        // The frame's own 16 by 12, not the 99 by 77 of the strip's header.
        EXPECT_EQ(frame.getWidth(), 16);
        EXPECT_EQ(frame.getHeight(), 12);
        const juce::Colour pixel = frame.getPixelAt(8, 6);
        // The channel differences are added up and may reach 12, since JPEG is lossy and its blue
        // does not come back exactly. The tolerance is far too small to confuse two of the three
        // colours.
        EXPECT_LE(std::abs(pixel.getRed() - expected[i].getRed()) +
                      std::abs(pixel.getGreen() - expected[i].getGreen()) +
                      std::abs(pixel.getBlue() - expected[i].getBlue()),
                  12);
    }
}

// Each damaged strip must give an invalid image. A bad index, a truncated header or an absent file
// also logs one error, while a wrong magic or unusable frame data logs nothing.
TEST(ImageFileTests, BrokenStripsLogAndGiveNoImage)
{
    ASSERT_TRUE(Fixtures().error.empty()) << Fixtures().error;
    testkit::LogCapture log("gui debug\n");
    const testkit::TempDir dir;
    const juce::MemoryBlock png = testkit::gui::ReadFileBytes(FixturePath("frame-png.png"));
    const std::string five = (dir.Path() / "five.astr").string();
    // Five frames make 4 the last valid index and 5 the first bad one, and both are tried below.
    testkit::gui::WriteImageStrip(five, 16, 12, {png, png, png, png, png});
    // The explicit length of 10 keeps the zero bytes, which would otherwise end the string, and
    // stops the file two bytes short of the 12 used for the next one.
    const std::string shortFile = dir.Write("short.astr", std::string("ASTR\0\0\0\0\x05\0", 10)).string();
    // Announces five images but ends after 20 bytes, before any frame offset.
    const std::string noTable =
        dir.Write("notable.astr", std::string("ASTR\0\0\0\0\x05\0\0\0", 12) + std::string(8, '\0')).string();
    const std::string wrongMagic = (dir.Path() / "magic.astr").string();
    testkit::gui::WriteImageStrip(wrongMagic, 16, 12, {png});
    {
        // Opening for both reading and writing keeps the existing content, so a single byte
        // changes and "ASTR" becomes "ASTX". The enclosing block closes the stream, which puts the
        // change on disk before the file is read.
        std::fstream patch(wrongMagic, std::ios::in | std::ios::out | std::ios::binary);
        patch.seekp(3);
        patch.put('X');
    }
    // The frame's data ends half-way, and a frame offset points past the end of the file.
    const std::string cutFrame = (dir.Path() / "cut.astr").string();
    testkit::gui::WriteImageStrip(cutFrame, 16, 12, {png});
    // Half of the PNG's length comes off the end, so the header and the offset are still whole and
    // the failure lies in the frame's data.
    fs::resize_file(cutFrame, fs::file_size(cutFrame) - png.getSize() / 2);
    // The same 20 bytes of header with a count of 1, then the offset FF FF 00 00. Read in
    // little-endian order that is 65535, in a file of 24 bytes.
    const std::string farOffset = dir.Write("far.astr", std::string("ASTR\0\0\0\0\x01\0\0\0", 12) +
                                                            std::string(8, '\0') + std::string("\xFF\xFF\0\0", 4))
                                      .string();

    struct Case
    {
        std::string path;
        std::uint32_t index;
        std::string logged; // empty: no line
    };
    // The logged texts are compared as prefixes. The absent file's entry can therefore stop after
    // the colon, leaving the reason that follows open.
    const Case cases[] = {
        {five, 4, ""},
        {five, 5, "Trying to read bad strip index 5 in file '" + five + "' containing 5 images."},
        {shortFile, 0, "Failed to read image strip file '" + shortFile + "': truncated header"},
        {noTable, 4, "Failed to read image strip file '" + noTable + "': truncated header"},
        {wrongMagic, 0, ""},
        {cutFrame, 0, ""},
        {farOffset, 0, ""},
        {(dir.Path() / "absent.astr").string(), 0,
         "Failed to read image strip file '" + (dir.Path() / "absent.astr").string() + "': "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " frame " + std::to_string(c.index));
        // Without this, lines from earlier cases would be counted in this one.
        log.Clear();
        const juce::Image frame = VelmoraImageManager::ReadStripFrame(c.path, c.index);
        // Index 4 of the five-frame strip is the one case that must decode.
        EXPECT_EQ(frame.isValid(), c.path == five && c.index == 4);
        if (c.logged.empty())
            EXPECT_TRUE(log.Lines().empty());
        else
        {
            // Asserted before Lines()[0] is read, which needs at least one line.
            ASSERT_EQ(log.Lines().size(), 1u);
            // rfind with position 0 can match just at the start, so a result of 0 means that the
            // message begins with the expected text.
            EXPECT_EQ(log.Lines()[0].message.rfind(c.logged, 0), 0u) << log.Lines()[0].message;
            EXPECT_EQ(log.Lines()[0].level, "error");
        }
    }
}

// Loads damaged files through the manager itself, in three groups: cut short, announcing huge
// sizes, and altered in the middle.
TEST(ImageFileTests, TruncatedImageFilesGiveNoImage)
{
    ASSERT_TRUE(Fixtures().error.empty()) << Fixtures().error;
    testkit::LogCapture log("gui debug\n");
    const testkit::TempDir dir;
    // Dropping the current instance first means that the test does not run on one that earlier
    // tests have used.
    VelmoraImageManager::Destroy();
    VelmoraImageManager& images = *VelmoraImageManager::GetInstance();
    for (const char* name : {"plain.png", "anim.gif", "baseline.jpg", "progressive.jpg"})
    {
        SCOPED_TRACE(name);
        const juce::MemoryBlock whole = testkit::gui::ReadFileBytes(FixturePath(name));
        // The cuts go from little more than a header to nearly whole. Losing just the last 3 bytes
        // is the hardest to notice, because almost all of the image data is still there.
        for (const std::size_t kept : {std::size_t(30), whole.getSize() / 2, whole.getSize() - 3})
        {
            // Each cut gets its own path, so a result cannot come from an earlier load. The
            // original name stays at the end and keeps its extension, as in "cut30-plain.png".
            const fs::path path = dir.Path() / ("cut" + std::to_string(kept) + "-" + name);
            WriteBytes(path, whole, kept);
            log.Clear();
            images.ReloadImage(path.string());
            EXPECT_TRUE(images.FindImage(path.string()).isNull()) << kept << " bytes";
            // Shows that a load was tried, so the null image above is not simply a file that
            // nobody opened.
            EXPECT_TRUE(log.Contains("[VelmoraImageManager] Load image from file " + path.string())) << kept;
        }
    }
    // Complete files whose headers announce images too large to be real.
    for (const char* name : {"huge.png", "huge.gif"})
    {
        // The PNG header announces 20000 by 30000, which is 600 million pixels, and the GIF header
        // 60000 by 50000. Both files are tiny, so the size comes from the header alone.
        images.ReloadImage(FixturePath(name));
        EXPECT_TRUE(images.FindImage(FixturePath(name)).isNull()) << name;
    }
    // Corrupt in the middle, whole length kept: a PNG fails its checksum; any JPEG only must not crash.
    for (const char* name : {"plain.png", "baseline.jpg", "progressive.jpg"})
    {
        SCOPED_TRACE(name);
        juce::MemoryBlock bytes = testkit::gui::ReadFileBytes(FixturePath(name));
        // Overwrites 16 bytes from one third of the way in, past the opening bytes, so the file
        // still starts like a proper image.
        for (std::size_t i = bytes.getSize() / 3; i < bytes.getSize() / 3 + 16; ++i)
            bytes[i] = char(0xFF - i);
        const fs::path path = dir.Path() / ("corrupt-" + std::string(name));
        WriteBytes(path, bytes, bytes.getSize());
        images.ReloadImage(path.string());
        // PNG chunks carry a checksum, so the damage must be found. JPEG data has none, and a
        // decoder may still produce a picture, so for those files reaching this line is the whole
        // check.
        if (std::string(name) == "plain.png")
        {
            EXPECT_TRUE(images.FindImage(path.string()).isNull());
        }
    }
    // Later tests then start without this instance and what it loaded.
    VelmoraImageManager::Destroy();
}
