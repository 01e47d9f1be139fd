// Image names as the image manager resolves them: frame selectors, strips and numbered files, the "__SIZE__"
// and "__SHARED__" variables, sizes, drawables and their tinted copies, images decoded ahead of their loads.

#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManagerDecoder.h"

#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/ImageStripWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using JuceVelmoraLib::VelmoraImageManager;
namespace fs = std::filesystem;

// The image is made without clearing because clear then writes every pixel.
juce::Image Solid(juce::Colour colour, int width = 6, int height = 4)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// The pixels as PNG bytes in memory, for use both as a file of their own and as a frame of a
// strip.
juce::MemoryBlock Png(juce::Colour colour, int width = 6, int height = 4)
{
    juce::PNGImageFormat png;
    return testkit::gui::EncodeImage(Solid(colour, width, height), png);
}

// Replaces a file that is already there, which tests use to change an image behind the manager's
// back. The stream is a temporary, so the file is closed and complete when the call returns.
void WritePng(const fs::path& path, juce::Colour colour, int width = 6, int height = 4)
{
    fs::create_directories(path.parent_path());
    const juce::MemoryBlock bytes = Png(colour, width, height);
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(bytes.getData()), std::streamsize(bytes.getSize()));
}

// The frames get the default size of Png, which has to agree with the 6 and 4 passed to the
// writer.
void WriteStrip(const fs::path& path, std::initializer_list<juce::Colour> colours)
{
    fs::create_directories(path.parent_path());
    std::vector<juce::MemoryBlock> frames;
    for (const juce::Colour colour : colours)
        frames.push_back(Png(colour));
    testkit::gui::WriteImageStrip(path, 6, 4, frames);
}

// A null image gives transparent black, so a failed load shows up as a wrong colour in the
// comparison. For 6 by 4 pixels the centre is 3,2.
juce::Colour Centre(const juce::Image& image)
{
    return image.isValid() ? image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2) : juce::Colour();
}

// A fresh manager over a fresh resources folder; the manager is destroyed again afterwards.
class ImageManagerTest : public ::testing::Test
{
protected:
    // The manager and the toolkit's image cache are shared by the whole process, so what an
    // earlier test left in them is dropped before this one starts. The members are built by then,
    // so mResources is already set.
    ImageManagerTest()
    {
        VelmoraImageManager::Destroy();
        juce::ImageCache::releaseUnusedImages();
        fs::create_directories(mResources);
        Velmora::Resources::GetInstance()->AddNewResourcesPath(mResources.string());
    }
    // The manager goes first: images it still holds count as used, and the cache would keep them.
    ~ImageManagerTest() override
    {
        VelmoraImageManager::Destroy();
        juce::ImageCache::releaseUnusedImages();
    }

    VelmoraImageManager& Images() { return *VelmoraImageManager::GetInstance(); }
    // The name may carry a selector, as in knob.png[2], or belong to no file. The folder lies
    // outside mResources, so these names do not depend on the resource lookup.
    std::string Absolute(const std::string& relative) const { return (mDir.Path() / relative).string(); }

    testkit::LogCapture mLog {"gui debug\n"};
    testkit::TempDir mDir;
    // Built from mDir, so it has to stay declared after it.
    fs::path mResources = mDir.Path() / "product" / "resources";
};
} // namespace

