#include "jucevelmoralib/src/graphics/ScaleContextSnapshot.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::MakeSnapshotImageFit;
using JuceVelmoraLib::ScaleContext;

TEST(ScaleContextSnapshot, IsMadeOnlyWhenReadWhileOpenGLIsNeededAndGrowsWithTheOwner)
{
    juce::Component owner;
    owner.setBounds(0, 0, 100, 50);
    ScaleContext context;
    context.mOwner = &owner;
    context.mRenderScale = 2.0f;

    MakeSnapshotImageFit(context);
    EXPECT_FALSE(context.mFrameSnapshot.isValid());

    // A layout while OpenGL is needed makes no image: only a snapshot's reading does.
    context.mNeedsOpenGL = true;
    context.PrepareSnapshotImage();
    EXPECT_FALSE(context.mFrameSnapshot.isValid());
    MakeSnapshotImageFit(context);
    ASSERT_TRUE(context.mFrameSnapshot.isValid());
    EXPECT_EQ(context.mFrameSnapshot.getWidth(), 200);
    EXPECT_EQ(context.mFrameSnapshot.getHeight(), 100);
    EXPECT_NE(context.mFrameSnapshotPixels, nullptr);

    // A layout keeps the image; a smaller owner keeps the larger image; a larger one replaces it.
    const juce::Image first = context.mFrameSnapshot;
    context.PrepareSnapshotImage();
    EXPECT_EQ(context.mFrameSnapshot, first);
    owner.setSize(50, 20);
    MakeSnapshotImageFit(context);
    EXPECT_EQ(context.mFrameSnapshot, first);
    owner.setSize(120, 50);
    MakeSnapshotImageFit(context);
    EXPECT_EQ(context.mFrameSnapshot.getWidth(), 240);

    // A zero-size owner changes nothing; not needing OpenGL releases it at the next layout.
    owner.setSize(0, 0);
    MakeSnapshotImageFit(context);
    EXPECT_TRUE(context.mFrameSnapshot.isValid());
    context.mNeedsOpenGL = false;
    context.PrepareSnapshotImage();
    EXPECT_FALSE(context.mFrameSnapshot.isValid());
    EXPECT_EQ(context.mFrameSnapshotPixels, nullptr);
}
