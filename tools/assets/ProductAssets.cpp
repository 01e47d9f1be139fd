/*
 * Paints the knob and drive pictures in software, gathers them with the panel pictures at 1x and
 * 2x, and turns them into PNG or strip bytes held in memory. MakeProductAssets drives this:
 * PicturesAt builds the set for one scale, At125 shrinks the 2x frames, and Encoded picks the file
 * format from the path. WriteAssets and CheckAssets both take the resulting list and join its
 * relative paths to a folder, one to store the bytes and the other to compare them. The painters
 * here multiply 1x measures by the scale, so a shape is changed in 1x units.
 */
#include "tools/assets/ProductAssets.h"

#include "jucevelmoralib/src/graphics/FilmstripWriter.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManagerDecoder.h"
#include "tools/assets/Palette.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <system_error>

namespace assets
{
using JuceVelmoraLib::Filmstrip::EncodePng;
using JuceVelmoraLib::Filmstrip::MakePngStrip;
namespace ImageDecoder = JuceVelmoraLib::ImageDecoder;

namespace
{
// The pointer's sweep: 270 degrees centred on 12 o'clock.
constexpr float kSweep = 1.5f * kPi;

// CheckAssets looks for foreign files only in these folders, so the names have to match the
// prefixes that PicturesAt and MakeProductAssets put on the paths.
const char* const kScaleFolders[] = {"100%", "125%", "200%"};

std::vector<juce::Image> KnobStrip(int scale)
{
    std::vector<juce::Image> frames;
    // Dividing by kKnobFrames - 1 puts the first frame at exactly 0 and the last at exactly 1;
    // frame 32 gets 32 / 63, about 0.508, just past the middle.
    for (int i = 0; i < kKnobFrames; ++i)
        frames.push_back(PaintKnob(static_cast<float>(i) / (kKnobFrames - 1), scale));
    return frames;
}

bool IsStrip(const std::string& path)
{
    // The length test comes first because size() - 5 would wrap round for a shorter path.
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".astr") == 0;
}

Asset Encoded(const Picture& picture)
{
    // A PNG takes only the first frame, so a picture needs at least one, and further frames are
    // kept only under a strip's path.
    return {picture.path, IsStrip(picture.path) ? MakePngStrip(picture.frames) : EncodePng(picture.frames.front())};
}

std::vector<Picture> PicturesAt(int scale)
{
    // Every scale but 1 lands in the 200% folder, so callers pass 1 or 2.
    const std::string folder = std::string(scale == 1 ? "100%" : "200%") + "/";
    std::vector<Picture> pictures;
    pictures.push_back({folder + "knob_" + std::to_string(kKnobFrames) + ".astr", KnobStrip(scale)});
    pictures.push_back({folder + "drive_top.png", {PaintDriveTop(scale)}});
    AddPanelPictures(pictures, folder, scale);
    return pictures;
}

// The 2x picture as the editor holds it once read from its file, scaled to 1.25x.
juce::Image At125(const juce::Image& doubled)
{
    // Going through PNG first matters for translucent pixels: the file stores unpremultiplied
    // colour, and the rounding this causes has to be in the picture before it is scaled.
    const juce::MemoryBlock file = EncodePng(doubled);
    return ScaledPicture(ImageDecoder::Decode(file.getData(), file.getSize()), kFromDoubleTo125);
}

bool SameBytes(const std::filesystem::path& file, const juce::MemoryBlock& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing the sizes first keeps std::equal from reading past the end of the expected bytes.
    return content.size() == bytes.getSize() &&
           std::equal(content.begin(), content.end(), static_cast<const char*>(bytes.getData()));
}
} // namespace

