/*
 * Shows a slider as one frame of an image strip, picked by the value of the painted parameter.
 * ParseViewAttributes loads the strips, settles the frame counts and sizes the component; later
 * value changes reach UpdateViewFromModel, which recomputes the frame and repaints when it
 * differs. PaintComponent and hitTest both work from that cached frame number, which counts from
 * 1. An optional marker has its own strip and a fixed rectangle. Frames and markers share one
 * routine that lays colour tints over the picture.
 */
#include "jucevelmoralib/src/widgets/sliders/views/ImageSlider.h"

#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
bool Counts(juce::Colour colour)
{
    return colour.getAlpha() != 0;
}

// trunc(f) within 0..n-1, clamped in floating point first (NaN counts as 0).
int FrameOf(float f, int n)
{
    // The negated test also catches NaN. Both bounds are checked before the cast because
    // converting a float outside the int range is undefined.
    if (!(f > 0.0f))
        return 0;
    if (f > static_cast<float>(n - 1))
        return n - 1;
    return static_cast<int>(f);
}
} // namespace

ImageSlider::ImageSlider(const std::string& name, const ISliderAttribute& attributes,
                         DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds)
    : ISlider(name, attributes, generator, paramIds)
{
}

ImageSlider::~ImageSlider() = default;

const AttributeTable& ImageSlider::GetAttributeTable() const
{
    static const AttributeTable table = [this] {
        AttributeTable t("imageslider", ISlider::GetAttributeTable());
        t.AddMember("image-nb", &ImageSlider::mImageNb, 1);
        t.AddMember("marker-image-nb", &ImageSlider::mMarkerImageNb, 0);
        t.AddMember("marker-x", &ImageSlider::mMarkerX, 0);
        t.AddMember("marker-y", &ImageSlider::mMarkerY, 0);
        t.AddMember("marker-w", &ImageSlider::mMarkerW, 0);
        t.AddMember("marker-h", &ImageSlider::mMarkerH, 0);
        return t;
    }();
    return table;
}

// Takes the frame count from the end of the file name: "knob_64.png" gives 64, and "128.png",
// having no underscore, gives 128. The whole tail must be a number, so "knob_64b.png" throws an
// error naming the attribute. A number too large for int throws std::out_of_range instead.
int ImageSlider::ImageNbFromFileName(const std::string& fileName, const std::string& attribute) const
{
    const std::string stem = stlutils::RemoveExtension(fileName);
    const size_t underscore = stem.rfind('_');
    const std::string tail = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    if (!tail.empty() &&
        (std::isdigit(static_cast<unsigned char>(tail.front())) != 0 || tail.front() == '-' || tail.front() == '+'))
    {
        // from_chars accepts a minus sign but no plus sign, so the plus is skipped by hand.
        const char* first = tail.data() + (tail.front() == '+' ? 1 : 0);
        const char* last = tail.data() + tail.size();
        long long value = 0;
        auto [end, error] = std::from_chars(first, last, value, 10);
        // On overflow from_chars still moves past all the digits, so the end test holds there too
        // and tells a huge number from trailing text.
        if (end == last && (error == std::errc() || error == std::errc::result_out_of_range))
        {
            if (error == std::errc::result_out_of_range || value > INT_MAX || value < INT_MIN)
                throw std::out_of_range("stoi argument out of range");
            return static_cast<int>(value);
        }
    }
    const std::string name = GetNameUtf8();
    THROW_CEXCEPTION((name.empty() ? std::string() : name + ": ") + "Attribute (" + attribute +
                     ") required not defined");
}

