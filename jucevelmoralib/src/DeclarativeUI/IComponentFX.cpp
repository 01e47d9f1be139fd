/*
 * Paints shadow effects for a widget, either straight into the given context or through a cached
 * image. ApplyToComponent is the way in: it calls the subclass's Draw, which takes an outline and
 * a scale from the helpers here and passes them to DrawShadow. With caching on, Draw runs only
 * when there is no valid image or the physical scale differs from the cached one; otherwise the
 * stored pixels are blitted. A move or resize of the widget drops the image, and other changes to
 * what Draw reads show up only after DropCache.
 */
#include "jucevelmoralib/src/DeclarativeUI/IComponentFX.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// Opaque black and enabled; the radius and offsets keep the values ShadowEffect gives them.
ShadowEffect DefaultShadow(bool inner)
{
    ShadowEffect shadow;
    shadow.mEnabled = true;
    shadow.mColour = juce::Colour(0xff000000);
    shadow.mInner = inner;
    return shadow;
}

// The parts of the image with a pixel of some alpha, as runs of square tiles of tileSize pixels along each
// row of tiles, in image pixels. The runs do not overlap.
juce::RectangleList<int> VisibleTiles(const juce::Image& image, int tileSize)
{
    juce::RectangleList<int> runs;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const auto tileIsVisible = [&](const juce::Rectangle<int>& tile) {
        for (int y = tile.getY(); y < tile.getBottom(); ++y)
        {
            // Reading rows as PixelARGB requires an image in ARGB format, which is how
            // ApplyToComponent creates it.
            const auto* row = reinterpret_cast<const juce::PixelARGB*>(pixels.getLinePointer(y));
            for (int x = tile.getX(); x < tile.getRight(); ++x)
                if (row[x].getAlpha() != 0)
                    return true;
        }
        return false;
    };
    for (int ty = 0; ty < image.getHeight(); ty += tileSize)
    {
        // -1 means that no run is open. With a width of 20, tiles of 8 and pixels visible in the
        // second and third tiles, the run opens at 8 and is closed at 20 by the call after the
        // loop.
        int runStart = -1;
        const auto endRun = [&](int end) {
            if (runStart >= 0)
                runs.addWithoutMerging(
                    juce::Rectangle<int>(runStart, ty, end - runStart, tileSize).getIntersection(image.getBounds()));
            runStart = -1;
        };
        for (int tx = 0; tx < image.getWidth(); tx += tileSize)
        {
            if (tileIsVisible(juce::Rectangle<int>(tx, ty, tileSize, tileSize).getIntersection(image.getBounds())))
            {
                if (runStart < 0)
                    runStart = tx;
            }
            else
                endRun(tx);
        }
        // Closes a run that reaches the right edge, which no invisible tile has ended.
        endRun(image.getWidth());
    }
    return runs;
}

// Logs, from the copying function, that a copy went to another class.
#define JVL_FX_WRONG_TARGET(className) \
    CLOG_AT("gui", LogLevel::Error, "Trying to copy an " className " into a component FX that is not a " className ".")
} // namespace

// The effect listens to the component from construction to destruction, so the component must
// outlive it: the destructor still calls into it.
IComponentFX::IComponentFX(DeclarativeUI::SmartComponent& component, int layer) : mComponent(component), mLayer(layer)
{
    mComponent.addComponentListener(this);
}

IComponentFX::~IComponentFX()
{
    mComponent.removeComponentListener(this);
    DropCache();
}

void IComponentFX::componentMovedOrResized(juce::Component&, bool, bool)
{
    if (mUseCache)
        DropCache();
}

