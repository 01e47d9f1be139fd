// Painting of a smart component from its drawables, with effects, an excluded region, extended painting
// bounds, children clipped to an ancestor's shape, snapshots, and the text operations.
//
// The stock toolkit knows neither painting bounds nor clip paths: a component with an extension or effects
// paints unclipped and clips itself to its painting bounds, its repaints go to the parent over the whole
// painting bounds (the toolkit skips an unclipped child whose own bounds miss the dirty area), and every
// smart component reduces its clip by its smart ancestors' children clip paths before it paints.
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SnapshotWork.h"

#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"

#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"
#include "jucevelmoralib/src/graphics/DrawableImage.h"
#include "jucevelmoralib/src/graphics/DrawableLine.h"
#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
// An extension or region with a zero or negative side counts as not set, so all-zero values turn
// the feature off.
bool HasArea(float w, float h)
{
    return w > 0.0f && h > 0.0f;
}

// The size check comes first so that size() - 4 cannot wrap around. The match is case-sensitive:
// "icon.svg" passes, "icon.SVG" is handled as a bitmap name.
bool IsSvgName(const std::string& name)
{
    return name.size() > 3 && name.compare(name.size() - 4, 4, ".svg") == 0;
}

// The clip of the children clip paths of the smart ancestors, in the component's coordinates.
void ClipToAncestorPaths(juce::Graphics& g, const SmartComponent& component)
{
    for (const juce::Component* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        const auto* ancestor = dynamic_cast<const SmartComponent*>(c);
        if (ancestor == nullptr)
            continue;
        if (const std::optional<juce::Path> path = ancestor->GetChildrenClipPath())
        {
            // The ancestor's origin in this component's coordinates is the shift its path needs: a
            // direct child at (10, 5) gets (-10, -5). With several clipping ancestors the
            // reductions add up, so only their common area stays paintable.
            const juce::Point<int> offset = component.getLocalPoint(ancestor, juce::Point<int>());
            g.reduceClipRegion(*path, juce::AffineTransform::translation(offset.toFloat()));
        }
    }
}
} // namespace

// ---- Text ----

void SmartComponent::SetText(const std::string& text)
{
    // Setting the same text again ends here, so it sends no signals and does not refit or repaint.
    if (text == GetText())
        return;
    if (TextElement().GetText() != text)
        TextElement().SetText(text);
    // A handler of either signal may delete this component, so the pointer is checked after each
    // one and no member is touched once it is null. The text is already stored at this point, so
    // handlers read the new value.
    const juce::Component::SafePointer<SmartComponent> self(this);
    EmitString(BuiltInSignal::TextChanged, text);
    if (self == nullptr)
        return;
    EmitVoid(BuiltInSignal::TextChangedVoid);
    if (self == nullptr)
        return;
    // Height fitting applies only to the multi-line layout and takes precedence. With another
    // layout mode, or without height fitting, the width is fitted if that is enabled.
    if (mFitHeightToText && TextElement().GetLayoutMode() == TextDrawable::MultiLine)
        FitHeightToText(text, 0);
    else if (mFitWidthToText)
        FitWidthToText();
    RepaintPaintingBounds();
}

// Empty text is measured as one font line, so the component does not collapse to its padding. The
// measure is rounded up before the extra and the padding on both sides are added: 17.2 with extra
// 0 and padding 4 gives 18 + 0 + 8 = 26.
void SmartComponent::FitHeightToText(const std::string& text, int extra)
{
    const TextDrawable& element = TextElement();
    const double measured = text.empty() ? element.GetFont().getHeight() : element.MeasureText(text, false).getHeight();
    const int height = static_cast<int>(std::ceil(measured)) + extra + 2 * mFitToTextPadding;
    // The nearest smart ancestor is given the new bounds before the component is resized;
    // FitWidthToText keeps the same order.
    StoreBoundsInParentAs({getX(), getY(), getWidth(), height});
    SetHeight(height);
}