void ImageSlider::ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    const Node* style = shared.GetPredefinedStyleNode(node);
    const auto& constants = shared.mDoubleConstants;
    const std::string name = GetNameUtf8();
    const std::string image = XMLUtils::GetRequiredStringAttribute(shared, "image", node, style, name);
    // -1 stands for a missing attribute and makes the file name supply the count.
    mImageNb = XMLUtils::GetOptionalAttributeWithMax<int>("image-nb", node, style, -1, constants, INT_MAX);
    if (mImageNb == -1)
        mImageNb = ImageNbFromFileName(image, "image-nb");
    if (!SetImagePathAndLoad("image", image))
        THROW_CEXCEPTION("Can't find image strip " + image + " for slider " + name);
    // Has to follow both the loading and the frame count, since the size is measured from the
    // image in a way that depends on mImageNb.
    SetSizeFromImage("image");

    const std::string hover = XMLUtils::GetOptionalStringAttribute(shared, "hover-image", node, style, {});
    mHasHoverImage = !hover.empty();
    if (mHasHoverImage && !SetImagePathAndLoad("hover-image", hover))
        THROW_CEXCEPTION("Can't find (hover) image strip " + hover + " for slider " + name);

    const std::string marker = XMLUtils::GetOptionalStringAttribute(shared, "marker-image", node, style, {});
    if (!marker.empty())
    {
        mMarkerImageNb = XMLUtils::GetOptionalAttributeWithMax<int>("marker-image-nb", node, style, -1, constants,
                                                                    INT_MAX);
        if (mMarkerImageNb == -1)
            mMarkerImageNb = ImageNbFromFileName(marker, "marker-image-nb");
        if (!SetImagePathAndLoad("marker-image", marker))
            THROW_CEXCEPTION("Can't find marker image strip " + marker + " for slider " + name);
        mMarkerX = XMLUtils::GetOptionalAttributeWithMax<int>("marker-x", node, style, 0, constants, INT_MAX);
        mMarkerY = XMLUtils::GetOptionalAttributeWithMax<int>("marker-y", node, style, 0, constants, INT_MAX);
        // The first frame file, measured from its header.
        const std::string stem = stlutils::RemoveExtension(marker);
        // Puts the frame number before the extension: "dot_12.png" becomes "dot_121.png".
        const std::string first = stem + "1" + marker.substr(stem.size());
        int w = 0;
        int h = 0;
        DeclarativeUI::IImageSource* images = DeclarativeUI::GetGuiServices().mImages;
        std::string resolved;
        // If the file can't be resolved, w and h stay 0 and become the defaults for the marker
        // size; explicit marker-w and marker-h still apply.
        if (images != nullptr && images->ResolveImageFile(first, resolved, false, false))
            images->GetImageSize(images->GetImagePath(resolved), w, h);
        mMarkerW = XMLUtils::GetOptionalAttributeWithMax<int>("marker-w", node, style, w, constants, INT_MAX);
        mMarkerH = XMLUtils::GetOptionalAttributeWithMax<int>("marker-h", node, style, h, constants, INT_MAX);
    }

    const std::string table = XMLUtils::GetOptionalStringAttribute(shared, "image-mapping-table", node, style, {});
    if (!table.empty())
    {
        std::vector<float> points;
        size_t start = 0;
        // Splits at commas and skips empty items, so "0,,1" gives two points. When no comma is
        // left, the position is capped at the length, the last item is taken and start passes the
        // end, which stops the loop.
        while (start <= table.size())
        {
            const size_t comma = std::min(table.find(',', start), table.size());
            if (comma > start)
                points.push_back(
                    static_cast<float>(ArithmeticExpression::Evaluate(table.substr(start, comma - start), constants)));
            start = comma + 1;
        }
        // The old mapping is dropped first, so a constructor that throws leaves none behind and
        // the frame is then computed linearly.
        mImageMapping.reset();
        mImageMapping = std::make_unique<MappingTools::TablePotardMapping>(points);
        // The negated comparison refuses a NaN first point as well.
        if (!(points.front() >= 0.0f) || points.back() > 1.0f)
            THROW_CEXCEPTION("Can't read attribute image-mapping-table (must be bounded between 0 and 1) for slider " +
                             name);
    }
}

