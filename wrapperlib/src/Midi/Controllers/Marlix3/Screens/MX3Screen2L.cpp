/*
 * Encodes two text lines and optional icons as display messages, and builds the preset browsing
 * screen and the popups on top of that. Setters only change the stored lines; nothing is sent
 * until Display leads to DisplayImpl, which chooses the layout from the current state. The
 * browsing screen recomputes its lines and icons from the output manager on each preset
 * notification. A popup instead copies the fields of one matching event and then requests to be
 * shown.
 */
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3Screen2L.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilderUtils.h"
#include "wrapperlib/src/Midi/HardwareDisplayPayloads.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"

namespace WrapperLib
{
namespace Utils = SysexUIBuilderUtils;

namespace
{
// Without a newline, find gives npos and the whole text is returned; "A\nB" gives "A". The result
// is a view of the argument, so callers copy it into a string before the argument goes away.
std::string_view FirstLine(std::string_view text)
{
    return text.substr(0, text.find('\n'));
}
} // namespace

// An unknown name gives no icon, just as a missing attribute does. 77 and 66 are also the home
// icons of the edit-preset and keyboard settings screens.
std::optional<MX3Format::Icon> ScreenIconFromName(std::string_view name)
{
    if (name == "edit")
        return 77;
    if (name == "delete")
        return 70;
    if (name == "settings")
        return 66;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// MX3Screen2L
MX3Screen2L::MX3Screen2L(std::string name, OutputHWManager* manager) : SysexScreen(std::move(name), manager)
{
    AddSlot<const std::string&, int32_t>("SetLineText", [this](const std::string& text, int32_t index) {
        // The range is checked before the cast, as 256 would otherwise become 0 and overwrite the
        // first line. Indexes 2 to 255 pass here and are refused by SetLineText.
        if (index < 0 || index > 255)
        {
            CLOG("controllers", LogLevel::Error, "Cannot change line text at index=", index, " on MX3Screen2L ", mName);
            return;
        }
        SetLineText(static_cast<uint8_t>(index), text);
        Display(true);
    });
    AddSlot<int32_t>("DisplaySplitShortcut", [this](int32_t pressed) { DisplaySplitShortcut(pressed); });
}

MX3Screen2L::~MX3Screen2L()
{
    // The slots go first, so that none of them can start the timer again after it is stopped.
    DisconnectAll();
    stopTimer(kSplitShortcutTimer);
}

void MX3Screen2L::ReadAttributes(const rapidxml::xml_node<char>* node, SysexShared& context)
{
    const char* const texts[2] = {"text-l1", "text-l2"};
    const char* const colours[2] = {"color-l1", "color-l2"};
    for (uint8_t i = 0; i < 2; ++i)
    {
        // A missing text attribute leaves the line empty, and a missing colour attribute leaves it
        // without a colour.
        mLines[i].text = std::string(FirstLine(Utils::OptionalText(node, texts[i], context).value_or(std::string())));
        SetLineColor(i, Utils::OptionalColour(node, colours[i], context));
    }
    const auto left = Utils::OptionalText(node, "icon-left", context);
    mLeftIcon = left ? ScreenIconFromName(*left) : std::nullopt;
    const auto right = Utils::OptionalText(node, "icon-right", context);
    mRightIcon = right ? ScreenIconFromName(*right) : std::nullopt;
}

void MX3Screen2L::SetLineText(uint8_t index, std::string_view text)
{
    if (index > 1)
    {
        CLOG("controllers", LogLevel::Error, "Cannot change line text at index=", static_cast<int>(index),
             " on MX3Screen2L ", mName);
        return;
    }
    mLines[index].text = std::string(FirstLine(text));
}

void MX3Screen2L::SetLineColor(uint8_t index, std::optional<uint32_t> colour)
{
    if (index > 1)
    {
        CLOG("controllers", LogLevel::Error, "Cannot change line color at index=", static_cast<int>(index),
             " on MX3Screen2L ", mName);
        return;
    }
    mLines[index].hasColour = colour.has_value();
    // Only the RGB part is kept: 0xFF102030 becomes 0x102030. Without a colour the stored value is
    // 0, and hasColour tells that apart from real black.
    mLines[index].colour = colour.value_or(0) & 0xFFFFFF;
}

// Returns a copy, so changing it does not affect the screen; a wrong index gives a default line.
MX3Format::TextLine MX3Screen2L::GetLine(uint8_t index) const
{
    if (index > 1)
    {
        CLOG("controllers", LogLevel::Error, "GetLine with wrong index ", static_cast<int>(index), " on MX3Screen2L ",
             mName);
        return {};
    }
    return mLines[index];
}

MX3Format::Bytes MX3Screen2L::BuildMessage() const
{
    // Icons take precedence over mShowsValue: two icons give type 17, a left icon alone 16, and
    // otherwise a value gives 14 and plain text 12. A right icon without a left one changes
    // nothing.
    uint16_t type = mShowsValue ? 14 : 12;
    if (mLeftIcon && mRightIcon)
        type = 17;
    else if (mLeftIcon)
        type = 16;
    MX3Format::Message message(type);
    MX3Format::SetTextLine(message, 0, mLines[0]);
    MX3Format::SetTextLine(message, 3, mLines[1]);
    if (mLeftIcon)
        message.Set(6, static_cast<uint8_t>(*mLeftIcon & 0xFF));
    // The right icon and the selection belong to the two-icon layout, so the condition must match
    // the one that chose type 17.
    if (mLeftIcon && mRightIcon)
    {
        message.Set(7, static_cast<uint8_t>(*mRightIcon & 0xFF));
        message.Set(8, static_cast<uint8_t>(mSelectedIcon & 0xFF));
    }
    return message.Serialize();
}

void MX3Screen2L::DisplayImpl()
{
    Send(BuildMessage());
}

// A press shows the prompt at once, while a release redraws the normal content only after a delay.
// A release with no prompt showing redraws immediately.
void MX3Screen2L::DisplaySplitShortcut(int32_t pressed)
{
    // A pending redraw from an earlier release is dropped, so it cannot fire after a new press.
    if (isTimerRunning(kSplitShortcutTimer))
        stopTimer(kSplitShortcutTimer);
    if (mSplitShortcutShown && pressed <= 0)
    {
        // The flag is cleared before the delay ends, so any content update in the meantime already
        // leaves the prompt out.
        mSplitShortcutShown = false;
        startTimer(kSplitShortcutTimer, kSplitShortcutDelayMs);
        return;
    }
    mSplitShortcutShown = pressed > 0;
    UpdateScreenContent(true);
}

void MX3Screen2L::timerCallback(int timerId)
{
    if (timerId == kSplitShortcutTimer)
    {
        // The timer repeats until it is stopped, and one redraw is all that is wanted.
        stopTimer(kSplitShortcutTimer);
        // UpdateScreenContent may throw, for instance without a browser; the exception is logged
        // here so that it does not escape into the timer thread's caller.
        try
        {
            UpdateScreenContent(true);
        }
        catch (const std::exception& e)
        {
            CLOG("controllers", LogLevel::Error, mName, ": ", e.what());
        }
    }
    SysexScreen::timerCallback(timerId);
}

// ---------------------------------------------------------------------------------------------------------
// MX3BrowsePresetsScreen
MX3BrowsePresetsScreen::MX3BrowsePresetsScreen(std::string name, OutputHWManager* manager)
    : MX3Screen2L(std::move(name), manager)
{
    AddSlot<int32_t>("SetSelectedIcon", [this](int32_t value) {
        // Only 0, 1 and 2 are accepted; 3 or -1 falls back to 0.
        mSelectedIcon = static_cast<uint16_t>(value >= 0 && value <= 2 ? value : 0);
        Display(false);
    });
    mPresetChanged = mBrowser->mPresetChangedNotification.connect([this] {
        if (mBrowser == nullptr)
            return;
        UpdateFromBrowser();
        Display(false);
    });
    // A modification affects only the star after the name, so the icons and the second line are
    // left alone.
    mPresetModified = mBrowser->mPresetModifiedNotification.connect([this] {
        UpdatePresetName();
        Display(false);
    });
}

MX3BrowsePresetsScreen::~MX3BrowsePresetsScreen()
{
    mPresetChanged.disconnect();
    mPresetModified.disconnect();
}

void MX3BrowsePresetsScreen::UpdatePresetName()
{
    OutputHWManager& m = *mBrowser->GetManager();
    std::string line = m.GetPresetNameLine(m.GetDisplayedPreset());
    // While browsing, no star is added even if the modified flag is set.
    if (!m.mBrowsing && m.mPresetModified)
        line += "*";
    SetLineText(0, line);
}

// Icons come from the displayed preset while browsing and otherwise from the host's current
// preset. Without a host or preset manager a default preset id is used.
void MX3BrowsePresetsScreen::UpdateFromBrowser()
{
    UpdatePresetName();
    OutputHWManager& m = *mBrowser->GetManager();
    const JuceVelmoraLib::PresetDataId& shown = m.GetDisplayedPreset().mId;
    int32_t left = 0;
    int32_t right = 0;
    if (m.mBrowsing)
    {
        // The result is not needed: the call is there to throw when no browser is present.
        m.RequireBrowser();
        // Id 60 stands for its parts: 60 with parts 3 and 8 gives icons for 3 and 8, while id 5
        // gives its own icon on the left.
        left = shown.mInstrumentId == 60 ? shown.mInstrumentPart1 : shown.mInstrumentId;
        right = shown.mInstrumentPart2;
    }
    else
    {
        IHardwareHost* host = m.GetHost();
        const JuceVelmoraLib::PresetDataId current = host != nullptr && host->HasPresetManager()
                                                         ? host->GetCurrentPreset().mId
                                                         : JuceVelmoraLib::PresetDataId();
        left = current.mInstrumentId;
        if (left == 60)
        {
            left = current.mInstrumentPart1;
            right = current.mInstrumentPart2;
        }
    }
    const std::optional<MX3Format::Icon> leftIcon = MX3Format::IconFromInstrument(left);
    const std::optional<MX3Format::Icon> rightIcon = MX3Format::IconFromInstrument(right);
    if (!mIsHotswapSlot || rightIcon)
    {
        mLeftIcon = leftIcon;
        mRightIcon = rightIcon;
    }
    else
    {
        // A hotswap slot without a second instrument repeats the left icon, so BuildMessage still
        // chooses the two-icon layout when that icon exists.
        mLeftIcon = leftIcon;
        mRightIcon = leftIcon;
    }
    // A hotswap slot keeps its second line as set elsewhere. Otherwise the line shows the split
    // prompt, then the subtype, or the type if the subtype is empty.
    if (!mIsHotswapSlot)
        SetLineText(1, mSplitShortcutShown ? "PRESS A KEY TO SET SPLIT POINT"
                                           : (shown.mSubtype.empty() ? shown.mType : shown.mSubtype));
}

void MX3BrowsePresetsScreen::UpdateScreenContent(bool display)
{
    if (mBrowser == nullptr)
        return;
    UpdateFromBrowser();
    if (display)
        Display(false);
}

bool MX3BrowsePresetsScreen::HandleEvent(const HardwareEvent* event)
{
    if (mBrowser == nullptr || event == nullptr)
        return false;
    OutputHWManager& m = *mBrowser->GetManager();
    if (event->kind == HardwareEvent::kEncoderTurn)
    {
        m.MoveBrowserSelection(event->steps, false);
        return true;
    }
    if (event->kind == HardwareEvent::kEncoderPress)
    {
        // The choice is made on release; the press itself is consumed without effect. A hotswap
        // slot validates the preset, while the ordinary screen calls the selection with zero
        // steps.
        if (!event->encoderPressed)
        {
            if (mIsHotswapSlot)
                m.ValidatePreset(0);
            else
                m.MoveBrowserSelection(0, true);
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// MX3Popup
MX3Popup::MX3Popup(std::string name, OutputHWManager* manager) : MX3Screen2L(std::move(name), manager)
{
    mShowOnRequest = true;
    mValueColour = mBrowser != nullptr ? mBrowser->GetPartColour(0) : 0;
    // Hexadecimal ARGB only; a text that does not read as a number gives the library's unset colour.
    AddSlot<const std::string&>("SetParamValueColor", [this](const std::string& text) {
        mValueColour = JuceVelmoraLib::AColour::FromHexString(text).getARGB();
    });
    AddSlot<>("DisplayPopup", [this] {
        // The request is raised before Display, so it is already set when Display runs;
        // HandleEvent keeps the same order.
        mShowRequested = true;
        Display(true);
    });
}

MX3Popup::~MX3Popup() = default;

// Any other text gives kNone: HandleEvent then refuses every event, and DisplayImpl sends the two
// stored lines as they are.
void MX3Popup::SetEventType(std::string_view text)
{
    mEventType = text == "param-value"       ? kParamValue
                 : text == "split-point"     ? kSplitPoint
                 : text == "transpose-event" ? kTranspose
                                             : kNone;
}

// Accepts only the kind of event that fits mEventType and returns false for others without
// changing anything. The texts are copied into members because DisplayImpl reads them later, also
// when DisplayPopup shows the popup again without an event.
bool MX3Popup::HandleEvent(const HardwareEvent* event)
{
    if (event == nullptr)
        return false;
    switch (mEventType)
    {
    case kParamValue:
        if (event->kind != HardwareEvent::kTooltip)
            return false;
        mValueLayoutFlag = event->absolute;
        mParamName = std::string(event->name);
        mValueText = std::string(event->valueText);
        mValue = event->value127;
        break;
    case kSplitPoint:
        if (event->kind != HardwareEvent::kSplitPoint)
            return false;
        mSplitNote = event->note;
        mLines[1].text = event->on ? "ON" : "OFF";
        break;
    case kTranspose:
        if (event->kind != HardwareEvent::kTransposeOrOctave)
            return false;
        mTransposePart = event->part;
        mTransposeText = std::string(event->valueText);
        mIsTranspose = event->transpose;
        mTransposeValue = event->transposeValue;
        break;
    default: return false;
    }
    mShowRequested = true;
    Display(true);
    return true;
}

void MX3Popup::DisplayImpl()
{
    switch (mEventType)
    {
    case kParamValue:
    {
        MX3Format::PopupContent content;
        content.line1 = mValueText;
        content.line2 = mParamName;
        content.value = mValue;
        content.colour = mValueColour & 0xFFFFFF;
        content.hasColour = true;
        content.type = mValueLayoutFlag ? 29 : 28;
        Send(MX3Format::MakePopupMessage(content));
        return;
    }
    case kSplitPoint:
    {
        // The note name is added to a copy. Added to mLines[0] itself, the names would pile up
        // with each redraw.
        MX3Format::TextLine first = mLines[0];
        // MIDI notes end at 127, so a higher number gives no name and leaves just the line's own
        // text and a space.
        first.text = std::string(FirstLine(first.text + " " + (mSplitNote < 128 ? MidiNoteName(mSplitNote) : "")));
        MX3Format::Message message(24);
        MX3Format::SetTextLine(message, 0, first);
        MX3Format::SetTextLine(message, 3, mLines[1]);
        Send(message.Serialize());
        return;
    }
    case kTranspose:
    {
        MX3Format::TextLine first = mLines[0];
        // The stored text of the first line is replaced and only its other settings are kept: part
        // 2 with an octave change gives "Part 2 - Oct".
        first.text = std::string(
            FirstLine("Part " + std::to_string(mTransposePart) + (mIsTranspose ? " - Transp" : " - Oct")));
        MX3Format::TextLine second = mLines[1];
        second.text = std::string(FirstLine(mTransposeText));
        if (mBrowser != nullptr)
        {
            // The part's colour replaces the line's own; without a browser the colour from the
            // attributes stays.
            second.colour = mBrowser->GetPartColour(mTransposePart) & 0xFFFFFF;
            second.hasColour = true;
        }
        MX3Format::Message message(27);
        MX3Format::SetTextLine(message, 0, first);
        MX3Format::SetTextLine(message, 3, second);
        // The icon follows the sign of the value: -3 gives 81, 0 gives 82 and 5 gives 83.
        message.Set(6, static_cast<uint8_t>(mTransposeValue < 0 ? 81 : mTransposeValue == 0 ? 82 : 83));
        Send(message.Serialize());
        return;
    }
    default:
    {
        MX3Format::Message message(24);
        MX3Format::SetTextLine(message, 0, mLines[0]);
        MX3Format::SetTextLine(message, 3, mLines[1]);
        Send(message.Serialize());
        return;
    }
    }
}
} // namespace WrapperLib