void SmartComponent::FitWidthToText()
{
    const TextDrawable& element = TextElement();
    // A space on each side is measured with the text, which leaves that much room in addition to
    // the padding. A measure of 41.3 with padding 3 gives 42 + 6 = 48.
    const juce::String padded = " " + juce::String::fromUTF8(GetText().c_str()) + " ";
    const float measured = element.GetFont().getStringWidthFloat(padded);
    const int width = static_cast<int>(std::ceil(measured)) + 2 * mFitToTextPadding;
    StoreBoundsInParentAs({getX(), getY(), width, getHeight()});
    SetWidth(width);
}

// Plain components on the way up are passed over and the search stops at the first smart ancestor.
// Without one, nothing is stored.
void SmartComponent::StoreBoundsInParentAs(juce::Rectangle<int> bounds)
{
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(parent))
        {
            smart->SetChildRelativeBounds(this, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
            return;
        }
}

// ---- Looks and repaints ----

const ADrawable& SmartComponent::GetCurrentDrawable() const
{
    // Disabled is tested before hover, so a disabled component under the mouse shows its disabled
    // look. CurrentLookIfMade has to choose in the same order, or repaints would be judged against
    // a look that is not the one painted.
    if (!isEnabled())
        return LookMadeOnDemand(mDisableDrawable);
    if (IsHovered())
        return LookMadeOnDemand(mHoverDrawable);
    return *this;
}

// Makes the same choice as GetCurrentDrawable but creates nothing: the result is null while the
// disabled or hover look does not exist yet, and callers must check for that.
const ADrawable* SmartComponent::CurrentLookIfMade() const
{
    if (!isEnabled())
        return mDisableDrawable.get();
    if (IsHovered())
        return mHoverDrawable.get();
    return this;
}

DrawableArea SmartComponent::GetShapePath() const
{
    const ADrawable& current = GetCurrentDrawable();
    // When the current look is this component, the qualified call goes straight to the base
    // version; an ordinary virtual call on the same object could come back here without end.
    return &current == this ? ADrawable::GetShapePath() : current.GetShapePath();
}

DrawableArea SmartComponent::GetBorderPath() const
{
    const ADrawable& current = GetCurrentDrawable();
    return &current == this ? ADrawable::GetBorderPath() : current.GetBorderPath();
}

void SmartComponent::RequestRepaint(IDrawable& changed)
{
    // Any look may be inherited by the shown one, so every change drops the cached look.
    DropLookCache();
    // A look not made yet has changed nothing.
    const ADrawable* current = CurrentLookIfMade();
    // Only the shown look and its background, border stroke, text and foreground lead to a
    // repaint; a change in a look that is not shown has only dropped the cache.
    bool accepted = current != nullptr && (&changed == static_cast<const IDrawable*>(current) ||
                                           &changed == static_cast<const IDrawable*>(&current->Background()) ||
                                           &changed == static_cast<const IDrawable*>(&current->BorderStroke()) ||
                                           &changed == static_cast<const IDrawable*>(&current->TextElement()) ||
                                           &changed == static_cast<const IDrawable*>(&current->Foreground()));
    // Extra drawables are painted with every look, so they are accepted whichever look is current,
    // even if it has not been made.
    for (const auto& drawable : mExtraDrawables)
        accepted = accepted || drawable.get() == &changed;
    if (!accepted)
        return;
    // An unclipped component may paint outside its own bounds, so its whole painting area is
    // renewed. Otherwise the changed drawable's bounds are enough, rounded outwards: a span from
    // 10.2 to 20.7 becomes 10 to 21.
    if (mPaintsUnclipped)
        RepaintPaintingBounds();
    else
        repaint(changed.GetBounds().getSmallestIntegerContainer());
}

void SmartComponent::RepaintForAttributeChange()
{
    RepaintPaintingBounds();
}

