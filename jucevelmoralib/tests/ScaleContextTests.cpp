/*
 * Checks the scale and clip state of a ScaleContext without a window: the starting values, then
 * how PushClipRect and PopClipRect move the scissor and viewport stacks together, and last a
 * shader path.
 */
#include "jucevelmoralib/src/graphics/ScaleContext.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::ScaleContext;
using Rect = ScaleContext::Rect;

TEST(ScaleContext, StartsUnscaledWithEmptyStacks)
{
    const ScaleContext context;
    EXPECT_EQ(context.mScaleFactor, 1.0f);
    EXPECT_EQ(context.mDisplayScale, 1.0f);
    EXPECT_EQ(context.mRenderScale, 1.0f);
    EXPECT_TRUE(context.mTransform.isIdentity());
    EXPECT_TRUE(context.mScissorStack.empty());
    EXPECT_TRUE(context.mViewportStack.empty());
    EXPECT_FALSE(context.mNeedsOpenGL);
    EXPECT_EQ(context.mOwner, nullptr);
}

TEST(ScaleContext, ClipsAreScaledOutwardAndIntersectedOnTheScissorStack)
{
    ScaleContext context;
    context.mRenderScale = 1.5f;
    Rect first(1, 1, 3, 3);
    context.PushClipRect(first);
    // The argument itself is changed to the scaled rectangle. 1..4 times 1.5 is 1.5..6; the near
    // edge rounds down to 1 and the far edge up to 6, giving a width of 5.
    EXPECT_EQ(first, Rect(1, 1, 5, 5));
    EXPECT_EQ(context.GetScissorTop(), Rect(1, 1, 5, 5));
    EXPECT_EQ(context.GetViewportTop(), Rect(1, 1, 5, 5));

    // Overlapping: the scissor is the intersection, the viewport the pushed rectangle.
    Rect second(2, 2, 4, 4);
    context.PushClipRect(second);
    // 2..6 becomes 3..9, and cut with the first scissor's 1..6 that leaves 3..6.
    EXPECT_EQ(second, Rect(3, 3, 6, 6));
    EXPECT_EQ(context.GetScissorTop(), Rect(3, 3, 3, 3));
    EXPECT_EQ(context.GetViewportTop(), Rect(3, 3, 6, 6));

    // Disjoint from the current scissor: (0, 0, 0, 0) on the scissor stack, its own rectangle as viewport.
    Rect far(40, 40, 2, 2);
    context.PushClipRect(far);
    EXPECT_EQ(context.GetScissorTop(), Rect());
    EXPECT_EQ(context.GetViewportTop(), Rect(60, 60, 3, 3));

    context.PopClipRect();
    EXPECT_EQ(context.GetScissorTop(), Rect(3, 3, 3, 3));
    context.PopClipRect();
    context.PopClipRect();
    // Three pushes, four pops: popping empty stacks must leave them empty.
    context.PopClipRect();
    EXPECT_TRUE(context.mScissorStack.empty());
    EXPECT_TRUE(context.mViewportStack.empty());
}

TEST(ScaleContext, ShaderSourcesLiveInTheThemeFolder)
{
    EXPECT_EQ(ScaleContext::GetShaderRelativePath("common/ConvoBlurX", "vertex.glsl"),
              "shaders/common/ConvoBlurX/vertex.glsl");
}