// Frames count from 1: meter.astr[3] is the third colour of the strip. For an image without a
// strip the number goes before the extension, so knob.png[2] reads knob2.png.
TEST_F(ImageManagerTest, FrameSelectorsPickStripFramesOrNumberedFiles)
{
    WriteStrip(Absolute("meter.astr"), {juce::Colours::red, juce::Colours::green, juce::Colours::blue});
    WritePng(Absolute("knob.png"), juce::Colours::white);
    WritePng(Absolute("knob2.png"), juce::Colours::yellow);
    WritePng(Absolute("dial2.png"), juce::Colours::yellow);
    WriteStrip(Absolute("dial.astr"), {juce::Colours::red, juce::Colours::blue});

    EXPECT_EQ(Centre(Images().LoadImage(Absolute("meter.astr[3]"))), juce::Colours::blue);
    EXPECT_EQ(Centre(Images().LoadImage(Absolute("knob.png[2]"))), juce::Colours::yellow);
    // A strip beside the image wins over the numbered file.
    EXPECT_EQ(Centre(Images().LoadImage(Absolute("dial.png[2]"))), juce::Colours::blue);
    // Without a selector the file itself is read, although a numbered one lies beside it.
    EXPECT_EQ(Centre(Images().LoadImage(Absolute("knob.png"))), juce::Colours::white);

    // Cleared before each attempt, so the line found below belongs to the load just made.
    mLog.Clear();
    EXPECT_TRUE(Images().LoadImage(Absolute("knob.png]")).isNull());
    EXPECT_TRUE(mLog.Contains("Cannot load specific image from strip file defined as \"" + Absolute("knob.png]") +
                              "\" : missing [ "));
    mLog.Clear();
    // A selector that is not a number gives a null image and a line of its own, different from the
    // one for a missing bracket.
    EXPECT_TRUE(Images().LoadImage(Absolute("knob.png[x]")).isNull());
    EXPECT_TRUE(mLog.Contains("[VelmoraImageManager] Cannot load specific image from strip file defined as " +
                              Absolute("knob.png[x]")));
}

// Covers a file that does not exist and one that exists but cannot be decoded; both must behave
// alike.
TEST_F(ImageManagerTest, APlainFileThatGivesNoImageIsNullWithoutAnErrorLine)
{
    std::ofstream(Absolute("broken.png"), std::ios::binary) << "not an image";
    for (const char* file : {"missing.png", "broken.png"})
    {
        SCOPED_TRACE(file);
        const std::string name = Absolute(file);
        mLog.Clear();
        EXPECT_TRUE(Images().LoadImage(name).isNull());
        Images().ReloadImage(name);
        EXPECT_TRUE(Images().FindImage(name).isNull());
        // Three calls but two lines: the load and the reload each try the file, and looking the
        // image up adds none.
        EXPECT_EQ(mLog.Containing("[VelmoraImageManager] Load image from file " + name).size(), 2u);
        EXPECT_FALSE(mLog.Contains("image was not found")) << "only a frame or a failed reload is reported";
    }
}

TEST_F(ImageManagerTest, AMissingFrameIsLoggedAndTriedAgainNextTime)
{
    // There is no led.png; the name serves as the base from which frame 1 becomes led1.png.
    WritePng(Absolute("led1.png"), juce::Colours::red);
    const std::string name = Absolute("led.png");
    EXPECT_EQ(Centre(Images().GetImageFromStrip(name, 1)), juce::Colours::red);

    mLog.Clear();
    // The log line names both the file that was tried and the strip it was wanted for.
    EXPECT_TRUE(Images().GetImageFromStrip(name, 2).isNull());
    EXPECT_TRUE(mLog.Contains("image was not found : " + Absolute("led2.png") + "(" + name + ")"));
    EXPECT_EQ(mLog.Containing("image was not found : ").size(), 1u) << "the missing frame is reported once";
    WritePng(Absolute("led2.png"), juce::Colours::green);
    // The file has appeared since the failed call, and the same request now finds it, so a failure
    // must not be remembered.
    EXPECT_EQ(Centre(Images().GetImageFromStrip(name, 2)), juce::Colours::green);

    // A cut frame is kept, even when its file changes; reloading the strip forgets it.
    WritePng(Absolute("led1.png"), juce::Colours::blue);
    // Drops what the toolkit's cache no longer needs to keep, so the old red can be put down to
    // the frame the manager holds.
    juce::ImageCache::releaseUnusedImages();
    EXPECT_EQ(Centre(Images().GetImageFromStrip(name, 1)), juce::Colours::red);
    Images().ReloadImageStrip(name);
    // The toolkit's cache goes by the path and not by the content, so an old image left in it
    // could come back in place of the new file.
    juce::ImageCache::releaseUnusedImages();
    EXPECT_EQ(Centre(Images().GetImageFromStrip(name, 1)), juce::Colours::blue);
}

