// The OpenGL walk of a component tree on a real context (clip boxes from the bottom-left, rotation inside a
// model-view push, scale without translation, everything undone after the child, the overlay colour), and the
// snapshot rules that need no context.
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <array>

using namespace JuceVelmoraLib::DeclarativeUI;
using JuceVelmoraLib::ScaleContext;
using namespace juce::gl;

namespace
{
// Records what the walk set up when it reached this component's own drawing.
class Probe : public SmartComponent
{
public:
    Probe(const std::string& name, ScaleContext* context) : SmartComponent(name), mContext(context)
    {
        // Marks the component as drawn with OpenGL, so that the walk reaches PaintOpenGL.
        mOpenGLRendered = true;
    }
    void PaintOpenGL() override
    {
        ++mPaints;
        // The state is copied while painting because the walk undoes it once the child is done.
        // The scissor box arrives as x, y, width, height.
        glGetIntegerv(GL_SCISSOR_BOX, mScissor.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, mModelView.data());
        // A probe may be built without a context, in which case mTransform stays the identity.
        if (mContext != nullptr)
            mTransform = mContext->mTransform;
    }
    bool ModelViewIsIdentity() const
    {
        // In a 4 by 4 matrix stored flat, the diagonal lies at indices 0, 5, 10 and 15, the
        // multiples of 5. A quarter turn puts about 0 at index 0 instead of 1, far beyond the
        // tolerance.
        for (int i = 0; i < 16; ++i)
            if (std::abs(mModelView[size_t(i)] - ((i % 5 == 0) ? 1.0f : 0.0f)) > 1e-5f)
                return false;
        return true;
    }
    ScaleContext* mContext;
    int mPaints = 0;
    std::array<GLint, 4> mScissor {};
    std::array<GLfloat, 16> mModelView {};
    juce::AffineTransform mTransform;
};

struct FakeDisplay : IDisplayQuery
{
    std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int>) const override { return mArea; }
    float GetLargestDisplayScale() const override { return 1.0f; }
    // Left empty, it stands for a point with no display, which makes CreateSnapshot return a null
    // image.
    std::optional<juce::Rectangle<int>> mArea;
};
} // namespace

TEST(SmartComponentOpenGL, WalkClipsTransformsAndRestores)
{
    testkit::gui::GLRenderProbe probe(64, 64);
    ScaleContext context;
    SmartComponent root("root");
    root.setBounds(0, 0, 64, 64);
    root.SetScaleContext(&context);
    context.mOwner = &root;

    Probe plain("plain", &context);
    plain.setBounds(10, 8, 20, 16);
    Probe rotated("rotated", &context);
    rotated.setBounds(30, 30, 10, 10);
    rotated.SetRotation(90.0f);
    Probe scaled("scaled", &context);
    scaled.setBounds(0, 0, 8, 8);
    // The offset of 5 is there to be dropped: the probe must see the scale by 2 alone.
    scaled.setTransform(juce::AffineTransform::scale(2.0f).translated(5.0f, 5.0f));
    Probe hidden("hidden", &context);
    hidden.setBounds(0, 0, 8, 8);
    for (Probe* p : {&plain, &rotated, &scaled, &hidden})
    {
        root.addAndMakeVisible(p);
        // Must follow the adding, since the context is taken from the parent.
        p->SetScaleContextFromParent();
    }
    // addAndMakeVisible has just shown this probe, so hiding it has to come after the loop.
    hidden.setVisible(false);

    juce::AffineTransform after;
    std::array<GLfloat, 16> modelViewAfter {};
    // A start value of 99 cannot be mistaken for an empty stack, so the final check for 0 also
    // proves that the value was read. The zero-filled matrix above works the same way, as its
    // first element must end as 1.
    size_t stackAfter = 99;
    const auto image = probe.Render([&] {
        glMatrixMode(GL_MODELVIEW);
        // Starts from a known identity, without which the identity checks on the probes and on the
        // final matrix would mean nothing.
        glLoadIdentity();
        root.RenderOpenGL({0, 0});
        after = context.mTransform;
        glGetFloatv(GL_MODELVIEW_MATRIX, modelViewAfter.data());
        stackAfter = context.mScissorStack.size();
    });
    // Render gives no image when no context could be used. The probes were then never painted, so
    // the test is skipped instead of failing on their counts.
    if (!image)
        GTEST_SKIP() << "no OpenGL context rendered on the test display";

    EXPECT_EQ(plain.mPaints, 1);
    // Each OpenGL child paints into a picture of its own size, clipped to the whole picture.
    EXPECT_EQ(plain.mScissor, (std::array<GLint, 4> {0, 0, 20, 16}));
    EXPECT_TRUE(plain.ModelViewIsIdentity());
    EXPECT_TRUE(plain.mTransform.isIdentity());

    EXPECT_EQ(rotated.mPaints, 1);
    EXPECT_FALSE(rotated.ModelViewIsIdentity());
    // The rotation shows up twice: in the model-view matrix and in the transform kept by the scale
    // context.
    EXPECT_TRUE(rotated.mTransform == rotated.getTransform());

    EXPECT_EQ(scaled.mPaints, 1);
    EXPECT_TRUE(scaled.ModelViewIsIdentity());
    EXPECT_TRUE(scaled.mTransform == juce::AffineTransform::scale(2.0f));

    EXPECT_EQ(hidden.mPaints, 0);
    EXPECT_TRUE(after.isIdentity());
    // Element 0 is the horizontal scale and element 12 the horizontal offset in OpenGL's column
    // order, so neither the rotation nor a child's position has leaked out of the walk.
    EXPECT_EQ(modelViewAfter[0], 1.0f);
    EXPECT_EQ(modelViewAfter[12], 0.0f);
    EXPECT_EQ(stackAfter, 0u);
}

