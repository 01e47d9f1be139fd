// The root view: its OpenGL context and render pass, its size within the display and the report of a
// failed build.

#include "jucevelmoralib/src/Builder/ViewComp.h"

#include "jucevelmoralib/src/DeclarativeUI/DragOverState.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/SnapshotWork.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace JuceVelmoraLib::DeclarativeUI
{
using namespace juce::gl;

namespace
{
// A steady clock doesn't follow changes of the system time, so the difference between two readings
// can't go negative. A single reading says nothing about the time of day.
std::int64_t SteadyNowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Searches depth first and answers null when nothing fits. Both the name and the type must match;
// a child with the right name but another type is still searched for a popup inside it.
MessagePopup* FindMessagePopup(juce::Component& parent)
{
    for (juce::Component* child : parent.getChildren())
    {
        if (child->getName() == MessagePopup::kComponentName)
            if (auto* popup = dynamic_cast<MessagePopup*>(child))
                return popup;
        if (MessagePopup* found = FindMessagePopup(*child))
            return found;
    }
    return nullptr;
}

// The leading digits of a driver's version text ("4" of "4.5 (Compatibility Profile) Mesa").
std::string MajorVersion(const std::string& version)
{
    // Takes digits up to the first other character, so "10.1" gives "10" and a text that starts
    // with a letter gives an empty string. The result is only logged; AcceptsDriverVersion makes
    // the decision.
    size_t end = 0;
    while (end < version.size() && version[end] >= '0' && version[end] <= '9')
        ++end;
    return version.substr(0, end);
}
} // namespace

// Asks the context for frames at the frame rate while a render delegate draws.
class ViewComp::FrameTimer : public juce::Timer
{
public:
    explicit FrameTimer(ViewComp& view) : mView(view) {}
    void timerCallback() override
    {
        // The timer keeps running while rendering is turned off and merely skips its request, so
        // frames resume without a restart.
        if (mView.mGLContext != nullptr && mView.IsRenderingEnabled())
            mView.mGLContext->triggerRepaint();
    }

private:
    ViewComp& mView;
};

ViewComp::ViewComp(const std::string& name)
    : SmartComponent(name), mOwnScaleContext(std::make_unique<ScaleContext>()),
      mFrameTimer(std::make_unique<FrameTimer>(*this))
{
    RegisterSignal<void()>("GuiWillRebuild", &mGuiWillRebuild);
    RegisterSlot<void(int32_t)>("SetOpenGLRendering",
                                std::function<void(int32_t)>([this](int32_t value) { SetOpenGLRendering(value); }));
    SetScaleContext(mOwnScaleContext.get());
    SetBgColour(juce::Colour(kBackgroundColour));
    // The background is translucent: what lies under the view must be painted first.
    setOpaque(juce::Colour(kBackgroundColour).isOpaque());
}

ViewComp::~ViewComp()
{
    mFrameTimer->stopTimer();
    // Detached while the view is still whole: closing the context calls openGLContextClosing on
    // this object, which still needs the scale context and its shaders.
    ReleaseOpenGLContext();
    DisconnectAll();
}

void ViewComp::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    ExitLeftoverDragOvers(*this, details);
}

