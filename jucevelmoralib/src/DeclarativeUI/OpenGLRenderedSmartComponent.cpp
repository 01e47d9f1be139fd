/*
 * Draws a component tree through OpenGL textures instead of plain software painting.
 * OpenGLRenderedSmartComponent installs a CachedTexture as its cached image when a context
 * appears; invalidations collect dirty areas, and UpdateTexture repaints just those into a frame
 * buffer that PaintOpenGL blends onto the screen. The texture is dropped when the context closes.
 * The dirty list is guarded by a mutex, since invalidation and rendering may happen on different
 * threads. GLAnimatedImage is simpler: it uploads each picture it is given once and draws the
 * texture stretched over its bounds.
 */
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace juce::gl;

// ---- cached texture ----

OpenGLRenderedSmartComponent::CachedTexture::~CachedTexture()
{
    // The frame buffer is deleted only with a context current; otherwise the context's own end frees it.
    mFrameBuffer = nullptr;
    // The image owns the frame buffer, so the raw pointer is cleared before the image is released.
    mImage = juce::Image();
}

bool OpenGLRenderedSmartComponent::CachedTexture::invalidateAll()
{
    // The mutex is not recursive, so this must not be called with mDirtyLock held.
    const std::lock_guard<std::mutex> lock(mDirtyLock);
    mDirty.clear();
    if (mOwner.getWidth() > 0 && mOwner.getHeight() > 0)
        mDirty.add(mOwner.getLocalBounds());
    // True lets the toolkit carry on with its own repaint of the area.
    return true;
}

bool OpenGLRenderedSmartComponent::CachedTexture::invalidate(const juce::Rectangle<int>& area)
{
    const std::lock_guard<std::mutex> lock(mDirtyLock);
    // Clipped to the component, so the areas never reach outside the frame buffer once scaled.
    mDirty.add(area.getIntersection(mOwner.getLocalBounds()));
    return true;
}

void OpenGLRenderedSmartComponent::CachedTexture::paint(juce::Graphics& g)
{
    // Only the toolkit's OpenGL renderer on the tree's render thread can draw the frame buffer; a texture
    // with areas still to repaint would show them stale.
    const auto* owner = dynamic_cast<const DeclarativeUI::SmartComponent*>(&mOwner);
    const ScaleContext* context = owner != nullptr ? owner->FindScaleContext() : nullptr;
    const bool inLayer = context != nullptr && context->mGLContext != nullptr &&
                         juce::OpenGLContext::getCurrentContext() == context->mGLContext &&
                         dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext()) == nullptr;
    if (inLayer && mImage.isValid() && GetDirtyRegion().isEmpty())
    {
        g.drawImage(mImage, mOwner.getLocalBounds().toFloat());
        return;
    }
    // Paints the component and its children directly, without coming back through this cached
    // image.
    mOwner.paintEntireComponent(g, false);
}

void OpenGLRenderedSmartComponent::CachedTexture::releaseResources()
{
    // Without a current context nothing is released here, because deleting GL objects needs one.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        mFrameBuffer = nullptr;
        mImage = juce::Image();
    }
}

// Makes the frame buffer fit the component at this scale, and answers false when there is nothing
// to draw into. A matching buffer is kept with its contents; a new one starts fully dirty.
bool OpenGLRenderedSmartComponent::CachedTexture::EnsureFrameBuffer(float scale, juce::OpenGLContext& context)
{
    // The cast truncates: a width of 101 at scale 1.5 gives 151 pixels.
    const int width = static_cast<int>(scale * static_cast<float>(mOwner.getWidth()));
    const int height = static_cast<int>(scale * static_cast<float>(mOwner.getHeight()));
    if (mFrameBuffer != nullptr && mFrameBuffer->getWidth() == width && mFrameBuffer->getHeight() == height)
        return true;
    mFrameBuffer = nullptr;
    mImage = juce::Image();
    if (width <= 0 || height <= 0)
        return false;
    juce::ignoreUnused(context);
    juce::Image created(juce::OpenGLImageType().create(juce::Image::ARGB, width, height, true));
    juce::OpenGLFrameBuffer* frameBuffer = created.isValid() ? juce::OpenGLImageType::getFrameBufferFrom(created)
                                                             : nullptr;
    if (frameBuffer == nullptr || frameBuffer->getTextureID() == 0)
        return false;
    mImage = created;
    mFrameBuffer = frameBuffer;
    // The new buffer is empty, so the whole component has to be painted into it.
    invalidateAll();
    return true;
}