TEST(SmartComponentOpenGL, OverlayColourDrawnOnlyWithAlpha)
{
    testkit::gui::GLRenderProbe probe(32, 32);
    // The same red, first opaque and then with zero alpha. Shifting right by 24 leaves the alpha
    // byte, 0xFF or 0, which picks the expectation below.
    for (const juce::uint32 argb : {0xFFFF0000u, 0x00FF0000u})
    {
        ScaleContext context;
        SmartComponent root("root");
        root.setBounds(0, 0, 32, 32);
        root.SetScaleContext(&context);
        root.mOpenGLOverlayColour = juce::Colour(argb);
        context.mOwner = &root;
        const auto image = probe.Render([&] { root.RenderOpenGL({0, 0}); });
        if (!image)
            GTEST_SKIP() << "no OpenGL context rendered on the test display";
        const juce::Colour centre = image->getPixelAt(16, 16);
        if (argb >> 24)
            EXPECT_TRUE(testkit::gui::NearlyEqual(centre, juce::Colour(0xFFFF0000u))) << centre.toString();
        else
            EXPECT_EQ(centre.getAlpha(), 0) << centre.toString();
    }
}

TEST(SmartComponentOpenGL, NoScaleContextDrawsNothingNotEvenChildren)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 32, 32);
    Probe child("child", nullptr);
    child.setBounds(0, 0, 8, 8);
    root.addAndMakeVisible(child);
    // No GL call is reached without a scale context, so no context is needed.
    root.RenderOpenGL({0, 0});
    EXPECT_EQ(child.mPaints, 0);
}

TEST(SmartComponentOpenGL, NeedsOpenGLIgnoresHiddenNamedChildren)
{
    SmartComponent root("root");
    auto* child = new SmartComponent("child");
    auto* grandChild = new SmartComponent("grandChild");
    // Only the innermost component is marked, so the query on the root has to look two levels
    // down.
    grandChild->mOpenGLRendered = true;
    child->setVisible(true);
    grandChild->setVisible(true);
    child->AddNamedChild(grandChild);
    root.AddNamedChild(child);
    EXPECT_TRUE(root.NeedsOpenGL());
    child->setVisible(false);
    // Hiding the middle component cuts off its branch, although the grandchild's own visible flag
    // is still set.
    EXPECT_FALSE(root.NeedsOpenGL());
    child->setVisible(true);
    grandChild->setVisible(false);
    EXPECT_FALSE(root.NeedsOpenGL());
}

TEST(SmartComponentOpenGL, SnapshotsRefreshOnlyWhenActiveAndDirty)
{
    FakeDisplay display;
    display.mArea = juce::Rectangle<int>(0, 0, 1000, 1000);
    // Only the display query is supplied; the other services are null for this scope.
    ScopedGuiServices services(GuiServices {&display, nullptr, nullptr, nullptr, nullptr});

    SmartComponent root("root");
    root.setBounds(0, 0, 40, 40);
    SmartComponent child("child");
    child.setBounds(0, 0, 20, 10);
    root.addAndMakeVisible(child);

    // Active but not dirty: the call goes on to the children.
    root.mSnapshotActive = true;
    child.mSnapshotActive = true;
    child.mSnapshotDirty = true;
    root.RefreshSnapshots();
    // The root has no picture because it was never dirty, yet its child was still visited and
    // refreshed.
    EXPECT_FALSE(root.mSnapshot.isValid());
    ASSERT_TRUE(child.mSnapshot.isValid());
    EXPECT_EQ(child.mSnapshot.getBounds(), juce::Rectangle<int>(0, 0, 20, 10));
    EXPECT_TRUE(child.mSnapshotActive);
    // A refresh clears the dirty flag but keeps the active one, so the child goes on being painted
    // from the picture until something marks it dirty again.
    EXPECT_FALSE(child.mSnapshotDirty);
    EXPECT_TRUE(child.IsPaintedFromSnapshot());

    // Hidden children are skipped.
    child.mSnapshotDirty = true;
    // Dropping the old picture lets the check below tell a skipped refresh from a repeated one.
    child.mSnapshot = {};
    child.setVisible(false);
    root.RefreshSnapshots();
    EXPECT_FALSE(child.mSnapshot.isValid());

    display.mArea.reset();
    // The root still has a size of 40 by 40, so the missing display area alone makes the image
    // null.
    EXPECT_TRUE(root.CreateSnapshot().isNull());
}
