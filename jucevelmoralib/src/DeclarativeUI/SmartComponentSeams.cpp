#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include "jucevelmoralib/src/ALookAndFeel.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"

#include "basictools/CLog.h"

#include <memory>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
class ToolkitDisplays : public IDisplayQuery
{
public:
    std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int> screenPoint) const override
    {
        const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
        for (const juce::Displays::Display& display : displays.displays)
            if (display.totalArea.contains(screenPoint))
                return display.userArea;
        return std::nullopt;
    }

    float GetLargestDisplayScale() const override
    {
        double largest = 0.0;
        for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
            largest = std::max(largest, display.scale);
        return largest > 0.0 ? static_cast<float>(largest) : 1.0f;
    }

    juce::Rectangle<int> GetUserAreasUnion() const override
    {
        juce::Rectangle<int> screens;
        for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
            screens = screens.isEmpty() ? display.userArea : screens.getUnion(display.userArea);
        return screens;
    }
};

class ToolkitPointer : public IPointer
{
public:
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
        menu.setLookAndFeel(&MenuLook(options.getTargetComponent()));
        menu.showMenuAsync(options, [onResult = std::move(onResult)](int result) {
            if (onResult)
                onResult(result);
        });
    }

    void ShowDialog(juce::Component& dialog, std::function<void(int)> onResult) override
    {
        dialog.enterModalState(true, juce::ModalCallbackFunction::create([onResult = std::move(onResult)](int result) {
                                   if (onResult)
                                       onResult(result);
                               }),
                               false);
    }

    void ChooseFiles(const FileChooserRequest& request,
                     std::function<void(const std::vector<juce::File>&)> onResult) override
    {
        juce::String pattern = juce::String::fromUTF8(request.mPattern.c_str()).trim();
        if (pattern.isEmpty())
            pattern = "*";
        // Not the native dialog: on Linux that would start zenity or kdialog.
        auto chooser = std::make_shared<juce::FileChooser>(juce::String::fromUTF8(request.mTitle.c_str()),
                                                           request.mStart, pattern, false);
        // The chooser keeps itself alive through its callback; once that has run, it is released from the
        // message queue, outside its own call.
        chooser->launchAsync(request.mFlags, [chooser, onResult = std::move(onResult)](const juce::FileChooser& done) {
            std::vector<juce::File> files;
            for (const juce::File& file : done.getResults())
                files.push_back(file);
            juce::MessageManager::callAsync([keep = chooser] {});
            if (onResult)
                onResult(files);
        });
    }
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
    static VelmoraImageManager& Manager() { return *VelmoraImageManager::GetInstance(); }
};

GuiServices MakeDefaults()
{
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

GuiServices& GetGuiServices()
{
    static GuiServices services = MakeDefaults();
    return services;
}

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
    GetGuiServices() = mPrevious;
}

bool IsLaunchableAddress(std::string_view address)
{
    if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"))
        return address.find_first_of(" \t\r\n") == std::string_view::npos;
    // The toolkit opens such an address as "mailto:".
    return address.find('@') != std::string_view::npos && address.find(':') == std::string_view::npos &&
           address.find_first_of("/\\ \t\r\n") == std::string_view::npos;
}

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