// The printed marks stay fixed while the notches and the pointer follow value: 0.25 turns them to
// -135 + 67.5 = -67.5 degrees, and values outside 0 to 1 stop at the ends. Later shapes cover
// earlier ones, so the drawing order is part of the picture.
juce::Image PaintKnob(float value, int scale)
{
    const float s = static_cast<float>(scale);
    const float size = kKnobSize * s;
    juce::Image image(juce::Image::ARGB, kKnobSize * scale, kKnobSize * scale, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const juce::Point<float> centre(size * 0.5f, size * 0.5f);

    // The printed scale: eleven marks, the ends and the middle longer.
    g.setColour(kGreyColour);
    for (int mark = 0; mark <= 10; ++mark)
    {
        const float angle = -0.5f * kSweep + kSweep * static_cast<float>(mark) / 10.0f;
        const bool major = mark == 0 || mark == 5 || mark == 10;
        Line(g, OnCircle(centre, size * (major ? 0.41f : 0.43f), angle), OnCircle(centre, size * 0.47f, angle),
             (major ? 1.6f : 1.1f) * s);
    }

    // Shadow under the skirt, a few soft rings.
    const float skirt = size * 0.34f;
    // The softness comes from overlap: where all four rings lie on each other they add up to about
    // 40 % black (1 - 0.88^4), while the outermost edge has a single layer of 12 %.
    for (int ring = 4; ring >= 1; --ring)
    {
        const float grow = static_cast<float>(ring) * 0.9f * s;
        g.setColour(juce::Colours::black.withAlpha(0.12f));
        g.fillEllipse(centre.x - skirt - grow, centre.y - skirt - grow + 2.0f * s, 2.0f * (skirt + grow),
                      2.0f * (skirt + grow));
    }

    // The skirt, lit from the upper left, with grip notches that turn with the knob.
    const float turn = -0.5f * kSweep + kSweep * juce::jlimit(0.0f, 1.0f, value);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF464A52), centre.x - skirt, centre.y - skirt,
                                           juce::Colour(0xFF0E0F11), centre.x + skirt, centre.y + skirt, false));
    g.fillEllipse(centre.x - skirt, centre.y - skirt, 2.0f * skirt, 2.0f * skirt);
    g.setColour(juce::Colour(0xFF08090A));
    for (int notch = 0; notch < 24; ++notch)
    {
        // Notches sit 15 degrees apart and a frame turns the knob by 270 / 63, about 4.3 degrees.
        // That is under half the spacing, so the notches appear to move the same way as the
        // pointer.
        const float angle = turn + 2.0f * kPi * static_cast<float>(notch) / 24.0f;
        Line(g, OnCircle(centre, skirt * 0.86f, angle), OnCircle(centre, skirt * 0.99f, angle), 1.2f * s);
    }

    // The cap: darker, with a thin highlight on its upper rim.
    const float cap = size * 0.25f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF33363C), centre.x, centre.y - cap, juce::Colour(0xFF141518),
                                           centre.x, centre.y + cap, false));
    g.fillEllipse(centre.x - cap, centre.y - cap, 2.0f * cap, 2.0f * cap);
    juce::Path rim;
    // The arc runs clockwise from -81 to 45 degrees. At 1x its radius is 0.6 less than the cap's,
    // so the outer half of the 1 pixel stroke still ends inside the cap.
    rim.addCentredArc(centre.x, centre.y, cap - 0.6f * s, cap - 0.6f * s, 0.0f, -0.45f * kPi, 0.25f * kPi, true);
    g.setColour(juce::Colours::white.withAlpha(0.22f));
    g.strokePath(rim, juce::PathStrokeType(1.0f * s));

    // The pointer line, cream like the panel's lettering.
    g.setColour(kCreamColour);
    Line(g, OnCircle(centre, size * 0.06f, turn), OnCircle(centre, skirt * 0.93f, turn), 2.6f * s);
    return image;
}

// How much of the drive visualiser's colour the top image hides.
constexpr float kDriveVeil = 0.75f;