void SmartComponent::RepaintPaintingBounds()
{
    DropLookCache();
    const juce::Rectangle<int> painting = GetPaintingBounds();
    juce::Component* parent = getParentComponent();
    if (parent == nullptr || painting == getBounds())
    {
        repaint();
        return;
    }
    // The painting bounds may be shifted away from the component's own bounds and need not contain
    // them, so the union of both is repainted.
    parent->repaint(painting.getUnion(getBounds()));
}

// Has to run after the painting extension or the effects list changes. paint(), RequestRepaint,
// OpaqueArea and the look cache rely on mPaintsUnclipped, while GetPaintingBounds reads the
// extension and effects directly, so a stale flag would make them disagree.
void SmartComponent::UpdatePaintingClip()
{
    const bool extended = HasArea(static_cast<float>(mPaintingExtension[2]), static_cast<float>(mPaintingExtension[3]));
    const bool hasEffects = mEffects != nullptr && !mEffects->GetEffects().empty();
    mPaintsUnclipped = extended || hasEffects;
    setPaintingIsUnclipped(mPaintsUnclipped);
}

// The result is in the parent's coordinates, like getBounds(). The extension holds fractions of
// the component's size: offset x, offset y, width, height. For a 200x100 component at (10, 20),
// {-0.25, -0.25, 1.5, 1.5} gives (-40, -5) with size 300x150. The effects' areas are then joined
// to it, so they can only enlarge it.
juce::Rectangle<int> SmartComponent::GetPaintingBounds() const
{
    juce::Rectangle<int> bounds = getBounds();
    if (HasArea(static_cast<float>(mPaintingExtension[2]), static_cast<float>(mPaintingExtension[3])))
    {
        const double w = getWidth();
        const double h = getHeight();
        bounds = {getX() + static_cast<int>(w * mPaintingExtension[0]),
                  getY() + static_cast<int>(h * mPaintingExtension[1]), static_cast<int>(mPaintingExtension[2] * w),
                  static_cast<int>(mPaintingExtension[3] * h)};
    }
    if (mEffects != nullptr)
    {
        juce::Rectangle<int> effects;
        for (const auto& effect : mEffects->GetEffects())
        {
            const juce::Rectangle<int> area = effect->GetFXBounds();
            if (!area.isEmpty())
                effects = effects.isEmpty() ? area : effects.getUnion(area);
        }
        if (!effects.isEmpty())
            bounds = bounds.isEmpty() ? effects : bounds.getUnion(effects);
    }
    return bounds;
}

// No value means that children are not clipped by this component. Otherwise the path follows the
// look shown now, in this component's coordinates, which is why ClipToAncestorPaths shifts it for
// each descendant.
std::optional<juce::Path> SmartComponent::GetChildrenClipPath() const
{
    if (!mClipChildren)
        return std::nullopt;
    return (mClipInsideBorders ? GetBorderPath() : GetShapePath()).ToPath();
}

// ---- Snapshots ----

bool SmartComponent::IsPaintedFromSnapshot() const
{
    // mAncestorSnapshot is copied from the nearest smart ancestor's answer when painting or
    // rendering, so a snapshot high in the tree reaches deep descendants one level at a time, each
    // parent being visited before its children.
    return mSnapshotActive || mAncestorSnapshot;
}

namespace
{
struct WaitingSnapshot
{
    // Entries do not keep their component alive. The pointer turns null when the component is
    // deleted, and HasSnapshotWork then removes the entry.
    juce::Component::SafePointer<SmartComponent> mComponent;
    std::function<bool()> mWaits;
};

std::vector<WaitingSnapshot>& WaitingSnapshots()
{
    static std::vector<WaitingSnapshot> waiting;
    return waiting;
}
} // namespace

