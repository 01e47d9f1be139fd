/*
 * Connects the GUI to the desktop through replaceable interfaces: displays, pointer, browser,
 * modal windows and images have defaults here that forward to the toolkit or the image manager.
 * Callers reach them through GetGuiServices, one program-wide set of non-owning pointers; a
 * ScopedGuiServices overlays some of these in place and puts the earlier set back when it ends.
 * Modal calls deliver their result through a callback, which can run before the call itself
 * returns. OpenLink checks an address first and only then hands it to the current launcher.
 */
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include "jucevelmoralib/src/ALookAndFeel.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"

#include "basictools/CLog.h"

#include <cmath>
#include <memory>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
class ToolkitDisplays : public IDisplayQuery
{
public:
    // The point is tested against the whole display but the usable part is returned, so a point
    // over a task bar still finds its display, and the result need not contain the point. A point
    // outside all displays gives nullopt.
    std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int> screenPoint) const override
    {
        const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
        for (const juce::Displays::Display& display : displays.displays)
            if (display.totalArea.contains(screenPoint))
                return display.userArea;
        return std::nullopt;
    }

    // Scales of 1.0 and 1.5 give 1.5. With no display the answer is 1.0, so the result can be used
    // as a factor without a check for zero.
    float GetLargestDisplayScale() const override
    {
        double largest = 0.0;
        for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
            largest = std::max(largest, display.scale);
        return largest > 0.0 ? static_cast<float>(largest) : 1.0f;
    }

    juce::Rectangle<int> GetUserAreasUnion() const override
    {
        // Grows into the bounding box of the usable areas: 1920x1080 at (0, 0) beside 1280x1024 at
        // (1920, 0) gives 3200x1080, including a strip that belongs to neither. Without displays
        // it stays empty.
        juce::Rectangle<int> screens;
        for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
            screens = screens.isEmpty() ? display.userArea : screens.getUnion(display.userArea);
        return screens;
    }
};

class ToolkitPointer : public IPointer
{
public:
    // A MouseInputSource is a light handle, so the copy passed in acts on the same pointer as the
    // caller's.
    void EndUnboundedMovement(juce::MouseInputSource source) override { source.enableUnboundedMouseMovement(false); }
    void MoveTo(juce::Point<float> screenPosition) override
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(screenPosition);
    }
};

class ToolkitLauncher : public IUrlLauncher
{
public:
    bool Launch(const std::string& address) override
    {
        // Opens whatever it is given; the choice of acceptable addresses is made in OpenLink,
        // before this call.
        return juce::URL(juce::String::fromUTF8(address.c_str())).launchInDefaultBrowser();
    }
};

class ToolkitModalRunner : public IModalRunner
{
public:
    // The look of the menu's target, the nearest one set on it or its parents; where none is, the shared look,
    // whose menu font follows the editor's size.
    static juce::LookAndFeel& MenuLook(juce::Component* target)
    {
        // getLookAndFeel falls back to the default look when nothing is set up the parent chain,
        // so comparing addresses tells whether a look was chosen. A target explicitly given the
        // default look counts as having none.
        if (target != nullptr && &target->getLookAndFeel() != &juce::LookAndFeel::getDefaultLookAndFeel())
            return target->getLookAndFeel();
        return *ALookAndFeel::GetInstance();
    }