// The colour tells which folder an image came from, 1x red and 2x blue, and the larger 2x knob
// tells it by size as well.
TEST_F(ImageManagerTest, SizeVariableReloadsWhatUsesIt)
{
    WritePng(mResources / "images/1x/knob.png", juce::Colours::red);
    WritePng(mResources / "images/2x/knob.png", juce::Colours::blue, 12, 8);
    WriteStrip(mResources / "images/1x/meter.astr", {juce::Colours::red});
    WriteStrip(mResources / "images/2x/meter.astr", {juce::Colours::blue});
    WritePng(mResources / "images/fixed.png", juce::Colours::green);

    Images().SetSizeVariable("1x");
    const std::string knob = "images/__SIZE__/knob.png";
    Images().ReloadImage(knob);
    Images().ReloadImage("images/fixed.png");
    // Images are looked up under the name as written, variable included, so the same name finds
    // the blue image after the switch.
    EXPECT_EQ(Centre(Images().FindImage(knob)), juce::Colours::red);
    EXPECT_EQ(Centre(Images().GetImageFromStrip("images/__SIZE__/meter.astr", 1)), juce::Colours::red);
    EXPECT_EQ(Images().GetImagePath(knob), (mResources / "images/1x/knob.png").string());

    std::string found;
    // With these flags the call succeeds and leaves "__SIZE__" unreplaced in the answer, although
    // no folder of that name was written.
    ASSERT_TRUE(Images().ResolveImageFile(knob, found, false, true));
    EXPECT_EQ(found, (mResources / knob).string());

    mLog.Clear();
    // Setting the value it already has must load nothing again.
    Images().SetSizeVariable("1x");
    EXPECT_TRUE(mLog.Starting("[VelmoraImageManager] Load image").empty());

    Images().SetSizeVariable("2x");
    // No reload is asked for here: changing the variable has to replace the image by itself.
    EXPECT_EQ(Centre(Images().FindImage(knob)), juce::Colours::blue);
    int width = 0;
    int height = 0;
    // The 1x file would give 6 by 4, so 12 by 8 shows the size follows the variable too.
    ASSERT_TRUE(Images().GetImageSize(knob, width, height, true));
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(Centre(Images().GetImageFromStrip("images/__SIZE__/meter.astr", 1)), juce::Colours::blue);
    // Names without a variable are not loaded again.
    EXPECT_EQ(mLog.Starting("[VelmoraImageManager] Load image from file images/fixed.png").size(), 0u);
}

// The shared folder is looked for in order: beside the resources, then under the program data
// folder, then inside the resources. The result changes only when InitSharedPath runs, hence the
// call after every step.
TEST_F(ImageManagerTest, SharedFolderIsBesideTheResourcesElseInProgramData)
{
    WritePng(mResources / "../Shared/logo.png", juce::Colours::green);
    Images().InitSharedPath();
    // The path is put together as text and not normalised, so the "/../" stays in it.
    EXPECT_EQ(Images().GetSharedPath(), mResources.string() + "/../Shared");
    Images().ReloadImage("__SHARED__/logo.png");
    EXPECT_EQ(Centre(Images().FindImage("__SHARED__/logo.png")), juce::Colours::green);

    // Resources with no Shared folder beside them: the ProgramData stand-in's, else the resources' own.
    const testkit::TempDir programData;
    const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
    // Copied because the pointer from getenv may no longer be valid once the variable is set
    // again.
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("ZORVEK_PROGRAMDATA", programData.Path().c_str(), 1);
    const fs::path lone = mDir.Path() / "lone" / "resources";
    fs::create_directories(lone);
    Velmora::Resources::GetInstance()->AddNewResourcesPath(lone.string());
    Images().InitSharedPath();
    // Neither of the first two folders exists yet, so the answer is the one inside the resources,
    // which does not have to exist.
    EXPECT_EQ(Images().GetSharedPath(), lone.string() + "/Shared");
    fs::create_directories(programData.Path() / "Velmora/Shared");
    Images().InitSharedPath();
    EXPECT_EQ(Images().GetSharedPath(), (programData.Path() / "Velmora/Shared").string());
    // The environment belongs to the whole process, so the old state is put back. A variable that
    // was not set is removed, as an empty one is not the same as none.
    if (previous != nullptr)
        ::setenv("ZORVEK_PROGRAMDATA", kept.c_str(), 1);
    else
        ::unsetenv("ZORVEK_PROGRAMDATA");
}

