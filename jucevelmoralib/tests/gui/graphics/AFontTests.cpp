/*
 * Exercises the AFont font manager against a temporary resources folder, so each test decides
 * which font files exist. The fixture points the global Resources object at that folder and
 * destroys the AFont singleton on both sides of a test; the first GetInstance call afterwards
 * starts a new manager. Tests copy shipped fonts in with Install, request them by file name, and
 * then check the returned juce::Font, the captured log lines or the thrown message. The last two
 * tests draw glyphs from the shipped icon fonts instead, through outlines and painted pixels.
 */
#include "jucevelmoralib/src/graphics/AFont.h"

#include "basictools/Resources.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

using JuceVelmoraLib::AFont;

namespace
{
const std::filesystem::path kShippedFonts = std::filesystem::path(ZORVEK_RESOURCES_DIR) / "fonts";

// A fresh font manager over a resources folder of the test's own.
class FontManager : public testing::Test
{
protected:
    // Members are initialised before this body runs, so the temporary folder exists and the log is
    // already being captured here. The folder is switched before Destroy, which leaves no moment
    // where a new manager could start on the previous folder.
    FontManager()
    {
        std::filesystem::create_directories(mResources.Path() / "fonts");
        mPrevious = Velmora::Resources::GetInstance()->GetResourcesFolder();
        // The slash is part of the value: the expected path of an unreadable file further down has
        // exactly one between the folder and "fonts/".
        Velmora::Resources::GetInstance()->SetResourcesFolder(mResources.Path().string() + "/");
        AFont::Destroy();
    }
    ~FontManager() override
    {
        // The manager goes first, while its folder is still the configured one. The temporary
        // folder itself is removed later, when the members are destroyed after this body.
        AFont::Destroy();
        Velmora::Resources::GetInstance()->SetResourcesFolder(mPrevious);
    }

    // Copies a shipped font into the test's fonts folder under a name of the caller's choice.
    // copy_file without options fails if the target exists, so a name can be installed once per
    // test.
    std::filesystem::path Install(const std::string& shipped, const std::string& as)
    {
        const auto target = mResources.Path() / "fonts" / as;
        std::filesystem::copy_file(kShippedFonts / shipped, target);
        return target;
    }

    // Counts log lines that contain the text anywhere, so a shorter text matches the lines of
    // every font. A line with two occurrences counts once.
    size_t CountLines(const std::string& text)
    {
        const auto lines = mLog.Lines();
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const testkit::LoggedLine& l) {
            return l.message.find(text) != std::string::npos;
        }));
    }

    testkit::TempDir mResources;
    std::string mPrevious;
    // Captures the two categories at debug level. Being the last member, it is destroyed first,
    // before the temporary folder.
    testkit::LogCapture mLog {"gui debug\ndescription debug\n"};
};

// The outline of the text in the font, one em high.
juce::Path Outline(const juce::Font& font, const juce::String& text)
{
    // The text starts at x 0 on the baseline y 0, so the bounds of two glyphs can be compared
    // directly without correcting for position.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font.withHeight(100.0f), text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);
    return path;
}
} // namespace

TEST_F(FontManager, FontFromAFileIsCachedUnderItsNameAndReadOnce)
{
    const auto file = Install("Inter-Regular.ttf", "Inter-Regular.ttf");
    AFont::GetInstance()->SetCaseCheckEnabled(true);
    const juce::Font first = AFont::GetInstance()->GetFont("Inter-Regular.ttf");
    EXPECT_EQ(first.getTypefaceName(), "Inter");
    EXPECT_FLOAT_EQ(first.getHeight(), AFont::kFileFontHeight);
    EXPECT_FLOAT_EQ(first.getHorizontalScale(), 1.0f);
    EXPECT_FALSE(first.isUnderlined());
    EXPECT_EQ(CountLines("Font Inter-Regular.ttf not available on the system"), 1u);

    // With the file gone, the second request can succeed only from the cache.
    std::filesystem::remove(file);
    const juce::Font second = AFont::GetInstance()->GetFont("Inter-Regular.ttf");
    EXPECT_EQ(second, first);
    EXPECT_EQ(CountLines("not available on the system"), 1u) << "the second request neither logs nor reads";
}