    void ShowMessageBox(const juce::MessageBoxOptions& options, std::function<void(int)> onResult) override
    {
        // Without a display (a tool picturing the GUI) an alert window cannot be laid out: nobody sees it.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            CLOG("gui", LogLevel::Warning, "No display for the message: ", options.getMessage().toStdString());
            // The callback runs here, before ShowMessageBox returns, so a caller must have its
            // state ready before the call.
            if (onResult)
                onResult(0);
            return;
        }
        juce::AlertWindow::showAsync(options, [onResult = std::move(onResult)](int result) {
            if (onResult)
                onResult(result);
        });
    }

    void ShowMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                  std::function<void(int)> onResult) override
    {
        if (BringOpenChooserToFront("menu"))
        {
            // 0 is also what a menu reports when it is dismissed without a choice, so callers need
            // no separate case for a menu that was not shown.
            if (onResult)
                onResult(0);
            return;
        }
        menu.setLookAndFeel(&MenuLook(options.getTargetComponent()));
        menu.showMenuAsync(options, [onResult = std::move(onResult)](int result) {
            if (onResult)
                onResult(result);
        });
    }

    void ShowDialog(juce::Component& dialog, std::function<void(int)> onResult) override
    {
        // The last argument, false, leaves ownership with the caller: the dialog is not deleted
        // when dismissed and has to outlive its modal state.
        dialog.enterModalState(true, juce::ModalCallbackFunction::create([onResult = std::move(onResult)](int result) {
                                   if (onResult)
                                       onResult(result);
                               }),
                               false);
    }

    // An empty list means that nothing was chosen, whether the user cancelled or another chooser
    // was already open. In the latter case the callback runs before this call returns.
    void ChooseFiles(const FileChooserRequest& request,
                     std::function<void(const std::vector<juce::File>&)> onResult) override
    {
        // One chooser at a time: the open one answers first.
        if (BringOpenChooserToFront("file chooser \"" + request.mTitle + "\""))
        {
            if (onResult)
                onResult({});
            return;
        }
        // A pattern that is empty or only blanks becomes "*", so all files are shown.
        juce::String pattern = juce::String::fromUTF8(request.mPattern.c_str()).trim();
        if (pattern.isEmpty())
            pattern = "*";
        // Not the native dialog: on Linux that would start zenity or kdialog.
        auto chooser = std::make_shared<ZoomedFileChooser>(request, pattern);
        // This pointer does not own the box and turns null when the box is destroyed, so it needs
        // no reset after the answer.
        mOpenChooser = &chooser->mBox;
        chooser->mBox.centreWithDefaultSize(request.mAround);
        // The chooser keeps itself alive through its callback; once that has run, it is released from the
        // message queue, outside its own call.
        chooser->mBox.enterModalState(
            true, juce::ModalCallbackFunction::create([chooser, onResult = std::move(onResult)](int answer) {
                // The selection is copied out of the browser while the chooser still exists;
                // onResult then works on plain files. An answer of 0 leaves the list empty even if
                // something was selected.
                std::vector<juce::File> files;
                if (answer != 0)
                    for (int i = 0; i < chooser->mBrowser.getNumSelectedFiles(); ++i)
                        files.push_back(chooser->mBrowser.getSelectedFile(i));
                // The lambda does nothing when run; its capture is what counts, holding a
                // reference until the queue has dealt with it.
                juce::MessageManager::callAsync([keep = chooser] {});
                if (onResult)
                    onResult(files);
            }),
            false);
        // A name can be typed at once; Return chooses it.
        chooser->FocusFileName();
    }