void IComponentFX::ApplyToComponent(juce::Graphics& g, juce::Rectangle<int> area)
{
    if (!mEnabled)
        return;
    if (!mUseCache)
    {
        Draw(g, area);
        return;
    }
    if (area.isEmpty())
        return;
    // The image holds the area at the context's physical scale, so that a blit is one pixel per pixel.
    const float scale = std::max(g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    // The area is not compared, only the scale; a new widget size reaches the cache through
    // componentMovedOrResized.
    if (!mCachedImage.isValid() || mCachedScale != scale)
    {
        juce::Image image(juce::Image::ARGB, std::max(1, juce::roundToInt(static_cast<float>(area.getWidth()) * scale)),
                          std::max(1, juce::roundToInt(static_cast<float>(area.getHeight()) * scale)), true);
        {
            // The origin moves within the scaled space, so the area's top left lands on pixel (0,
            // 0). With scale 2 and an area at (10, 5), the point (12, 5) is drawn at pixel (4, 0).
            juce::Graphics ig(image);
            ig.addTransform(juce::AffineTransform::scale(scale));
            ig.setOrigin(-area.getPosition());
            Draw(ig, area);
        }
        mCachedImage = image;
        mCachedScale = scale;
        // At a whole scale a tile of 8 * scale pixels is 8 whole units, so the runs stay exact in the
        // context's units; other scales blit the whole image.
        const int wholeScale = juce::roundToInt(scale);
        // Tiles of the previous image must not survive, and a tiled scale of 0 selects the
        // whole-image blit below.
        mCachedTiles.clear();
        mTiledScale = 0;
        if (std::abs(scale - static_cast<float>(wholeScale)) < 1.0e-4f && wholeScale >= 1 && wholeScale <= 8)
        {
            mCachedTiles = VisibleTiles(image, 8 * wholeScale);
            mTiledScale = wholeScale;
        }
    }
    // The inverse of the drawing transform: at scale 2 and area (10, 5), pixel (4, 0) goes back to
    // (12, 5). The scale is at least 0.01, so the division stays finite.
    const auto toArea = juce::AffineTransform::scale(1.0f / scale)
                            .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY()));
    if (mTiledScale == 0)
    {
        g.drawImageTransformed(mCachedImage, toArea);
        return;
    }
    // Here the tiles were cut and none was visible, so there is nothing to paint. This must follow
    // the test of mTiledScale, because an empty list also goes with an image that was not tiled.
    if (mCachedTiles.isEmpty())
        return;
    // Shadows are mostly empty inside: only the runs with something to show are blended.
    juce::RectangleList<int> clip;
    // The divisions leave no remainder: at scale 2 an area 25 wide gives 50 pixels, with tile
    // edges at 0, 16, 32, 48 and 50, which become 0, 8, 16, 24 and 25.
    for (const auto& run : mCachedTiles)
        clip.addWithoutMerging({area.getX() + run.getX() / mTiledScale, area.getY() + run.getY() / mTiledScale,
                                run.getWidth() / mTiledScale, run.getHeight() / mTiledScale});
    // Restores the caller's clip region on leaving, so the reduced one affects this blit alone.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(clip);
    g.drawImageTransformed(mCachedImage, toArea);
}

// Each outline falls back on its own: setting only mShape leaves the border to the component.
DrawableArea IComponentFX::ShapeOutline() const
{
    return mOutlines.mShape ? mOutlines.mShape() : mComponent.GetShapePath();
}

DrawableArea IComponentFX::BorderOutline() const
{
    return mOutlines.mBorder ? mOutlines.mBorder() : mComponent.GetBorderPath();
}

float IComponentFX::ScaleFactor() const
{
    return mComponent.GetScaleFactor();
}

// Outlines of another kind, or any outline when approximation is off, are converted to a path.
void IComponentFX::DrawShadow(const ShadowEffect& shadow, juce::Graphics& g, const DrawableArea& outline, float scale,
                              bool allowApproximation)
{
    if (allowApproximation && outline.mKind == DrawableArea::Rectangle)
        shadow.DrawForRectangle(g, outline.mRect, scale);
    else if (allowApproximation && outline.mKind == DrawableArea::Ellipse)
        shadow.DrawForEllipse(g, outline.mRect, scale);
    else
        shadow.DrawForPath(g, outline.ToPath(), scale);
}

ComponentDropShadow::ComponentDropShadow(DeclarativeUI::SmartComponent& component)
    : IComponentFX(component, BeforeContent), mShadow(DefaultShadow(false))
{
}

