// OpenGL rendering of a component tree and snapshots: every frame the root view walks the tree, giving each
// child a clip box (origin bottom-left) and its transform through the shared scale context; a snapshot renders
// a component, its OpenGL background and OpenGL children into one image.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/IRootView.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace JuceVelmoraLib::DeclarativeUI
{
using namespace juce::gl;

namespace
{
SmartComponent* NearestSmartAncestor(const juce::Component& component)
{
    for (juce::Component* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            return smart;
    return nullptr;
}

void EnableSeparateBlending()
{
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
}

// The scale of the display holding the screen point; none when no display holds it.
std::optional<float> DisplayScaleAt(juce::Point<int> screenPoint)
{
    IDisplayQuery* displays = GetGuiServices().mDisplay;
    if (displays == nullptr || !displays->GetUserAreaAt(screenPoint))
        return std::nullopt;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(screenPoint))
        return static_cast<float>(display->scale);
    return 1.0f;
}
} // namespace

void SmartComponent::RepaintOpenGL()
{
    // A context of its own without OpenGL answers at once: whether it shows asks the window system.
    if (const ScaleContext* own = IDrawable::FindScaleContext(); own != nullptr && own->mGLContext == nullptr)
        return;
    // Then a hidden component (a page not shown) does not search for its context.
    if (!isShowing())
        return;
    ScaleContext* context = FindScaleContext();
    if (context == nullptr || context->mGLContext == nullptr)
        return;
    if (!context->mGLContext->isAttached())
        return;
    if (IsOpenGLRendered() && juce::MessageManager::existsAndIsLockedByCurrentThread())
        repaint();
    context->mGLContext->triggerRepaint();
}

namespace
{
// A component's picture: the toolkit's frame buffer image, and the stencil buffer attached to it (the toolkit
// makes its frame buffers without one, and the curves' fills clip themselves with the stencil test).
struct Picture
{
    juce::Image image;
    GLuint stencil = 0;
    // A picture made in a frame does not reach the component layer painted in that frame (llvmpipe shows the
    // new frame buffer empty there): the layer is painted over it once more in the next frame.
    bool layerStale = false;
};

// Frees the picture's stencil when a context is current; otherwise the context's teardown frees it.
void ReleaseStencil(Picture& picture)
{
    if (picture.stencil != 0 && juce::OpenGLContext::getCurrentContext() != nullptr)
        glDeleteRenderbuffers(1, &picture.stencil);
    picture.stencil = 0;
}

// Made and read under the message manager lock only. Never destroyed with the statics, since components may
// outlive them at exit; the module's unload frees it (DeleteOpenGLPicturesAtUnload).
std::unordered_map<const SmartComponent*, Picture>* gPictures = nullptr;

std::unordered_map<const SmartComponent*, Picture>& Pictures()
{
    if (gPictures == nullptr)
        gPictures = new std::unordered_map<const SmartComponent*, Picture>();
    return *gPictures;
}

// Set while a snapshot pass reads the screen: components render there instead of into their pictures.
thread_local bool tRenderToScreen = false;

} // namespace

void RenderOpenGLPicture(SmartComponent& component)
{
    juce::OpenGLContext* gl = juce::OpenGLContext::getCurrentContext();
    ScaleContext* context = component.FindScaleContext();
    if (gl == nullptr || context == nullptr || component.getWidth() <= 0 || component.getHeight() <= 0)
        return;
    const double scale = std::max(1.0, gl->getRenderingScale());
    const int width = std::max(1, juce::roundToInt(component.getWidth() * scale));
    const int height = std::max(1, juce::roundToInt(component.getHeight() * scale));
    Picture& picture = Pictures()[&component];
    const bool fresh = !picture.image.isValid() || picture.image.getWidth() != width ||
                       picture.image.getHeight() != height;
    if (fresh)
    {
        ReleaseStencil(picture);
        picture.image = juce::Image(juce::OpenGLImageType().create(juce::Image::ARGB, width, height, true));
        picture.layerStale = true;
        gl->triggerRepaint();
    }
    else if (picture.layerStale)
    {
        // Under the message manager lock, before this frame paints the component layer.
        picture.layerStale = false;
        component.repaint();
    }
    juce::OpenGLFrameBuffer* frameBuffer = picture.image.isValid()
                                               ? juce::OpenGLImageType::getFrameBufferFrom(picture.image)
                                               : nullptr;
    if (frameBuffer == nullptr)
    {
        ReleaseStencil(picture);
        Pictures().erase(&component);
        return;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    frameBuffer->makeCurrentRenderingTarget();
    if (picture.stencil == 0)
    {
        GLint bound = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        glGenRenderbuffers(1, &picture.stencil);
        glBindRenderbuffer(GL_RENDERBUFFER, picture.stencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, picture.stencil);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
    }
    // The picture's own box on the stacks: what the component applies as its clip is the whole picture.
    const ScaleContext::Rect box(0, 0, width, height);
    context->mScissorStack.push_back(box);
    context->mViewportStack.push_back(box);
    context->ApplyClip();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_LINE_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    EnableSeparateBlending();
    component.PaintOpenGL();
    context->mScissorStack.pop_back();
    context->mViewportStack.pop_back();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    context->ApplyClip();
}

juce::Image GetOpenGLPicture(const SmartComponent& component)
{
    const auto found = Pictures().find(&component);
    return found != Pictures().end() ? found->second.image : juce::Image();
}

bool DrawsOpenGLPicture(const SmartComponent& component, juce::Graphics& g)
{
    if (!component.IsOpenGLRendered() || dynamic_cast<const OpenGLRenderedSmartComponent*>(&component) != nullptr ||
        !GetOpenGLPicture(component).isValid())
        return false;
    if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext()) != nullptr)
        return false;
    const ScaleContext* context = component.FindScaleContext();
    return context != nullptr && context->mGLContext != nullptr &&
           juce::OpenGLContext::getCurrentContext() == context->mGLContext;
}

