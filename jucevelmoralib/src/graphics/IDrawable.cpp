/*
 * Holds a drawable's bounds and finds unset properties by walking up its parents. SetBounds stores
 * fractions of the reference size when that size is positive, otherwise pixels, which
 * SetReferenceSize converts once it brings a usable size. GetBounds turns either form back into
 * pixels. At most one of the two forms is set at a time. Parent, scale context and repaint handler
 * are plain pointers that are not owned, so they have to stay valid while they are set.
 */
#include "jucevelmoralib/src/graphics/IDrawable.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <cfloat>

namespace JuceVelmoraLib
{
IDrawable::RepaintHandler::~RepaintHandler() = default;

IDrawable::IDrawable(std::string title) : mTitle(std::move(title)) {}

IDrawable::~IDrawable() = default;

void IDrawable::InitBoundsFromXML(const Node* node, const Node* style, const BasicShared& context,
                                  std::string_view prefix)
{
    const auto read = [&](std::string_view name) {
        return XMLUtils::GetPrefixedOptionalValueWithMax<float>(name, prefix, node, style, context.mDoubleConstants,
                                                                FLT_MAX);
    };
    const std::optional<float> x = read("x");
    const std::optional<float> y = read("y");
    const std::optional<float> w = read("w");
    const std::optional<float> h = read("h");
    if (!x && !y && !w && !h)
        return;
    const DrawableRect reference = EffectiveReferenceSize();
    const float left = x.value_or(0.0f);
    const float top = y.value_or(0.0f);
    // A missing width or height reaches to the reference's far edge: with a reference of 200 x
    // 100, x = 20 alone gives (20, 0, 180, 100).
    SetBounds({left, top, w ? *w : reference.getWidth() - left, h ? *h : reference.getHeight() - top});
}

void IDrawable::SetReferenceSize(const DrawableRect& reference)
{
    // Stored first, because SetBounds below reads it through EffectiveReferenceSize. Relative
    // bounds need no more than this: their pixels follow the new size.
    mReferenceSize = reference;
    if (!mAbsoluteBounds)
        return;
    DrawableRect bounds = *mAbsoluteBounds;
    // A width or height of zero or less takes the reference's full size: (5, 5, 0, 10) in 200 x
    // 100 becomes (5, 5, 200, 10).
    if (bounds.getWidth() <= 0.0f)
        bounds.setWidth(reference.getWidth());
    if (bounds.getHeight() <= 0.0f)
        bounds.setHeight(reference.getHeight());
    // The qualified call runs this class's version even where a subclass overrides SetBounds.
    IDrawable::SetBounds(bounds);
}

void IDrawable::SetBounds(const DrawableRect& bounds)
{
    const DrawableRect reference = EffectiveReferenceSize();
    const float width = reference.getWidth();
    const float height = reference.getHeight();
    // Guards the divisions. With a reference of 200 x 100, (20, 10, 100, 50) is stored as (0.1,
    // 0.1, 0.5, 0.5); at 400 x 200 it then reads as (40, 20, 200, 100).
    if (width > 0.0f && height > 0.0f)
    {
        const float sx = 1.0f / width;
        const float sy = 1.0f / height;
        mRelativeBounds = DrawableRect(bounds.getX() * sx, bounds.getY() * sy, bounds.getWidth() * sx,
                                       bounds.getHeight() * sy);
        // Must be cleared, since GetBounds prefers absolute bounds whenever they are set.
        mAbsoluteBounds.reset();
    }
    else
    {
        mAbsoluteBounds = bounds;
        mRelativeBounds.reset();
    }
}

void IDrawable::SetParent(IDrawable* parent)
{
    mParent = parent;
}

IDrawable* IDrawable::GetParent() const
{
    return mParent;
}

void IDrawable::SetScaleContext(ScaleContext* context)
{
    mScaleContext = context;
}

void IDrawable::SetRepaintHandler(RepaintHandler* handler)
{
    mRepaintHandler = handler;
}

ScaleContext* IDrawable::FindScaleContext() const
{
    // The nearest context wins, this drawable's own included. The parent chain must not form a
    // loop, or the walk would not end.
    for (const IDrawable* drawable = this; drawable != nullptr; drawable = drawable->GetParent())
        if (drawable->mScaleContext != nullptr)
            return drawable->mScaleContext;
    return nullptr;
}

IDrawable::RepaintHandler* IDrawable::FindRepaintHandler() const
{
    for (const IDrawable* drawable = this; drawable != nullptr; drawable = drawable->GetParent())
        if (drawable->mRepaintHandler != nullptr)
            return drawable->mRepaintHandler;
    return nullptr;
}

DrawableRect IDrawable::FindReferenceSize() const
{
    for (const IDrawable* drawable = this; drawable != nullptr; drawable = drawable->GetParent())
        if (drawable->mReferenceSize)
            return *drawable->mReferenceSize;
    return {};
}

DrawableRect IDrawable::FindRelativeBounds() const
{
    for (const IDrawable* drawable = this; drawable != nullptr; drawable = drawable->GetParent())
        if (drawable->mRelativeBounds)
            return *drawable->mRelativeBounds;
    return {0.0f, 0.0f, 1.0f, 1.0f};
}

DrawableRect IDrawable::EffectiveReferenceSize() const
{
    if (mReferenceSize)
        return *mReferenceSize;
    return mParent != nullptr ? mParent->FindReferenceSize() : DrawableRect();
}

DrawableRect IDrawable::GetBounds() const
{
    if (mAbsoluteBounds)
        return *mAbsoluteBounds;
    const DrawableRect reference = EffectiveReferenceSize();
    // Without bounds of its own the drawable takes an ancestor's fractions as they are; they are
    // not nested inside that ancestor's rectangle.
    const DrawableRect relative = mRelativeBounds ? *mRelativeBounds
                                                  : (mParent != nullptr ? mParent->FindRelativeBounds()
                                                                        : DrawableRect(0.0f, 0.0f, 1.0f, 1.0f));
    const float width = reference.getWidth();
    const float height = reference.getHeight();
    return {width * relative.getX(), height * relative.getY(), width * relative.getWidth(),
            height * relative.getHeight()};
}

float IDrawable::FindScaleFactor() const
{
    const ScaleContext* context = FindScaleContext();
    return context != nullptr ? context->mScaleFactor : 1.0f;
}

void IDrawable::RequestRepaint()
{
    // Only the nearest handler is told; without one the request is dropped.
    if (RepaintHandler* handler = FindRepaintHandler())
        handler->RequestRepaint(*this);
}
} // namespace JuceVelmoraLib