// Keeps one entry per component: a second call replaces the earlier test instead of adding
// another. An empty function is allowed and selects the default test, an active snapshot that is
// still dirty.
void NoteSnapshotWork(SmartComponent& component, std::function<bool()> waits)
{
    auto& waiting = WaitingSnapshots();
    const auto found = std::find_if(waiting.begin(), waiting.end(),
                                    [&](const WaitingSnapshot& entry) { return entry.mComponent == &component; });
    if (found != waiting.end())
        found->mWaits = std::move(waits);
    else
        waiting.push_back({&component, std::move(waits)});
}

// This is more than a query: it first drops entries whose component is gone or whose wait is over,
// so a dropped component counts again only after another NoteSnapshotWork.
bool HasSnapshotWork()
{
    auto& waiting = WaitingSnapshots();
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [](const WaitingSnapshot& entry) {
                                     const SmartComponent* component = entry.mComponent.getComponent();
                                     if (component == nullptr)
                                         return true;
                                     return entry.mWaits ? !entry.mWaits()
                                                         : !(component->mSnapshotActive && component->mSnapshotDirty);
                                 }),
                  waiting.end());
    return !waiting.empty();
}

void SmartComponent::RefreshSnapshots()
{
    if (mSnapshotActive && mSnapshotDirty)
    {
        // The flag is off while the image is made, because an active snapshot makes paint() draw
        // the stored image and RenderOpenGL return at once; the new image would then show the old
        // one. Turning it on again afterwards puts the fresh image to use.
        mSnapshotActive = false;
        mSnapshot = CreateSnapshot();
        mSnapshotActive = true;
        mSnapshotDirty = false;
        // The image already includes the children, so their own snapshots are not refreshed
        // separately.
        return;
    }
    // Hidden children are passed over together with their subtrees, so their dirty snapshots stay
    // dirty until they are visible in a later call.
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)); child != nullptr && child->isVisible())
            child->RefreshSnapshots();
}

// ---- Painting ----

void SmartComponent::ExcludeRegion(juce::Graphics& g) const
{
    // The region is given as fractions of the component's size: {0.25, 0.5, 0.5, 0.25} on 200x100
    // excludes the 100x25 rectangle at (50, 50).
    if (!HasArea(mExcludedRegion[2], mExcludedRegion[3]))
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.excludeClipRegion({static_cast<int>(w * mExcludedRegion[0]), static_cast<int>(h * mExcludedRegion[1]),
                         static_cast<int>(mExcludedRegion[2] * w), static_cast<int>(mExcludedRegion[3] * h)});
}

// Reports only pixels that are sure to be covered, in the component's coordinates; an empty list
// means that nothing can be promised. The exact typeid comparison matters, since a dynamic_cast
// would also let derived widgets through.
juce::RectangleList<int> SmartComponent::OpaqueArea() const
{
    juce::RectangleList<int> area;
    // Only the base look painted in its bounds: widgets paint their own ways.
    if (typeid(*this) != typeid(SmartComponent) || mPaintsUnclipped || mSnapshotActive || mPaintImage.isValid() ||
        HasArea(mExcludedRegion[2], mExcludedRegion[3]))
        return area;
    // A look that has not been made yet yields an empty area; it is not created just to answer
    // this.
    if (const ADrawable* look = CurrentLookIfMade())
    {
        area = look->OpaqueBackgroundArea();
        area.clipTo(getLocalBounds());
    }
    return area;
}

