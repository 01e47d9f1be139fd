/*
 * Hands a drawing function from the calling thread to an OpenGL render thread and brings the
 * pixels back. Render stores the function as pending and asks for repaints until renderOpenGL has
 * taken it, drawn it and published the frame with the done flag. One mutex guards pending, frame
 * and done, while the version travels in an atomic.
 */
#include "testkit/gui/GLRenderProbe.h"

#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace testkit::gui
{
using namespace juce::gl;

struct GLRenderProbe::Window : juce::Component, juce::OpenGLRenderer
{
    Window(int width, int height)
    {
        setOpaque(true);
        setSize(width, height);
        // The renderer, pixel format and painting options go in before attachTo, since attaching
        // starts the rendering that uses them. With component painting off, only renderOpenGL
        // draws.
        juce::OpenGLPixelFormat format;
        format.stencilBufferBits = 8;
        context.setPixelFormat(format);
        context.setRenderer(this);
        context.setComponentPaintingEnabled(false);
        context.setContinuousRepainting(false);
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
        setVisible(true);
        context.attachTo(*this);
    }

    ~Window() override
    {
        // Detaching first ends rendering while the window and the members that renderOpenGL uses
        // still exist.
        context.detach();
        removeFromDesktop();
    }

    void newOpenGLContextCreated() override {}
    void openGLContextClosing() override {}

    void renderOpenGL() override
    {
        std::function<void()> draw;
        {
            // The function is moved out so that it runs once and without the lock, leaving Render
            // free to poll done meanwhile.
            std::lock_guard<std::mutex> lock(mutex);
            draw = std::move(pending);
            pending = nullptr;
        }
        // A repaint with nothing pending leaves the last frame untouched.
        if (!draw)
            return;
        const int w = width;
        const int h = height;
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom and top are swapped so that y = 0 is the top edge and one unit is one pixel.
        glOrtho(0.0, double(w), double(h), 0.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        draw();
        glFinish();
        std::vector<juce::uint8> rgba(size_t(w) * size_t(h) * 4);
        // Rows come without padding, as the buffer size and the index in Render assume.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int major = 0;
        int minor = 0;
        if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION)))
            std::sscanf(text, "%d.%d", &major, &minor);
        // Text starting with "4.6" gives 4 + 6 / 10.0 = 4.6; without a version text it stays 0.0.
        // Stored before done is set, so it is known once Render succeeds.
        version.store(major + minor / 10.0);
        std::lock_guard<std::mutex> lock(mutex);
        frame = std::move(rgba);
        done = true;
    }

    juce::OpenGLContext context;
    std::mutex mutex;
    std::function<void()> pending;
    std::vector<juce::uint8> frame;
    bool done = false;
    int width = 0;
    int height = 0;
    std::atomic<double> version {0.0};
};

GLRenderProbe::GLRenderProbe(int width, int height) : mWindow(std::make_unique<Window>(width, height))
{
    // Set after the context is attached, which works because renderOpenGL reads the size only once
    // Render has stored a function under the mutex.
    mWindow->width = width;
    mWindow->height = height;
}

GLRenderProbe::~GLRenderProbe() = default;

std::optional<juce::Image> GLRenderProbe::Render(std::function<void()> draw, int timeoutMilliseconds)
{
    {
        std::lock_guard<std::mutex> lock(mWindow->mutex);
        mWindow->pending = std::move(draw);
        // Cleared together with storing the function, so an earlier frame is not taken for this
        // one.
        mWindow->done = false;
    }
    // Repaints are asked for until the context exists and has drawn the frame.
    const bool rendered = PumpUntil(
        [this] {
            {
                std::lock_guard<std::mutex> lock(mWindow->mutex);
                if (mWindow->done)
                    return true;
            }
            mWindow->context.triggerRepaint();
            return false;
        },
        timeoutMilliseconds);
    if (!rendered)
        return std::nullopt;

    std::lock_guard<std::mutex> lock(mWindow->mutex);
    const int w = mWindow->width;
    const int h = mWindow->height;
    juce::Image image(juce::Image::ARGB, w, h, true);
    // With h = 100, image row 0 is read from frame row 99.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Rows come bottom-up.
            const juce::uint8* p = mWindow->frame.data() + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
            image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2], p[3]));
        }
    return image;
}

double GLRenderProbe::GetVersion() const
{
    return mWindow->version.load();
}

juce::Image GLRenderProbe::RenderOrFail(std::function<void()> draw)
{
    if (auto image = Render(std::move(draw)))
        return *image;
    ADD_FAILURE() << "no OpenGL context rendered on the test display";
    return juce::Image(juce::Image::ARGB, mWindow->width, mWindow->height, true);
}
} // namespace testkit::gui