// Turns the value into a frame number from 1 to n. With n = 10, a value of 0.35 gives 3.5, index 3
// and frame 4; a value of 1 gives 10, which FrameOf holds at 9, so frame 10. A painted index
// beyond the entries counts as value 0, and a count of zero or less gives 1.
int ImageSlider::ComputeImageIndex()
{
    const int n = mImageNb;
    if (n <= 0)
        return 1;
    float x = 0.0f;
    if (mParamIdxToPaint < GetEntries().size())
        x = GetParamControllerAt(static_cast<int>(mParamIdxToPaint)).GetValue();
    // Reversal comes before the mapping, so a mapping table sees the reversed value.
    if (mReverse)
        x = 1.0f - x;
    float f = 0.0f;
    if (mImageMapping == nullptr)
        f = static_cast<float>(n) * x;
    else
        f = mImageMapping->NormalizedToMapped(std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f)) * static_cast<float>(n);
    return FrameOf(f, n) + 1;
}

void ImageSlider::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider::UpdateViewFromModel(paramId);
    if (paramId != GetPaintedParamId())
        return;
    if (mImageNb == 0)
    {
        mCurrentImage = 1;
        repaint();
        return;
    }
    const int index = ComputeImageIndex();
    // Many value changes fall within one frame; leaving here saves a repaint for them.
    if (index == mCurrentImage)
        return;
    mCurrentImage = index;
    repaint();
}

// An index beyond the entries is accepted and shows the frame for value 0.
void ImageSlider::SetParamIdxToPaint(std::uint64_t index)
{
    mParamIdxToPaint = index;
    if (index < GetEntries().size())
        UpdateViewFromModel(GetEntries()[index].mParamId);
    // Covers the cases where the update above did not run or ignored its parameter. If it did its
    // work, the numbers match and nothing is repainted twice.
    const int image = ComputeImageIndex();
    if (image != mCurrentImage)
    {
        mCurrentImage = image;
        repaint();
    }
}

void ImageSlider::PaintComponent(juce::Graphics& g)
{
    if (mImageNb <= 0)
        return;
    // drawImage composites with the opacity of the current colour, so an opaque one is set to keep
    // an earlier setting from dimming the frame.
    g.setColour(juce::Colour(0xFFFFFFFFu));
    const std::string role = mHasHoverImage && mIsHovered ? "hover-image" : "image";
    const juce::Image frame = GetImageFromStrip(role, mCurrentImage);
    if (frame.isNull())
        return;
    // No learn tint on a disabled slider that does not react to the mouse.
    const juce::Colour overlay = IsEnabledForMouse() && mParamIdxToPaint < GetEntries().size()
                                     ? GetEntries()[mParamIdxToPaint].mMidiAssignable.GetMidiLearnColour()
                                     : juce::Colour(kUnsetColour);
    DrawImageWithOverlays(g, frame, getLocalBounds(), overlay);
}

// Draws the image once as it is, then again for each visible tint, using its alpha as a mask so
// that transparent parts stay uncoloured. The order matters, as later tints cover earlier ones:
// the caller's overlay, hover, foreground, then the disabled colour.
void ImageSlider::DrawImageWithOverlays(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                                        juce::Colour overlay)
{
    const auto pass = [&](bool tint) {
        // The frame itself through the clip's rectangles when it lands on whole pixels, as the toolkit draws it.
        if (!tint && image.getWidth() > 0 && image.getHeight() > 0 && g.clipRegionIntersects(area) &&
            DrawWholePixelImage(g, image,
                                juce::AffineTransform::scale(
                                    static_cast<float>(area.getWidth()) / static_cast<float>(image.getWidth()),
                                    static_cast<float>(area.getHeight()) / static_cast<float>(image.getHeight()))
                                    .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY()))))
            return;
        // Reached for tints and whenever the direct route declines. The last argument tells
        // drawImage to fill the image's shape with the current colour instead of its pixels.
        g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                    image.getHeight(), tint);
    };
    const auto tintWith = [&](juce::Colour colour) {
        if (!Counts(colour))
            return;
        g.setColour(colour);
        pass(true);
    };
    // Must precede the tints: it uses the colour set by the caller, and each tint replaces that
    // colour.
    pass(false);
    tintWith(overlay);
    if (isEnabled() && IsHovered())
    {
        const FilledDrawable& hover = GetHoverDrawable().Background();
        tintWith(hover.HasOwnColour() ? hover.GetColour() : juce::Colour(kUnsetColour));
    }
    tintWith(Foreground().GetColour());
    if (!isEnabled())
        tintWith(mDisableColour);
}