namespace
{
// Gives each shown, untransformed, fully opaque descendant of parent, at origin in the painting component,
// within the area its ancestors clip it to, to exclude.
template <class Exclude>
void VisitOpaqueDescendants(const juce::Component& parent, juce::Point<int> origin, juce::Rectangle<int> within,
                            Exclude&& exclude)
{
    for (int i = 0; i < parent.getNumChildComponents(); ++i)
    {
        const juce::Component* child = parent.getChildComponent(i);
        // Such a child is skipped with its whole subtree: its pixels may be moved, blended or
        // altered on the way to the screen, so nothing beneath it can be taken as covered.
        if (!child->isVisible() || child->isTransformed() || child->getAlpha() < 1.0f ||
            child->getCachedComponentImage() != nullptr || child->getComponentEffect() != nullptr)
            continue;
        const juce::Rectangle<int> bounds = child->getBounds() + origin;
        // The visible area shrinks at each level, so a grandchild reaching beyond its parent is
        // credited only with the part that the parent lets through.
        const juce::Rectangle<int> area = bounds.getIntersection(within);
        if (area.isEmpty())
            continue;
        if (exclude(*child, bounds.getPosition(), area))
            continue;
        VisitOpaqueDescendants(*child, bounds.getPosition(), area, exclude);
    }
}
} // namespace

// Removes from the clip what children will cover anyway, so those pixels are not painted twice.
// This relies on children being painted after their parent, and the reduced clip lasts until
// paint() restores its saved state.
void SmartComponent::ExcludeOpaqueChildren(juce::Graphics& g) const
{
    // The software renderer clipping to rectangles only: along a clip path's edge the pixels below show through;
    // children clipped to a path may leave pixels of their area unpainted, and effects may read what the
    // content painted.
    if (!ClipIsRectangles(g) || mClipChildren || mPaintsUnclipped ||
        (mEffects != nullptr && !mEffects->GetEffects().empty()))
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    if (clip.isEmpty())
        return;
    // True when the child's subtree is done with: excluded, or not to be looked into.
    const auto exclude = [&g](const juce::Component& child, juce::Point<int> position, juce::Rectangle<int> area) {
        const auto* smart = dynamic_cast<const SmartComponent*>(&child);
        if (smart == nullptr)
            return false;
        // Answering true without excluding anything leaves the area under this child to be painted
        // normally and keeps the search out of its subtree.
        if (smart->mSnapshotActive || smart->mClipChildren)
            return true;
        juce::RectangleList<int> opaque = smart->OpaqueArea();
        // A component without an opaque area of its own may still hold opaque children, so the
        // search goes on below it.
        if (opaque.isEmpty())
            return false;
        // OpaqueArea answers in the child's coordinates, so the list is first moved to the
        // painting component's and only then cut to the area visible through the ancestors.
        opaque.offsetAll(position);
        opaque.clipTo(area);
        for (const juce::Rectangle<int>& r : opaque)
            g.excludeClipRegion(r);
        return true;
    };
    VisitOpaqueDescendants(*this, {}, clip, exclude);
}

void SmartComponent::paint(juce::Graphics& g)
{
    Guarded("paint", [&] {
        const juce::Graphics::ScopedSaveState state(g);
        ClipToAncestorPaths(g, *this);
        // The painting bounds are in the parent's coordinates; subtracting the position turns them
        // into this component's, as the clip and the effects need them.
        const juce::Rectangle<int> painting = GetPaintingBounds() - getPosition();
        if (mPaintsUnclipped)
            g.reduceClipRegion(painting);
        ExcludeRegion(g);
        const auto* parent = findParentComponentOfClass<SmartComponent>();
        // Refreshed on every paint, since an ancestor may have switched its snapshot on or off;
        // paintOverChildren later reads the value left here.
        mAncestorSnapshot = parent != nullptr && parent->IsPaintedFromSnapshot();
        if (mSnapshotActive)
        {
            g.drawImage(mSnapshot, getLocalBounds().toFloat());
            return;
        }
        // The ancestor's image already contains this component, so painting it again would draw it
        // twice.
        if (mAncestorSnapshot)
            return;
        // No snapshot is in use here, so the old image is released. RefreshSnapshots is
        // unaffected: painting inside CreateSnapshot passes here before the new image is assigned.
        mSnapshot = juce::Image();
        if (mEffects != nullptr)
            mEffects->ApplyLayer(g, IComponentFX::BeforeContent, painting);
        PreparePaint();
        ExcludeOpaqueChildren(g);
        if (!PaintFromLookCache(g))
            PaintComponent(g);
        // The OpenGL picture goes over the painted look but under the effects that follow the
        // content. It is drawn apart from the look cache, so a new picture does not invalidate the
        // cache.
        if (DrawsOpenGLPicture(*this, g))
            g.drawImage(GetOpenGLPicture(*this), getLocalBounds().toFloat());
        if (mEffects != nullptr)
            mEffects->ApplyLayer(g, IComponentFX::AfterContent, painting);
    });
}

