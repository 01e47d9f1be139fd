#include "jucevelmoralib/src/graphics/ScaleContext.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::ScaleContext;

TEST(ScaleContextSnapshot, ExistsOnlyWhileOpenGLIsNeededAndGrowsWithTheOwner)
{
    juce::Component owner;
    owner.setBounds(0, 0, 100, 50);
    ScaleContext context;
    context.mOwner = &owner;
    context.mRenderScale = 2.0f;

    context.PrepareSnapshotImage();
    EXPECT_FALSE(context.mFrameSnapshot.isValid());

    context.mNeedsOpenGL = true;
    context.PrepareSnapshotImage();
    ASSERT_TRUE(context.mFrameSnapshot.isValid());
    EXPECT_EQ(context.mFrameSnapshot.getWidth(), 200);
    EXPECT_EQ(context.mFrameSnapshot.getHeight(), 100);
    EXPECT_NE(context.mFrameSnapshotPixels, nullptr);

    // A smaller owner keeps the larger image; a larger one replaces it.
    const juce::Image first = context.mFrameSnapshot;
    owner.setSize(50, 20);
    context.PrepareSnapshotImage();
    EXPECT_EQ(context.mFrameSnapshot, first);
    owner.setSize(120, 50);
    context.PrepareSnapshotImage();
    EXPECT_EQ(context.mFrameSnapshot.getWidth(), 240);

    // A zero-size owner changes nothing; not needing OpenGL releases it.
    owner.setSize(0, 0);
    context.PrepareSnapshotImage();
    EXPECT_TRUE(context.mFrameSnapshot.isValid());
    context.mNeedsOpenGL = false;
    context.PrepareSnapshotImage();
    EXPECT_FALSE(context.mFrameSnapshot.isValid());
    EXPECT_EQ(context.mFrameSnapshotPixels, nullptr);
}