private:
    // While a chooser is open, what would open over it (another chooser, a menu) is not shown: the chooser comes
    // to the front instead. True when one is open.
    bool BringOpenChooserToFront(const std::string& what)
    {
        // The box outlives its answer for a moment, held by the message queue, so a non-null
        // pointer is not enough. Asking whether it is still modal lets onResult open the next
        // chooser or menu straight away. The argument false accepts a box that is modal but not
        // foremost.
        juce::Component* open = mOpenChooser.getComponent();
        if (open == nullptr || !open->isCurrentlyModal(false))
            return false;
        CLOG("gui", LogLevel::Info, "A file chooser is open: the ", what, " waits until it is closed");
        open->toFront(true);
        return true;
    }

    // Shared by menus and choosers, since the default services use a single runner.
    juce::Component::SafePointer<juce::Component> mOpenChooser;

    // The toolkit's own chooser, drawn at the editor's zoom.
    struct ZoomedFileChooser
    {
        class Box : public juce::FileChooserDialogBox
        {
        public:
            // A zoom that is zero, negative, infinite or not a number falls back to 1, so the
            // window always gets a usable scale.
            Box(const juce::String& title, juce::FileBrowserComponent& browser, bool warn, float zoom)
                : juce::FileChooserDialogBox(title, {}, browser, warn,
                                             browser.findColour(juce::AlertWindow::backgroundColourId)),
                  mZoom(std::isfinite(zoom) && zoom > 0.0f ? zoom : 1.0f)
            {
            }
            float getDesktopScaleFactor() const override
            {
                // Multiplies rather than replaces the global scale: a global 1.5 with a zoom of 2
                // draws the box at 3.
                return juce::Desktop::getInstance().getGlobalScaleFactor() * mZoom;
            }

        private:
            float mZoom;
        };

        // The filter takes file patterns first and folder patterns second. A kind the flags do not
        // allow gets an empty pattern, which matches nothing: a request for folders only ignores
        // the file pattern.
        ZoomedFileChooser(const FileChooserRequest& request, const juce::String& pattern)
            : mFilter((request.mFlags & juce::FileBrowserComponent::canSelectFiles) != 0 ? pattern : juce::String(),
                      (request.mFlags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(),
                      {}),
              mBrowser(request.mFlags, request.mStart, &mFilter, nullptr),
              mBox(juce::String::fromUTF8(request.mTitle.c_str()), mBrowser,
                   (request.mFlags & juce::FileBrowserComponent::warnAboutOverwriting) != 0, request.mZoom)
        {
        }
        ~ZoomedFileChooser()
        {
            mFocus.stopTimer();
            mBox.exitModalState(0);
        }

        // The name box takes the keys once its window shows (it may show a little later).
        void FocusFileName()
        {
            // Takes the first editable text box among the browser's direct children; if there is
            // none, the focus is left as it is.
            for (juce::Component* child : mBrowser.getChildren())
                if (auto* name = dynamic_cast<juce::TextEditor*>(child); name != nullptr && !name->isReadOnly())
                {
                    // First in the window's focus order: where its focus goes when it becomes active.
                    name->setExplicitFocusOrder(1);
                    mFocus.mName = name;
                    mFocus.mTries = 0;
                    // The first try is made directly; the timer starts only if that one fails.
                    mFocus.timerCallback();
                    return;
                }
        }

        struct FocusTimer : juce::Timer
        {
            void timerCallback() override
            {
                juce::TextEditor* name = mName.getComponent();
                if (name != nullptr && name->isShowing())
                {
                    name->grabKeyboardFocus();
                    // Asking for the focus does not guarantee getting it, for example while the
                    // window is not yet active, so success is checked before the tries end.
                    if (name->hasKeyboardFocus(false))
                    {
                        stopTimer();
                        return;
                    }
                }
                // Gives up when the text box is gone or at the 41st try: one direct call and 40
                // ticks of 50 ms, about two seconds. After that the focus is no longer pulled away
                // from where the user put it.
                if (name == nullptr || ++mTries > 40)
                    stopTimer();
                else if (!isTimerRunning())
                    startTimer(50);
            }
            juce::Component::SafePointer<juce::TextEditor> mName;
            int mTries = 0;
        };

        // The order of these members matters: the browser keeps a pointer to the filter and the
        // box refers to the browser. Members are built top down and destroyed bottom up, so each
        // outlives what uses it.
        juce::WildcardFileFilter mFilter;
        juce::FileBrowserComponent mBrowser;
        Box mBox;
        FocusTimer mFocus;
    };
};

