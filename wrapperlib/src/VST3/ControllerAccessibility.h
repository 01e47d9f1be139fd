#pragma once
// The screen-reader switch: one for the process, kept between runs in a state file of its own ("1" on, "0"
// off); announcements reach the screen reader only while it is on. Touches only the file.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "wrapperlib/src/VST3/IScreenReader.h"

namespace WrapperLib
{
class ControllerAccessibility final : public IScreenReader
{
public:
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // Posts the text to the screen reader while the switch is on.
    static void AnnounceAccessibilityText(std::string_view utf8Text);
    // Where announcements go; empty: the toolkit's screen-reader announcement. Tests listen here.
    static void SetAnnouncementPoster(std::function<void(const std::string&)> poster);

    void SetStateFile(std::string path) { mAccessibilityStateFile = std::move(path); }
    // The switch as the file keeps it: only a regular file is read (never through a link), and only its first
    // line of at most 16 bytes; on when that line is exactly "1". None when the file cannot be read.
    std::optional<bool> ReadState() const;
    // Sets the switch and writes it to the file; a path that is not a regular file is left alone (logged).
    void StoreState(bool on) const;

    bool IsScreenReaderOn() const override { return IsEnabled(); }
    void StoreScreenReaderState(bool on) override { StoreState(on); }
    void AnnounceText(const std::string& text) override { AnnounceAccessibilityText(text); }

private:
    std::string mAccessibilityStateFile;
};
} // namespace WrapperLib