void ViewComp::AttachToHost(IViewHost* host)
{
    // InitOpenGL, LayoutHost and OpenReinstallPage work from this pointer and do nothing while it
    // is null.
    mHostView = host;
    if (host == nullptr)
        return;
    setTopLeftPosition(0, 0);
    host->GetHostComponent().addAndMakeVisible(this);
    host->SetRootView(this);

    UIBuilder* builder = host->GetBuilder();
    // A missing builder counts as success, just like an empty error text.
    if (builder == nullptr || builder->GetLastError().empty())
    {
        host->SetGuiLoaded(true);
        return;
    }
    mMessagePopup = FindMessagePopup(*this);
    // The button callbacks and the posted dialog can run after the view is deleted; the pointer
    // then reads as null.
    const juce::Component::SafePointer<ViewComp> self(this);
    if (mMessagePopup != nullptr)
    {
        mMessagePopup->SetType(MessagePopup::kKindError);
        mMessagePopup->SetMessage("Error on GUI loading: " + builder->GetLastError());
        mMessagePopup->SetButton(
            0, "Ok", [] { return true; }, true, true);
        mMessagePopup->SetButton(
            1, "Reinstall",
            [self] {
                if (self != nullptr)
                    self->OpenReinstallPage();
                return true;
            },
            true, true);
        mMessagePopup->Show();
        // The popup is part of the built tree, so there is a GUI to show despite the error. The
        // dialog path below reports false instead.
        host->SetGuiLoaded(true);
        return;
    }
    const auto options = juce::MessageBoxOptions()
                             .withIconType(juce::MessageBoxIconType::InfoIcon)
                             .withTitle("Error while loading the plugin interface")
                             .withMessage("Something went wrong, we strongly recommend you to reinstall the product.")
                             .withButton("Reinstall")
                             .withButton("Cancel");
    // Posted: a caller holding the toolkit's lock off the message thread (a host's createView) must not wait
    // for the dialog's own hop to the message thread.
    juce::MessageManager::callAsync([self, options] {
        // Looked up when the posted call runs, not when it is posted. The view is checked here and
        // again in the answer, since it can be deleted while the dialog is open.
        if (IModalRunner* runner = GetGuiServices().mModalRunner; runner != nullptr && self != nullptr)
            // The first button answers 1.
            runner->ShowMessageBox(options, [self](int result) {
                if (result == 1 && self != nullptr)
                    self->OpenReinstallPage();
            });
    });
    host->SetGuiLoaded(false);
}

void ViewComp::OpenReinstallPage()
{
    if (mHostView == nullptr || mHostView->GetBuilder() == nullptr)
        return;
    // This runs from button callbacks, so a failed lookup of the link or a failure to open it is
    // logged and goes no further.
    try
    {
        OpenLink(GetConstStringAlias(mHostView->GetBuilder()->GetContext(), "ResourcesUrl"));
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Reinstall page: ", e.what());
    }
}

void ViewComp::SetScaleContextFromParent()
{
    InitOpenGL();
}

void ViewComp::InitOpenGL()
{
    if (mHostView == nullptr)
        return;
    if (mHostView->IsSoftwareDrawing())
    {
        // The owner is set whichever way the GUI draws; the scale context's OpenGL pointer stays
        // null when it paints in software.
        mOwnScaleContext->mOwner = this;
        ReleaseOpenGLContext();
        return;
    }
    if (!mRefusedDriverVersion.empty())
    {
        // The driver's answer is already known and refused: no context is made, the GUI paints in software.
        mOwnScaleContext->mOwner = this;
        ReleaseOpenGLContext();
        // Called without a context so that the host and the log still get the version, as they
        // would from a live driver.
        HandleDriverVersion(mRefusedDriverVersion.c_str());
        return;
    }
    CreateOpenGLContext();
    mOwnScaleContext->mOwner = this;
    mOwnScaleContext->mGLContext = mGLContext.get();
}

void ViewComp::CreateOpenGLContext()
{
    // An earlier context is detached and destroyed first, so the view has at most one.
    ReleaseOpenGLContext();
    mGLContext = std::make_unique<juce::OpenGLContext>();
    // Frames are drawn on request, not in a loop; while a render delegate is set, the frame timer
    // does the asking.
    mGLContext->setContinuousRepainting(false);
    // The toolkit's texture cache counts its bound in pixels of four bytes.
    mGLContext->setImageCacheSize(kImageCacheBytes / 4);
    // The renderer, pixel format and component painting must be set before attachTo, as JUCE
    // doesn't expect them to change on an attached context.
    mGLContext->setRenderer(this);
    ApplyPixelFormat();
    mGLContext->setComponentPaintingEnabled(true);
    mGLContext->attachTo(mHostView->GetHostComponent());
    mOwnScaleContext->mGLContext = mGLContext.get();
    if (mMessagePopup != nullptr)
        mMessagePopup->LayoutChildren();
    mGLContext->triggerRepaint();
    // Releasing the old context stopped the timer; this starts it again if a render delegate is
    // set.
    UpdateFrameRequests();
}

