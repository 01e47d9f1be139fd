#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"
#include "jucevelmoralib/src/graphics/SoftwareRendererState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <mutex>
#include <vector>

namespace JuceVelmoraLib
{
namespace
{
using SoftwareState = SoftwareRendering::SavedState;
using SoftwareRendering::StateOf;

bool IsWhole(float value)
{
    return std::abs(value - std::round(value)) < 1.0e-4f;
}

bool IsWhole(juce::Rectangle<float> r)
{
    return IsWhole(r.getX()) && IsWhole(r.getY()) && IsWhole(r.getRight()) && IsWhole(r.getBottom());
}
// The longest run of true values, as its start and its length.
std::pair<int, int> LongestRun(const std::vector<bool>& values)
{
    std::pair<int, int> best {0, 0};
    for (int start = 0, i = 0; i <= static_cast<int>(values.size()); ++i)
        if (i == static_cast<int>(values.size()) || !values[static_cast<size_t>(i)])
        {
            if (i - start > best.second)
                best = {start, i - start};
            start = i + 1;
        }
    return best;
}

// The rows and the columns of an ARGB image that are opaque all along, as two rectangles of the image.
juce::RectangleList<int> ScanOpaqueArea(const juce::Image& image)
{
    juce::RectangleList<int> area;
    if (image.getFormat() != juce::Image::ARGB)
        return area;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    std::vector<bool> rows(static_cast<size_t>(pixels.height), true);
    std::vector<bool> columns(static_cast<size_t>(pixels.width), true);
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*>(pixels.getLinePointer(y));
        for (int x = 0; x < pixels.width; ++x)
            if (line[x].getAlpha() != 255)
            {
                rows[static_cast<size_t>(y)] = false;
                columns[static_cast<size_t>(x)] = false;
            }
    }
    const auto [top, height] = LongestRun(rows);
    const auto [left, width] = LongestRun(columns);
    if (height > 0)
        area.add({0, top, pixels.width, height});
    if (width > 0)
        area.add({left, 0, width, pixels.height});
    return area;
}

// Where each image's pixels are opaque, found once per pixel data and forgotten when the data goes.
class OpacityCache : private juce::ImagePixelData::Listener
{
public:
    ~OpacityCache() override
    {
        const std::lock_guard lock(mMutex);
        for (const Entry& entry : mEntries)
            entry.mData->listeners.remove(this);
    }

    // The rows and the columns that are opaque all along, as two rectangles of the image (one when it is all
    // opaque); empty for anything else.
    juce::RectangleList<int> OpaqueArea(const juce::Image& image)
    {
        juce::ImagePixelData* data = image.getPixelData();
        if (data == nullptr)
            return {};
        if (data->pixelFormat == juce::Image::RGB)
            return image.getBounds();
        // A picture held by nothing else (a strip's frame made for one paint) is not worth a scan.
        if (data->getReferenceCount() <= 1)
            return {};
        const std::lock_guard lock(mMutex);
        for (const Entry& entry : mEntries)
            if (entry.mData == data)
                return entry.mOpaque;
        if (mEntries.size() >= kMaxEntries)
        {
            mEntries.front().mData->listeners.remove(this);
            mEntries.erase(mEntries.begin());
        }
        mEntries.push_back({data, ScanOpaqueArea(image)});
        data->listeners.add(this);
        return mEntries.back().mOpaque;
    }

private:
    struct Entry
    {
        juce::ImagePixelData* mData;
        juce::RectangleList<int> mOpaque;
    };
    static constexpr size_t kMaxEntries = 32;

    void imageDataChanged(juce::ImagePixelData* data) override { Forget(data); }
    void imageDataBeingDeleted(juce::ImagePixelData* data) override { Forget(data); }
    void Forget(juce::ImagePixelData* data)
    {
        const std::lock_guard lock(mMutex);
        mEntries.erase(
            std::remove_if(mEntries.begin(), mEntries.end(), [&](const Entry& entry) { return entry.mData == data; }),
            mEntries.end());
        data->listeners.remove(this);
    }

    std::mutex mMutex;
    std::vector<Entry> mEntries;
};

OpacityCache& Opacity()
{
    static OpacityCache cache;
    return cache;
}

// What a scaled picture is drawn from: the scale and the fraction of a device pixel left of the offset, and the
// renderer's resampling.
struct ScaledKey
{
    juce::ImagePixelData* data;
    float scaleX;
    float scaleY;
    float offsetX;
    float offsetY;
    int quality;
    bool operator==(const ScaledKey&) const = default;
};

// Each picture drawn scaled onto whole device pixels, scaled once and kept: one copy per image and scale (so per
// zoom and display scale), with its opaque rows and columns, forgotten when the image's data changes or goes and
// the oldest first when the copies pass their budget.
class ScaledCache : private juce::ImagePixelData::Listener
{
public:
    struct Scaled
    {
        juce::Image image;
        juce::RectangleList<int> opaque;
    };

