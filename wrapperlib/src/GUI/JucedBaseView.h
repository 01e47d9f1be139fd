#pragma once

// The plug-in's VST3 editor view on Linux: the object a host gets from createView, embedded into the host's
// X11 window as a child window, sized to the root view (the host may not resize it freely). While attached,
// the toolkit's loop runs on the host's run loop when the frame offers one, and a 100 ms watch reports
// whether the host's window is viewable (without a host window or a peer the watch rests). A host's content
// scale factor magnifies the root view inside it.

#include "jucevelmoralib/src/Builder/BaseView.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/GUI/ComputerKeyboard.h"
#include "wrapperlib/src/GUI/IEditorSnapshot.h"
#include "wrapperlib/src/GUI/IViewActionTarget.h"
#include "wrapperlib/src/Params/ParamId.h"

#include <public.sdk/source/vst/vsteditcontroller.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

namespace JuceVelmoraLib
{
class IUndoSystem;
class MidiAssignmentResultList;
} // namespace JuceVelmoraLib

#include "platform/runloop/DesktopMouseRest.h"
#include "platform/runloop/GlxWarmUp.h"
#include "platform/runloop/RendererChoice.h"
#include "platform/runloop/QuietPace.h"
#include "platform/runloop/VBlankRest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace WrapperLib
{
class IEditorGuiHost;

// Whether a host window is mapped and viewable; a window that is gone reads as not viewable.
class IWindowWatch
{
public:
    virtual ~IWindowWatch() = default;
    virtual bool IsShown(std::uintptr_t window) = 0;
    // Resizes the window in place.
    virtual void Resize(std::uintptr_t window, int width, int height) = 0;
    // The physical key (evdev code, the PC scan code) of a toolkit key code; -1 when unknown.
    virtual int ScanCodeOf(int /*keyCode*/) { return -1; }
    // A descriptor that turns readable when a followed window's state may have changed; -1 without one.
    virtual int EventDescriptor() { return -1; }
    // Follows the host's window (mapped, unmapped, moved, resized) and the view's own (its focus); zeros end it.
    virtual void Follow(std::uintptr_t /*parent*/, std::uintptr_t /*own*/) {}
    // Takes what arrived on the descriptor; answers whether anything did.
    virtual bool TakeEvents() { return false; }
};

// The X11 watch, on a display connection of its own.
std::unique_ptr<IWindowWatch> MakeX11WindowWatch();

class JucedBaseView : public Steinberg::Vst::EditorView,
                      public Steinberg::IPlugViewContentScaleSupport,
                      public IEditorSnapshot,
                      public IEditorText,
                      public IEditorLockWaits,
                      public JuceVelmoraLib::DeclarativeUI::BaseView,
                      public JuceVelmoraLib::StandaloneHostNotifier,
                      public IViewActionTarget::IPluginView,
                      public IViewActionTarget::IHostNotifier,
                      private juce::Timer
{
public:
    // The controller gets a reference; the builder and the root view are not owned.
    JucedBaseView(Steinberg::Vst::EditController* controller, Steinberg::ViewRect* rect,
                  JuceVelmoraLib::DeclarativeUI::UIBuilder* builder, JuceVelmoraLib::DeclarativeUI::ViewComp* root,
                  bool guiLoaded);
    ~JucedBaseView() override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return EditorView::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return EditorView::release(); }

    // Steinberg::IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    // One size per resolution and content scale: the host may not resize freely, every size it proposes is
    // answered with that size, and onSize refuses any other.
    Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // Steinberg::IPlugViewContentScaleSupport: the root is drawn magnified by the factor (1 to 4; other
    // values are refused) and the view, its window and the host's frame take the magnified size.
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;
    float GetContentScale() const { return mContentScale; }
    // A root that comes into the view after the factor was given (a rebuilt GUI) is magnified by it too.
    void ApplyContentScaleToRoot();
    // Switches the controller's MIDI learn mode off and chooses no parameter; false when it was off.
    bool EndMidiLearn();
    // The learn mode's assignment list while the mode is on and the list shows; null otherwise.
    JuceVelmoraLib::MidiAssignmentResultList* ShownLearnList();

    // IEditorSnapshot
    Steinberg::tresult PLUGIN_API WritePng(const char* path, float scale, const char* page) override;
    // IEditorText
    Steinberg::tresult PLUGIN_API ReadText(const char* component, char* text, Steinberg::int32 size) override;
    Steinberg::tresult PLUGIN_API ReadEnabled(const char* component) override;
    // IEditorLockWaits
    Steinberg::int64 PLUGIN_API LibraryLockWaitSinceMade() override;

    // IViewActionTarget::IPluginView
    IViewActionTarget::IUIBuilder* GetUIBuilder() override;
    IParamMappingMgr* GetParamMappingMgr() override { return mMappings; }
    bool keyPressed(const juce::KeyPress& key) override;
    void SetParamMappingMgr(IParamMappingMgr* mappings) { mMappings = mappings; }
    // The controller's editor answers: where a MIDI learn ends and who hears of an attaching standalone host
    // (null: none).
    void SetGuiHost(IEditorGuiHost* host) { mGuiHost = host; }
    // Logging again from the desktop's "sdk.log.conf" (a regular file, never through a link), into the
    // product's log file; answers whether a configuration was found.
    static bool ActivateLogs();
    // The message bar's text for an undo or redo step: the quoted description (cut to 150 characters with
    // "...") and "\" Undone !" or "\" Redone !".
    static std::string UndoStepMessage(const std::string& description, bool redo);
    // The desktop's "sdk.log.conf" when it is a regular file (not a link); empty otherwise.
    static std::string FindLogConfig();
    // Shows the GUI's "AboutPanel" component.
    virtual void OpenAboutBox();
    // The controller's three hooks for widget edits (a value change, a gesture's begin and end reach hooks 3,
    // 2 and 1 with the widget's change source, parameter and data); this product's views do nothing with them.
    virtual void ViewHook1(int /*source*/, ParamId /*id*/, void* /*data*/) {}
    virtual void ViewHook2(int /*source*/, ParamId /*id*/, void* /*data*/) {}
    virtual void ViewHook3(int /*source*/, ParamId /*id*/, void* /*data*/) {}

    // IViewActionTarget::IHostNotifier: the standalone host's messages.
    void SendStandaloneNotification(int32_t type, const void* data, size_t length) override
    {
        Send(type, data, length);
    }
    // The standalone host attached: its audio settings can be opened from the GUI.
    void SetListener(JuceVelmoraLib::IStandaloneHostListener* listener) override;
    bool IsAudioSettingsEnabled() const { return mAudioSettingsEnabled; }

    // The computer keyboard's notes go to the sink; it plays only inside the maker's standalone host.
    void SetComputerKeyboard(ComputerKeyboard::NoteSink sink, bool standalone);
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    // The undo history that Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z walk; given only inside the maker's standalone
    // host (elsewhere the host owns undo). Not owned.
    void SetUndoSystem(JuceVelmoraLib::IUndoSystem* undo) { mUndo = undo; }

    // A view made before its GUI exists builds it through the maker when a host first attaches it (or a picture
    // of it is asked for): a host that only asks whether there is an editor, or only its size, builds nothing.
    // Until then the view answers the planned size. The maker is called at most once.
    void SetGuiMaker(std::function<void(JucedBaseView&)> maker, int plannedWidth, int plannedHeight);
    // Builds the GUI now if the view waits for it; answers whether the view has its root.
    bool EnsureGui();
    // The shown page's images decoded on workers while the rest of the opening goes on; the first paint's
    // loads wait for them.
    void StartDecodingShownImages();

    // Rebuilds the whole GUI through the rebuilder its maker gave (false without one); a failure is logged
    // and answers false.
    bool Rebuild() override;
    void SetRebuilder(std::function<bool(JucedBaseView&)> rebuilder) { mRebuilder = std::move(rebuilder); }

    // The host code, given by whoever makes the view (the editor's size fallbacks depend on it).
    void SetHostCode(std::uint32_t code) { mHostCode = code; }
    // The drawing path of the process: software drawing makes no OpenGL context; with OpenGL the process's first
    // view still to be built starts the driver while its GUI is made. A view never told draws as with OpenGL.
    void SetDrawingChoice(const platform::DrawingChoice& choice);
    // The controller runs inside the plug-in's own VST2 wrapper.
    void SetInVst2Wrapper(bool inWrapper) { mInVst2Wrapper = inWrapper; }

    // The last observed visibility of the host's window.
    bool IsWindowShown() const { return mWindowShown.load(); }
    bool IsWindowFocused() const { return mWindowFocused.load(); }
    // The 100 ms watch runs: from creation, attachment or a new parent until a tick finds neither a host
    // window nor a peer (nothing whose state could change). After a second of ticks that found nothing new it
    // ticks every second, until the user acts in the editor's windows or the host calls the view.
    bool IsWatchingWindow() const { return isTimerRunning(); }
    int WatchInterval() const { return isTimerRunning() ? getTimerInterval() : 0; }
    // Told every change of the host window's visibility (the controller's "GUI Visible").
    void SetVisibilityListener(std::function<void(bool)> listener) { mVisibilityListener = std::move(listener); }
    // Times events of the followed windows reached the watch.
    int WindowEventsSeen() const { return mWindowEventsSeen; }
    std::uintptr_t GetParentWindow() const { return mParentWindow; }

    // Set by the root view while it resizes this view.
    void SetRootResizePending(bool pending, int rootHeight);
    // Sizes this view to the root and asks the host frame to follow.
    void ResizeToRootView(bool force);
    void LayoutChildren() override;
    void parentHierarchyChanged() override;

private:
    static constexpr int kWatchMs = 100;
    void timerCallback() override;
    // Answers whether the window's visibility or focus changed.
    bool WatchWindow();
    // With the watch: the peer's software refresh rests while an OpenGL context draws the whole window, and
    // between repaints while none does. Answers whether the rest is where it will stay (false while an OpenGL
    // context is still to draw its first frame).
    bool RestRefresh();
    // The user acted or the host called: the watch, the root's size poll and the run-loop drain take their
    // short pace again.
    void HurryPolls();
    // The watch's descriptor served by the message loop, and the windows followed, or neither.
    void FollowWindowEvents(bool follow);
    void TakeWindowEvents();
    juce::ComponentPeer* WatchedPeer() const;
    bool HandleShortcut(const juce::KeyPress& key);
    // Shows the text for two seconds when the GUI has a message bar.
    void ShowTimedMessage(const std::string& text);
    // Shows on the message bar why the preset library is unavailable or late, once for each new reason.
    void ShowLibraryNotice();
    static constexpr int kLibraryNoticeMs = 10000;
    // The root's size as the host sees it: magnified by the content scale.
    juce::Rectangle<int> GetScaledRootSize() const;
    // Chooses the builder's image set for the display under the root magnified by the content scale.
    void FollowContentScaleWithImages();
    void UpdatePeerBounds();

    std::uintptr_t mParentWindow = 0;
    bool mKeyConsumed = false;
    std::string mLibraryNotice;
    // The process's waits for another program's lock on the preset library when the view was made (ns).
    std::int64_t mLockWaitsAtMade = 0;
    bool mRootResizePending = false;
    int mRootHeight = 0;
    std::string mPlatformType;
    std::atomic<bool> mWindowShown {true};
    std::atomic<bool> mWindowFocused {true};
    platform::VBlankRest mVBlankRest;
    // The first view's start of the OpenGL driver, ended by its attachment.
    std::optional<platform::GlxWarmUp> mDriverWarmUp;
    std::unique_ptr<platform::DesktopMouseRest> mMouseRest;
    // A second of quiet 100 ms ticks slows the watch to a tick a second.
    platform::QuietPace mWatchPace {kWatchMs, 1000, 10};
    int mWatchDescriptor = -1;
    int mWindowEventsSeen = 0;
    bool mRunLoopAttached = false;
    float mContentScale = 1.0f;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> mRunLoop;
    std::unique_ptr<IWindowWatch> mWindowWatch;
    std::function<void(bool)> mVisibilityListener;
    IParamMappingMgr* mMappings = nullptr;
    IEditorGuiHost* mGuiHost = nullptr;
    std::unique_ptr<IViewActionTarget::IUIBuilder> mBuilderActions;
    std::uint32_t mHostCode = 0;
    bool mInVst2Wrapper = false;
    bool mAudioSettingsEnabled = false;
    std::unique_ptr<ComputerKeyboard> mKeyboard;
    std::function<bool(JucedBaseView&)> mRebuilder;
    std::function<void(JucedBaseView&)> mGuiMaker;
    int mPlannedWidth = 0;
    int mPlannedHeight = 0;
    JuceVelmoraLib::IUndoSystem* mUndo = nullptr;
};
} // namespace WrapperLib