class ImageManagerSource : public IImageSource
{
public:
    bool ResolveImageFile(const std::string& name, std::string& resolved, bool strips, bool warn) override
    {
        return Manager().ResolveImageFile(name, resolved, strips, warn);
    }
    juce::Image FindImage(const std::string& name) override { return Manager().FindImage(name); }
    void ReloadImage(const std::string& name) override { Manager().ReloadImage(name); }
    void ReloadImageStrip(const std::string& name) override { Manager().ReloadImageStrip(name); }
    std::string GetImagePath(const std::string& name) override { return Manager().GetImagePath(name); }
    bool GetImageSize(const std::string& path, int& width, int& height) override
    {
        return Manager().GetImageSize(path, width, height, true);
    }
    bool GetImageStripFrameSize(const std::string& name, int frameCount, int& width, int& height) override
    {
        return Manager().GetStripFrameSize(name, frameCount, width, height);
    }
    juce::Image GetImageFromStrip(const std::string& name, int index) override
    {
        return Manager().GetImageFromStrip(name, index);
    }

private:
    // Looked up on each call instead of being stored, so building the default services does not
    // touch the image manager.
    static VelmoraImageManager& Manager() { return *VelmoraImageManager::GetInstance(); }
};

GuiServices MakeDefaults()
{
    // Static, because GuiServices holds bare pointers: the defaults must stay valid for as long as
    // anyone may use the set.
    static ToolkitDisplays displays;
    static ToolkitPointer pointer;
    static ToolkitLauncher launcher;
    static ToolkitModalRunner runner;
    static ImageManagerSource images;
    GuiServices services;
    services.mDisplay = &displays;
    services.mPointer = &pointer;
    services.mUrlLauncher = &launcher;
    services.mModalRunner = &runner;
    services.mImages = &images;
    return services;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}
} // namespace

// Hands out the live set, not a copy: a pointer fetched from it earlier does not follow a later
// replacement.
GuiServices& GetGuiServices()
{
    static GuiServices services = MakeDefaults();
    return services;
}

// The whole set is copied before anything changes. A null field in the replacement means "keep the
// current one", so a caller fills in only the services it wants to swap, and the replaced objects
// must outlive this scope.
ScopedGuiServices::ScopedGuiServices(const GuiServices& replacement) : mPrevious(GetGuiServices())
{
    GuiServices& current = GetGuiServices();
    if (replacement.mDisplay != nullptr)
        current.mDisplay = replacement.mDisplay;
    if (replacement.mPointer != nullptr)
        current.mPointer = replacement.mPointer;
    if (replacement.mUrlLauncher != nullptr)
        current.mUrlLauncher = replacement.mUrlLauncher;
    if (replacement.mModalRunner != nullptr)
        current.mModalRunner = replacement.mModalRunner;
    if (replacement.mImages != nullptr)
        current.mImages = replacement.mImages;
}

ScopedGuiServices::~ScopedGuiServices()
{
    // Restores the complete earlier set, so nested scopes must end in reverse order; otherwise an
    // outer one's replacement would come back after its end.
    GetGuiServices() = mPrevious;
}

// Accepts web addresses in any letter case without white space, or a bare mail address such as
// name@host. The ban on colons and slashes in the second form keeps other schemes out, so
// "mailto:name@host" is refused too.
bool IsLaunchableAddress(std::string_view address)
{
    if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"))
        return address.find_first_of(" \t\r\n") == std::string_view::npos;
    // The toolkit opens such an address as "mailto:".
    return address.find('@') != std::string_view::npos && address.find(':') == std::string_view::npos &&
           address.find_first_of("/\\ \t\r\n") == std::string_view::npos;
}

// False covers a refused address, an absent launcher and a launch that failed; only the refusal is
// logged here.
bool OpenLink(const std::string& address)
{
    if (!IsLaunchableAddress(address))
    {
        CLOG("gui", LogLevel::Warning, "Link not opened, only http, https and mail addresses are: ", address);
        return false;
    }
    IUrlLauncher* launcher = GetGuiServices().mUrlLauncher;
    return launcher != nullptr && launcher->Launch(address);
}
} // namespace JuceVelmoraLib::DeclarativeUI