    ~ScaledCache() override
    {
        const std::lock_guard lock(mMutex);
        for (const Entry& entry : mEntries)
            entry.key.data->listeners.remove(this);
    }

    // The copy of image that drawing it under relative (a scale and a fraction of a pixel) onto a clear
    // picture of width by height gives; none for a picture held by nothing else.
    std::optional<Scaled> Get(const juce::Image& image, const juce::AffineTransform& relative, int width, int height,
                              juce::Graphics::ResamplingQuality quality)
    {
        juce::ImagePixelData* data = image.getPixelData();
        if (data == nullptr || data->getReferenceCount() <= 1 || width <= 0 || height <= 0 ||
            static_cast<std::int64_t>(width) * height > kBudgetPixels / 4)
            return std::nullopt;
        const ScaledKey key {data,           relative.mat00, relative.mat11,
                             relative.mat02, relative.mat12, static_cast<int>(quality)};
        const std::lock_guard lock(mMutex);
        for (const Entry& entry : mEntries)
            if (entry.key == key && entry.scaled.image.getWidth() == width && entry.scaled.image.getHeight() == height)
                return entry.scaled;
        juce::Image copy(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            juce::Graphics g(copy);
            g.setImageResamplingQuality(quality);
            g.drawImageTransformed(image, relative);
        }
        Scaled scaled {copy, width * height >= kScannedPixels ? ScanOpaqueArea(copy) : juce::RectangleList<int>()};
        mPixels += static_cast<std::int64_t>(width) * height;
        while (mPixels > kBudgetPixels && !mEntries.empty())
            Drop(mEntries.begin());
        const bool listened = std::any_of(mEntries.begin(), mEntries.end(),
                                          [&](const Entry& entry) { return entry.key.data == data; });
        mEntries.push_back({key, scaled});
        if (!listened)
            data->listeners.add(this);
        return scaled;
    }

    // Images this large are worth knowing the opaque parts of.
    static constexpr int kScannedPixels = 128 * 128;

    void Clear()
    {
        const std::lock_guard lock(mMutex);
        while (!mEntries.empty())
            Drop(mEntries.end() - 1);
    }
    std::int64_t Pixels()
    {
        const std::lock_guard lock(mMutex);
        return mPixels;
    }

private:
    struct Entry
    {
        ScaledKey key;
        Scaled scaled;
    };
    // About 64 MB of copies.
    static constexpr std::int64_t kBudgetPixels = 16 * 1024 * 1024;

    void Drop(std::vector<Entry>::iterator at)
    {
        juce::ImagePixelData* data = at->key.data;
        mPixels -= static_cast<std::int64_t>(at->scaled.image.getWidth()) * at->scaled.image.getHeight();
        mEntries.erase(at);
        if (std::none_of(mEntries.begin(), mEntries.end(), [&](const Entry& entry) { return entry.key.data == data; }))
            data->listeners.remove(this);
    }
    void imageDataChanged(juce::ImagePixelData* data) override { Forget(data); }
    void imageDataBeingDeleted(juce::ImagePixelData* data) override { Forget(data); }
    void Forget(juce::ImagePixelData* data)
    {
        const std::lock_guard lock(mMutex);
        for (auto at = mEntries.begin(); at != mEntries.end();)
            if (at->key.data == data)
            {
                mPixels -= static_cast<std::int64_t>(at->scaled.image.getWidth()) * at->scaled.image.getHeight();
                at = mEntries.erase(at);
            }
            else
                ++at;
        data->listeners.remove(this);
    }

    std::mutex mMutex;
    std::vector<Entry> mEntries;
    std::int64_t mPixels = 0;
};

ScaledCache& ScaledCopies()
{
    static ScaledCache cache;
    return cache;
}
} // namespace

void ForgetScaledCopies()
{
    ScaledCopies().Clear();
}

std::int64_t ScaledCopyPixels()
{
    return ScaledCopies().Pixels();
}

bool FillWholePixelRect(juce::Graphics& g, juce::Rectangle<float> area)
{
    const SoftwareState* state = StateOf(g);
    if (state == nullptr || state->transform.isRotated || !IsWhole(area))
        return false;
    if (!state->transform.isOnlyTranslated && !IsWhole(area.transformedBy(state->transform.complexTransform)))
        return false;
    // The whole-pixel rectangle's own path: the clip's rectangles, no edge table for a colour or a gradient.
    g.fillRect(area.toNearestInt());
    return true;
}

// A transform that only moves, within the renderer's tolerance.
static bool IsPlainTranslation(const juce::AffineTransform& t)
{
    constexpr float kTolerance = 0.002f;
    return std::abs(t.mat01) < kTolerance && std::abs(t.mat10) < kTolerance && std::abs(t.mat00 - 1.0f) < kTolerance &&
           std::abs(t.mat11 - 1.0f) < kTolerance;
}

