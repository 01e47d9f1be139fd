/*
 * Holds the process-wide screen-reader switch, sends announcements while it is on, and keeps its
 * state in a small file. The switch is static and shared by all instances, while the file path
 * belongs to each instance. Reading the file only reports what it holds; the caller has to pass
 * that to SetEnabled for it to take effect.
 */
#include "wrapperlib/src/VST3/ControllerAccessibility.h"
#include "platform/SafeFile.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <filesystem>
#include <istream>
#include <limits>
#include <memory>

namespace WrapperLib
{
namespace
{
std::atomic<bool> sEnabled {false};
std::function<void(const std::string&)>& Poster()
{
    static std::function<void(const std::string&)> poster;
    return poster;
}
} // namespace

void ControllerAccessibility::SetEnabled(bool enabled)
{
    sEnabled.store(enabled);
}

bool ControllerAccessibility::IsEnabled()
{
    return sEnabled.load();
}

void ControllerAccessibility::AnnounceAccessibilityText(std::string_view utf8Text)
{
    if (!IsEnabled())
        return;
    // A poster that is set replaces the toolkit's announcement instead of adding to it.
    if (Poster())
    {
        Poster()(std::string(utf8Text));
        return;
    }
    // The length is passed along because a string_view need not end in a null character.
    const juce::String text = juce::String::fromUTF8(utf8Text.data(), static_cast<int>(utf8Text.size()));
    juce::AccessibilityHandler::postAnnouncement(text, juce::AccessibilityHandler::AnnouncementPriority::medium);
}

void ControllerAccessibility::SetAnnouncementPoster(std::function<void(const std::string&)> poster)
{
    Poster() = std::move(poster);
}

std::optional<bool> ControllerAccessibility::ReadState() const
{
    constexpr std::streamsize kMaxStateBytes = 16;
    std::string why;
    const std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(
        mAccessibilityStateFile, std::numeric_limits<size_t>::max(), why, false);
    if (file == nullptr)
        return std::nullopt;
    std::istream in(file.get());
    std::string head(static_cast<size_t>(kMaxStateBytes), '\0');
    in.read(head.data(), kMaxStateBytes);
    head.resize(static_cast<size_t>(in.gcount()));
    // "1" followed by a line break is on, "10" is off, and an empty file is off rather than none.
    return head.substr(0, head.find_first_of("\r\n")) == "1";
}

void ControllerAccessibility::StoreState(bool on) const
{
    // The switch changes before the file is touched, so it holds for this run even if nothing can
    // be written.
    SetEnabled(on);
    if (mAccessibilityStateFile.empty())
        return;
    std::error_code error;
    // symlink_status does not follow links, so a link counts as not regular and is refused, while
    // a path with nothing there goes on to be created.
    const auto status = std::filesystem::symlink_status(mAccessibilityStateFile, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    {
        CLOG("init", LogLevel::Error, "The accessibility state file is not a regular file: ", mAccessibilityStateFile);
        return;
    }
    const std::filesystem::path folder = std::filesystem::path(mAccessibilityStateFile).parent_path();
    // The outcome is not checked here; only a failed write is logged.
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (!WriteFileAtomically(mAccessibilityStateFile, on ? "1" : "0"))
        CLOG("init", LogLevel::Error, "Cannot write the accessibility state file ", mAccessibilityStateFile);
}
} // namespace WrapperLib