juce::Rectangle<int> ImageSlider::GetMarkerRect() const
{
    const float s = GetZoom();
    // Scales by the zoom and truncates: 7 at zoom 1.5 gives 10. The clamp keeps huge products
    // within int, and a result that is not finite becomes 0.
    const auto scaled = [s](std::int32_t v) {
        const float f = static_cast<float>(v) * s;
        return std::isfinite(f) ? static_cast<int>(std::clamp(f, -1.0e9f, 1.0e9f)) : 0;
    };
    return {scaled(mMarkerX), scaled(mMarkerY), scaled(mMarkerW), scaled(mMarkerH)};
}

void ImageSlider::DrawMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay, std::int32_t)
{
    const int m = mMarkerImageNb;
    if (m <= 0)
        return;
    // The alpha of this colour sets the opacity of the marker when drawImage draws it untinted.
    g.setColour(colour);
    // The value is used directly, without mReverse or the mapping table. With m = 8, 0.5 gives
    // index 4, so strip frame 5.
    const int k = FrameOf(static_cast<float>(m) * value, m);
    const juce::Image frame = GetImageFromStrip("marker-image", k + 1);
    if (frame.isNull())
        return;
    DrawImageWithOverlays(g, frame, GetMarkerRect(), overlay);
}

void ImageSlider::RepaintRange(float, float)
{
    // The marker changes its picture but not its place, so the whole rectangle is repainted
    // whatever the range.
    repaint(GetMarkerRect());
}

bool ImageSlider::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    // When this is set the whole component counts as hit and no pixel is examined.
    if (mAlphaHitTest)
        return true;
    const juce::Image frame = GetImageFromStrip("image", mCurrentImage);
    // Without a picture to test against, the slider still takes the mouse over its whole area.
    if (frame.isNull())
        return true;
    const double w = getWidth();
    const double h = getHeight();
    if (w <= 0.0 || h <= 0.0)
        return false;
    // Converts component coordinates to frame pixels: a frame 64 wide shown at 32 maps x = 10 to
    // 20. The size test above rules out division by zero.
    const double fx = static_cast<double>(frame.getWidth()) / w * x;
    const double fy = static_cast<double>(frame.getHeight()) / h * y;
    if (!(fx >= 0.0) || !(fy >= 0.0) || fx >= frame.getWidth() || fy >= frame.getHeight())
        return false;
    // Pixels below an alpha of 64, about a quarter of full opacity, let the mouse through, so
    // faint edges do not react.
    return frame.getPixelAt(static_cast<int>(fx), static_cast<int>(fy)).getAlpha() >= 64;
}

void ImageSlider::SetSizeFromImage(const std::string& role)
{
    int w = 0;
    int h = 0;
    if (mImageNb <= 1)
        GetImageSize(role, w, h);
    else
        GetImageStripFrameSize("image", 1, w, h);
    // A width or height already set is kept, each on its own; the image fills in a dimension that
    // is still zero.
    setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : w, getHeight() > 0 ? getHeight() : h);
}

void ImageSlider::mouseEnter(const juce::MouseEvent& e)
{
    // Set before the base handler, so code run from there already sees the new hover state;
    // mouseExit keeps the same order.
    mIsHovered = true;
    ISlider::mouseEnter(e);
}

void ImageSlider::mouseExit(const juce::MouseEvent& e)
{
    mIsHovered = false;
    ISlider::mouseExit(e);
}
} // namespace JuceVelmoraLib