void SmartComponent::paintOverChildren(juce::Graphics& g)
{
    Guarded("paintOverChildren", [&] {
        if (mSnapshotActive || mAncestorSnapshot)
            return;
        const juce::Graphics::ScopedSaveState state(g);
        ClipToAncestorPaths(g, *this);
        const juce::Rectangle<int> painting = GetPaintingBounds() - getPosition();
        if (mPaintsUnclipped)
            g.reduceClipRegion(painting);
        {
            // The inner state limits the excluded region to the overlay: the AfterChildren effects
            // get the clip back without it, unlike the effect layers in paint(), which run with
            // the region excluded.
            const juce::Graphics::ScopedSaveState excluded(g);
            ExcludeRegion(g);
            PaintOverlay(g);
        }
        if (mEffects != nullptr)
            mEffects->ApplyLayer(g, IComponentFX::AfterChildren, painting);
    });
}

void SmartComponent::PreparePaint() {}

// The cache key knows nothing of the look and feel, so the stored pixels have to be dropped by
// hand.
void SmartComponent::lookAndFeelChanged()
{
    DropLookCache();
    juce::Component::lookAndFeelChanged();
}

// Resetting the count as well means that the next paint is direct again and only the one after it
// builds a new image.
void SmartComponent::DropLookCache()
{
    mLookCache = juce::Image();
    mUnchangedLookPaints = 0;
}

bool SmartComponent::PaintFromLookCache(juce::Graphics& g)
{
    // Only the software renderer on the message thread: another context (OpenGL) paints directly and leaves the
    // cache alone.
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (software == nullptr)
        return false;
    // Only the base look, clipped to the component, without images that the image manager may reload.
    const bool plain = typeid(*this) == typeid(SmartComponent) && !mPaintsUnclipped && !mPaintImage.isValid() &&
                       !mNoise && mExtraDrawables.empty() && (mDebugFlags & 1) == 0 && !HasImage("bg-image") &&
                       !HasImage("bg-image-hover") && !HasImage("disable-bg-image");
    // A whole number of device pixels per pixel and no rotation or scaling on the way: the image lands on the
    // device grid unresampled.
    const float physical = software->getPhysicalPixelScaleFactor();
    const float deviceScale = std::round(physical);
    // A display factor of 1.5 rounds to 2 and misses by 0.5, so it is painted directly; 2.0
    // passes. One transformed component among the ancestors is enough to rule the cache out too.
    bool aligned = deviceScale >= 1.0f && std::abs(physical - deviceScale) < 1.0e-4f;
    for (const juce::Component* c = this; aligned && c != nullptr; c = c->getParentComponent())
        aligned = !c->isTransformed();
    // The limit counts device pixels: 400x300 is 120000 at scale 1 and is cached, but 480000 at
    // scale 2 and is not. The product is taken in 64 bits so that a large component cannot
    // overflow it.
    constexpr int kMaxCachedPixels = 512 * 512;
    const int scale = static_cast<int>(deviceScale);
    if (!plain || !aligned || getWidth() <= 0 || getHeight() <= 0 ||
        static_cast<std::int64_t>(getWidth()) * getHeight() * scale * scale > kMaxCachedPixels)
    {
        DropLookCache();
        return false;
    }
    const ADrawable& d = GetCurrentDrawable();
    // The key covers the look's identity, sizes and scales, but not its colours or text. Those
    // changes must reach DropLookCache, as RequestRepaint and RepaintPaintingBounds do, or old
    // pixels would stay on screen.
    const LookCacheKey key {&d, getWidth(), getHeight(), scale, GetScaleFactor(), d.GetBounds()};
    if (key != mLookCacheKey)
    {
        DropLookCache();
        mLookCacheKey = key;
    }
    if (!mLookCache.isValid())
    {
        // A look that changes on every paint is painted directly: the cache waits until it holds for a paint.
        if (++mUnchangedLookPaints < 2)
            return false;
        juce::Image image(juce::Image::ARGB, getWidth() * scale, getHeight() * scale, true, juce::SoftwareImageType());
        {
            // The image has a Graphics of its own, so the current clip and the areas excluded for
            // opaque children leave no holes in it, and it can serve later paints with other dirty
            // areas.
            juce::Graphics cache(image);
            cache.addTransform(juce::AffineTransform::scale(deviceScale));
            PaintComponent(cache);
        }
        mLookCache = image;
    }
    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    // The image is larger by the device scale, so it is drawn at the inverse: at scale 2, a 100x50
    // component has a 200x100 image drawn at one half.
    const juce::AffineTransform unscaled = juce::AffineTransform::scale(1.0f / deviceScale);
    if (!DrawWholePixelImage(g, mLookCache, unscaled))
        g.drawImageTransformed(mLookCache, unscaled);
    return true;
}