// Brings the texture up to date and returns its id, or -1 without a context or a frame buffer.
// With no dirty area it returns the id without painting.
int OpenGLRenderedSmartComponent::CachedTexture::UpdateTexture(float scale)
{
    juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
    // EnsureFrameBuffer may call invalidateAll, which takes mDirtyLock, so it has to run before
    // the lock is taken below.
    if (context == nullptr || !EnsureFrameBuffer(scale, *context))
        return -1;
    // Taken whole: what is invalidated while this frame paints waits for the next one.
    juce::RectangleList<int> dirty;
    {
        const std::lock_guard<std::mutex> lock(mDirtyLock);
        dirty.swapWith(mDirty);
    }
    if (!dirty.isEmpty())
    {
        // The toolkit's renderer changes the viewport, the program and the blending: the caller's are kept.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        juce::RectangleList<int> scaled;
        // Rounded outwards so that partly covered pixels are repainted: (1, 1, 3, 3) at scale 1.5
        // spans 1.5 to 6 and becomes (1, 1, 5, 5).
        for (const auto& r : dirty)
            scaled.add(r.toFloat().transformedBy(juce::AffineTransform::scale(scale)).getSmallestIntegerContainer());
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        mFrameBuffer->makeCurrentRenderingTarget();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glEnable(GL_SCISSOR_TEST);
        for (const auto& r : scaled)
        {
            // GL counts rows from the bottom. In a buffer 150 high, an area with y 1 and height 5
            // starts at 150 - 1 - 5 = 144. Clearing first keeps translucent painting from building
            // up on the old pixels.
            glScissor(r.getX(), mFrameBuffer->getHeight() - r.getY() - r.getHeight(), r.getWidth(), r.getHeight());
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        {
            // The inner scope ends the toolkit's renderer, and with it any drawing still queued,
            // before the caller's GL state is restored.
            auto low = juce::createOpenGLGraphicsContext(*context, *mFrameBuffer);
            juce::Graphics g(*low);
            // The clip is set before the transform because the areas are already in buffer pixels,
            // while the component paints in its own units.
            g.reduceClipRegion(scaled);
            g.addTransform(juce::AffineTransform::scale(scale));
            mOwner.paintEntireComponent(g, false);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glUseProgram(static_cast<GLuint>(program));
    }
    return static_cast<int>(mFrameBuffer->getTextureID());
}

// ---- component ----

OpenGLRenderedSmartComponent::OpenGLRenderedSmartComponent(const std::string& name) : SmartComponent(name)
{
    mOpenGLRendered = true;
}

OpenGLRenderedSmartComponent::~OpenGLRenderedSmartComponent()
{
    // The texture refers back to this component, so it goes while the component is still whole.
    SetCachedTexture(nullptr);
}

void OpenGLRenderedSmartComponent::SetCachedTexture(std::unique_ptr<CachedTexture> texture)
{
    // The component takes ownership through setCachedComponentImage; mCachedTexture is a plain
    // pointer to the same object and is switched first, so it does not point at a deleted texture.
    mCachedTexture = texture.get();
    setCachedComponentImage(texture.release());
    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
}

void OpenGLRenderedSmartComponent::NewOpenGLContextCreated()
{
    SmartComponent::NewOpenGLContextCreated();
    SetCachedTexture(std::make_unique<CachedTexture>(*this));
}

void OpenGLRenderedSmartComponent::OpenGLContextClosing()
{
    // Released explicitly while the context can still be current, before the object itself is
    // dropped.
    if (mCachedTexture != nullptr)
        mCachedTexture->releaseResources();
    SetCachedTexture(nullptr);
    SmartComponent::OpenGLContextClosing();
}

void OpenGLRenderedSmartComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // Moved children may uncover areas anywhere in the component, so the whole texture is
    // repainted.
    if (mCachedTexture != nullptr)
        mCachedTexture->invalidateAll();
}

namespace
{
// Runs the body with an identity projection and the model-view matrix selected, then restores the
// caller's projection. The body must leave the projection stack balanced.
template <class Body>
void WithIdentityProjection(Body&& body)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    body();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
} // namespace

// Takes the largest of the render scale, the context's scale and 1: scales of 1.25 and 2 give 2,
// and 0.5 alone gives 1, so the texture is never smaller than the component.
float OpenGLRenderedSmartComponent::TextureScale() const
{
    const ScaleContext* scaleContext = FindScaleContext();
    float scale = scaleContext != nullptr ? scaleContext->mRenderScale : 1.0f;
    if (const juce::OpenGLContext* gl = juce::OpenGLContext::getCurrentContext())
        scale = std::max(scale, static_cast<float>(gl->getRenderingScale()));
    return std::max(1.0f, scale);
}

// Repaints the dirty areas ahead of drawing, so a following PaintOpenGL finds the texture ready
// unless something was invalidated meanwhile.
void OpenGLRenderedSmartComponent::RefreshTexture()
{
    if (mCachedTexture != nullptr)
        mCachedTexture->UpdateTexture(TextureScale());
}

// Draws in three layers: the hook below, the component's texture, and the hook above. Both hooks
// still run when no texture could be made.
void OpenGLRenderedSmartComponent::PaintOpenGL()
{
    if (mCachedTexture == nullptr)
        return;
    // Cleared before the underlay, not after it: a clear there would wipe the tutorial overlay's dimming.
    glClear(GL_COLOR_BUFFER_BIT);
    // Drawn under the texture, which is blended over it.
    WithIdentityProjection([this] { BeforePaintOpenGL(); });
    ScaleContext* scaleContext = FindScaleContext();
    const int texture = mCachedTexture->UpdateTexture(TextureScale());
    if (texture >= 0)
    {
        glEnable(GL_BLEND);
        // The texture's colours are already multiplied by their alpha, so the source factor is
        // one; using the alpha again would darken translucent edges.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (scaleContext != nullptr)
        {
            scaleContext->SetShaderTheme("common/Texture");
            const auto found = scaleContext->mShaders.find(scaleContext->mCurrentShader);
            // The sampler reads from texture unit 0.
            if (found != scaleContext->mShaders.end())
                found->second->setUniform("texture0", GLint(0));
        }
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        OpenGLHelpers::DrawTexture(static_cast<unsigned int>(texture),
                                   {static_cast<float>(getWidth()), static_cast<float>(getHeight())}, false, false);
        if (scaleContext != nullptr)
            scaleContext->SetShaderTheme("common/Default");
    }
    WithIdentityProjection([this] { AfterPaintOpenGL(); });
}

// ---- animated image ----

GLAnimatedImage::GLAnimatedImage(const std::string& name) : SmartComponent(name)
{
    mOpenGLRendered = true;
}

GLAnimatedImage::~GLAnimatedImage()
{
    // Textures need their context current to be deleted; without it the context's end frees them.
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        for (auto& [pixels, texture] : mTextures)
            texture.release();
}

// Can be called without a GL context: clearing is just noted here and carried out by the next
// paint that has a context and a valid image. Setting the same image again asks for no repaint,
// even with clear set.
void GLAnimatedImage::SetPaintImage(const juce::Image& image, bool clear)
{
    if (clear)
        mClearTextures = true;
    if (image == mImage)
        return;
    mImage = image;
    RepaintOpenGL();
}

void GLAnimatedImage::PaintOpenGL()
{
    if (juce::OpenGLContext::getCurrentContext() == nullptr || !mImage.isValid())
        return;
    if (mClearTextures)
    {
        mTextures.clear();
        mClearTextures = false;
    }
    // Textures are keyed by the pixel data's address, so images sharing their data share one
    // texture. Pixels changed in place are not uploaded again until a clear is requested.
    const juce::ImagePixelData* pixels = mImage.getPixelData();
    auto found = mTextures.find(pixels);
    if (found == mTextures.end())
    {
        auto texture = std::make_unique<juce::OpenGLTexture>();
        texture->loadImage(mImage);
        // A failed upload is not stored, so the next paint tries again.
        if (texture->getTextureID() == 0)
            return;
        found = mTextures.emplace(pixels, std::move(texture)).first;
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    OpenGLHelpers::DrawTexture(found->second->getTextureID(),
                               {static_cast<float>(getWidth()), static_cast<float>(getHeight())}, false, false);
}

void GLAnimatedImage::OpenGLContextClosing()
{
    // Emptied before the base class handles the closing; a later context uploads the pictures
    // anew.
    mTextures.clear();
    SmartComponent::OpenGLContextClosing();
}
} // namespace JuceVelmoraLib