// A pixel format takes effect only when a context is attached, so an attached one is detached and
// attached again. That closes it and makes a new one, with the renderer callbacks running for
// both. During creation there is no target yet and only the settings are stored.
void ViewComp::ApplyPixelFormat()
{
    if (mGLContext == nullptr)
        return;
    juce::Component* target = mGLContext->getTargetComponent();
    if (target != nullptr)
        mGLContext->detach();
    // 8 bits for each colour channel and for alpha, 16 for depth and 1 for stencil.
    juce::OpenGLPixelFormat format(8, 8, 16, 1);
    format.multisamplingLevel = mMultisampling ? 4 : 0;
    mGLContext->setPixelFormat(format);
    mGLContext->setMultisamplingEnabled(mMultisampling);
    if (target != nullptr)
        mGLContext->attachTo(*target);
}

// Can be called with no context, as InitOpenGL does when it draws in software; it then only stops
// the timer and resets the state.
void ViewComp::ReleaseOpenGLContext()
{
    mFrameTimer->stopTimer();
    if (mGLContext != nullptr)
    {
        mGLContext->detach();
        mGLContext.reset();
    }
    // The scale context holds a plain pointer, which must not be left pointing at the destroyed
    // context.
    mOwnScaleContext->mGLContext = nullptr;
    mGLReady = false;
}

bool ViewComp::AcceptsDriverVersion(const std::string& version)
{
    // Only the first character is compared: "2.1" and "4.6.0" pass, "1.4" and an empty text do
    // not. Letters sort above digits, so a text such as "OpenGL ES 3.2" passes too.
    return !version.empty() && version[0] > '1';
}

void ViewComp::SetRefusedDriverVersion(const std::string& version)
{
    // Only a refused version is stored. An accepted or empty one clears the field, so the next
    // InitOpenGL tries a real context again.
    mRefusedDriverVersion = !version.empty() && !AcceptsDriverVersion(version) ? version : std::string();
}

// Reached from the call that newOpenGLContextCreated posts, and directly from InitOpenGL for a
// version already refused. A null text returns before the host is told anything.
void ViewComp::HandleDriverVersion(const char* version)
{
    if (version == nullptr)
    {
        CLOG("gui", LogLevel::Warning, "glGetString returned nullptr");
        ReleaseOpenGLContext();
        return;
    }
    const std::string text(version);
    if (mHostView != nullptr)
        mHostView->SetOpenGLVersion(text);
    if (AcceptsDriverVersion(text))
    {
        if (mGLContext != nullptr)
            mGLContext->triggerRepaint();
        mOwnScaleContext->PrepareSnapshotImage();
    }
    else
        ReleaseOpenGLContext();
    CLOG("gui", LogLevel::Notice, "Found OpenGl version : ", MajorVersion(text));
    CLOG("timing", LogLevel::Notice,
         "[Images] Total Loading time : ", VelmoraImageManager::GetInstance()->GetLoadTime() / 1000, " ms.");
}

void ViewComp::SetOpenGLRendering(int value)
{
    mRenderingEnabled = (value == 0);
    if (mRenderingEnabled && mGLContext != nullptr)
        mGLContext->triggerRepaint();
}

void ViewComp::SetFrameRate(int framesPerSecond)
{
    // Negative rates become 0, which UpdateFrameRequests treats as "as fast as the timer goes".
    mFrameRate = std::max(0, framesPerSecond);
    UpdateFrameRequests();
}

void ViewComp::SetMultisampling(bool on)
{
    mMultisampling = on;
    // Without a context this changes nothing yet; the stored flag is applied when the next one is
    // created.
    ApplyPixelFormat();
}

void ViewComp::SetRenderDelegate(IOpenGLBackground* delegate)
{
    // Kept as a plain pointer and used by the render thread, so the delegate must stay alive until
    // another one or null is set.
    mRenderDelegate = delegate;
    UpdateFrameRequests();
}

