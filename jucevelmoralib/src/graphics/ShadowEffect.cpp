/*
 * Reads shadow settings from XML and paints drop or inner shadows for paths, rectangles and
 * ellipses. Each draw call first has MakeFrame work out the logical area to paint and the size of
 * its mask in physical pixels, then fills a single-channel mask and colours it. Paths are
 * rasterised, blurred and cut by their own shape, and the tinted result is kept in a per-thread
 * cache; rectangles and ellipses get their mask from a formula at each pixel and are not cached. A
 * drop shadow is kept outside the shape and an inner one inside it.
 */
#include "jucevelmoralib/src/graphics/ShadowEffect.h"

#include "jucevelmoralib/src/graphics/ShadowMask.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace JuceVelmoraLib
{
namespace
{
// Area, offsets and radius are in logical pixels; width and height are the mask's size in physical
// pixels. The radius is a whole number held as a float.
struct MaskFrame
{
    juce::Rectangle<int> area;
    float physicalScale = 1.0f;
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
    float radius = 0.0f;
};

// The area a shadow of the shape's bounds paints into, or false when it is too small to draw.
bool MakeFrame(const ShadowEffect& effect, juce::Graphics& g, juce::Rectangle<float> bounds, float scale,
               MaskFrame& frame)
{
    const int r = effect.RadiusInPixels(scale);
    frame.radius = static_cast<float>(r);
    frame.offsetX = effect.OffsetInPixels(effect.mOffsetX, scale);
    frame.offsetY = effect.OffsetInPixels(effect.mOffsetY, scale);
    const auto shape = bounds.getSmallestIntegerContainer();
    auto area = shape.translated(frame.offsetX, frame.offsetY).expanded(r + 1);
    // The clip is widened by the blur's reach, because shape parts just outside it still darken
    // pixels inside it.
    area = area.getIntersection(g.getClipBounds().expanded(r + 1));
    // An inner shadow is strongest where the moved shape has left the original. With a shape from
    // 0 to 100, an offset of 20 and a radius of 4, the area would start at 15 and miss the first
    // pixels; the union brings them back, even beyond the clip.
    if (effect.mInner)
        area = area.getUnion(shape);
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return false;
    frame.area = area;
    // The lower bound matters because the mask functions divide by this scale.
    frame.physicalScale = std::max(g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    frame.width = std::max(1, static_cast<int>(std::ceil(static_cast<float>(area.getWidth()) * frame.physicalScale)));
    frame.height = std::max(1, static_cast<int>(std::ceil(static_cast<float>(area.getHeight()) * frame.physicalScale)));
    return true;
}

juce::AffineTransform MaskTransform(const MaskFrame& frame, int dx, int dy)
{
    // Moves first and scales after, so the shift is in logical pixels: with the area at x = 10, dx
    // = 3 and scale 2, a point at 15 lands on mask column 16.
    return juce::AffineTransform::translation(static_cast<float>(dx - frame.area.getX()),
                                              static_cast<float>(dy - frame.area.getY()))
        .scaled(frame.physicalScale);
}

juce::Image Coverage(const MaskFrame& frame, const juce::Path& path, int dx, int dy)
{
    juce::Image image(juce::Image::SingleChannel, frame.width, frame.height, true);
    juce::Graphics mg(image);
    mg.setColour(juce::Colours::white);
    mg.fillPath(path, MaskTransform(frame, dx, dy));
    return image;
}

// Keeps the shadow outside the shape (drop) or inside it (inner), given the shape's coverage.
void CutByShape(juce::Image& mask, const juce::Image& shape, bool inner)
{
    juce::Image::BitmapData m(mask, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData c(shape, juce::Image::BitmapData::readOnly);
    // The kept share is the coverage itself for an inner shadow and 255 minus the coverage for a
    // drop shadow, so antialiased edge pixels keep a part of both.
    const int flip = inner ? 0 : 255;
    const int sign = inner ? 1 : -1;
    for (int y = 0; y < m.height; ++y)
    {
        uint8_t* value = m.getLinePointer(y);
        const uint8_t* cover = c.getLinePointer(y);
        // Single-channel planes are packed: 16-bit lanes the compiler vectorises, with t / 255 as
        // (t + 1 + (t >> 8)) >> 8, exact for every t a product of two bytes plus 127 can reach.
        if (m.pixelStride == 1 && c.pixelStride == 1)
        {
            for (int x = 0; x < m.width; ++x)
            {
                const auto keep = static_cast<std::uint16_t>(flip + sign * cover[x]);
                // The largest t is 255 * 255 + 127 = 65152, and the sum on the next line then
                // reaches 65407, so 16 bits suffice. A value of 200 with keep 128 gives t = 25727
                // and a result of 100.
                const auto t = static_cast<std::uint16_t>(value[x] * keep + 127);
                value[x] = static_cast<uint8_t>(static_cast<std::uint16_t>(t + 1 + (t >> 8)) >> 8);
            }
            continue;
        }
        for (int x = 0; x < m.width; ++x, value += m.pixelStride, cover += c.pixelStride)
            *value = static_cast<uint8_t>((*value * (flip + sign * *cover) + 127) / 255);
    }
}

void Invert(juce::Image& mask)
{
    juce::Image::BitmapData data(mask, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
    {
        uint8_t* value = data.getLinePointer(y);
        for (int x = 0; x < data.width; ++x, value += data.pixelStride)
            *value = static_cast<uint8_t>(255 - *value);
    }
}

// Coverage in [0, 1] of a pixel of the given width centred at x by the span [lo, hi].
float SpanCoverage(float x, float pixel, float lo, float hi)
{
    // A pixel of width 1 centred at 10.5 against the span [10.25, 20] overlaps from 10.25 to 11,
    // which is 0.75. Without overlap b - a is negative and the clamp returns 0.
    const float a = std::max(lo, x - pixel * 0.5f);
    const float b = std::min(hi, x + pixel * 0.5f);
    return std::clamp((b - a) / pixel, 0.0f, 1.0f);
}

// A Gaussian blur of the span [lo, hi] read at x.
float BlurredSpan(float x, float lo, float hi, float sigma)
{
    // The integral of a Gaussian over the span, so no neighbouring pixels are read. Deep inside a
    // wide span it nears 1, and at an edge it is about 0.5. Sigma must be above zero.
    const float k = 1.0f / (sigma * std::sqrt(2.0f));
    return 0.5f * (std::erf((hi - x) * k) - std::erf((lo - x) * k));
}

// Fills the mask from a function of the logical position of each pixel's centre.
juce::Image MaskFromFunction(const MaskFrame& frame, const std::function<float(float, float)>& alphaAt)
{
    // Left uncleared, since the loops below write all its pixels.
    juce::Image image(juce::Image::SingleChannel, frame.width, frame.height, false);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < frame.height; ++y)
    {
        // Adding 0.5 before dividing picks the pixel's centre: row 3 at scale 2 with the area at y
        // = 10 reads y = 11.75.
        const float py = static_cast<float>(frame.area.getY()) + (static_cast<float>(y) + 0.5f) / frame.physicalScale;
        for (int x = 0; x < frame.width; ++x)
        {
            const float px = static_cast<float>(frame.area.getX()) +
                             (static_cast<float>(x) + 0.5f) / frame.physicalScale;
            const float a = std::clamp(alphaAt(px, py), 0.0f, 1.0f);
            *data.getPixelPointer(x, y) = static_cast<uint8_t>(a * 255.0f + 0.5f);
        }
    }
    return image;
}
// Painted path shadows kept for the next paint of the same shadow: most repaints of a widget change its value,
// not the shapes that cast its shadows. The painting thread's own; the least recently used entry goes first.
class PathShadowCache
{
public:
    // Whatever changes the finished pixels has to be in the key, or a stale shadow is painted. The
    // colour belongs here because the stored images are already tinted. The defaulted comparison
    // matches floats exactly, so a tiny change of scale is a miss.
    struct Key
    {
        std::uint64_t mPathHash = 0;
        juce::Rectangle<int> mArea;
        float mPhysicalScale = 0.0f;
        int mWidth = 0;
        int mHeight = 0;
        int mOffsetX = 0;
        int mOffsetY = 0;
        float mRadius = 0.0f;
        bool mInner = false;
        juce::uint32 mColour = 0;
        bool operator==(const Key&) const = default;
    };

    // One cache per thread, so the lookups need no lock.
    static PathShadowCache& Get()
    {
        thread_local PathShadowCache cache;
        return cache;
    }

    // A miss returns an invalid image, which the caller tests with isValid. A hit shares its
    // pixels with the cached entry, as juce::Image is a reference-counted handle, so the result
    // must not be drawn into.
    juce::Image Find(const Key& key)
    {
        for (Entry& entry : mEntries)
            if (entry.mKey == key)
            {
                entry.mUsed = ++mClock;
                return entry.mImage;
            }
        return {};
    }

    // Adds without looking for an equal key, so callers store only after Find has missed.
    void Store(const Key& key, const juce::Image& image)
    {
        // A large shadow is rare and would crowd out the small ones.
        constexpr size_t kMaxCachedPixels = 512 * 512;
        // At most 32 shadows and 4 MB of pixels.
        constexpr size_t kEntries = 32;
        // Counted in pixels: 1048576 in total, room for four shadows of the largest size accepted.
        constexpr size_t kMaxTotalPixels = size_t(1) << 20;
        const size_t pixels = static_cast<size_t>(image.getWidth()) * static_cast<size_t>(image.getHeight());
        if (pixels > kMaxCachedPixels)
            return;
        const auto oldest = [this] {
            return std::min_element(mEntries.begin(), mEntries.end(),
                                    [](const Entry& a, const Entry& b) { return a.mUsed < b.mUsed; });
        };
        // Evicts until both limits hold. An image that passed the size check fits an empty cache,
        // so the loop ends at the latest when no entry is left. The victim's pixels are subtracted
        // before the erase, which invalidates the iterator.
        while (!mEntries.empty() && (mEntries.size() >= kEntries || mPixels + pixels > kMaxTotalPixels))
        {
            const auto victim = oldest();
            mPixels -= PixelsOf(victim->mImage);
            mEntries.erase(victim);
        }
        mEntries.push_back({key, image, ++mClock});
        mPixels += pixels;
    }

    void Clear()
    {
        // The pixel count must stay the sum over the entries; left standing, it would make later
        // stores evict for space nobody uses.
        mEntries.clear();
        mPixels = 0;
    }

private:
    static size_t PixelsOf(const juce::Image& image)
    {
        return static_cast<size_t>(image.getWidth()) * static_cast<size_t>(image.getHeight());
    }

    struct Entry
    {
        Key mKey;
        juce::Image mImage;
        std::uint64_t mUsed = 0;
    };
    std::vector<Entry> mEntries;
    std::uint64_t mClock = 0;
    size_t mPixels = 0;
};

// FNV-1a over the path's elements, their points and its winding rule.
std::uint64_t HashPath(const juce::Path& path)
{
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
        {
            // Bytes are taken by shifting, lowest first, so the result does not depend on the
            // machine's byte order.
            hash ^= (value >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    };
    // Hashes the bit pattern, so 0.0 and -0.0 count as different; that costs at most a cache miss.
    const auto mixFloat = [&mix](float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        mix(bits);
    };
    // The same outline can fill differently under the other winding rule, so the rule is part of
    // the hash.
    mix(path.isUsingNonZeroWinding() ? 1u : 0u);
    for (juce::Path::Iterator it(path); it.next();)
    {
        mix(static_cast<std::uint32_t>(it.elementType));
        for (const float value : {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3})
            mixFloat(value);
    }
    return hash;
}

// One piece of an offset text, evaluated and truncated; a value no int holds is refused as the readers do.
int32_t OffsetPiece(const std::string& piece, const std::string& name, const DoubleConstants& constants)
{
    // The range test has to come before the conversion, as turning a double into an int that
    // cannot hold it is undefined in C++.
    const double value = ArithmeticExpression::Evaluate(piece, constants);
    if (!XMLUtils::IsInConversionRange<int>(value))
        THROW_CEXCEPTION("attribute " + name + " too big: " + XMLUtils::FixedText(value) + " (max " +
                         std::to_string(std::numeric_limits<int>::max()) + ")");
    return XMLUtils::ConvertEvaluatedValue<int>(value);
}
} // namespace

// The enabled flag is assigned on every call, while a missing colour, radius or offset leaves the
// effect's present value in place. An offset that cannot be used throws, after the flag, colour
// and radius have been set.
void ShadowEffect::InitFromXML(ShadowEffect& effect, const Node* node, const Node* fallback, const BasicShared& context,
                               const std::string& prefix)
{
    const auto& constants = context.mDoubleConstants;
    effect.mEnabled = XMLUtils::GetOptionalBoolAttribute(prefix + "shadow", node, fallback, false, constants);
    if (const auto* colour = XMLUtils::FindAttribute(prefix + "shadow-color", node, fallback))
        effect.mColour = AColour::GetColourFromAttribute(colour, context);
    if (const auto radius = XMLUtils::GetOptionalValueWithMax<float>(prefix + "shadow-radius", node, fallback,
                                                                     constants, std::numeric_limits<float>::max()))
        effect.mRadius = *radius;

    const std::string offsetName = prefix + "shadow-offset";
    const auto* offset = XMLUtils::FindAttribute(offsetName, node, fallback);
    if (offset == nullptr)
        return;
    const std::string text = XMLUtils::ResolveConstants(context, std::string(offset->value(), offset->value_size()));
    if (text.empty())
        return;
    std::vector<std::string> pieces;
    size_t start = 0;
    // For "3,4" the first comma is at 1 and gives "3"; the next search finds none, min turns that
    // into the length 3 and gives "4", and start = 4 ends the loop. Empty pieces are dropped, so
    // "3,,4" also yields two pieces, while "3," yields one and is refused below.
    while (start <= text.size())
    {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (pieces.size() != 2)
        THROW_CEXCEPTION("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"" + text + "\".");
    // Both pieces are evaluated before either is stored, so a bad y does not leave a new x beside
    // an old y.
    const int32_t x = OffsetPiece(pieces[0], offsetName, constants);
    const int32_t y = OffsetPiece(pieces[1], offsetName, constants);
    effect.mOffsetX = x;
    effect.mOffsetY = y;
}

void ShadowEffect::InitDropShadowFromXML(ShadowEffect& effect, const Node* node, const Node* fallback,
                                         const BasicShared& context, const std::string& prefix)
{
    // The prefixes chain: "label-" leads to names such as "label-drop-shadow-radius".
    InitFromXML(effect, node, fallback, context, prefix + "drop-");
}

void ShadowEffect::InitInnerShadowFromXML(ShadowEffect& effect, const Node* node, const Node* fallback,
                                          const BasicShared& context, const std::string& prefix)
{
    InitFromXML(effect, node, fallback, context, prefix + "inner-");
}

int ShadowEffect::RadiusInPixels(float scale) const
{
    // Truncates, so 2.5 at scale 1.5 gives 3. The negated test sends NaN to 0 along with zero and
    // negative values, and the cap is compared as a float before the cast, so a huge radius cannot
    // overflow the int.
    const float r = mRadius * scale;
    if (!(r > 0.0f))
        return 0;
    return r >= static_cast<float>(kMaxPixels) ? kMaxPixels : static_cast<int>(r);
}

int ShadowEffect::OffsetInPixels(int32_t offset, float scale)
{
    const float o = static_cast<float>(offset) * scale;
    // Too large offsets keep their sign at the limit; NaN fails all three comparisons and becomes
    // 0. Others truncate towards zero: -3 at scale 1.5 gives -4.
    if (!(std::abs(o) < static_cast<float>(kMaxPixels)))
        return o < 0.0f ? -kMaxPixels : (o > 0.0f ? kMaxPixels : 0);
    return static_cast<int>(o);
}

bool ShadowEffect::Draws(float scale) const
{
    // A radius that truncates to 0 draws nothing, so an enabled shadow of radius 0.8 at scale 1
    // stays invisible.
    return mEnabled && mColour.getAlpha() != 0 && RadiusInPixels(scale) >= 1;
}

void ShadowEffect::DrawForPath(juce::Graphics& g, const juce::Path& path, float scale) const
{
    MaskFrame frame;
    if (!Draws(scale) || path.isEmpty() || !MakeFrame(*this, g, path.getBounds(), scale, frame))
        return;

    // Built after MakeFrame because it holds the frame's derived values. The path is walked for
    // its hash on a hit too; what a hit saves is the rasterising, blur and tint.
    const PathShadowCache::Key key {HashPath(path), frame.area,    frame.physicalScale, frame.width, frame.height,
                                    frame.offsetX,  frame.offsetY, frame.radius,        mInner,      mColour.getARGB()};
    PathShadowCache& cache = PathShadowCache::Get();
    juce::Image tinted = cache.Find(key);
    if (!tinted.isValid())
    {
        // Kept unblurred for the cut at the end. The mask below therefore needs pixels of its own,
        // hence createCopy: a plain image copy would share them and the blur would spoil the
        // shape.
        const juce::Image shape = Coverage(frame, path, 0, 0);
        // Without an offset the cast shape is the shape itself: rendered once.
        juce::Image mask = frame.offsetX == 0 && frame.offsetY == 0
                               ? shape.createCopy()
                               : Coverage(frame, path, frame.offsetX, frame.offsetY);
        // An inner shadow is cast by the surroundings of the shape, so the mask is turned round
        // before the blur lets it spill inwards.
        if (mInner)
            Invert(mask);
        // The mask is in physical pixels, so a radius of 4 at scale 2 blurs by 8. The cut follows
        // the blur, since it trims what the blur has spread over the wrong side of the edge.
        ShadowMask::Blur(mask, frame.radius * frame.physicalScale);
        CutByShape(mask, shape, mInner);
        tinted = ShadowMask::Tint(mask, mColour);
        cache.Store(key, tinted);
    }
    ShadowMask::DrawTinted(g, tinted, frame.area, frame.physicalScale);
}

void ShadowEffect::ClearCachedShadows()
{
    // Empties the calling thread's cache; those of other threads stay as they are.
    PathShadowCache::Get().Clear();
}

void ShadowEffect::DrawForRectangle(juce::Graphics& g, juce::Rectangle<float> rectangle, float scale) const
{
    MaskFrame frame;
    if (!Draws(scale) || rectangle.isEmpty() || !MakeFrame(*this, g, rectangle, scale, frame))
        return;

    // Taken from the unscaled radius, unlike the path's blur, because the function below is given
    // logical positions.
    const float sigma = ShadowMask::SigmaForRadius(frame.radius);
    const float pixel = 1.0f / frame.physicalScale;
    const auto cast = rectangle.translated(static_cast<float>(frame.offsetX), static_cast<float>(frame.offsetY));
    const bool inner = mInner;
    // A blurred rectangle is the product of a blurred span in x and one in y. Where the shadow is
    // 0.4 and the shape does not cover the pixel, a drop shadow paints 0.4 and an inner one 0.
    const auto mask = MaskFromFunction(frame, [&](float x, float y) {
        const float shadow = BlurredSpan(x, cast.getX(), cast.getRight(), sigma) *
                             BlurredSpan(y, cast.getY(), cast.getBottom(), sigma);
        const float cover = SpanCoverage(x, pixel, rectangle.getX(), rectangle.getRight()) *
                            SpanCoverage(y, pixel, rectangle.getY(), rectangle.getBottom());
        return inner ? (1.0f - shadow) * cover : shadow * (1.0f - cover);
    });
    ShadowMask::Paint(g, mask, frame.area, frame.physicalScale, mColour);
}

void ShadowEffect::DrawForEllipse(juce::Graphics& g, juce::Rectangle<float> rectangle, float scale) const
{
    MaskFrame frame;
    // The empty test also keeps both half-axes above zero, which the distance below divides by.
    if (!Draws(scale) || rectangle.isEmpty() || !MakeFrame(*this, g, rectangle, scale, frame))
        return;

    const float sigma = ShadowMask::SigmaForRadius(frame.radius);
    const float pixel = 1.0f / frame.physicalScale;
    const float a = rectangle.getWidth() * 0.5f;
    const float b = rectangle.getHeight() * 0.5f;
    const auto centre = rectangle.getCentre();
    const auto castCentre = centre.translated(static_cast<float>(frame.offsetX), static_cast<float>(frame.offsetY));
    // Signed distance to the ellipse along the ray from its centre: a radial falloff.
    const auto distance = [a, b](float dx, float dy) {
        const float along = std::sqrt(dx * dx + dy * dy);
        // k is 1 on the ellipse, and along / k is the ray's length up to it. With a = 4 and b = 2
        // the point (6, 0) has k = 1.5 and lies 6 - 4 = 2 outside; inside, the result is negative.
        // At the centre k is 0, so the shorter half-axis stands in for the division.
        const float k = std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
        if (k <= 0.0f)
            return -std::min(a, b);
        return along - along / k;
    };
    const float k = 1.0f / (sigma * std::sqrt(2.0f));
    const bool inner = mInner;
    const auto mask = MaskFromFunction(frame, [&](float x, float y) {
        // Treats the edge as straight across the ray: 0.5 on the ellipse, nearing 1 deep inside
        // and 0 far outside. The distance is taken from the moved centre, and the coverage below
        // from the original one.
        const float shadow = 0.5f * std::erfc(distance(x - castCentre.x, y - castCentre.y) * k);
        // Ramps over one physical pixel: full coverage half a pixel inside the edge, 0.5 on it,
        // none half a pixel outside.
        const float cover = std::clamp(0.5f - distance(x - centre.x, y - centre.y) / pixel, 0.0f, 1.0f);
        return inner ? (1.0f - shadow) * cover : shadow * (1.0f - cover);
    });
    ShadowMask::Paint(g, mask, frame.area, frame.physicalScale, mColour);
}
} // namespace JuceVelmoraLib
