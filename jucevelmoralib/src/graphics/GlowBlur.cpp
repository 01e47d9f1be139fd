/*
 * Renders the callback's output into one frame buffer, blurs it vertically into a second, then
 * blurs that horizontally into the target and projection current at the call. Both buffers live
 * across calls and are replaced only when the rectangle's width or height changes. The uniforms
 * are looked up through the context's current shader, so each pass selects its shader first, then
 * sets the uniforms, then draws the quad. Both blur passes end by selecting the default shader
 * again.
 */
#include "jucevelmoralib/src/graphics/GlowBlur.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

namespace JuceVelmoraLib
{
using namespace juce::gl;

namespace
{
// Runs draw with an orthographic projection over the box, bottom edge at bottom; the caller's projection
// is kept.
void WithProjection(float left, float right, float bottom, float top, const std::function<void()>& draw)
{
    // The projection is pushed and popped around the callback, but the matrix mode is not saved:
    // draw runs in model-view mode, and that mode is current on return.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void SetUniform(ScaleContext& context, const char* name, float value)
{
    // A current shader with no entry in mShaders makes this a silent no-op.
    const auto found = context.mShaders.find(context.mCurrentShader);
    if (found != context.mShaders.end())
        found->second->setUniform(name, value);
}

void SetUniform(ScaleContext& context, const char* name, int value)
{
    const auto found = context.mShaders.find(context.mCurrentShader);
    if (found != context.mShaders.end())
        found->second->setUniform(name, GLint(value));
}

// The texture as a quad over (x, y, w, h), texture (0, 0) at (x, y) and (0, 1) at (x, y + h).
void DrawTextureQuad(GLuint texture, float x, float y, float w, float h)
{
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // White leaves the texel unchanged wherever the vertex colour is multiplied in.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x, y);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x, y + h);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x + w, y + h);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x + w, y);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

bool EnsureFrameBuffer(std::unique_ptr<juce::OpenGLFrameBuffer>& frameBuffer, int width, int height)
{
    // An existing buffer is accepted whatever its size, so Render has to release buffers of
    // another size before it calls this.
    if (frameBuffer != nullptr)
        return true;
    auto* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr)
        return false;
    // Held locally until initialise succeeds, so a failure leaves the member null and the next
    // call tries again.
    auto created = std::make_unique<juce::OpenGLFrameBuffer>();
    if (!created->initialise(*context, width, height))
        return false;
    frameBuffer = std::move(created);
    return true;
}
} // namespace

GlowBlur::GlowBlur(float sigma, float glowMultiplier) : mSigma(sigma), mGlowMultiplier(glowMultiplier) {}

GlowBlur::~GlowBlur()
{
    ReleaseFrameBuffers();
}

void GlowBlur::ReleaseFrameBuffers()
{
    mFirst.reset();
    mSecond.reset();
}

void GlowBlur::Render(ScaleContext* scaleContext, juce::Rectangle<float> r, const std::function<void()>& draw)
{
    if (scaleContext == nullptr)
        return;
    // Position is left out of the comparison: a rectangle that only moves keeps its buffers.
    if (r.getWidth() != mLastRectangle.getWidth() || r.getHeight() != mLastRectangle.getHeight())
        ReleaseFrameBuffers();
    // Rounding can reach 0, and a frame buffer needs at least one pixel: a width of 0.3 gives 1.
    const int w = juce::jmax(1, juce::roundToInt(r.getWidth()));
    const int h = juce::jmax(1, juce::roundToInt(r.getHeight()));
    const float fw = r.getWidth();
    const float fh = r.getHeight();
    // The blur grows with the GUI: mSigma 4 at a scale factor of 1.5 gives 6.
    const float sigma = scaleContext->mScaleFactor * mSigma;
    if (!EnsureFrameBuffer(mFirst, w, h) || !EnsureFrameBuffer(mSecond, w, h))
        return;

    // The content, GUI top on the buffer's first row, so the texture reads the right way up below.
    OpenGLHelpers::RenderToFrameBuffer(
        mFirst.get(), [&] { WithProjection(r.getX(), r.getRight(), r.getY(), r.getBottom(), draw); },
        juce::Colours::transparentBlack);

    // A separate target is needed because the pass samples mFirst's texture, which cannot be drawn
    // into at the same time.
    OpenGLHelpers::RenderToFrameBuffer(
        mSecond.get(),
        [&] {
            WithProjection(0.0f, fw, 0.0f, fh, [&] {
                scaleContext->SetShaderTheme("common/ConvoBlurY");
                SetUniform(*scaleContext, "height", fh);
                // The value is a texture unit, not a texture name; 0 matches the GL_TEXTURE0 that
                // DrawTextureQuad binds to.
                SetUniform(*scaleContext, "sourceTexture", 0);
                SetUniform(*scaleContext, "sigma", sigma);
                SetUniform(*scaleContext, "glowMultiplier", mGlowMultiplier);
                DrawTextureQuad(mFirst->getTextureID(), 0.0f, 0.0f, fw, fh);
                scaleContext->SetShaderTheme("common/Default");
            });
        },
        juce::Colours::transparentBlack);

    // No projection is set here: the quad is placed in GUI coordinates under the caller's own.
    scaleContext->SetShaderTheme("common/ConvoBlurX");
    SetUniform(*scaleContext, "width", fw);
    SetUniform(*scaleContext, "sourceTexture", 0);
    SetUniform(*scaleContext, "sigma", sigma);
    SetUniform(*scaleContext, "glowMultiplier", mGlowMultiplier);
    DrawTextureQuad(mSecond->getTextureID(), r.getX(), r.getY(), fw, fh);
    scaleContext->SetShaderTheme("common/Default");
    mLastRectangle = r;
}
} // namespace JuceVelmoraLib