TEST_F(FontManager, TypefaceKeepsTheFirstNameItWasRequestedUnder)
{
    Install("BarlowCondensed-Medium.ttf", "BarlowCondensed-Medium.ttf");
    // The same bytes under a second file name give two requests whose fonts declare one and the
    // same typeface name. GetFontName maps a typeface back to a request name, and the earlier
    // request wins.
    Install("BarlowCondensed-Medium.ttf", "SameFaceAgain.ttf");
    auto* fonts = AFont::GetInstance();
    const juce::Font first = fonts->GetFont("BarlowCondensed-Medium.ttf");
    const juce::Font second = fonts->GetFont("SameFaceAgain.ttf");
    EXPECT_NE(first.getTypefaceName().toStdString(), "BarlowCondensed-Medium.ttf") << "the file declares its own name";
    EXPECT_EQ(fonts->GetFontName(first), "BarlowCondensed-Medium.ttf");
    EXPECT_EQ(fonts->GetFontName(second), "BarlowCondensed-Medium.ttf");
    // A font that never came from the manager has no request name, so its own typeface name is
    // returned.
    EXPECT_EQ(fonts->GetFontName(juce::Font("NeverRequested", 12.0f, 0)), "NeverRequested");
}

TEST_F(FontManager, ToolkitPlaceholdersAreAlwaysAvailableAndNeverReadFromFiles)
{
    // The fonts folder is empty here. A placeholder looked up as a file would therefore log and
    // throw, rather than return a font that still carries the placeholder name.
    auto* fonts = AFont::GetInstance();
    for (const auto& name : {juce::Font::getDefaultSansSerifFontName(), juce::Font::getDefaultSerifFontName(),
                             juce::Font::getDefaultMonospacedFontName()})
    {
        const auto& available = fonts->GetAvailableNames();
        EXPECT_NE(std::find(available.begin(), available.end(), name.toStdString()), available.end());
        EXPECT_EQ(fonts->GetFont(name.toStdString()).getTypefaceName(), name);
    }
    EXPECT_EQ(CountLines("not available on the system"), 0u);
}

TEST_F(FontManager, MissingOrBrokenFontFilesThrowAndCacheNothing)
{
    struct Case
    {
        const char* name;
        // No value means the file is not created at all; an empty string means a file of zero
        // bytes. The two lead to different messages.
        std::optional<std::string> content;
        std::string message;
    };
    // The first 300 bytes of a real font make a file that starts correctly but ends early, unlike
    // the plain text in Broken.ttf.
    const std::string inter = testkit::ReadFile(kShippedFonts / "Inter-Regular.ttf");
    const Case cases[] = {
        {"NoSuchFont-Zorvek.ttf", std::nullopt, "Font NoSuchFont-Zorvek.ttf not existing on folder fonts/"},
        {"Broken.ttf", "not a font at all", "Font Broken.ttf could not be loaded."},
        {"Empty.ttf", "", "Font Empty.ttf could not be loaded."},
        {"Truncated.ttf", inter.substr(0, 300), "Font Truncated.ttf could not be loaded."},
    };
    for (const auto& c : cases)
    {
        if (c.content)
            mResources.Write(std::string("fonts/") + c.name, *c.content);
        // Asking twice shows that a failure is not remembered: both attempts throw the same
        // message, and each one logs its own line.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(testkit::MessageOf([&] { AFont::GetInstance()->GetFont(c.name); }), c.message) << attempt;
        // This count has to come before PlaceOf, which requests the font a third time and so would
        // add another line.
        EXPECT_EQ(CountLines(std::string("Font ") + c.name + " not available on the system"), 2u) << c.name;
        EXPECT_EQ(testkit::PlaceOf([&] { AFont::GetInstance()->GetFont(c.name); }),
                  "Velmora::JuceVelmoraLib::AFont::LoadFont")
            << c.name;
    }
}

TEST_F(FontManager, AFontFileThatCannotBeOpenedThrowsItsPathAndLogsWhy)
{
    const auto folder = mResources.Path() / "fonts" / "Folder.ttf";
    // A directory with a font's name passes the existence check but cannot be read as a file,
    // which reaches the open error instead of the "not existing" one.
    std::filesystem::create_directories(folder);
    const std::string path = mResources.Path().string() + "/fonts/Folder.ttf";
    EXPECT_EQ(testkit::MessageOf([&] { AFont::GetInstance()->GetFont("Folder.ttf"); }), "Failed to open file " + path);
    // Only the start of the line is compared; the reason after the colon is left open.
    EXPECT_EQ(CountLines("Font file " + path + " not read: "), 1u);
}