// Covers the size of a frame, found in a strip or a numbered file, and the size of a plain image
// with and without the cache.
TEST_F(ImageManagerTest, SizesComeFromHeadersAndTheCache)
{
    WriteStrip(Absolute("strip.astr"), {juce::Colours::red, juce::Colours::red});
    WritePng(Absolute("pad1.png"), juce::Colours::red, 9, 5);
    WritePng(Absolute("pad2.png"), juce::Colours::red, 11, 7);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Images().GetStripFrameSize(Absolute("strip.astr"), 2, width, height));
    EXPECT_EQ(width, 6);
    // There is no strip.png; the strip.astr beside that name answers for it.
    ASSERT_TRUE(Images().GetStripFrameSize(Absolute("strip.png"), 1, width, height));
    EXPECT_EQ(width, 6);
    // No strip here, so frame 2 is pad2.png, 11 by 7. Frame 3 has no file and the call returns
    // false.
    ASSERT_TRUE(Images().GetStripFrameSize(Absolute("pad.png"), 2, width, height));
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 7);
    EXPECT_FALSE(Images().GetStripFrameSize(Absolute("pad.png"), 3, width, height));

    // The cache keeps the first size it read.
    const std::string pad = Absolute("pad1.png");
    ASSERT_TRUE(Images().GetImageSize(pad, width, height, true));
    WritePng(pad, juce::Colours::red, 3, 3);
    // The last argument allows the cached size: it still gives 9 although the file is now 3 wide.
    // With false the file is read and gives 3.
    ASSERT_TRUE(Images().GetImageSize(pad, width, height, true));
    EXPECT_EQ(width, 9);
    ASSERT_TRUE(Images().GetImageSize(pad, width, height, false));
    EXPECT_EQ(width, 3);
    // The folder differs from the real one; the file name is what counts, and the next cached
    // request must give the new width.
    Images().RemoveImagesWithFileName("/elsewhere/pad1.png");
    ASSERT_TRUE(Images().GetImageSize(pad, width, height, true));
    EXPECT_EQ(width, 3);

    EXPECT_EQ(Images().GetStripFilePath("dir/knob.png"), "dir/knob.astr");
    // A trailing slash names a folder of frames, and its strip lies beside the folder under the
    // same name.
    EXPECT_EQ(Images().GetStripFilePath("dir/knob/"), "dir/knob.astr");
    // An image without pixels counts as fully transparent.
    EXPECT_TRUE(VelmoraImageManager::IsFullyTransparent(juce::Image()));
    EXPECT_TRUE(VelmoraImageManager::IsFullyTransparent(Solid(juce::Colours::transparentBlack)));
    juce::Image dot = Solid(juce::Colours::transparentBlack);
    // The last pixel of a 6 by 4 image with the smallest alpha above zero: the check has to reach
    // the end and must not round such a pixel away.
    dot.setPixelAt(5, 3, juce::Colour(0x01000000u));
    EXPECT_FALSE(VelmoraImageManager::IsFullyTransparent(dot));
}

// A name is parsed once and the outcome kept, whether it is a drawable or a failure. Even a valid
// SVG written over the failed file afterwards is not picked up.
TEST_F(ImageManagerTest, DrawablesAreParsedOnceAndTintedOnCopies)
{
    WritePng(Absolute("picture.png"), juce::Colours::red);
    EXPECT_EQ(Images().GetDrawable(Absolute("picture.png")), nullptr);
    // Stored as an empty entry: the file is not read again.
    std::ofstream(Absolute("picture.png"), std::ios::trunc)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
    EXPECT_EQ(Images().GetDrawable(Absolute("picture.png")), nullptr);

    // Left half red, right half black.
    std::ofstream(Absolute("icon.svg")) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                                           "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#FF0000\"/>"
                                           "<rect x=\"10\" y=\"0\" width=\"10\" height=\"10\" fill=\"#000000\"/></svg>";
    const std::string icon = Absolute("icon.svg");
    juce::Drawable* shared = Images().GetDrawable(icon);
    ASSERT_NE(shared, nullptr);
    // The same pointer comes back, so callers share one object and must not change it.
    EXPECT_EQ(Images().GetDrawable(icon), shared);

    // Draws on a clear image and samples one point on either side of the border at x 10.
    const auto paint = [](juce::Drawable& drawable) {
        juce::Image image(juce::Image::ARGB, 20, 10, true);
        juce::Graphics g(image);
        drawable.draw(g, 1.0f);
        return std::make_pair(image.getPixelAt(4, 5), image.getPixelAt(15, 5));
    };
    // The second pass asks for the same tint again, after the first has been made and drawn, and
    // must give the same colours.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        juce::Drawable* tinted = Images().GetTintedDrawable(icon, juce::Colours::red);
        ASSERT_NE(tinted, nullptr);
        EXPECT_NE(tinted, shared);
        const auto [left, right] = paint(*tinted);
        EXPECT_EQ(left, juce::Colours::red);
        EXPECT_EQ(right, juce::Colours::red);
        // The original has to keep its black half after the tinting, or every other user of the
        // icon would change colour.
        const auto [sharedLeft, sharedRight] = paint(*shared);
        EXPECT_EQ(sharedLeft, juce::Colours::red);
        EXPECT_EQ(sharedRight, juce::Colours::black);
    }
    // Another colour gives another result for the same icon; second is the half that was black.
    EXPECT_EQ(paint(*Images().GetTintedDrawable(icon, juce::Colours::blue)).second, juce::Colours::blue);
    EXPECT_EQ(Images().GetTintedDrawable(Absolute("missing.svg"), juce::Colours::blue), nullptr);
}

