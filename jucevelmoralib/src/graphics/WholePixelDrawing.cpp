#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace JuceVelmoraLib
{
namespace
{
using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;

// The renderer's state stack is protected; a pointer to it taken through a derived class reads it.
struct StateAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static constexpr auto kStack = &StateAccess::stack;
};

SoftwareState* StateOf(juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    return renderer == nullptr ? nullptr : (renderer->*StateAccess::kStack).operator->();
}

bool IsWhole(float value)
{
    return std::abs(value - std::round(value)) < 1.0e-4f;
}

bool IsWhole(juce::Rectangle<float> r)
{
    return IsWhole(r.getX()) && IsWhole(r.getY()) && IsWhole(r.getRight()) && IsWhole(r.getBottom());
}
// Whether each image's pixels are all opaque, found once per pixel data and forgotten when the data goes.
class OpacityCache : private juce::ImagePixelData::Listener
{
public:
    ~OpacityCache() override
    {
        const std::lock_guard lock(mMutex);
        for (const Entry& entry : mEntries)
            entry.mData->listeners.remove(this);
    }

    bool IsOpaque(const juce::Image& image)
    {
        juce::ImagePixelData* data = image.getPixelData();
        if (data == nullptr)
            return false;
        if (data->pixelFormat == juce::Image::RGB)
            return true;
        // A picture held by nothing else (a strip's frame made for one paint) is not worth a scan.
        if (data->getReferenceCount() <= 1)
            return false;
        const std::lock_guard lock(mMutex);
        for (const Entry& entry : mEntries)
            if (entry.mData == data)
                return entry.mOpaque;
        if (mEntries.size() >= kMaxEntries)
        {
            mEntries.front().mData->listeners.remove(this);
            mEntries.erase(mEntries.begin());
        }
        mEntries.push_back({data, Scan(image)});
        data->listeners.add(this);
        return mEntries.back().mOpaque;
    }

private:
    struct Entry
    {
        juce::ImagePixelData* mData;
        bool mOpaque;
    };
    static constexpr size_t kMaxEntries = 16;

    static bool Scan(const juce::Image& image)
    {
        if (image.getFormat() != juce::Image::ARGB)
            return false;
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* line = reinterpret_cast<const juce::PixelARGB*>(pixels.getLinePointer(y));
            for (int x = 0; x < pixels.width; ++x)
                if (line[x].getAlpha() != 255)
                    return false;
        }
        return true;
    }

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
} // namespace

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

bool DrawWholePixelImage(juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    SoftwareState* state = StateOf(g);
    if (state == nullptr || !image.isValid())
        return false;
    if (state->clip == nullptr || state->fillType.colour.isTransparent())
        return true;
    // Under an opacity the edge table's lines and the rectangles' lines round the alpha differently.
    if (state->fillType.colour.getAlpha() != 255)
        return false;
    const juce::AffineTransform t = state->transform.getTransformWith(transform);
    if (!IsPlainTranslation(t))
        return false;
    // The renderer's own rounding of the offset, in 256ths of a pixel; a fraction it would resample is left to it.
    int tx = static_cast<int>(t.getTranslationX() * 256.0f);
    int ty = static_cast<int>(t.getTranslationY() * 256.0f);
    if (state->interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return false;
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;
    const juce::Rectangle<int> area =
        juce::Rectangle<int>(tx, ty, image.getWidth(), image.getHeight()).getIntersection(state->getMaximumBounds());
    if (area.isEmpty())
        return true;
    const SoftwareState::BaseRegionType::Ptr target(new SoftwareState::RectangleListRegionType(area));
    if (const SoftwareState::BaseRegionType::Ptr clipped = state->clip->applyClipTo(target))
        clipped->renderImageUntransformed(*state, image, state->fillType.colour.getAlpha(), tx, ty, false);
    return true;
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
    static OpacityCache cache;
    return cache.IsOpaque(image);
}

void DrawImageInArea(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (!image.isValid() || g.isClipEmpty())
        return;
    const juce::AffineTransform fit = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                                          .getTransformToFit(image.getBounds().toFloat(), area);
    if (!DrawWholePixelImage(g, image, fit))
        g.drawImageTransformed(image, fit);
}
} // namespace JuceVelmoraLib