juce::Image PaintDriveTop(int scale)
{
    const float s = static_cast<float>(scale);
    const int width = kDriveTopWidth * scale;
    const int height = kDriveTopHeight * scale;
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const juce::Rectangle<float> bounds(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    // Everything outside the section's rounded corners stays clear.
    juce::Path inside;
    inside.addRoundedRectangle(bounds, 10.0f * s);
    // The clip holds for all the drawing below, so the square fills and bands need no corner
    // handling of their own.
    g.reduceClipRegion(inside);

    // A veil of the sections' colour: the visualiser's colour, which follows the distortion type, shows
    // through as a tint of the panel's palette.
    g.setColour(kSectionColour.withAlpha(kDriveVeil));
    g.fillRect(bounds);

    // Shaded edges fading into the veiled middle, deeper at the top where the section's title sits.
    const float top = 46.0f * s;
    const float side = 22.0f * s;
    const float bottom = 30.0f * s;
    const juce::Colour edge = kSectionColour.darker(0.6f);
    // Each band fades to its own colour at zero alpha, so it ends without a seam. At 1x the bands
    // take 46 rows at the top, 30 at the bottom and 22 columns at each side, leaving the plain
    // veil in the centre; where two bands cross, the corner gets darker still.
    g.setGradientFill(juce::ColourGradient(edge.withAlpha(0.85f), 0.0f, 0.0f, edge.withAlpha(0.0f), 0.0f, top, false));
    g.fillRect(bounds.withHeight(top));
    g.setGradientFill(juce::ColourGradient(edge.withAlpha(0.0f), 0.0f, static_cast<float>(height) - bottom,
                                           edge.withAlpha(0.8f), 0.0f, static_cast<float>(height), false));
    g.fillRect(bounds.withTrimmedTop(static_cast<float>(height) - bottom));
    g.setGradientFill(juce::ColourGradient(edge.withAlpha(0.7f), 0.0f, 0.0f, edge.withAlpha(0.0f), side, 0.0f, false));
    g.fillRect(bounds.withWidth(side));
    g.setGradientFill(juce::ColourGradient(edge.withAlpha(0.0f), static_cast<float>(width) - side, 0.0f,
                                           edge.withAlpha(0.7f), static_cast<float>(width), 0.0f, false));
    g.fillRect(bounds.withTrimmedLeft(static_cast<float>(width) - side));

    // A glass glint along the top and the section's frame.
    g.setColour(juce::Colours::white.withAlpha(0.10f));
    g.fillRoundedRectangle(bounds.reduced(12.0f * s, 0.0f).withY(3.0f * s).withHeight(1.5f * s), 0.75f * s);
    g.setColour(kLineColour);
    // The inset of half the line's width keeps the full stroke inside the image along the straight
    // edges.
    g.drawRoundedRectangle(bounds.reduced(0.5f * s), 10.0f * s, 1.0f * s);

    return image;
}

juce::Image ScaledPicture(const juce::Image& picture, float factor)
{
    // lround takes halves away from zero: a 2x height of 36 at 0.625 is 22.5 and becomes 23.
    const int width = static_cast<int>(std::lround(static_cast<float>(picture.getWidth()) * factor));
    const int height = static_cast<int>(std::lround(static_cast<float>(picture.getHeight()) * factor));
    juce::Image scaled(juce::Image::ARGB, std::max(width, 1), std::max(height, 1), true, juce::SoftwareImageType());
    juce::Graphics g(scaled);
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    // The transform uses the ratio of the real sizes, not factor, so the picture fills the rounded
    // target exactly: 36 rows onto 23 are scaled by about 0.639.
    g.drawImageTransformed(picture,
                           juce::AffineTransform::scale(static_cast<float>(scaled.getWidth()) / picture.getWidth(),
                                                        static_cast<float>(scaled.getHeight()) / picture.getHeight()));
    return scaled;
}

std::vector<Asset> MakeProductAssets()
{
    std::vector<Asset> assets;
    for (const Picture& picture : PicturesAt(1))
        assets.push_back(Encoded(picture));
    // The 2x set is painted once and used twice, as the source of the 125% files and as the 200%
    // files themselves.
    const std::vector<Picture> doubled = PicturesAt(2);
    for (const Picture& picture : doubled)
    {
        // Only the folder is swapped: "200%/drive_top.png" becomes "125%/drive_top.png".
        Picture smaller {"125%" + picture.path.substr(picture.path.find('/')), {}};
        for (const juce::Image& frame : picture.frames)
            smaller.frames.push_back(At125(frame));
        assets.push_back(Encoded(smaller));
    }
    for (const Picture& picture : doubled)
        assets.push_back(Encoded(picture));
    return assets;
}

bool WriteAssets(const std::vector<Asset>& assets, const std::filesystem::path& folder, std::string& report)
{
    for (const Asset& asset : assets)
    {
        const std::filesystem::path file = folder / asset.path;
        std::error_code error;
        // The error code overload does not throw; if the folder could not be made, the stream
        // below fails to open and the file is reported.
        std::filesystem::create_directories(file.parent_path(), error);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(asset.bytes.getData()), static_cast<std::streamsize>(asset.bytes.getSize()));
        if (!out)
        {
            report += "cannot write " + file.string() + "\n";
            return false;
        }
    }
    return true;
}

bool CheckAssets(const std::vector<Asset>& assets, const std::filesystem::path& folder, std::string& report)
{
    // Success is judged by whether the report grew, so text the caller already had in it does not
    // count as a difference.
    const std::size_t before = report.size();
    std::set<std::string> made;
    for (const Asset& asset : assets)
    {
        made.insert(asset.path);
        const std::filesystem::path file = folder / asset.path;
        if (!std::filesystem::exists(file))
            report += "missing: " + asset.path + "\n";
        else if (!SameBytes(file, asset.bytes))
            report += "differs: " + asset.path + "\n";
    }
    for (const char* scaleFolder : kScaleFolders)
    {
        std::error_code error;
        // A scale folder that does not exist gives no entries here; its files are already reported
        // as missing by the loop above.
        for (std::filesystem::directory_iterator it(folder / scaleFolder, error), end; !error && it != end;
             it.increment(error))
        {
            const std::string path = std::string(scaleFolder) + "/" + it->path().filename().string();
            if (made.count(path) == 0)
                report += "not made by the tool: " + path + "\n";
        }
    }
    return report.size() == before;
}
} // namespace assets