// The toolkit's SVG reader steps through its text by UTF-8 lead bytes and recurses per element: a file that is not
// UTF-8 (its reader ran past the text's end), nests deeper than the XML readers take (it overran the stack) or holds
// a number too far to draw gives no drawable and one error line; one nested as deep as they take, and names and
// colours with digits in them, are read.
TEST_F(ImageManagerTest, ASvgTheToolkitCannotReadSafelyIsRefusedWithALine)
{
    // The levels count the g elements; the svg around them and the rect inside come on top.
    const auto nested = [](size_t levels) {
        std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">";
        for (size_t i = 0; i < levels; ++i)
            text += "<g>";
        text += "<rect width=\"4\" height=\"4\"/>";
        for (size_t i = 0; i < levels; ++i)
            text += "</g>";
        return text + "</svg>";
    };
    std::ofstream(Absolute("deep.svg")) << nested(100000);
    // The byte 0xFF does not occur in UTF-8 at all, and here it stands in the XML declaration,
    // ahead of any element.
    std::ofstream(Absolute("bytes.svg")) << "<?xml" << std::string(40, '\xff') << " version=\"1.0\"?><svg/>";
    std::ofstream(Absolute("fine.svg")) << nested(xml_tools::kMaxXmlDepth - 1);
    // The reader sums bounds in integers while it builds: a far number overflowed them before any check after it.
    std::ofstream(Absolute("far.svg")) << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                                          "<path d=\"M44 25L5555555555555555555 25 L55 58 Z\"/></svg>";
    // Must be accepted: the long digit runs in the title, the id and the colour are not
    // coordinates, and 999999 is still within reach.
    std::ofstream(Absolute("near.svg")) << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                                           "<title>v2.5000000</title>"
                                           "<path id=\"path12345678\" fill=\"#1E6E6E\" d=\"M44 25 L999999 25 Z\"/>"
                                           "</svg>";
    // The toolkit's XML reader looped for ever on an instruction nested in the elements.
    std::ofstream(Absolute("inner.svg")) << "<?xml version=\"1.0\"?><svg><?x<?\?>t?></svg>";
    // Its path reader read past the end of a path holding other characters.
    std::ofstream(Absolute("spelt.svg")) << "<svg><path d=\"M445 250 L55= 250 L44n</x \"/></svg>";
    mLog.Clear();
    EXPECT_EQ(Images().GetDrawable(Absolute("spelt.svg")), nullptr);
    // The log is not cleared between the files, so each count looks for text that belongs to one
    // file and expects exactly one line.
    EXPECT_EQ(mLog.Containing("spelt.svg holds a shape it does not spell").size(), 1u);
    // The path ends in a V command without its number, so the shape is incomplete rather than
    // badly spelt.
    std::ofstream(Absolute("open.svg")) << "<svg><path d=\"M6 0 L500 4 V \"/></svg>";
    EXPECT_EQ(Images().GetDrawable(Absolute("open.svg")), nullptr);
    EXPECT_EQ(mLog.Containing("open.svg holds a shape it does not spell").size(), 1u);
    EXPECT_EQ(Images().GetDrawable(Absolute("inner.svg")), nullptr);
    EXPECT_EQ(mLog.Containing("inner.svg holds an instruction inside its elements").size(), 1u);
    EXPECT_EQ(Images().GetDrawable(Absolute("far.svg")), nullptr);
    EXPECT_EQ(mLog.Containing("far.svg reaches coordinates too far to draw").size(), 1u);
    EXPECT_NE(Images().GetDrawable(Absolute("near.svg")), nullptr);
    EXPECT_EQ(Images().GetDrawable(Absolute("deep.svg")), nullptr);
    EXPECT_EQ(mLog.Containing("nests its elements more than 256 levels deep").size(), 1u);
    EXPECT_EQ(Images().GetDrawable(Absolute("bytes.svg")), nullptr);
    EXPECT_EQ(mLog.Containing("bytes.svg is not UTF-8 text").size(), 1u);
    EXPECT_NE(Images().GetDrawable(Absolute("fine.svg")), nullptr);
}