void SmartComponent::PaintComponent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // A set paint image replaces the whole look: background, border, text and extra drawables are
    // all left out.
    if (mPaintImage.isValid())
    {
        DrawImageInArea(g, mPaintImage, {0.0f, 0.0f, w, h});
        return;
    }
    const ADrawable& d = GetCurrentDrawable();
    const float scale = GetScaleFactor();
    const float mx = 2.0f * scale * mBackgroundImageMarginX;
    const float my = 2.0f * scale * mBackgroundImageMarginY;
    // The margin is taken from both sides: scale 1.5 and margin 4 give mx = 12, so a width of 100
    // leaves 76. Margins larger than the component end at an empty area instead of a negative one.
    const juce::Rectangle<float> imageArea(mx, my, std::max(0.0f, w - 2.0f * mx), std::max(0.0f, h - 2.0f * my));
    const std::string role = GetBackgroundImageRole();
    const std::string name = GetImagePath(role);
    const bool rounded = d.GetRoundedCorners() != 0 && d.GetRoundedCornersSize() > 0.0f;
    const bool svg = IsSvgName(name);
    const juce::Image image = svg ? juce::Image() : GetImage(role);
    // An opaque image over the whole component hides the fill: it is not painted.
    const bool fillHidden = image.isValid() && d.Background().ShowsAnything() && !mPaintsUnclipped &&
                            !(mClipBackgroundImageToShape && rounded) && imageArea == getLocalBounds().toFloat() &&
                            DrawsOpaqueImageInArea(g, image, imageArea);
    if (!fillHidden)
    {
        // The fill is left out where the image's opaque pixels will cover it.
        const juce::Graphics::ScopedSaveState state(g);
        // The exclusion stays inside this saved state, so the image, border and text that follow
        // can still paint there. Rounded clipping rules it out, because pixels cut off at the
        // corners would be left without a fill.
        if (image.isValid() && !mPaintsUnclipped && !(mClipBackgroundImageToShape && rounded) &&
            d.Background().ShowsAnything())
            for (const juce::Rectangle<int>& covered : OpaqueImageArea(g, image, imageArea))
                g.excludeClipRegion(covered);
        d.DrawBackground(g);
    }

    if (svg)
    {
        const juce::Colour colour = d.TextElement().GetTextColour();
        // A copy per name and colour: the shared drawable keeps its colours.
        if (juce::Drawable* svg = VelmoraImageManager::GetInstance()->GetTintedDrawable(name, colour))
        {
            g.setColour(colour);
            svg->drawWithin(g, imageArea, juce::RectanglePlacement::centred, 1.0f);
        }
    }
    else if (image.isValid())
    {
        const juce::Graphics::ScopedSaveState state(g);
        if (mClipBackgroundImageToShape && rounded)
            g.reduceClipRegion(d.BuildShapePath().ToPath());
        DrawImageInArea(g, image, imageArea);
    }
    // The noise lies over the fill and image but under the border and text. A missing texture
    // simply leaves it out.
    if (mNoise)
        if (const juce::Image noise = GetImage("bg-noise-texture"); noise.isValid())
        {
            const juce::Graphics::ScopedSaveState state(g);
            if (rounded)
                g.reduceClipRegion(d.BuildShapePath().ToPath());
            g.setTiledImageFill(noise, 0, 0, mNoiseAlpha);
            g.fillRect(0.0f, 0.0f, w, h);
        }
    d.DrawBorder(g);
    if ((GetDebugFlags() & 1) != 0 && GetNameUtf8() != "RootWindow")
    {
        g.drawRect(0.0f, 0.0f, w, h, 1.0f);
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, false);
    }
    // The main look is this drawable; the others are plain drawables.
    if (&d == this)
        ADrawable::DrawText(g);
    else
        const_cast<ADrawable&>(d).DrawText(g);
    // Extra drawables are painted in the order they were added, over the text and below the
    // foreground.
    for (const auto& drawable : mExtraDrawables)
        drawable->Draw(g);
    d.DrawForeground(g);
}