void DeleteOpenGLPicturesAtUnload()
{
    delete gPictures;
    gPictures = nullptr;
}

void ForgetOpenGLPicture(const SmartComponent& component)
{
    const auto found = Pictures().find(&component);
    if (found == Pictures().end())
        return;
    ReleaseStencil(found->second);
    Pictures().erase(found);
}

void SmartComponent::RenderOpenGL(juce::Point<int> offset)
{
    const SmartComponent* ancestor = NearestSmartAncestor(*this);
    mAncestorSnapshot = ancestor != nullptr && ancestor->IsPaintedFromSnapshot();
    ScaleContext* context = IDrawable::FindScaleContext();
    if (mSnapshotActive || mAncestorSnapshot || context == nullptr)
        return;
    if (IsOpenGLRendered())
    {
        if (tRenderToScreen)
            PaintOpenGL();
        else if (auto* textured = dynamic_cast<OpenGLRenderedSmartComponent*>(this))
            textured->RefreshTexture();
        else
            RenderOpenGLPicture(*this);
    }

    if (context->mOwner == nullptr)
    {
        for (juce::Component* child : getChildren())
            if (auto* smart = dynamic_cast<SmartComponent*>(child); smart != nullptr && smart->isVisible())
                smart->RenderOpenGL(offset + child->getPosition());
        return;
    }

    const int rootHeight = context->mOwner->getHeight();
    for (juce::Component* child : getChildren())
    {
        auto* c = dynamic_cast<SmartComponent*>(child);
        if (c == nullptr || !c->isVisible())
            continue;
        juce::Rectangle<float> area = c->getBounds().toFloat();
        if (c->isTransformed())
            area = area.transformedBy(c->getTransform());
        area = area.transformedBy(context->mTransform);
        const int x = juce::roundToInt(area.getX());
        const int y = juce::roundToInt(area.getY());
        const int width = juce::roundToInt(area.getWidth());
        const int height = juce::roundToInt(area.getHeight());

        ScaleContext::Rect box(x + offset.x, rootHeight - (y + offset.y) - height, width, height);
        context->PushClipRect(box);

        juce::AffineTransform transform = c->getTransform();
        const bool transformed = !transform.isIdentity();
        bool pushedModelView = false;
        if (transformed)
        {
            if (c->GetRotation() != 0.0f)
            {
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                pushedModelView = true;
                glTranslatef(width * 0.5f, height * 0.5f, 0.0f);
                glRotatef(-c->GetRotation(), 0.0f, 0.0f, 1.0f);
                glTranslatef(transform.getTranslationX() - width * 0.5f, transform.getTranslationY() - height * 0.5f,
                             0.0f);
            }
            else
                transform = transform.withAbsoluteTranslation(0.0f, 0.0f);
            context->mTransform = context->mTransform.followedBy(transform);
        }

        const ScaleContext::Rect top = context->GetScissorTop();
        if (context->mScissorStack.empty() || (top.getWidth() > 0 && top.getHeight() > 0))
        {
            if (c->IsOpenGLRendered())
            {
                context->ApplyClip();
                glEnable(GL_LINE_SMOOTH);
                glMatrixMode(GL_PROJECTION);
                EnableSeparateBlending();
                glLoadIdentity();
            }
            c->RenderOpenGL({offset.x + x, offset.y + y});
        }

        if (transformed)
        {
            if (pushedModelView)
            {
                glMatrixMode(GL_MODELVIEW);
                glPopMatrix();
            }
            context->mTransform = context->mTransform.followedBy(transform.inverted());
        }
        context->PopClipRect();
        if (c->IsOpenGLRendered())
            context->ApplyClip();
    }

    if (mOpenGLOverlayColour.getAlpha() > 0)
    {
        context->ApplyClip();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, getWidth(), 0.0, getHeight(), -1.0, 1.0);
        EnableSeparateBlending();
        glColor4f(mOpenGLOverlayColour.getFloatRed(), mOpenGLOverlayColour.getFloatGreen(),
                  mOpenGLOverlayColour.getFloatBlue(), mOpenGLOverlayColour.getFloatAlpha());
        glRectf(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
        glPopMatrix();
    }
}