TEST_F(ImageManagerTest, ClearForgetsImagesAndLoadTimeAndTheToolkitCacheDropsThem)
{
    // A million pixels, so that decoding takes long enough for the load time to come out above
    // zero.
    WritePng(Absolute("a.png"), juce::Colours::red, 1000, 1000);
    WritePng(Absolute("held.png"), juce::Colours::green);
    // The hash of the file's path is the key under which the toolkit's cache keeps an image, so
    // the cache can be asked directly.
    const juce::int64 decoded = juce::File(juce::String(Absolute("a.png"))).hashCode64();
    const juce::int64 heldKey = juce::File(juce::String(Absolute("held.png"))).hashCode64();
    Images().ReloadImage(Absolute("a.png"));
    Images().GetImageFromStrip(Absolute("a.png"), 1);
    const juce::Image held = Images().LoadImage(Absolute("held.png"));
    EXPECT_TRUE(Images().FindImage(Absolute("a.png")).isValid());
    EXPECT_GT(Images().GetLoadTime(), 0);
    // Needed for the check after Clear: without it a null image there could mean it had never been
    // cached.
    ASSERT_TRUE(juce::ImageCache::getFromHashCode(decoded).isValid());
    Images().Clear();
    EXPECT_TRUE(Images().FindImage(Absolute("a.png")).isNull());
    EXPECT_EQ(Images().GetLoadTime(), 0);
    // The decoded pixels go with the manager's last reference; an image someone still holds stays cached.
    EXPECT_TRUE(juce::ImageCache::getFromHashCode(decoded).isNull());
    // The local variable held still refers to these pixels, so they stay in the cache although the
    // manager has let go of them.
    EXPECT_TRUE(juce::ImageCache::getFromHashCode(heldKey).isValid());
    EXPECT_EQ(Centre(held), juce::Colours::green);
}

