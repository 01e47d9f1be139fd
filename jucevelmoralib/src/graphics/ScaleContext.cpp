/*
 * Keeps the clip stacks and the CPU snapshot image in step with the render scale. PushClipRect
 * converts component pixels to framebuffer pixels on entry, so the stacks hold scaled rectangles,
 * and each push needs a matching PopClipRect. MakeSnapshotImageFit allocates the image while
 * OpenGL is in use, and PrepareSnapshotImage drops it when it is not.
 */
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/ScaleContextSnapshot.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// The smallest integer rectangle holding the rectangle scaled by the factor.
juce::Rectangle<int> ScaledEnclosing(const juce::Rectangle<int>& r, float scale)
{
    const double s = scale;
    // The edges are rounded, not the size: x = 3 and width 5 at scale 1.5 span 4.5 to 12, giving
    // left 4 and width 8.
    const auto left = static_cast<int>(std::floor(r.getX() * s));
    const auto top = static_cast<int>(std::floor(r.getY() * s));
    const auto right = static_cast<int>(std::ceil(r.getRight() * s));
    const auto bottom = static_cast<int>(std::ceil(r.getBottom() * s));
    return {left, top, right - left, bottom - top};
}
} // namespace

ScaleContext::ScaleContext() = default;
ScaleContext::~ScaleContext() = default;

void ScaleContext::PushClipRect(Rect& rectangle)
{
    const Rect scaled = ScaledEnclosing(rectangle, mRenderScale);
    rectangle = scaled;
    mViewportStack.push_back(scaled);
    if (mScissorStack.empty())
    {
        mScissorStack.push_back(scaled);
        return;
    }
    // The viewport stack got the whole rectangle, while the scissor shrinks with nesting: (8, 2,
    // 6, 4) inside (0, 0, 10, 10) leaves (8, 2, 2, 4).
    const Rect& top = mScissorStack.back();
    const int x = std::max(scaled.getX(), top.getX());
    const int y = std::max(scaled.getY(), top.getY());
    const int width = std::min(top.getRight(), scaled.getRight()) - x;
    const int height = std::min(top.getBottom(), scaled.getBottom()) - y;
    mScissorStack.push_back(width >= 0 && height >= 0 ? Rect(x, y, width, height) : Rect());
}

void ScaleContext::PopClipRect()
{
    if (!mScissorStack.empty())
        mScissorStack.pop_back();
    if (!mViewportStack.empty())
        mViewportStack.pop_back();
}

ScaleContext::Rect ScaleContext::GetScissorTop() const
{
    return mScissorStack.empty() ? Rect() : mScissorStack.back();
}

ScaleContext::Rect ScaleContext::GetViewportTop() const
{
    return mViewportStack.empty() ? Rect() : mViewportStack.back();
}

void ScaleContext::PrepareSnapshotImage()
{
    if (mNeedsOpenGL)
        return;
    mFrameSnapshot = juce::Image();
    // The pointer leads into the image's own memory, so the two are dropped together.
    mFrameSnapshotPixels = nullptr;
}

void MakeSnapshotImageFit(ScaleContext& context)
{
    const juce::Component* owner = context.mOwner;
    if (!context.mNeedsOpenGL || owner == nullptr || owner->getWidth() <= 0 || owner->getHeight() <= 0)
        return;
    const ScaleContext::Rect needed = ScaledEnclosing(owner->getBounds(), context.mRenderScale);
    juce::Image& image = context.mFrameSnapshot;
    // Both sides must be large enough; a larger image stays, so shrinking the owner does not
    // reallocate.
    if (image.isValid() && image.getWidth() >= needed.getWidth() && image.getHeight() >= needed.getHeight())
        return;
    image = juce::Image(juce::Image::ARGB, needed.getWidth(), needed.getHeight(), true, juce::NativeImageType());
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    context.mFrameSnapshotPixels = pixels.data;
}

std::string ScaleContext::GetShaderRelativePath(const std::string& theme, const std::string& file)
{
    return "shaders/" + theme + "/" + file;
}
} // namespace JuceVelmoraLib