void ViewComp::UpdateFrameRequests()
{
    // The interval is in whole milliseconds: 50 frames per second gives 20, 60 gives 16. A rate of
    // 2000 would divide to 0 and is raised to 1; a rate of 0 also uses 1.
    if (mGLContext != nullptr && mRenderDelegate != nullptr)
        mFrameTimer->startTimer(mFrameRate > 0 ? std::max(1, 1000 / mFrameRate) : 1);
    else
        mFrameTimer->stopTimer();
}

int ViewComp::LayoutHost()
{
    if (mHostView == nullptr)
        return 0;
    juce::Component& host = mHostView->GetHostComponent();
    host.setBounds(0, 0, getWidth(), getHeight());
    return host.getHeight();
}

void ViewComp::SetSize(int width, int height)
{
    // The wish is kept as given, before any limit: asking for 900 where 700 fits shows 700 but
    // still reports 900. A height of 0 is shown as 1.
    mRequestedHeight = height;
    const int shown = std::max(1, std::min(height, GetAvailableHeight()));
    // setBounds can lead back into LayoutChildren or into this method. The flag keeps those inner
    // calls from sizing the host, so the outermost call does it once, with the final bounds.
    const bool outer = !mResizing;
    mResizing = true;
    setBounds(getX(), getY(), width, shown);
    if (!outer)
        return;
    mResizing = false;
    LayoutHost();
    // Restarts the frame clock, so the time before this resize isn't added to the animation time
    // by the next pass. It also replaces the initial 0, from which the first difference would be
    // huge.
    mLastFrameTime = SteadyNowNanoseconds();
}

int ViewComp::GetAvailableHeight()
{
    IDisplayQuery* displays = GetGuiServices().mDisplay;
    const auto area = displays != nullptr ? displays->GetUserAreaAt(getScreenPosition()) : std::nullopt;
    // Without a display service or a known area there is no limit, and SetSize shows the full
    // requested height.
    if (!area)
        return std::numeric_limits<int>::max();
    // A host window's borders and caption have no theme metrics here: they count as 0.
    return area->getBottom() - getY();
}

void ViewComp::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // Taken from the first layout with a width and then left alone: a view first laid out at 800
    // keeps 800 after growing to 1000.
    if (mReferenceWidth == 0.0f)
        mReferenceWidth = static_cast<float>(getWidth());
    mOwnScaleContext->PrepareSnapshotImage();
    // Covers bounds that were set without SetSize, which otherwise sizes the host itself.
    if (!mResizing)
        LayoutHost();
}

void ViewComp::UpdateAfterScaleChange()
{
    SmartComponent::UpdateAfterScaleChange();
    if (!getLocalBounds().isEmpty())
        mOwnScaleContext->PrepareSnapshotImage();
}

void ViewComp::paint(juce::Graphics& g)
{
    if (HasSnapshotWork())
        RefreshSnapshots();
    SmartComponent::paint(g);
}

void ViewComp::PaintOverlay(juce::Graphics& g)
{
    SmartComponent::PaintOverlay(g);
    if (!mDebugOverlay)
        return;
    // nextInt gives 0 to 32767, so the hue spans 0 to 1. Each call picks a new one, which makes
    // repeated repaints of an area visible as changes of colour.
    const float hue = static_cast<float>(mOverlayRandom.nextInt(32768)) / 32767.0f;
    g.setColour(juce::Colour::fromHSV(hue, 0.7f, 0.7f, 0.25f));
    g.fillRect(g.getClipBounds());
}

void ViewComp::SetDebugOverlay(bool on)
{
    // Only turning the overlay off needs a repaint, to wipe the tints already drawn; turning it on
    // tints areas as they are next painted.
    const bool cleared = mDebugOverlay && !on;
    mDebugOverlay = on;
    if (cleared)
        repaint();
}

// ---- Renderer callbacks (render thread) ----