TEST_F(FontManager, LookAndFeelFontsFallBackWithAnErrorWhenTheirFilesAreMissing)
{
    // No font is installed yet. The icon font and the default font each log one error and return a
    // usable substitute, which makes the two lines counted below. The brand font has no substitute
    // and throws.
    auto* fonts = AFont::GetInstance();
    EXPECT_FLOAT_EQ(fonts->GetIconFont().getHeight(), 15.0f);
    const juce::Font text = fonts->GetDefaultFont(32.0f);
    EXPECT_EQ(text.getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_NEAR(text.getHeightInPoints(), 32.0f, 0.01f);
    // A copy of the log taken before GetBrandFont is called, so that request cannot influence the
    // count.
    const auto lines = mLog.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const testkit::LoggedLine& l) {
                                return l.category == "description" && l.level == "error" &&
                                       l.message.find("not existing on folder fonts/") != std::string::npos;
                            }),
              2);
    EXPECT_EQ(testkit::MessageOf([&] { fonts->GetBrandFont(); }), "Font Velmora.ttf not existing on folder fonts/");

    Install("fontawesome-webfont.ttf", "fontawesome-webfont.ttf");
    Install("Inter-Regular.ttf", "Inter-Regular.ttf");
    // Drops the manager that has already answered with substitutes, so the files installed just
    // now are looked up by a new one.
    AFont::Destroy();
    EXPECT_EQ(AFont::GetInstance()->GetIconFont().getTypefaceName(), "FontAwesome");
    EXPECT_EQ(AFont::GetInstance()->GetDefaultFont(32.0f).getTypefaceName(), "Inter");
    EXPECT_NEAR(AFont::GetInstance()->GetDefaultFont(32.0f).getHeightInPoints(), 32.0f, 0.01f);
}

TEST_F(FontManager, ShippedIconFontsDrawEveryGlyphTheGuiUses)
{
    struct Case
    {
        const char* file;
        std::vector<juce::juce_wchar> codePoints;
    };
    const Case cases[] = {
        {"Velmora.ttf",
         {0xE900, 0xE905, 0xE908, 0xE90E, 0xE913, 0xE97D, 0xE981, 0xE9F1, 0xE9F2, 0xE9FE, 0xEA0A, 0xEA10,
          0xEA12, 0xEA16, 0xEA1A, 0xEA1B, 0xEA1C, 0xEA46, 0xEA48, 0xEA4A, 0xEA82, 0xEAAC, 0xEAAD, 0xEB2B}},
        {"fontawesome-webfont.ttf", {0xF077, 0xF078, 0xF0D7, 0xF0D8}},
    };
    for (const auto& c : cases)
    {
        Install(c.file, c.file);
        const juce::Font font = AFont::GetInstance()->GetFont(c.file);
        // U+E001 stands for a code the font does not have, so its outline is the font's missing
        // box. The comparison holds only while neither font gets a glyph there. It is measured per
        // font because each has its own box.
        const auto missing = Outline(font, juce::String::charToString(0xE001)).getBounds();
        for (const auto code : c.codePoints)
        {
            const auto outline = Outline(font, juce::String::charToString(code));
            // A blank glyph has to be caught separately, since its empty bounds would also differ
            // from those of the missing box.
            EXPECT_FALSE(outline.isEmpty()) << c.file << " U+" << std::hex << int(code);
            EXPECT_NE(outline.getBounds(), missing)
                << c.file << " U+" << std::hex << int(code) << " draws the missing box";
        }
    }
}

TEST_F(FontManager, IconFontHolesStayOpen)
{
    Install("Velmora.ttf", "Velmora.ttf");
    const juce::Font font = AFont::GetInstance()->GetBrandFont().withHeight(100.0f);
    for (const float scale : {1.0f, 2.0f})
    {
        // Draws one glyph in black, centred in a 100 x 100 picture, so the alpha of a pixel tells
        // whether the glyph covers it.
        const auto paint = [&](juce::juce_wchar code) {
            return testkit::gui::PaintPicture(100, 100, scale, [&](juce::Graphics& g) {
                g.setColour(juce::Colours::black);
                g.setFont(font);
                g.drawText(juce::String::charToString(code), 0, 0, 100, 100, juce::Justification::centred, false);
            });
        };
        const auto filled = paint(0xEAAD);
        const auto hollow = paint(0xEAAC);
        // The filled glyph is the control: alpha 255 proves that the spot lies inside the shape.
        // Alpha 0 at the same spot in the hollow glyph is then a real hole and not a glyph drawn
        // elsewhere.
        EXPECT_EQ(testkit::gui::PixelAt(filled, 50, 52, scale).getAlpha(), 255) << scale;
        EXPECT_EQ(testkit::gui::PixelAt(hollow, 50, 52, scale).getAlpha(), 0) << scale;
    }
}
