#pragma once
// The third-generation keyboard's two-line screens: two text lines with optional colours and side icons; the
// preset browsing screen that follows the highlighted preset and turns the encoder into browsing; and popups
// sent once per parameter, split-point or transpose event.
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Format.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <boost/signals2/connection.hpp>

namespace WrapperLib
{
// "edit" 77, "delete" 70, "settings" 66.
std::optional<MX3Format::Icon> ScreenIconFromName(std::string_view name);

class MX3Screen2L : public SysexScreen
{
public:
    static constexpr int kSplitShortcutTimer = 1;
    static constexpr int kSplitShortcutDelayMs = 250;

    MX3Screen2L(std::string name, OutputHWManager* manager);
    ~MX3Screen2L() override;

    void timerCallback(int timerId) override;
    void DisplayImpl() override;
    void UpdateScreenContent(bool /*display*/) override {}

    // Reads "text-l1", "text-l2", "color-l1", "color-l2", "icon-left" and "icon-right".
    void ReadAttributes(const rapidxml::xml_node<char>* node, SysexShared& context);
    void SetLineText(uint8_t index, std::string_view text);
    void SetLineColor(uint8_t index, std::optional<uint32_t> colour);
    MX3Format::TextLine GetLine(uint8_t index) const;
    MX3Format::Bytes BuildMessage() const;

    bool mSplitShortcutShown = false;
    std::array<MX3Format::TextLine, 2> mLines {};
    std::optional<MX3Format::Icon> mLeftIcon;
    std::optional<MX3Format::Icon> mRightIcon;
    uint16_t mSelectedIcon = 0;
    bool mShowsValue = false;

protected:
    void DisplaySplitShortcut(int32_t pressed);
};

class MX3BrowsePresetsScreen : public MX3Screen2L
{
public:
    MX3BrowsePresetsScreen(std::string name, OutputHWManager* manager);
    ~MX3BrowsePresetsScreen() override;

    bool HandleEvent(const HardwareEvent* event) override;
    void UpdateScreenContent(bool display) override;
    void UpdatePresetName();
    void UpdateFromBrowser();

    bool mIsHotswapSlot = false;

private:
    boost::signals2::scoped_connection mPresetChanged;
    boost::signals2::scoped_connection mPresetModified;
};

class MX3Popup : public MX3Screen2L
{
public:
    enum EventType : uint8_t
    {
        kNone = 0,
        kParamValue = 1,
        kSplitPoint = 2,
        kTranspose = 3,
    };

    MX3Popup(std::string name, OutputHWManager* manager);
    ~MX3Popup() override;

    void DisplayImpl() override;
    bool HandleEvent(const HardwareEvent* event) override;
    // "param-value", "split-point" or "transpose-event"; anything else is none.
    void SetEventType(std::string_view text);

    uint8_t mEventType = kNone;
    bool mValueLayoutFlag = false;
    std::string mParamName;
    std::string mValueText;
    uint8_t mValue = 0;
    uint32_t mValueColour = 0;
    uint8_t mSplitNote = 0;
    int32_t mTransposePart = 0;
    std::string mTransposeText;
    bool mIsTranspose = false;
    int32_t mTransposeValue = 0;
};
} // namespace WrapperLib