void ViewComp::newOpenGLContextCreated()
{
    mContextFresh = true;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const bool known = version != nullptr;
    // Copied now, because the driver owns the text and the posted call runs later on another
    // thread. The separate flag keeps a null answer apart from an empty one.
    std::string text = known ? std::string(version) : std::string();
    juce::Component::SafePointer<ViewComp> self = mSelf;
    juce::MessageManager::callAsync([self, known, text] {
        if (self != nullptr)
            self->HandleDriverVersion(known ? text.c_str() : nullptr);
    });
    // The toolkit leaves the context current on this thread after creating it, and unbinds it only at the end
    // of a frame that goes on to draw. A context released before such a frame (the version refused above, an
    // editor closed at once) would stay current on a thread that ends, where the driver can never free it:
    // each frame binds it again.
    juce::OpenGLContext::deactivateCurrentContext();
}

void ViewComp::renderOpenGL()
{
    // The tree is only walked under the message manager lock, which the context takes for frames asked
    // for through triggerRepaint.
    if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        // Without the lock nothing is drawn; a new frame is requested, for which the context takes
        // it.
        if (mGLContext != nullptr)
            mGLContext->triggerRepaint();
        return;
    }
    // exchange reads and clears the flag in one step, so the tree is told once for each new
    // context.
    if (mContextFresh.exchange(false))
        NewOpenGLContextCreated();
    // Only the background delegate draws on the screen under the component layer: the components draw
    // into their own pictures, which the layer shows in place.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Checked after the clear, so a host that can't render yet shows plain black instead of old
    // contents.
    if (mHostView != nullptr && !mHostView->CanRenderOpenGL())
        return;
    if (mRenderDelegate != nullptr && !IsPaintedFromSnapshot())
        mRenderDelegate->RenderBackground();
    RenderPass();
}

void ViewComp::RenderPass()
{
    // Leaving here keeps the pass counter, the ready flag and the frame clock as they were, so the
    // next pass that runs adds the whole gap to the elapsed time.
    if (!mRenderingEnabled || !isVisible() || mSnapshotActive)
        return;
    ScaleContext& context = *mOwnScaleContext;
    const std::int64_t now = SteadyNowNanoseconds();
    // Whole microseconds are turned into seconds: 20,000,000 ns become 20,000 and then 0.02.
    mElapsedTime += static_cast<float>(static_cast<double>((now - mLastFrameTime) / 1000) * 0.000001);
    mLastFrameTime = now;
    context.mTime = mElapsedTime;
    context.mTransform = juce::AffineTransform();
    if (IDisplayQuery* displays = GetGuiServices().mDisplay)
    {
        // Scales below 1 are raised to 1, so 0.75 is drawn as 1 while 1.5 stays.
        const float scale = std::max(1.0f, displays->GetLargestDisplayScale());
        if (scale > 0.0f && scale != context.mDisplayScale)
            context.mDisplayScale = scale;
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    ScaleContext::Rect clip = getBounds();
    // The push and the pop below must stay paired around the drawing of the tree, or the clip
    // stack would carry a leftover rectangle into the next frame.
    context.PushClipRect(clip);
    glEnable(GL_SCISSOR_TEST);
    context.ApplyClip();
    RenderOpenGL({0, 0});
    // Applied again before the pop, while the view's own rectangle is still on the stack, because
    // components may have changed the clip while drawing.
    context.ApplyClip();
    context.PopClipRect();
    mGLReady = true;
    ++mRenderPasses;
}

void ViewComp::openGLContextClosing()
{
    // The tree is told first, while the shader programs still exist.
    OpenGLContextClosing();
    // The programs belong to the closing context and have to be released while it is still
    // current; an entry without a program is skipped.
    for (auto& [theme, program] : mOwnScaleContext->mShaders)
        if (program != nullptr)
            program->release();
    mOwnScaleContext->mShaders.clear();
    // With the programs gone, the remembered current one is cleared too, so a later context
    // doesn't start with a stale choice.
    mOwnScaleContext->mCurrentShader.clear();
    mGLReady = false;
}
} // namespace JuceVelmoraLib::DeclarativeUI