TEST_F(ImageManagerTest, ImagesDecodedAheadAreWhatTheirFirstLoadFinds)
{
    // The cache key for a file of the test folder, the same one a load uses.
    const auto key = [&](const std::string& name) { return juce::File(juce::String(Absolute(name))).hashCode64(); };
    // Compares raw bytes line by line and only over the image's width, because lines in memory may
    // be padded and the padding is undefined.
    const auto samePixels = [](const juce::Image& a, const juce::Image& b) {
        if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
            return false;
        const juce::Image::BitmapData left(a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData right(b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp(left.getLinePointer(y), right.getLinePointer(y), size_t(a.getWidth() * left.pixelStride)))
                return false;
        return true;
    };
    // A half-transparent gradient, so that the premultiplied pixels are compared too.
    juce::Image gradient(juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g(gradient);
        g.setGradientFill(
            juce::ColourGradient(juce::Colours::red.withAlpha(0.2f), 0, 0, juce::Colours::blue, 300, 200, false));
        g.fillAll();
    }
    // The block above has ended, so the drawing context is gone and the pixels are complete before
    // they are encoded.
    juce::PNGImageFormat png;
    const juce::MemoryBlock bytes = testkit::gui::EncodeImage(gradient, png);
    std::ofstream(Absolute("page.png"), std::ios::binary)
        .write(static_cast<const char*>(bytes.getData()), std::streamsize(bytes.getSize()));
    WritePng(Absolute("knob.png"), juce::Colours::green);
    WritePng(Absolute("knob2.png"), juce::Colours::yellow);
    WritePng(Absolute("held.png"), juce::Colours::white);
    // Loaded through the manager so that it holds a reference; the decoding below has to leave
    // this image alone.
    Images().ReloadImage(Absolute("held.png"));
    const juce::Image held = juce::ImageCache::getFromHashCode(key("held.png"));
    ASSERT_TRUE(held.isValid());
    mLog.Clear();

    // Names a list may hold in practice: a duplicate, a missing file, a frame selector, an image
    // already held and an empty name. None of them may disturb the rest.
    Images().StartDecoding({Absolute("page.png"), Absolute("page.png"), Absolute("missing.png"),
                            Absolute("knob.png[2]"), Absolute("held.png"), ""});
    // Waits for the decoders and has to come before the cache is asked.
    Images().FinishDecoding();
    const juce::Image ahead = juce::ImageCache::getFromHashCode(key("page.png"));
    ASSERT_TRUE(ahead.isValid());
    EXPECT_TRUE(samePixels(ahead, JuceVelmoraLib::ImageDecoder::DecodeFile(juce::File(Absolute("page.png")))));
    EXPECT_TRUE(juce::ImageCache::getFromHashCode(key("knob2.png")).isNull()) << "frames are left to their loads";
    // Compares the pixel data objects, not the colours: a second decoding would look the same but
    // be another object.
    EXPECT_EQ(juce::ImageCache::getFromHashCode(key("held.png")).getPixelData(), held.getPixelData())
        << "an image the manager holds is not decoded again";
    EXPECT_FALSE(mLog.Contains("missing.png")) << "a missing file is reported by its load, once";

    // The load must hand out the very image decoded ahead, otherwise the work was done twice.
    EXPECT_EQ(Images().LoadImage(Absolute("page.png")).getPixelData(), ahead.getPixelData());
    EXPECT_TRUE(Images().LoadImage(Absolute("missing.png")).isNull());

    // Decoders still running when the manager is cleared leave nothing behind.
    juce::ImageCache::releaseUnusedImages();
    Images().StartDecoding({Absolute("knob.png")});
    // Called without finishing the batch, so Clear itself has to deal with decoders that may still
    // be running.
    Images().Clear();
    EXPECT_TRUE(juce::ImageCache::getFromHashCode(key("knob.png")).isNull());
}

// The images a batch under way decodes are asked for again (the window's showing after the build): the batch
// goes on; a start with a file it lacks waits for it first, then decodes that one.
TEST_F(ImageManagerTest, AStartTheRunningBatchCoversLeavesItRunning)
{
    const auto cached = [&](const std::string& name) {
        return juce::ImageCache::getFromHashCode(juce::File(juce::String(Absolute(name))).hashCode64());
    };
    WritePng(Absolute("page.png"), juce::Colours::red, 60, 40);
    WritePng(Absolute("knob.png"), juce::Colours::green);

    // Starts the batch; the image reaches the cache only when the batch is finished.
    Images().StartDecoding({Absolute("page.png")});
    Images().StartDecoding({Absolute("page.png"), Absolute("page.png"), ""});
    // This holds whatever the timing, because a decoder being done is not enough to put its image
    // in the cache.
    EXPECT_TRUE(cached("page.png").isNull()) << "the running batch was waited for";

    // knob.png is not in the running batch, so that batch is finished first, which puts page.png
    // in the cache, and a new one starts for the knob.
    Images().StartDecoding({Absolute("page.png"), Absolute("knob.png")});
    EXPECT_TRUE(cached("page.png").isValid()) << "the running batch was not finished first";
    EXPECT_TRUE(cached("knob.png").isNull());
    Images().FinishDecoding();
    // The default width of WritePng, so the image found is the knob and not the page of 60.
    EXPECT_EQ(cached("knob.png").getWidth(), 6);
    EXPECT_EQ(Images().LoadImage(Absolute("page.png")).getPixelAt(3, 3), juce::Colours::red);
}
