#pragma once

// The services a smart component reaches outside itself, behind small interfaces that tests replace: the
// display under a screen point, the mouse pointer, the link launcher, the asynchronous dialog runner and the
// image cache. The defaults use the toolkit and the process's image manager.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class IDisplayQuery
{
public:
    virtual ~IDisplayQuery() = default;
    // The user area of the display holding the screen point; empty when no display holds it.
    virtual std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int> screenPoint) const = 0;
    // The largest scale of the desktop's displays, 1 without any.
    virtual float GetLargestDisplayScale() const = 0;
    // The union of the user areas of all displays; empty without any.
    virtual juce::Rectangle<int> GetUserAreasUnion() const { return {}; }
};

class IPointer
{
public:
    virtual ~IPointer() = default;
    // Hides the pointer and lets it travel without bounds while the source's button is held (a bend drag).
    virtual void StartUnboundedMovement(juce::MouseInputSource source)
    {
        source.enableUnboundedMouseMovement(true, false);
    }
    // Ends the unbounded movement a dragging widget started on the source.
    virtual void EndUnboundedMovement(juce::MouseInputSource source) = 0;
    virtual void MoveTo(juce::Point<float> screenPosition) = 0;
};

class IUrlLauncher
{
public:
    virtual ~IUrlLauncher() = default;
    // Opens an address already checked by OpenLink; answers whether it was handed on.
    virtual bool Launch(const std::string& address) = 0;
};

// What a file chooser is opened with.
struct FileChooserRequest
{
    std::string mTitle;
    juce::File mStart;
    // The file pattern; "*" when empty.
    std::string mPattern;
    // juce::FileBrowserComponent flags (open or save, files or folders, multiple selection).
    int mFlags = 0;
    // The editor's size against its 100 % one: the chooser is drawn that much larger.
    float mZoom = 1.0f;
    // The chooser opens centred on it (none: on the screen); used only while it opens.
    juce::Component* mAround = nullptr;
};

// Runs dialogs, menus and file choosers without a nested loop; the result reaches the callback later, on the
// message thread. Callers hold a SafePointer to themselves in the callback (see WhileAlive).
class IModalRunner
{
public:
    virtual ~IModalRunner() = default;
    // The result is the index of the button pressed (0 when dismissed).
    virtual void ShowMessageBox(const juce::MessageBoxOptions& options, std::function<void(int)> onResult) = 0;
    // The result is the chosen item's id (0 when dismissed).
    virtual void ShowMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                          std::function<void(int)> onResult) = 0;
    // Puts the component, already placed by the caller, into the modal state; the result is the value its
    // modal state ends with.
    virtual void ShowDialog(juce::Component& dialog, std::function<void(int)> onResult) = 0;
    // The files chosen in the toolkit's own file browser (no external program); none when cancelled.
    virtual void ChooseFiles(const FileChooserRequest& request,
                             std::function<void(const std::vector<juce::File>&)> onResult) = 0;
};

// A callback that runs body(object, arguments...) only while the component still exists.
template <class T, class Body>
auto WhileAlive(T* object, Body body)
{
    return [safe = juce::Component::SafePointer<T>(object), body = std::move(body)](auto&&... args) mutable {
        if (T* alive = safe.getComponent())
            body(*alive, std::forward<decltype(args)>(args)...);
    };
}

// The shared image cache that image roles resolve and load through.
class IImageSource
{
public:
    virtual ~IImageSource() = default;
    // The resolved name of the file behind name (with filmstrip naming when strips is set); false when none
    // is found, the miss logged at warning level with warn, else at info level.
    virtual bool ResolveImageFile(const std::string& name, std::string& resolved, bool strips, bool warn) = 0;
    // The cached image of a resolved name; null when it is not cached.
    virtual juce::Image FindImage(const std::string& name) = 0;
    virtual void ReloadImage(const std::string& name) = 0;
    virtual void ReloadImageStrip(const std::string& name) = 0;
    virtual std::string GetImagePath(const std::string& name) = 0;
    virtual bool GetImageSize(const std::string& path, int& width, int& height) = 0;
    virtual bool GetImageStripFrameSize(const std::string& name, int frameCount, int& width, int& height) = 0;
    virtual juce::Image GetImageFromStrip(const std::string& name, int index) = 0;
};

struct GuiServices
{
    IDisplayQuery* mDisplay = nullptr;
    IPointer* mPointer = nullptr;
    IUrlLauncher* mUrlLauncher = nullptr;
    IModalRunner* mModalRunner = nullptr;
    // The process's image manager by default.
    IImageSource* mImages = nullptr;
};

// The services in use: the toolkit defaults unless replaced.
GuiServices& GetGuiServices();

// Replaces the services it is given (null members keep the current ones) for its lifetime.
class ScopedGuiServices
{
public:
    explicit ScopedGuiServices(const GuiServices& replacement);
    ~ScopedGuiServices();
    ScopedGuiServices(const ScopedGuiServices&) = delete;
    ScopedGuiServices& operator=(const ScopedGuiServices&) = delete;

private:
    GuiServices mPrevious;
};

// Whether a link may be opened: an "http://" or "https://" address, or a mail address (an "@" and no ":").
bool IsLaunchableAddress(std::string_view address);
// Hands a launchable address to the launcher; anything else is refused with a "gui" warning. Answers
// whether it was handed on.
bool OpenLink(const std::string& address);
} // namespace JuceVelmoraLib::DeclarativeUI