void SmartComponent::PaintDisabledOverlay(juce::Graphics& g)
{
    // The overlay needs both a disabled component and a colour that has been set; kUnsetColour
    // stands for no colour.
    if (isEnabled() || mDisableColour.getARGB() == kUnsetColour)
        return;
    FillShape(g, mDisableColour);
}

void SmartComponent::PaintOverlay(juce::Graphics& g)
{
    if (!mEditorHighlight)
        return;
    // An alpha of 51 out of 255 is a 20 percent tint, so the content stays readable below it.
    FillShape(g, juce::Colour(0xFFFF0000u).withAlpha(static_cast<juce::uint8>(51)));
    g.setColour(juce::Colour(0xFFFF0000u));
    g.strokePath(BuildShapePath().ToPath(), juce::PathStrokeType(3.0f));
}

// ---- Extra drawables ----

void SmartComponent::AddExtraDrawable(std::unique_ptr<IDrawable> drawable)
{
    if (drawable == nullptr)
        return;
    // Becoming the repaint handler sends the drawable's changes to RequestRepaint, which accepts
    // them because the drawable is in mExtraDrawables. The component owns it from here on.
    drawable->SetRepaintHandler(this);
    mExtraDrawables.push_back(std::move(drawable));
}

// The caller owns the copy, and null gives null. The copy has the type named in the matching
// branch, so a source of a class derived from it loses what that class adds; a SmartComponent, for
// instance, is copied as a plain ADrawable. A source matching no branch throws.
std::unique_ptr<IDrawable> SmartComponent::CopyDrawable(const IDrawable* source)
{
    if (source == nullptr)
        return nullptr;
    if (const auto* image = dynamic_cast<const DrawableImage*>(source))
        return std::make_unique<DrawableImage>(*image);
    if (const auto* drawable = dynamic_cast<const ADrawable*>(source))
        return std::make_unique<ADrawable>(*drawable);
    if (const auto* line = dynamic_cast<const DrawableLine*>(source))
        return std::make_unique<DrawableLine>(*line);
    throw Velmora::CException("Can't copy drawable " + source->GetTitle() + ": Unknown drawable type.", __FILE__,
                              __LINE__);
}
} // namespace JuceVelmoraLib::DeclarativeUI
