// The editor view: X11 embedding, sizes kept to the root view, the host's run loop and the window watch.

#include "wrapperlib/src/GUI/JucedBaseView.h"

#include "basictools/OutputFile.h"

#include "jucevelmoralib/src/widgets/windows/AboutPanel.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/WaitingBuilds.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Common/ToolkitLock.h"
#include "wrapperlib/src/GUI/EditorControllerGui.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "platform/runloop/EmbedPlatformType.h"
#include "platform/runloop/GlxWarmUp.h"
#include "platform/runloop/HostRunLoop.h"
#include "platform/runloop/XErrorTrap.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/UserPresets/TagsListComponent.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/widgets/MessageManager.h"
#include "jucevelmoralib/src/widgets/midi/MidiAssignmentResultList.h"
#include "jucevelmoralib/src/widgets/Tooltip.h"
#include "platform/KnownFolders.h"

#include "basictools/CLog.h"

#include <sys/stat.h>

#include <stdexcept>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
// The toolkit's key class below shares its name with an X event type.
#undef KeyPress

namespace WrapperLib
{
DEF_CLASS_IID(IEditorSnapshot)
DEF_CLASS_IID(IEditorText)
DEF_CLASS_IID(IEditorLockWaits)

using namespace Steinberg;
using JuceVelmoraLib::DeclarativeUI::ViewComp;

namespace
{
constexpr float kMinContentScale = 1.0f;
constexpr float kMaxContentScale = 4.0f;

// Holds the toolkit's lock when a host calls in on a thread that is not the message thread.
class MessageThreadScope
{
public:
    MessageThreadScope()
    {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            mLock.emplace();
    }

private:
    std::optional<HeldToolkitLock> mLock;
};

// The background images that the first paint of the component and its shown children draws.
void CollectBackgroundImages(const juce::Component& component, std::vector<std::string>& names)
{
    if (component.getBounds().isEmpty())
        return;
    using JuceVelmoraLib::DeclarativeUI::SmartComponent;
    if (const auto* smart = dynamic_cast<const SmartComponent*>(&component);
        smart != nullptr && smart->GetPaintImage().isNull())
        if (std::string name = smart->GetImagePath(smart->GetBackgroundImageRole());
            !name.empty() && name != SmartComponent::kNoImage)
            names.push_back(std::move(name));
    for (const juce::Component* child : component.getChildren())
        if (child->isVisible())
            CollectBackgroundImages(*child, names);
}

int IgnoreXError(::Display*, XErrorEvent*)
{
    return 0;
}

void LogDroppedXError(const std::string& line)
{
    CLOG("gui", LogLevel::Warning, "JucedBaseView: ", line);
}

class X11WindowWatch : public IWindowWatch
{
public:
    X11WindowWatch() : mDisplay(XOpenDisplay(nullptr)) {}
    ~X11WindowWatch() override
    {
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }
    void Resize(std::uintptr_t window, int width, int height) override
    {
        if (mDisplay == nullptr || window == 0 || width <= 0 || height <= 0)
            return;
        const auto previous = XSetErrorHandler(IgnoreXError);
        XResizeWindow(mDisplay, static_cast<::Window>(window), static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        XSync(mDisplay, False);
        XSetErrorHandler(previous);
    }
    int ScanCodeOf(int keyCode) override
    {
        if (mDisplay == nullptr || keyCode <= 0x20 || keyCode >= 0x7F)
            return -1;
        // Printable keys: the Latin-1 keysym is the lower-case character.
        const auto symbol = static_cast<KeySym>(std::tolower(keyCode));
        const int code = XKeysymToKeycode(mDisplay, symbol);
        // X key codes are the evdev codes plus 8.
        return code == 0 ? -1 : code - 8;
    }
    int EventDescriptor() override { return mDisplay != nullptr ? ConnectionNumber(mDisplay) : -1; }
    void Follow(std::uintptr_t parent, std::uintptr_t own) override
    {
        if (mDisplay == nullptr)
            return;
        // A window the host destroyed answers BadWindow.
        const auto previous = XSetErrorHandler(IgnoreXError);
        if (mParent != 0 && mParent != parent)
            XSelectInput(mDisplay, static_cast<::Window>(mParent), NoEventMask);
        if (mOwn != 0 && mOwn != own)
            XSelectInput(mDisplay, static_cast<::Window>(mOwn), NoEventMask);
        mParent = parent;
        mOwn = own;
        if (parent != 0)
            XSelectInput(mDisplay, static_cast<::Window>(parent), StructureNotifyMask);
        if (own != 0)
            XSelectInput(mDisplay, static_cast<::Window>(own), FocusChangeMask);
        XSync(mDisplay, False);
        XSetErrorHandler(previous);
    }
    bool TakeEvents() override
    {
        if (mDisplay == nullptr)
            return false;
        bool any = false;
        while (XPending(mDisplay) > 0)
        {
            XEvent event;
            XNextEvent(mDisplay, &event);
            any = true;
        }
        return any;
    }
    bool IsShown(std::uintptr_t window) override
    {
        if (mDisplay == nullptr || window == 0)
            return false;
        // A window the host destroyed answers BadWindow: not viewable.
        const auto previous = XSetErrorHandler(IgnoreXError);
        XWindowAttributes attributes {};
        const int status = XGetWindowAttributes(mDisplay, static_cast<::Window>(window), &attributes);
        XSync(mDisplay, False);
        XSetErrorHandler(previous);
        return status != 0 && attributes.map_state == IsViewable;
    }

private:
    ::Display* mDisplay;
    std::uintptr_t mParent = 0;
    std::uintptr_t mOwn = 0;
};
// The view's builder as the root's actions see it.
class BuilderActions : public IViewActionTarget::IUIBuilder
{
public:
    explicit BuilderActions(JucedBaseView& view) : mView(view) {}
    void OpenAboutBox() override { mView.OpenAboutBox(); }
    bool SetNextResolution() override
    {
        auto* builder = mView.GetBuilder();
        return builder != nullptr && builder->SetNextResolution();
    }
    bool SetPreviousResolution() override
    {
        auto* builder = mView.GetBuilder();
        return builder != nullptr && builder->SetPreviousResolution();
    }

private:
    JucedBaseView& mView;
};

// Cubase family and Wavelab family of the host codes.
bool IsCubaseFamily(std::uint32_t code)
{
    return code >= 22 && code <= 27;
}
bool IsWavelabFamily(std::uint32_t code)
{
    return code >= 32 && code <= 36;
}
} // namespace

std::unique_ptr<IWindowWatch> MakeX11WindowWatch()
{
    return std::make_unique<X11WindowWatch>();
}

JucedBaseView::JucedBaseView(Vst::EditController* controller, ViewRect* rect,
                             JuceVelmoraLib::DeclarativeUI::UIBuilder* builder, ViewComp* root, bool guiLoaded)
    : Vst::EditorView(controller, rect), BaseView(builder, root, guiLoaded), mWindowWatch(MakeX11WindowWatch()),
      mBuilderActions(std::make_unique<BuilderActions>(*this))
{
    mLockWaitsAtMade = JuceVelmoraLib::LockWaitsSoFar().count();
    startTimer(kWatchMs);
}

void JucedBaseView::SetDrawingChoice(const platform::DrawingChoice& choice)
{
    SetSoftwareDrawing(choice.path == platform::DrawingPath::Software);
    if (choice.path != platform::DrawingPath::OpenGL || GetRootView() != nullptr)
        return;
    // The first drawing context of the process would wait for the OpenGL driver's start, and a refused driver
    // is only known once a context exists: both are done while the GUI is made. Later views find the driver
    // loaded.
    static std::atomic<bool> driverStarted {false};
    if (!driverStarted.exchange(true))
        mDriverWarmUp.emplace();
}

JucedBaseView::~JucedBaseView()
{
    const MessageThreadScope scope;
    FollowWindowEvents(false);
    mMouseRest.reset();
    mVBlankRest.End();
    if (isOnDesktop())
        removeFromDesktop();
    // No window left to watch.
    stopTimer();
    if (ViewComp* root = GetRootView())
    {
        if (root->getParentComponent() == this)
            removeChildComponent(root);
        if (root->GetHostView() == this)
        {
            if (auto* juced = dynamic_cast<JucedViewComp*>(root))
                juced->SetBaseView(nullptr);
            else
                root->AttachToHost(nullptr);
        }
    }
}

bool JucedBaseView::Rebuild()
{
    if (!mRebuilder)
        return false;
    const MessageThreadScope scope;
    try
    {
        return mRebuilder(*this);
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in RebuildGui :", e.what());
        return false;
    }
}

void JucedBaseView::SetGuiMaker(std::function<void(JucedBaseView&)> maker, int plannedWidth, int plannedHeight)
{
    mGuiMaker = std::move(maker);
    mPlannedWidth = plannedWidth;
    mPlannedHeight = plannedHeight;
    const MessageThreadScope scope;
    setSize(plannedWidth, plannedHeight);
    rect = ViewRect(0, 0, plannedWidth, plannedHeight);
}

bool JucedBaseView::EnsureGui()
{
    if (mGuiMaker && GetRootView() == nullptr)
    {
        // Taken first: a maker that fails is not tried again at every call.
        const std::function<void(JucedBaseView&)> maker = std::move(mGuiMaker);
        mGuiMaker = nullptr;
        const MessageThreadScope scope;
        try
        {
            maker(*this);
        }
        catch (const std::exception& e)
        {
            CLOG("internal", LogLevel::Error, "exception caught when building the view's GUI :", e.what());
        }
    }
    mGuiMaker = nullptr;
    return GetRootView() != nullptr;
}

void JucedBaseView::StartDecodingShownImages()
{
    const ViewComp* root = GetRootView();
    if (root == nullptr)
        return;
    std::vector<std::string> names;
    CollectBackgroundImages(*root, names);
    JuceVelmoraLib::VelmoraImageManager::GetInstance()->StartDecoding(names);
}

void JucedBaseView::SetComputerKeyboard(ComputerKeyboard::NoteSink sink, bool standalone)
{
    mKeyboard = std::make_unique<ComputerKeyboard>(std::move(sink), standalone);
}

bool JucedBaseView::keyStateChanged(bool isKeyDown)
{
    if (!isKeyDown && mKeyboard != nullptr)
        mKeyboard->ReleaseLiftedKeys();
    return false;
}

void JucedBaseView::focusLost(FocusChangeType cause)
{
    if (mKeyboard != nullptr)
        mKeyboard->ReleaseAll();
    BaseView::focusLost(cause);
}

void JucedBaseView::focusOfChildComponentChanged(FocusChangeType cause)
{
    if (mKeyboard != nullptr)
        mKeyboard->ReleaseAll();
    BaseView::focusOfChildComponentChanged(cause);
}

IViewActionTarget::IUIBuilder* JucedBaseView::GetUIBuilder()
{
    return GetBuilder() != nullptr ? mBuilderActions.get() : nullptr;
}

namespace
{
// The browser controller the browser shortcuts need; throws when the builder has none.
JuceVelmoraLib::IPresetBrowserController& RequireBrowser(JuceVelmoraLib::DeclarativeUI::UIBuilder& builder)
{
    JuceVelmoraLib::IPresetManager* presets = builder.GetPresetManager();
    JuceVelmoraLib::IPresetBrowserController* browser = presets != nullptr ? presets->FindPresetBrowserController()
                                                                           : nullptr;
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *browser;
}

// The browser view of the controller, when it is the GUI's browser.
JuceVelmoraLib::PresetBrowser* BrowserViewOf(JuceVelmoraLib::IPresetBrowserController& controller)
{
    auto* concrete = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(&controller);
    return concrete != nullptr ? dynamic_cast<JuceVelmoraLib::PresetBrowser*>(concrete->GetBrowserView()) : nullptr;
}

// A press and release with the pointer taken as over the component, as a user's click.
void SimulateClick(JuceVelmoraLib::DeclarativeUI::SmartComponent& component)
{
    const juce::MouseEvent e = JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent();
    const juce::Component::SafePointer<JuceVelmoraLib::DeclarativeUI::SmartComponent> target(&component);
    component.SetForcedHover(true);
    component.mouseDown(e);
    if (target != nullptr)
        component.mouseUp(e);
    if (target != nullptr)
        component.SetForcedHover(false);
}

// Visible with every parent below the view, whether or not the view's window is on screen.
bool ShownWithin(const juce::Component& component, const juce::Component& view)
{
    const juce::Component* c = &component;
    for (; c != nullptr && c != &view; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return c == &view;
}

// The toolbar's library button clicked: the browser page opens.
void ClickLibraryButton(JuceVelmoraLib::DeclarativeUI::UIBuilder& builder)
{
    builder.FindToolbarComponents();
    if (auto* library = builder.GetLibraryButton())
        SimulateClick(*library);
}

bool IsLetter(int code, char letter)
{
    return code == letter || code == letter - 'A' + 'a';
}
} // namespace

std::string JucedBaseView::FindLogConfig()
{
    const std::string config = platform::DesktopFolder() + "/sdk.log.conf";
    struct stat status
    {};
    // Only a regular file, and never through a symbolic link.
    if (::lstat(config.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return config;
}

bool JucedBaseView::ActivateLogs()
{
    const std::string config = FindLogConfig();
    const std::string output = JuceVelmoraLib::InstrumentCatalog::GetDisplayName(
                                   static_cast<uint32_t>(kProductInstrumentId), true) +
                               "_Log.txt";
    {
        CLog& log = *CLog::GetInstance();
        const std::lock_guard<std::mutex> lock(log.LoggerMutex());
        log.InitLog(config, output, false);
    }
    CLOG("gui", LogLevel::Notice, "Activate Logs for this session");
    return !config.empty();
}

std::string JucedBaseView::UndoStepMessage(const std::string& description, bool redo)
{
    // Counted in characters, so that a cut never splits one.
    constexpr int kLongest = 150;
    juce::String text = "\"" + juce::String::fromUTF8(description.c_str());
    if (text.length() > kLongest)
        text = text.substring(0, kLongest - 3) + "...";
    return (text + (redo ? "\" Redone !" : "\" Undone !")).toStdString();
}

void JucedBaseView::ShowTimedMessage(const std::string& text)
{
    auto* builder = GetBuilder();
    if (builder == nullptr)
        return;
    if (auto* bar = dynamic_cast<JuceVelmoraLib::MessageManager*>(builder->GetContext().mMessageManager))
        bar->GetEffective().ShowTimedNotice(text, JuceVelmoraLib::MessageManager::kNoticeMs);
}

bool JucedBaseView::keyPressed(const juce::KeyPress& key)
{
    // A shortcut's failure is logged; it never leaves the toolkit's key callback.
    try
    {
        return HandleShortcut(key);
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in keyPressed :", e.what());
        return false;
    }
}

bool JucedBaseView::HandleShortcut(const juce::KeyPress& key)
{
    const juce::ModifierKeys modifiers = key.getModifiers();
    const bool ctrl = modifiers.isCtrlDown();
    const bool shift = modifiers.isShiftDown();
    const bool alt = modifiers.isAltDown();
    const int code = key.getKeyCode();
    auto* builder = GetBuilder();
    const bool ctrlAlt = ctrl && alt;
    if (IsLetter(code, 'F') && ctrl && !shift && !alt)
    {
        // The browser page opens with its search bar focused, its text selected to be typed over.
        if (builder != nullptr)
        {
            JuceVelmoraLib::IPresetBrowserController& controller = RequireBrowser(*builder);
            ClickLibraryButton(*builder);
            const juce::Component::SafePointer<JuceVelmoraLib::PresetBrowser> browser(BrowserViewOf(controller));
            if (browser != nullptr)
                SimulateClick(*browser);
            if (browser != nullptr && browser->GetSearchBar() != nullptr)
                browser->FocusSearchBar(true);
        }
        return true;
    }
    if (IsLetter(code, 'L') && ctrlAlt)
    {
        if (builder != nullptr)
        {
            JuceVelmoraLib::IPresetBrowserController& browser = RequireBrowser(*builder);
            ClickLibraryButton(*builder);
            browser.SetBrowsingMode(1, true);
            // A tag panel on show is clicked and left with no tag chosen.
            const juce::Component::SafePointer<JuceVelmoraLib::TagsListComponent> tags(builder->GetTagsList());
            if (tags != nullptr && ShownWithin(*tags, *this))
                SimulateClick(*tags);
            if (tags != nullptr && ShownWithin(*tags, *this))
                tags->ClearSelection();
            browser.RefreshPresetList(true, true);
        }
        return true;
    }
    const int tagNumber = code >= '1' && code <= '9' ? code - '0'
                          : code >= juce::KeyPress::numberPad1 && code <= juce::KeyPress::numberPad9
                              ? code - juce::KeyPress::numberPad0
                              : 0;
    if (tagNumber != 0 && ctrlAlt)
    {
        // The tag view with the tag list's tag of that number; past the list the view keeps its tag.
        if (builder != nullptr)
        {
            JuceVelmoraLib::IPresetBrowserController& browser = RequireBrowser(*builder);
            ClickLibraryButton(*builder);
            browser.ShowTagAt(tagNumber - 1);
        }
        return true;
    }
    if (IsLetter(code, 'S') && ctrlAlt)
    {
        if (builder != nullptr)
            RequireBrowser(*builder).LoadPresetAtIndex(shift ? 1 : 0);
        return true;
    }
    if (IsLetter(code, 'L') && alt && !ctrl)
    {
        ActivateLogs();
        ShowTimedMessage("Logs activated on this session.");
        return true;
    }
    if (IsLetter(code, 'R') && shift)
    {
        if (!JuceVelmoraLib::DeclarativeUI::IsModeEnabled("debug"))
            return false;
        RequestRebuild(200);
        return true;
    }
    if (IsLetter(code, 'D') && shift)
    {
        if (!JuceVelmoraLib::DeclarativeUI::IsModeEnabled("debug"))
            return false;
        // Toggles the developer's debug tool; with Ctrl it opens with the widget editor.
        if (builder != nullptr)
        {
            if (builder->GetDebugWindow() != nullptr)
                builder->CloseDebugToolWindow();
            else
                builder->OpenDebugToolWindow(ctrl);
        }
        grabKeyboardFocus();
        return true;
    }
    if (code == juce::KeyPress::escapeKey && !ctrl && !shift && !alt)
    {
        EndMidiLearn();
        if (auto* root = dynamic_cast<JucedViewComp*>(GetRootView()))
            root->mKeyPressedEchap();
        return true;
    }
    // In learn mode Delete and Backspace forget the chosen assignment wherever the focus is: hosts that keep
    // the focus on the editor never hand the key to the learn list.
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && !ctrl && !shift && !alt)
    {
        if (auto* list = ShownLearnList())
            return list->keyPressed(key);
    }
    // Undo and redo when there is a step to walk; otherwise the keys fall through.
    if (mUndo != nullptr && ctrl && !shift && IsLetter(code, 'Z') && mUndo->CanUndo())
    {
        const int32_t current = mUndo->GetCurrentIndex();
        ShowTimedMessage(UndoStepMessage(mUndo->GetDescription(static_cast<size_t>(current)), false));
        mUndo->Undo();
        return true;
    }
    if (mUndo != nullptr && ctrl && (IsLetter(code, 'Y') || (shift && IsLetter(code, 'Z'))) && mUndo->CanRedo())
    {
        const int32_t next = mUndo->GetCurrentIndex() + 1;
        ShowTimedMessage(UndoStepMessage(mUndo->GetDescription(static_cast<size_t>(next)), true));
        mUndo->Redo();
        return true;
    }
    if (mKeyboard != nullptr && mKeyboard->IsActive())
    {
        const int scanCode = mWindowWatch != nullptr ? mWindowWatch->ScanCodeOf(code) : -1;
        if (mKeyboard->HandleKey(code, scanCode, modifiers))
            return true;
    }
    const bool onlyCtrl = ctrl && !shift && !alt;
    // The main row's plus is Shift with its "=" key, which X11 reports as "+" with Shift held; Ctrl with that
    // key unshifted ("=") zooms in too.
    const bool plus = code == '+' || code == '=' || code == juce::KeyPress::numberPadAdd;
    if (plus && ctrl && !alt)
    {
        if (builder != nullptr)
            builder->SetNextResolution();
        return true;
    }
    // On X11 the toolkit reports the keypad's minus as the soft hyphen.
    constexpr int kKeypadMinusOnX11 = 0xAD;
    const bool minus = code == '-' || code == juce::KeyPress::numberPadSubtract || code == kKeypadMinusOnX11;
    if (minus && onlyCtrl)
    {
        if (builder != nullptr)
            builder->SetPreviousResolution();
        return true;
    }
    return BaseView::keyPressed(key);
}

JuceVelmoraLib::MidiAssignmentResultList* JucedBaseView::ShownLearnList()
{
    JuceVelmoraLib::IMidiAssignmentManager* host = mGuiHost != nullptr ? mGuiHost->GetMidiAssignmentHost() : nullptr;
    juce::Component* root = GetRootView();
    if (host == nullptr || !host->IsMidiAssignModeOn() || root == nullptr)
        return nullptr;
    // Only a list whose panel and every parent up to the root are visible.
    std::vector<juce::Component*> pending {root};
    while (!pending.empty())
    {
        juce::Component* c = pending.back();
        pending.pop_back();
        if (!c->isVisible())
            continue;
        if (auto* list = dynamic_cast<JuceVelmoraLib::MidiAssignmentResultList*>(c))
            return list;
        for (juce::Component* child : c->getChildren())
            pending.push_back(child);
    }
    return nullptr;
}

bool JucedBaseView::EndMidiLearn()
{
    JuceVelmoraLib::IMidiAssignmentManager* host = mGuiHost != nullptr ? mGuiHost->GetMidiAssignmentHost() : nullptr;
    if (host == nullptr || !host->IsMidiAssignModeOn())
        return false;
    host->SetCurrentParamIdSelectedForMidiCCAssignment(-1, false);
    host->SetMidiAssignMode(false);
    return true;
}

void JucedBaseView::OpenAboutBox()
{
    auto* builder = GetBuilder();
    auto* about = builder != nullptr
                      ? dynamic_cast<JuceVelmoraLib::DeclarativeUI::AboutPanel*>(builder->FindComponent("AboutPanel"))
                      : nullptr;
    if (about == nullptr)
    {
        CLOG_AT("gui", LogLevel::Error, "No component called AboutPanel");
        return;
    }
    about->Show();
}

void JucedBaseView::SetListener(JuceVelmoraLib::IStandaloneHostListener* listener)
{
    StandaloneHostNotifier::SetListener(listener);
    if (listener != nullptr && mGuiHost != nullptr)
        mGuiHost->OnStandaloneHostAttached(*this);
    if (auto* root = dynamic_cast<JucedViewComp*>(GetRootView()))
    {
        mAudioSettingsEnabled = true;
        root->mSetAudioSettingsEnabled(1);
    }
}

tresult PLUGIN_API JucedBaseView::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
    QUERY_INTERFACE(iid, obj, IEditorSnapshot::iid, IEditorSnapshot)
    QUERY_INTERFACE(iid, obj, IEditorText::iid, IEditorText)
    QUERY_INTERFACE(iid, obj, IEditorLockWaits::iid, IEditorLockWaits)
    return EditorView::queryInterface(iid, obj);
}

tresult PLUGIN_API JucedBaseView::isPlatformTypeSupported(FIDString type)
{
    return platform::IsEmbedPlatformType(type) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API JucedBaseView::attached(void* parent, FIDString type)
{
    if (parent == nullptr)
    {
        CLOG("gui", LogLevel::Error, "JucedBaseView::attached called with a null parent.");
        return kResultFalse;
    }
    if (isPlatformTypeSupported(type) != kResultTrue)
    {
        CLOG("gui", LogLevel::Error, "JucedBaseView::attached called with unsupported type ",
             type != nullptr ? type : "(null)");
        return kResultFalse;
    }
    CLOG("gui", LogLevel::Notice, "In : JucedBaseView::attached");
    // Before the window is made, so that its peer belongs to the thread that becomes the message thread.
    if (!mRunLoopAttached)
    {
        platform::HostRunLoop::AttachView(mRunLoop);
        mRunLoopAttached = true;
    }
    const MessageThreadScope scope;
    // Before the first window: a server without a window manager refuses some of the toolkit's requests.
    platform::XErrorTrap::Install(&LogDroppedXError);
    // The GUI of a view made before it existed is built now, at its first showing.
    EnsureGui();
    // Still decoding those the build asked for, or decoding those shown now.
    StartDecodingShownImages();
    mVBlankRest.End();
    if (isOnDesktop())
        removeFromDesktop();
    mPlatformType = type;
    setVisible(false);
    mParentWindow = reinterpret_cast<std::uintptr_t>(parent);
    addToDesktop(0, parent);
    systemWindow = parent;
    attachedToParent();
    setVisible(true);
    if (ViewComp* root = GetRootView())
    {
        root->setTransform(juce::AffineTransform::scale(mContentScale));
        // A GUI built at this attachment chooses its images for a content scale the host gave before.
        if (mContentScale != 1.0f)
            FollowContentScaleWithImages();
        if (mDriverWarmUp)
        {
            if (mDriverWarmUp->DriverVersion().empty())
                CLOG("gui", LogLevel::Info,
                     "The OpenGL driver's version was not read ahead: ", mDriverWarmUp->Failure());
            root->SetRefusedDriverVersion(mDriverWarmUp->DriverVersion());
        }
        root->SetScaleContextFromParent();
        UpdateAfterScaleChange();
        root->setVisible(true);
        rect = ViewRect(0, 0, getWidth(), getHeight());
        if (auto* juced = dynamic_cast<JucedViewComp*>(root))
        {
            juced->SetOptimizeSizePending();
            juced->ResumeSizePoll();
        }
    }
    mWindowShown = true;
    if (!isTimerRunning())
        startTimer(kWatchMs);
    if (mMouseRest == nullptr)
        mMouseRest = std::make_unique<platform::DesktopMouseRest>([this] { HurryPolls(); });
    FollowWindowEvents(true);
    HurryPolls();
    mDriverWarmUp.reset();
    // Drawn in software, the first picture goes to the window now instead of at the refresh's next tick.
    if (juce::ComponentPeer* peer = getPeer(); peer != nullptr && IsSoftwareDrawing() && GetRootView() != nullptr)
        platform::PaintNow(*peer);
    CLOG("gui", LogLevel::Notice, "Out : JucedBaseView::attached");
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::removed()
{
    {
        const MessageThreadScope scope;
        // A closed editor leaves no learn mode behind for the next one.
        EndMidiLearn();
        FollowWindowEvents(false);
        mMouseRest.reset();
        mVBlankRest.End();
        if (auto* root = dynamic_cast<JucedViewComp*>(GetRootView()))
        {
            root->ReleaseOpenGLContext();
            if (root->isOnDesktop())
                root->removeFromDesktop();
            root->setVisible(false);
        }
        setVisible(false);
        if (isOnDesktop())
            removeFromDesktop();
        mParentWindow = 0;
        systemWindow = nullptr;
        removedFromParent();
    }
    if (mRunLoopAttached)
    {
        mRunLoopAttached = false;
        platform::HostRunLoop::DetachView();
    }
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::onKeyDown(char16, int16, int16)
{
    // Keys reach the GUI over the X connection; nothing marks one consumed for the host.
    if (!mKeyConsumed)
        return kResultFalse;
    mKeyConsumed = false;
    return kResultTrue;
}

tresult PLUGIN_API JucedBaseView::getSize(ViewRect* size)
{
    if (size == nullptr || GetScaledRootSize().isEmpty())
        return kResultFalse;
    const juce::Rectangle<int> scaled = GetScaledRootSize();
    *size = ViewRect(0, 0, scaled.getWidth(), scaled.getHeight());
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kResultOk;
    const MessageThreadScope scope;
    // The editor has one size per resolution and content scale: any other would stretch the panel.
    if (ViewComp* root = GetRootView(); root != nullptr)
    {
        const juce::Rectangle<int> scaled = GetScaledRootSize();
        if (newSize->getWidth() != scaled.getWidth() || newSize->getHeight() != scaled.getHeight())
        {
            CLOG("gui", LogLevel::Info, "JucedBaseView: size ", newSize->getWidth(), " x ", newSize->getHeight(),
                 " refused, the editor keeps ", scaled.getWidth(), " x ", scaled.getHeight());
            return kResultFalse;
        }
    }
    rect = *newSize;
    setBounds(getX(), getY(), newSize->right - newSize->left, newSize->bottom - newSize->top);
    UpdatePeerBounds();
    HurryPolls();
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::setFrame(IPlugFrame* frame)
{
    const tresult result = EditorView::setFrame(frame);
    mRunLoop = nullptr;
    if (frame != nullptr)
    {
        Linux::IRunLoop* loop = nullptr;
        if (frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) == kResultTrue &&
            loop != nullptr)
            mRunLoop = owned(loop);
    }
    const MessageThreadScope scope;
    if (ViewComp* root = GetRootView())
    {
        const juce::Rectangle<int> scaled = GetScaledRootSize();
        setBounds(getX(), getY(), scaled.getWidth(), scaled.getHeight());
        root->LayoutChildren();
    }
    else if (!GetScaledRootSize().isEmpty())
        setBounds(getX(), getY(), GetScaledRootSize().getWidth(), GetScaledRootSize().getHeight());
    return result;
}

tresult PLUGIN_API JucedBaseView::checkSizeConstraint(ViewRect* constraint)
{
    if (constraint == nullptr || GetScaledRootSize().isEmpty())
        return kResultFalse;
    const juce::Rectangle<int> scaled = GetScaledRootSize();
    constraint->right = constraint->left + scaled.getWidth();
    constraint->bottom = constraint->top + scaled.getHeight();
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::setContentScaleFactor(ScaleFactor factor)
{
    if (!std::isfinite(factor) || factor < kMinContentScale || factor > kMaxContentScale)
    {
        CLOG("gui", LogLevel::Warning, "JucedBaseView: content scale factor refused: ", factor);
        return kResultFalse;
    }
    const MessageThreadScope scope;
    HurryPolls();
    mContentScale = factor;
    ViewComp* root = GetRootView();
    if (root == nullptr && GetScaledRootSize().isEmpty())
        return kResultOk;
    if (root != nullptr)
        root->setTransform(juce::AffineTransform::scale(factor));
    FollowContentScaleWithImages();
    const juce::Rectangle<int> scaled = GetScaledRootSize();
    setBounds(getX(), getY(), scaled.getWidth(), scaled.getHeight());
    UpdatePeerBounds();
    rect = ViewRect(0, 0, scaled.getWidth(), scaled.getHeight());
    if (plugFrame != nullptr)
    {
        ViewRect size(0, 0, scaled.getWidth(), scaled.getHeight());
        plugFrame->resizeView(this, &size);
    }
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::WritePng(const char* path, float scale, const char* page)
{
    if (path == nullptr || *path == 0 || !std::isfinite(scale) || scale < kMinContentScale || scale > kMaxContentScale)
        return kInvalidArgument;
    const MessageThreadScope scope;
    EnsureGui();
    juce::Component* target = GetRootView();
    const bool pageAsked = page != nullptr && *page != 0;
    if (pageAsked)
    {
        auto* builder = GetBuilder();
        target = builder != nullptr ? builder->FindComponent(page) : nullptr;
        if (target == nullptr)
        {
            CLOG("gui", LogLevel::Error, "JucedBaseView: no component named ", page, " to picture");
            return kInvalidArgument;
        }
        // A hidden page pictured as it would show: what waits to be shown in it is built.
        JuceVelmoraLib::DeclarativeUI::WaitingBuilds::Run(*target, false);
    }
    // A failed build pictures the whole view with its error screen.
    if (!IsGuiLoaded() || target == nullptr)
    {
        target = this;
        if (GetRootView() != nullptr)
            setSize(GetRootView()->getWidth(), GetRootView()->getHeight());
    }
    if (target->getWidth() <= 0 || target->getHeight() <= 0)
        return kInternalError;
    const juce::Image image = target->createComponentSnapshot(target->getLocalBounds(), true, scale);
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path));
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    // A regular file is replaced once the whole picture is written; a FIFO or a device is written in place.
    OutputFile output;
    std::string why = "the picture cannot be encoded";
    if (!png.writeImageToStream(image, encoded) ||
        !output.Open(file.getFullPathName().toStdString(), OutputFile::Access::Stream, why) ||
        !output.Write(encoded.getData(), encoded.getDataSize(), why) || !output.Commit(why))
    {
        CLOG("gui", LogLevel::Error, "JucedBaseView: cannot write ", path, ": ", why);
        return kInternalError;
    }
    return IsGuiLoaded() ? kResultOk : kResultFalse;
}

tresult PLUGIN_API JucedBaseView::ReadText(const char* component, char* text, int32 size)
{
    if (component == nullptr || text == nullptr || size < 1)
        return kInvalidArgument;
    const MessageThreadScope scope;
    auto* builder = GetBuilder();
    if (builder == nullptr || !IsGuiLoaded() || GetRootView() == nullptr)
        return kResultFalse;
    const JuceVelmoraLib::DeclarativeUI::SmartComponent* found = builder->FindComponent(component);
    if (found == nullptr)
        return kInvalidArgument;
    const std::string shown = found->isShowing() ? found->GetText() : std::string();
    const size_t length = std::min(shown.size(), static_cast<size_t>(size) - 1);
    std::copy_n(shown.data(), length, text);
    text[length] = 0;
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::ReadEnabled(const char* component)
{
    if (component == nullptr)
        return kInvalidArgument;
    const MessageThreadScope scope;
    auto* builder = GetBuilder();
    if (builder == nullptr || !IsGuiLoaded() || GetRootView() == nullptr)
        return kNotInitialized;
    const JuceVelmoraLib::DeclarativeUI::SmartComponent* found = builder->FindComponent(component);
    if (found == nullptr)
        return kInvalidArgument;
    return found->isShowing() && found->isEnabled() ? kResultTrue : kResultFalse;
}

Steinberg::int64 PLUGIN_API JucedBaseView::LibraryLockWaitSinceMade()
{
    return (JuceVelmoraLib::LockWaitsSoFar().count() - mLockWaitsAtMade) / 1000;
}

void JucedBaseView::ApplyContentScaleToRoot()
{
    ViewComp* root = GetRootView();
    if (root == nullptr)
        return;
    root->setTransform(juce::AffineTransform::scale(mContentScale));
    if (mContentScale != 1.0f)
        FollowContentScaleWithImages();
}

void JucedBaseView::FollowContentScaleWithImages()
{
    auto* builder = GetBuilder();
    if (builder == nullptr)
        return;
    // The magnified root covers factor times as many pixels of the display, so the image set is chosen for the
    // display's scale times the factor (2x images under a factor of 2 on a plain display).
    const float factor = mContentScale;
    builder->mDisplayScaleQuery = [factor](const juce::Component& root) -> std::optional<float> {
        const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
            root.getScreenBounds().getCentre());
        if (display == nullptr)
            return factor > 1.0f ? std::optional<float>(factor) : std::nullopt;
        return static_cast<float>(display->scale) * factor;
    };
    // The scale broadcast chooses the image set again.
    UpdateAfterScaleChange();
}

juce::Rectangle<int> JucedBaseView::GetScaledRootSize() const
{
    const ViewComp* root = GetRootView();
    // Before its GUI is built the view has the size planned for it.
    const int width = root != nullptr ? root->getWidth() : (mGuiMaker ? mPlannedWidth : 0);
    const int height = root != nullptr ? root->getHeight() : (mGuiMaker ? mPlannedHeight : 0);
    return {juce::roundToInt(static_cast<float>(width) * mContentScale),
            juce::roundToInt(static_cast<float>(height) * mContentScale)};
}

void JucedBaseView::UpdatePeerBounds()
{
    juce::Component* owner = isOnDesktop() ? this : getTopLevelComponent();
    if (juce::ComponentPeer* peer = owner != nullptr ? owner->getPeer() : nullptr)
        peer->updateBounds();
}

void JucedBaseView::SetRootResizePending(bool pending, int rootHeight)
{
    mRootResizePending = pending;
    mRootHeight = rootHeight;
}

void JucedBaseView::LayoutChildren()
{
    BaseView::LayoutChildren();
    if (mRootResizePending)
        ResizeToRootView(false);
    else if (ViewComp* root = GetRootView())
        root->setBounds(0, 0, juce::roundToInt(static_cast<float>(getWidth()) / mContentScale),
                        juce::roundToInt(static_cast<float>(getHeight()) / mContentScale));
}

void JucedBaseView::ResizeToRootView(bool force)
{
    ViewComp* root = GetRootView();
    if ((!mRootResizePending && !force) || root == nullptr)
        return;
    mRootResizePending = false;
    const juce::Rectangle<int> area = getLocalArea(root, root->getLocalBounds());
    setBounds(getX(), getY(), area.getWidth(), area.getHeight());
    if (plugFrame != nullptr)
    {
        ViewRect size(0, 0, area.getWidth(), area.getHeight());
        if (plugFrame->resizeView(this, &size) == kResultFalse && IsCubaseFamily(mHostCode) && mInVst2Wrapper)
        {
            onSize(&size);
            if (mParentWindow != 0 && mWindowWatch != nullptr)
                mWindowWatch->Resize(mParentWindow, area.getWidth(), area.getHeight());
        }
    }
    if (IsWavelabFamily(mHostCode))
        setBounds(0, 0, area.getWidth(), area.getHeight());
}

void JucedBaseView::parentHierarchyChanged()
{
    BaseView::parentHierarchyChanged();
    // A peer may have come with the new parent or desktop window.
    if (!isTimerRunning())
        startTimer(kWatchMs);
}

void JucedBaseView::ShowLibraryNotice()
{
    // The notice's time runs once the editor is drawn, where it can be read: a first frame that a busy machine
    // delays does not use it up.
    const ViewComp* root = GetRootView();
    if (root == nullptr || !root->isShowing() ||
        (root->GetOpenGLContext() != nullptr && root->GetRenderPassCount() == 0))
        return;
    auto* builder = GetBuilder();
    JuceVelmoraLib::IPresetManager* presets = builder != nullptr ? builder->GetPresetManager() : nullptr;
    const auto* browser = presets != nullptr ? dynamic_cast<const JuceVelmoraLib::PresetBrowserController*>(
                                                   presets->FindPresetBrowserController())
                                             : nullptr;
    const std::string notice = browser != nullptr ? browser->GetLibraryNotice() : std::string();
    if (notice == mLibraryNotice)
        return;
    mLibraryNotice = notice;
    if (notice.empty())
        return;
    if (auto* bar = dynamic_cast<JuceVelmoraLib::MessageManager*>(builder->GetContext().mMessageManager))
        bar->GetEffective().ShowTimedNotice(notice, kLibraryNoticeMs);
}

void JucedBaseView::timerCallback()
{
    ShowLibraryNotice();
    const bool changed = WatchWindow();
    const bool settled = RestRefresh();
    // Both flags now read false and stay so until a host window or a peer comes, which starts the watch again.
    if (mParentWindow == 0 && WatchedPeer() == nullptr)
    {
        stopTimer();
        return;
    }
    const int next = mWatchPace.Tick(changed || !settled);
    if (getTimerInterval() != next)
        startTimer(next);
}

void JucedBaseView::HurryPolls()
{
    const int next = mWatchPace.Hurry();
    if (isTimerRunning() && getTimerInterval() != next)
        startTimer(next);
    if (auto* root = dynamic_cast<JucedViewComp*>(GetRootView()))
        root->HurrySizePoll();
    if (mRunLoopAttached)
        platform::HostRunLoop::Hurry();
}

void JucedBaseView::FollowWindowEvents(bool follow)
{
    if (mWindowWatch == nullptr)
        return;
    const int descriptor = follow ? mWindowWatch->EventDescriptor() : -1;
    if (mWatchDescriptor >= 0 && mWatchDescriptor != descriptor)
    {
        juce::LinuxEventLoop::unregisterFdCallback(mWatchDescriptor);
        mWatchDescriptor = -1;
    }
    if (descriptor >= 0 && mWatchDescriptor < 0)
    {
        juce::LinuxEventLoop::registerFdCallback(descriptor, [this](int) { TakeWindowEvents(); });
        mWatchDescriptor = descriptor;
    }
    const juce::ComponentPeer* peer = follow && isOnDesktop() ? getPeer() : nullptr;
    mWindowWatch->Follow(follow ? mParentWindow : 0,
                         peer != nullptr ? reinterpret_cast<std::uintptr_t>(peer->getNativeHandle()) : 0);
}

void JucedBaseView::TakeWindowEvents()
{
    if (mWindowWatch == nullptr || !mWindowWatch->TakeEvents())
        return;
    // The host's window came, went, moved or was resized, or the focus moved: seen now, and followed closely
    // for a while.
    ++mWindowEventsSeen;
    HurryPolls();
    if (isTimerRunning())
        WatchWindow();
}

bool JucedBaseView::RestRefresh()
{
    juce::ComponentPeer* peer = isOnDesktop() ? getPeer() : nullptr;
    const ViewComp* root = GetRootView();
    const juce::OpenGLContext* context = root != nullptr ? root->GetOpenGLContext() : nullptr;
    // A context given this view takes its cached-image slot once it can draw, which the idle rest must leave
    // free meanwhile.
    const bool openGL = context != nullptr && context->getTargetComponent() == this;
    if (peer != nullptr && openGL && context->isAttached() && root->IsGLReady())
        // The OpenGL context draws the whole window, its components included: the peer's software refresh has
        // nothing to paint while it does.
        mVBlankRest.Rest(*peer);
    else if (peer != nullptr && !openGL && isVisible())
        // Drawn in software: the refresh paints the window, and rests while nothing needs painting.
        return mVBlankRest.RestWhileIdle(*this);
    else if (mVBlankRest.Resting() != nullptr)
        mVBlankRest.End();
    return !openGL || mVBlankRest.Resting() != nullptr;
}

juce::ComponentPeer* JucedBaseView::WatchedPeer() const
{
    const juce::Component* owner = isOnDesktop() ? this : getTopLevelComponent();
    return owner != nullptr ? owner->getPeer() : nullptr;
}

bool JucedBaseView::WatchWindow()
{
    const bool shown = mParentWindow != 0 && mWindowWatch != nullptr && mWindowWatch->IsShown(mParentWindow);
    // The round trip may have read events the descriptor no longer tells of: this tick sees their state.
    if (mWindowWatch != nullptr && mWindowWatch->TakeEvents())
    {
        ++mWindowEventsSeen;
        if (auto* root = dynamic_cast<JucedViewComp*>(GetRootView()))
            root->HurrySizePoll();
    }
    juce::ComponentPeer* peer = WatchedPeer();
    const bool focused = peer != nullptr && peer->isFocused();
    bool changed = false;
    if (shown != mWindowShown.load())
    {
        changed = true;
        mWindowShown = shown;
        if (mVisibilityListener)
            mVisibilityListener(shown);
    }
    if (focused != mWindowFocused.load())
    {
        mWindowFocused = focused;
        // A tooltip left over another application's window goes.
        if (!focused && GetBuilder() != nullptr)
            if (JuceVelmoraLib::ParamTooltipManager* tooltips = GetBuilder()->GetParamTooltipManager())
                tooltips->HideTooltip(JuceVelmoraLib::ParamTooltipManager::kHideDelayMs);
        return true;
    }
    return changed;
}
} // namespace WrapperLib