// The component's bounds, shifted by the offset and grown by the radius on each side. At scale 2 a
// radius of 8 adds 16 pixels per side, so a 100 x 40 widget gives 132 x 72. A negative radius
// shrinks the rectangle, down to a size of 0.
juce::Rectangle<int> ComponentDropShadow::GetFXBounds() const
{
    const float s = ScaleFactor();
    const float radius = mShadow.mRadius * s;
    const auto limit = static_cast<float>(ShadowEffect::kMaxPixels);
    // NaN passes through std::clamp unchanged, so it is caught first; the clamp keeps the rounding
    // within int range.
    const int d = std::isnan(radius) ? 0 : juce::roundToInt(std::clamp(radius, -limit, limit));
    const auto bounds = GetComponent().getBounds();
    return {bounds.getX() + ShadowEffect::OffsetInPixels(mShadow.mOffsetX, s) - d,
            bounds.getY() + ShadowEffect::OffsetInPixels(mShadow.mOffsetY, s) - d,
            std::max(0, bounds.getWidth() + 2 * d), std::max(0, bounds.getHeight() + 2 * d)};
}

void ComponentDropShadow::Draw(juce::Graphics& g, juce::Rectangle<int>)
{
    DrawShadow(mShadow, g, ShapeOutline(), ScaleFactor(), mAllowApproximation);
}

// Only the shadow and the approximation flag are copied; the target keeps its own layer, outlines,
// and enabled and cache flags.
void ComponentDropShadow::CopyToImpl(IComponentFX& target) const
{
    auto* same = dynamic_cast<ComponentDropShadow*>(&target);
    if (same == nullptr)
        JVL_FX_WRONG_TARGET("ComponentDropShadow");
    else
    {
        same->mShadow = mShadow;
        same->mAllowApproximation = mAllowApproximation;
    }
}

ComponentInnerShadow::ComponentInnerShadow(DeclarativeUI::SmartComponent& component)
    : IComponentFX(component, AfterContent), mShadow(DefaultShadow(true))
{
}

juce::Rectangle<int> ComponentInnerShadow::GetFXBounds() const
{
    return GetComponent().getBounds();
}

void ComponentInnerShadow::Draw(juce::Graphics& g, juce::Rectangle<int>)
{
    DrawShadow(mShadow, g, BorderOutline(), ScaleFactor(), mAllowApproximation);
}

void ComponentInnerShadow::CopyToImpl(IComponentFX& target) const
{
    auto* same = dynamic_cast<ComponentInnerShadow*>(&target);
    if (same == nullptr)
        JVL_FX_WRONG_TARGET("ComponentInnerShadow");
    else
    {
        same->mShadow = mShadow;
        same->mAllowApproximation = mAllowApproximation;
    }
}

ComponentDualInnerShadow::ComponentDualInnerShadow(DeclarativeUI::SmartComponent& component)
    : IComponentFX(component, AfterContent), mShadow(DefaultShadow(true))
{
    MakeDerivedEffect();
}

// Reads mShadow once and keeps no link to it, so it has to be called again after mShadow changes
// for the second shadow to follow.
void ComponentDualInnerShadow::MakeDerivedEffect()
{
    mDerived.mEnabled = true;
    mDerived.mColour = mShadow.mColour;
    mDerived.mRadius = mShadow.mRadius;
    mDerived.mOffsetX = static_cast<int32_t>(static_cast<float>(mShadow.mOffsetX));
    mDerived.mOffsetY = static_cast<int32_t>(static_cast<float>(mShadow.mOffsetY));
    mDerived.mInner = false;
}

juce::Rectangle<int> ComponentDualInnerShadow::GetFXBounds() const
{
    return GetComponent().getBounds();
}

void ComponentDualInnerShadow::Draw(juce::Graphics& g, juce::Rectangle<int>)
{
    const float s = ScaleFactor();
    DrawShadow(mShadow, g, ShapeOutline(), s, mAllowApproximation);
    // Painted second, so the derived shadow lies over the inner one where they overlap.
    DrawShadow(mDerived, g, BorderOutline(), s, mAllowApproximation);
}

void ComponentDualInnerShadow::CopyToImpl(IComponentFX& target) const
{
    auto* same = dynamic_cast<ComponentDualInnerShadow*>(&target);
    if (same == nullptr)
        JVL_FX_WRONG_TARGET("ComponentDualInnerShadow");
    else
    {
        same->mShadow = mShadow;
        // Copied as it stands rather than derived again, so the target matches even if mDerived
        // was set by hand.
        same->mDerived = mDerived;
        same->mAllowApproximation = mAllowApproximation;
    }
}
} // namespace JuceVelmoraLib