juce::Image SmartComponent::CreateSnapshot()
{
    const std::optional<float> scale = DisplayScaleAt(getScreenPosition());
    if (!scale || getWidth() <= 0 || getHeight() <= 0)
        return {};
    const juce::Image software = createComponentSnapshot(getLocalBounds(), true, *scale);
    juce::Image result(juce::Image::ARGB, software.getWidth(), software.getHeight(), true);
    juce::Graphics g(result);

    ScaleContext* context = FindScaleContext();
    auto* root = context != nullptr ? dynamic_cast<IRootView*>(context->mOwner) : nullptr;
    juce::OpenGLContext* gl = context != nullptr ? context->mGLContext : nullptr;
    // The passes run on the render thread while this thread waits; a context that never rendered a frame
    // may have no thread to run them.
    const bool passes = gl != nullptr && gl->isAttached() && root != nullptr && root->IsGLReady() &&
                        context->mNeedsOpenGL && NeedsOpenGL();
    if (!passes)
    {
        g.drawImageAt(software, 0, 0);
        return result;
    }

    const int width = getWidth();
    const int height = getHeight();
    const bool background = context->mOwner == this && root->GetRenderDelegate() != nullptr;
    const auto pass = [&](bool backgroundPass) {
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        EnableSeparateBlending();
        if (backgroundPass)
            root->GetRenderDelegate()->RenderBackground();
        else if (isVisible())
            RenderOpenGL({0, std::max(0, context->mOwner->getHeight() - height)});
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        context->ReadSnapshot();
        if (!context->mFrameSnapshot.isValid())
            return;
        juce::Rectangle<int> clip = g.getClipBounds();
        clip.setY(std::max(0, clip.getY()));
        if (clip.isEmpty())
            return;
        const juce::Image cut = context->mFrameSnapshot.getClippedImage(clip);
        g.drawImageTransformed(
            cut, juce::AffineTransform(1.0f, 0.0f, 0.0f, 0.0f, -1.0f, static_cast<float>(clip.getHeight())));
    };
    gl->executeOnGLThread(
        [&](juce::OpenGLContext&) {
            const bool toScreen = tRenderToScreen;
            tRenderToScreen = true;
            ScaleContext::Rect box(0, 0, width, height);
            context->PushClipRect(box);
            context->ApplyClip();
            if (background)
                pass(true);
            g.drawImageAt(software, 0, 0);
            pass(false);
            context->PopClipRect();
            tRenderToScreen = toScreen;
        },
        true);
    return result;
}
} // namespace JuceVelmoraLib::DeclarativeUI