namespace
{
// Copies the rectangles of image, placed at (tx, ty), into the target's pixels: what blending opaque pixels
// over any others gives.
void CopyOpaquePixels(const juce::Image& target, const juce::Image& image, const juce::RectangleList<int>& copied,
                      int tx, int ty)
{
    const juce::Image::BitmapData dest(target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source(image, juce::Image::BitmapData::readOnly);
    for (const juce::Rectangle<int>& r : copied)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            std::memcpy(dest.getPixelPointer(r.getX(), y), source.getPixelPointer(r.getX() - tx, y - ty),
                        static_cast<size_t>(r.getWidth()) * sizeof(juce::PixelARGB));
}

// Draws image at the whole device pixel (tx, ty) through the clip's rectangles; opaque, where given, holds
// the image's opaque rectangles, copied instead of blended.
void DrawPlacedImage(SoftwareState& state, const juce::Image& image, int tx, int ty,
                     const juce::RectangleList<int>* opaque)
{
    const juce::Rectangle<int> area =
        juce::Rectangle<int>(tx, ty, image.getWidth(), image.getHeight()).getIntersection(state.getMaximumBounds());
    if (area.isEmpty())
        return;
    const SoftwareState::BaseRegionType::Ptr target(new SoftwareState::RectangleListRegionType(area));
    SoftwareState::BaseRegionType::Ptr clipped = state.clip->applyClipTo(target);
    if (clipped == nullptr)
        return;
    const auto* rectangles = dynamic_cast<const SoftwareState::RectangleListRegionType*>(clipped.get());
    if (opaque != nullptr && !opaque->isEmpty() && rectangles != nullptr &&
        state.image.getFormat() == juce::Image::ARGB && image.getFormat() == juce::Image::ARGB)
    {
        juce::RectangleList<int> copied(*opaque);
        copied.offsetAll(tx, ty);
        copied.clipTo(rectangles->clip);
        if (!copied.isEmpty())
        {
            CopyOpaquePixels(state.image, image, copied, tx, ty);
            juce::RectangleList<int> rest(rectangles->clip);
            rest.subtract(copied);
            if (rest.isEmpty())
                return;
            clipped = new SoftwareState::RectangleListRegionType(rest);
        }
    }
    clipped->renderImageUntransformed(state, image, state.fillType.colour.getAlpha(), tx, ty, false);
}

// The whole device pixel the image's origin lands on under the context's transform and the given one, as the
// renderer rounds it; nothing when the two transforms do more than move it or move it by a fraction the
// renderer would resample.
std::optional<juce::Point<int>> WholePixelPlacement(const SoftwareState& state, const juce::AffineTransform& transform)
{
    const juce::AffineTransform t = state.transform.getTransformWith(transform);
    if (!IsPlainTranslation(t))
        return std::nullopt;
    // The renderer's own rounding of the offset, in 256ths of a pixel.
    const int tx = static_cast<int>(t.getTranslationX() * 256.0f);
    const int ty = static_cast<int>(t.getTranslationY() * 256.0f);
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return std::nullopt;
    return juce::Point<int>((tx + 128) >> 8, (ty + 128) >> 8);
}

// The copy of image scaled as the context's transform and the given one scale it, and the whole device pixel it
// lands on; none when the two transforms rotate or mirror it, leave it off whole pixels or the renderer
// resamples otherwise than by default (the resampling the editor draws with).
std::optional<ScaledCache::Scaled> ScaledCopy(const SoftwareState& state, const juce::Image& image,
                                              const juce::AffineTransform& transform, juce::Point<int>& at)
{
    const juce::AffineTransform t = state.transform.getTransformWith(transform);
    constexpr float kUnrotated = 1.0e-6f;
    if (std::abs(t.mat01) > kUnrotated || std::abs(t.mat10) > kUnrotated || t.mat00 <= 0.0f || t.mat11 <= 0.0f ||
        state.interpolationQuality != juce::Graphics::mediumResamplingQuality)
        return std::nullopt;
    const juce::Rectangle<float> device = image.getBounds().toFloat().transformedBy(t);
    if (!IsWhole(device))
        return std::nullopt;
    const juce::Rectangle<int> placed = device.toNearestInt();
    at = placed.getPosition();
    // Left on whole pixels: the same copy serves the picture wherever it is drawn.
    return ScaledCopies().Get(image, juce::AffineTransform::scale(t.mat00, t.mat11), placed.getWidth(),
                              placed.getHeight(), state.interpolationQuality);
}

bool DrawImage(juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform,
               const juce::RectangleList<int>* opaque)
{
    SoftwareState* state = StateOf(g);
    if (state == nullptr || !image.isValid())
        return false;
    if (state->clip == nullptr || state->fillType.colour.isTransparent())
        return true;
    // Under an opacity the edge table's lines and the rectangles' lines round the alpha differently.
    if (state->fillType.colour.getAlpha() != 255)
        return false;
    if (const std::optional<juce::Point<int>> at = WholePixelPlacement(*state, transform))
    {
        DrawPlacedImage(*state, image, at->x, at->y, opaque);
        return true;
    }
    // Scaled onto whole device pixels: drawn from the copy scaled once, which holds the same pixels.
    juce::Point<int> at;
    const std::optional<ScaledCache::Scaled> scaled = ScaledCopy(*state, image, transform, at);
    if (!scaled)
        return false;
    DrawPlacedImage(*state, scaled->image, at.x, at.y, opaque != nullptr ? &scaled->opaque : nullptr);
    return true;
}
constexpr int kScannedPixels = ScaledCache::kScannedPixels;
} // namespace

bool DrawWholePixelImage(juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    return DrawImage(g, image, transform, nullptr);
}

bool ClipIsRectangles(juce::Graphics& g)
{
    const SoftwareState* state = StateOf(g);
    return state != nullptr && (state->clip == nullptr || dynamic_cast<const SoftwareState::RectangleListRegionType*>(
                                                              state->clip.get()) != nullptr);
}

juce::RectangleList<int> OpaqueImageArea(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    juce::RectangleList<int> local;
    const SoftwareState* state = StateOf(g);
    if (state == nullptr || !image.isValid() || area.isEmpty() || state->fillType.colour.getAlpha() != 255 ||
        state->transform.isRotated || image.getWidth() * image.getHeight() < kScannedPixels || !ClipIsRectangles(g))
        return local;
    const juce::AffineTransform fit = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                                          .getTransformToFit(image.getBounds().toFloat(), area);
    std::optional<juce::Point<int>> at = WholePixelPlacement(*state, fit);
    juce::RectangleList<int> opaque;
    if (at)
        opaque = Opacity().OpaqueArea(image);
    else if (juce::Point<int> scaledAt; const auto scaled = ScaledCopy(*state, image, fit, scaledAt))
    {
        // Drawn from its scaled copy: that copy's opaque rows and columns.
        at = scaledAt;
        opaque = scaled->opaque;
    }
    if (!at)
        return local;
    const juce::AffineTransform toLocal = state->transform.getTransform().inverted();
    for (const juce::Rectangle<int>& r : opaque)
    {
        // The whole local pixels within the device pixels the rectangle covers.
        const juce::Rectangle<float> inside = (r + *at).toFloat().transformedBy(toLocal);
        const int left = static_cast<int>(std::ceil(inside.getX() - 1.0e-3f));
        const int top = static_cast<int>(std::ceil(inside.getY() - 1.0e-3f));
        const int right = static_cast<int>(std::floor(inside.getRight() + 1.0e-3f));
        const int bottom = static_cast<int>(std::floor(inside.getBottom() + 1.0e-3f));
        if (right > left && bottom > top)
            local.add({left, top, right - left, bottom - top});
    }
    return local;
}

bool DrawsOpaqueImageInArea(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    const SoftwareState* state = StateOf(g);
    if (state == nullptr || !image.isValid() || area.isEmpty() || state->fillType.colour.getAlpha() != 255)
        return false;
    const juce::AffineTransform fit = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                                          .getTransformToFit(image.getBounds().toFloat(), area);
    const juce::AffineTransform t = state->transform.getTransformWith(fit);
    if (!IsPlainTranslation(t))
        return false;
    // As DrawWholePixelImage places the image; the area's device pixels must all lie on it.
    int tx = static_cast<int>(t.getTranslationX() * 256.0f);
    int ty = static_cast<int>(t.getTranslationY() * 256.0f);
    if (((tx | ty) & 255) != 0)
        return false;
    tx >>= 8;
    ty >>= 8;
    const juce::Rectangle<float> device = area.transformedBy(state->transform.getTransform());
    if (!IsWhole(device) ||
        !juce::Rectangle<int>(tx, ty, image.getWidth(), image.getHeight()).contains(device.toNearestInt()))
        return false;
    return Opacity().OpaqueArea(image).containsRectangle(image.getBounds());
}

void DrawImageInArea(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (!image.isValid() || g.isClipEmpty())
        return;
    const juce::AffineTransform fit = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                                          .getTransformToFit(image.getBounds().toFloat(), area);
    const juce::RectangleList<int> opaque = image.getWidth() * image.getHeight() >= kScannedPixels
                                                ? Opacity().OpaqueArea(image)
                                                : juce::RectangleList<int>();
    if (!DrawImage(g, image, fit, &opaque))
        g.drawImageTransformed(image, fit);
}
} // namespace JuceVelmoraLib
