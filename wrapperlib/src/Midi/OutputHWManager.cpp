// The hardware output manager: what the keyboards show while presets, filters, playlists and parts are
// browsed, and the message sets and state machine of the essential keyboard.
#include "wrapperlib/src/Midi/OutputHWManager.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilder.h"
#include "wrapperlib/src/Midi/HardwareDisplayPayloads.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <sys/stat.h>

#include <stdexcept>

namespace WrapperLib
{
namespace
{
// Compares name, pack and instrument id only, so two ids that differ in mode, type, favourite or
// playlist fields still count as the same preset. ComputeBrowsing relies on this to tell a
// highlighted preset from the loaded one.
bool SameIdentity(const JuceVelmoraLib::PresetDataId& a, const JuceVelmoraLib::PresetDataId& b)
{
    return a.mName == b.mName && a.mPackName == b.mPackName && a.mInstrumentId == b.mInstrumentId;
}

// Nanoseconds of the steady clock, which never runs backwards when the system time is changed. It
// is the fallback when the constructor is given an empty clock, and its zero point has no meaning,
// so only differences between two readings are useful.
int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// A null host is accepted: the methods test mHost themselves or go through helpers that do. The
// displayed preset starts as the loaded one when the host has a preset manager, and otherwise
// stays default.
OutputHWManager::OutputHWManager(IHardwareHost* host, Clock clock)
    : mHost(host), mClock(clock ? std::move(clock) : Clock(&SteadyNow))
{
    mLastTooltipTick = Now();
    if (mHost != nullptr && mHost->HasPresetManager())
        mDisplayedPreset = PresetWithoutValues(mHost->GetCurrentPreset());
    // Created for every keyboard, not just the essential one, so the rest of the class uses
    // mEssentialBrowser without a null check. It receives a reference to this manager while the
    // constructor is still running.
    mEssentialBrowser = std::make_unique<MXE3Browser>(*this, mHost);
}

OutputHWManager::~OutputHWManager()
{
    // The tree goes before mSysexShared, because the shared object was handed out for building
    // that tree and holds what its components may still use while they are destroyed. mRoot is a
    // plain pointer, not an owner, so it is just cleared.
    mOwnedRoot.reset();
    mRoot = nullptr;
    mSysexShared.reset();
    // The loop depends on the timer ids being consecutive from kTooltipPeriod to kTooltipLock. A
    // new id outside that range would not be stopped here.
    for (int id = kTooltipPeriod; id <= kTooltipLock; ++id)
        stopTimer(id);
}

// ---------------------------------------------------------------------------------------------------------
// Keyboard families and neighbours
bool OutputHWManager::IsMarlixEssentialMk3() const
{
    // An exact match on the controller name, false without a host. Code behind this test may
    // therefore use mHost without checking it again, as OnControlledPartChanged does.
    return mHost != nullptr && mHost->GetCurrentControllerName() == kEssentialKeyboard;
}

bool OutputHWManager::IsPelmo3() const
{
    return mHost != nullptr && mHost->GetCurrentControllerName() == kPelmo3;
}

bool OutputHWManager::IsMarlixMk3() const
{
    return mHost != nullptr && mHost->GetCurrentControllerName() == kMarlixMk3;
}

bool OutputHWManager::CanSelectFilteringMode() const
{
    return mHost != nullptr &&
           (mHost->GetCurrentControllerFlags() & ControllerDescriptionFlags::CanSelectFilteringMode) != 0;
}

// Gives callers a reference they need not check, at the price of a std::runtime_error when the
// host or its browser is absent. timerCallback catches that exception; the other methods here let
// it reach their caller. Once this has returned, mHost is known to be non-null.
IHardwareBrowser& OutputHWManager::RequireBrowser() const
{
    IHardwareBrowser* browser = mHost != nullptr ? mHost->GetBrowser() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(kMissingBrowserError);
    return *browser;
}

// No value without a host, so an id returned from here also proves that mHost is set. The part
// screens depend on that: they test the id and then use mHost directly.
std::optional<ParamId> OutputHWManager::Reserved(int index) const
{
    return mHost != nullptr ? mHost->GetReservedInstrumentId(index) : std::nullopt;
}

// Zero stands for no host, no descriptor and an empty item list alike, so a caller cannot tell
// these cases apart.
int OutputHWManager::ItemCount(ParamId id) const
{
    const ParamDescriptor* descriptor = mHost != nullptr ? mHost->GetParamDescriptor(id) : nullptr;
    return descriptor != nullptr ? static_cast<int>(descriptor->GetItemList().Size()) : 0;
}

// The parameter is scaled over three positions and held to 0, 1 or 2. Zero is also the answer when
// the parameter is not reserved, and OnControlledPartChanged treats it as no single part being
// controlled.
int OutputHWManager::GetControlledPart() const
{
    const auto id = Reserved(ReservedIndex::MapControllerTab);
    if (!id)
        return 0;
    return ScaleToInt(mHost->GetParamFloatValue(*id), 3.0f, 0, 2);
}

bool OutputHWManager::IsCurrentPresetTwoPartMulti() const
{
    return mHost != nullptr && mHost->HasPresetManager() && mHost->GetCurrentPreset().mId.IsTwoPartMulti();
}

// ---------------------------------------------------------------------------------------------------------
// Display parameter and message sets
void OutputHWManager::SetHardwareDisplayText(const std::string& payload, bool remember)
{
    if (mHost == nullptr)
        return;
    const auto id = mHost->GetReservedInternalId(ReservedInternalIndex::HardwareDisplay);
    if (!id)
        return;
    // The address test covers a caller that sends the remembered text again by passing
    // mLastDisplayText itself, where the assignment would be pointless. Message sets come in with
    // remember false and so leave the remembered text as it was.
    if (remember && &payload != &mLastDisplayText)
        mLastDisplayText = payload;
    // When the parameter's default value is a data block, its length is the upper limit for what
    // is sent. With a default of 256 bytes, a payload of 300 is cut to 256, while mLastDisplayText
    // keeps all 300. Shorter payloads are not padded.
    size_t length = payload.size();
    if (const ParamDescriptor* descriptor = mHost->GetParamDescriptor(*id);
        descriptor != nullptr && descriptor->mDefaultValue.IsData())
        length = std::min<size_t>(length, descriptor->mDefaultValue.GetLength());
    // Passed as pointer and length, because payloads such as the button block contain zero bytes
    // and would be cut short if treated as a C string.
    mHost->SetParamValue(2, *id, ParamValue(payload.data(), length));
}

void OutputHWManager::SendMessageSet(HardwareMessageSet set)
{
    // Limits how often the screen is written. The first set goes out at once and starts the timer;
    // a set arriving while it runs only replaces mMessageSet and is written by the timer tick. If
    // A, B and C arrive within one period, A is written immediately, B is dropped and C follows at
    // the tick. Each set should therefore be complete in itself and not build on the one before.
    mMessageSet = std::move(set);
    if (isTimerRunning(kMessageSet))
    {
        mMessageSetPending = true;
        return;
    }
    WriteMessageSet();
    startTimer(kMessageSet, mFastPeriodMs);
}

void OutputHWManager::WriteMessageSet()
{
    // Copies: a write may come back here through the parameter's listeners.
    const HardwareMessageSet set = mMessageSet;
    // The order is fixed: display, title line, buttons. An empty payload is skipped, so a screen
    // that fills in only some of them, such as the prompt for removing part 2, sends nothing for
    // the others.
    for (const std::string* payload : {&set.display, &set.titleLine, &set.buttons})
        if (!payload->empty())
            SetHardwareDisplayText(*payload, false);
}

// Packs the essential keyboard's buttons into one payload. Call Refresh on the current browser
// state first, as the screens here do, since the block is built from whatever Buttons() holds at
// that moment.
std::string OutputHWManager::GetButtonBlock()
{
    std::string block(1, '\3');
    const auto& buttons = mEssentialBrowser->Buttons();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // Each button owns three consecutive tags: b for its value, b + 1 for its text, b + 2 for
        // its type, each field closed by a zero byte. The first button uses 16, 17 and 18, the
        // second 32, 33 and 34. A first button with value 1, text "OK" and type 2 becomes 16 1 0
        // 17 'O' 'K' 0 18 2 0, after the leading 3 of the whole block.
        const auto b = static_cast<char>(16 * (i + 1));
        block += {b, static_cast<char>(buttons[i].value & 0xFF), '\0', static_cast<char>(b + 1)};
        block += buttons[i].text;
        block += {'\0', static_cast<char>(b + 2), static_cast<char>(buttons[i].type & 0xFF), '\0'};
    }
    return block;
}

// ---------------------------------------------------------------------------------------------------------
// Presets
bool OutputHWManager::ComputeBrowsing(const JuceVelmoraLib::PresetData& preset) const
{
    // Decides whether the given preset differs from what is loaded. The host and its preset
    // manager must exist; ShowPreset checks both before calling.
    const JuceVelmoraLib::PresetData current = mHost->GetCurrentPreset();
    const int part = RequireBrowser().GetBrowsedPart();
    const auto& parts = current.mChildren;
    bool browsing = false;
    // Browsed parts count from 1 while the children count from 0, so part 2 is compared with
    // parts[1]. When the loaded preset has no such part yet, as when a second one is being added,
    // the branches below compare against the preset as a whole.
    if (part > 0 && parts.size() >= static_cast<size_t>(part))
        browsing = !SameIdentity(preset.mId, parts[static_cast<size_t>(part - 1)]);
    else if (current.mId.mInstrumentId == 60 && !current.mId.IsTwoPartMulti() && !parts.empty())
    {
        // Here the loaded preset has parts but is not a two-part multi. Its first part stands for
        // it: a candidate with parts of its own is compared part to part, one without them is
        // compared directly with that first part. Mode 1 is the exception, where a candidate
        // without parts is compared with the whole preset.
        if (!preset.mChildren.empty())
            browsing = !SameIdentity(preset.mChildren[0], parts[0]);
        else if (current.mId.mMode == 1)
            browsing = !SameIdentity(preset.mId, current.mId);
        else
            browsing = !SameIdentity(preset.mId, parts[0]);
    }
    else
        browsing = !SameIdentity(preset.mId, current.mId);

    // mRuntimeFlag2: the single preset was turned into this multi (IPresetManager::ConvertSingleOnSlot1ToMulti).
    if (browsing && part == 0 && current.mId.mInstrumentId == 60 && current.mId.mRuntimeFlag2 &&
        current.mId.IsTwoPartMulti() && !parts.empty())
    {
        // After such a conversion the loaded preset carries instrument id 60, so the single it
        // came from no longer matches it and would look like a different preset. A candidate with
        // the multi's name that equals one of its first two parts is therefore still treated as
        // loaded.
        const bool sameName = preset.mId.mName == current.mId.mName;
        if (sameName &&
            (SameIdentity(preset.mId, parts[0]) || (parts.size() > 1 && SameIdentity(preset.mId, parts[1]))))
            browsing = false;
    }
    return browsing;
}

// Common path for everything that puts a preset on a keyboard. It records the preset, works out
// mBrowsing, and then takes one of three routes: the sysex tree if there is one, the essential
// keyboard's message set, or the plain field list. mBrowsing must be settled first because all
// three read it, directly or through the lines they build.
void OutputHWManager::ShowPreset(const JuceVelmoraLib::PresetData& preset, bool enterBrowsing, bool isCurrent)
{
    // Leaving here changes nothing: mDisplayedPreset and mBrowsing keep describing what was shown
    // last.
    if (mRoot != nullptr && !mRoot->AllowsPresetDisplay())
        return;
    // The display keeps the identity and parts; the values are never shown.
    if (&preset != &mDisplayedPreset)
        mDisplayedPreset = PresetWithoutValues(preset);
    // A preset the caller knows to be the loaded one needs no comparison. Otherwise mBrowsing is
    // recomputed, or keeps its last value when there is no preset manager to compare with.
    if (isCurrent)
        mBrowsing = false;
    else if (mHost != nullptr && mHost->HasPresetManager())
        mBrowsing = ComputeBrowsing(mDisplayedPreset);

    if (mRoot != nullptr)
    {
        // When not browsing, the tree is given the loaded preset's own id instead of the displayed
        // one. The two can differ, because ComputeBrowsing also counts a part of the loaded multi
        // as loaded.
        const JuceVelmoraLib::PresetDataId shown = mBrowsing || mHost == nullptr || !mHost->HasPresetManager()
                                                       ? mDisplayedPreset.mId
                                                       : mHost->GetCurrentPreset().mId;
        mRoot->ShowPreset(shown);
        // mRoot is tested again since BuildSysexBrowser clears it, and the call above may lead
        // back into this manager.
        if (enterBrowsing && mRoot != nullptr)
            mRoot->EnterPresetList();
        return;
    }
    if (IsMarlixEssentialMk3())
    {
        if (!mBrowsing)
        {
            // Screen LEDs are refreshed at most once per 100 ms from here. The first request acts
            // at once and starts the timer; later ones only set the pending flag, and
            // timerCallback does a single refresh for all of them. Nothing is refreshed while
            // browsing.
            if (isTimerRunning(kLEDRefresh))
                mLEDRefreshPending = true;
            else
            {
                RefreshScreenLEDs();
                startTimer(kLEDRefresh, 100);
            }
        }
        ShowEssentialPreset(mDisplayedPreset, enterBrowsing);
        return;
    }
    ShowPlainPreset(mDisplayedPreset);
}

// Only the id is known here, so the preset has no parts. With a part browsed, GetInstrumentName
// then finds none and returns an empty name, for which the plain display has a substitute text.
void OutputHWManager::ShowPreset(const JuceVelmoraLib::PresetDataId& id)
{
    JuceVelmoraLib::PresetData preset;
    preset.mId = id;
    ShowPreset(preset, false, false);
}

// Shows the loaded preset and passes it as current, which resets mBrowsing without a comparison.
void OutputHWManager::RefreshPresetDisplay(bool enterBrowsing)
{
    if (mHost == nullptr || !mHost->HasPresetManager())
        return;
    ShowPreset(mHost->GetCurrentPreset(), enterBrowsing, true);
}

// With no part browsed this is the preset's own name. With a part browsed it is the highlighted
// preset's name while browsing, and the name of the loaded part otherwise.
std::string OutputHWManager::GetPresetNameLine(const JuceVelmoraLib::PresetData& preset)
{
    const int part = RequireBrowser().GetBrowsedPart();
    std::string line;
    if (part == 0)
        line = preset.mId.mName;
    else
    {
        // mHost needs no check, as RequireBrowser would have thrown without it. While browsing, a
        // name equal to the loaded preset's is blanked, so that line falls through to the
        // replacement text below.
        const JuceVelmoraLib::PresetData current = mHost->GetCurrentPreset();
        if (mBrowsing)
            line = preset.mId.mName == current.mId.mName ? std::string() : preset.mId.mName;
        else if (current.mChildren.size() >= static_cast<size_t>(part))
            line = current.mChildren[static_cast<size_t>(part - 1)].mName;
    }
    // Reached with an empty name, for instance when part 2 is browsed and the loaded preset has
    // only one. The Marlix Mk3 then shows the preset's name for a part; in the other cases the
    // invitation to browse appears.
    if (line.empty())
        line = IsMarlixMk3() && part != 0 ? preset.mId.mName : std::string("Browse to load");
    return line;
}

// Returns an empty string when the browsed part does not exist or its instrument id lies outside
// the catalogue; ShowPlainPreset puts "Preset" or "Replace" there.
std::string OutputHWManager::GetInstrumentName(const JuceVelmoraLib::PresetData& preset)
{
    const int part = RequireBrowser().GetBrowsedPart();
    int32_t instrument = 0;
    if (part != 0)
    {
        if (preset.mChildren.size() < static_cast<size_t>(part))
            return {};
        instrument = preset.mChildren[static_cast<size_t>(part - 1)].mInstrumentId;
    }
    else
        instrument = preset.GetEffectiveInstrument().first;
    // The range is tested while the id is still signed, since the cast below would turn a negative
    // id into a huge index.
    if (instrument < 0 || instrument >= static_cast<int32_t>(JuceVelmoraLib::InstrumentCatalog::Size))
        return {};
    return JuceVelmoraLib::InstrumentCatalog::GetName(static_cast<uint32_t>(instrument));
}

// Playlist mode in the browser is enough by itself. Otherwise the preset must come from a playlist
// and must not carry mRuntimeFlag2, the mark of a single that was turned into a multi.
bool OutputHWManager::IsPlaylistContext(const JuceVelmoraLib::PresetData& preset)
{
    if (RequireBrowser().IsPlaylistMode())
        return true;
    return preset.mId.mPlaylistPreset != 0 && !preset.mId.mRuntimeFlag2;
}

// First the song, then the entry. While browsing, both come from the selection and includeEntry
// has no effect; otherwise they describe what is current, and without includeEntry the second
// string is whatever GetCurrentSongName pairs with the song.
std::pair<std::string, std::string> OutputHWManager::GetPlaylistLines(bool browsing, bool includeEntry)
{
    IHardwareBrowser& browser = RequireBrowser();
    if (browsing)
        return {browser.GetSelectedSongName(), browser.GetSelectedEntryText()};
    auto song = browser.GetCurrentSongName();
    if (includeEntry)
        return {song.first, browser.GetCurrentEntryText()};
    return song;
}

void OutputHWManager::ShowPlainPreset(const JuceVelmoraLib::PresetData& preset)
{
    if (mHost == nullptr)
        return;
    if (IsPlaylistContext(preset))
    {
        // The song goes into fields 1 and 3 and the entry into field 2. Instrument, star and
        // favourite mark do not appear on a playlist screen.
        const auto [a, b] = GetPlaylistLines(mBrowsing, true);
        SetHardwareDisplayText(BuildFieldList({{1, a}, {2, b}, {3, a}}), true);
        return;
    }
    const std::string instrument = GetInstrumentName(preset);
    const std::string name = GetPresetNameLine(preset);
    const int part = RequireBrowser().GetBrowsedPart();
    std::string nameLine;
    // A star marks the loaded preset and a blank keeps the names aligned. While browsing, the
    // comparison is by name alone: with "Brass" loaded, "Warm Pad" is shown as " Warm Pad", and
    // outside browsing the line reads "*Brass".
    if (mBrowsing)
        nameLine = (name == mHost->GetCurrentPreset().mId.mName ? "*" : " ") + name;
    else
        nameLine = "*" + name;
    // Examples of the first line: "Preset" when no part is browsed and the instrument is unknown,
    // "Part2 Replace" for part 2 without a known instrument.
    std::string line1;
    if (part == 0)
        line1 = instrument.empty() ? std::string("Preset") : instrument;
    else
        line1 = "Part" + std::to_string(part) + " " + (instrument.empty() ? std::string("Replace") : instrument);
    const std::string line3 = preset.mId.mSubtype.empty() ? preset.mId.mType : preset.mId.mSubtype;
    const std::string favourite = part == 0 && preset.mId.mFavorite ? "F " : "";
    SetHardwareDisplayText(BuildFieldList({{1, line1}, {2, nameLine}, {3, line3}, {4, favourite}}), true);
}

void OutputHWManager::ShowEssentialPreset(const JuceVelmoraLib::PresetData& preset, bool enterBrowsing)
{
    // The state change comes first because the browser's current id is read below to choose the
    // second field, and its buttons are packed at the end.
    if (enterBrowsing)
        mEssentialBrowser->EnterBrowsingPresets();
    const int part = RequireBrowser().GetBrowsedPart();
    HardwareMessageSet set;
    // For a part, the title is the text StartAddingOrReplacingPart stored, so that method has to
    // run before a part screen is shown for the title to match.
    set.titleLine = part == 0 ? BuildTitleLine(0, "") : BuildTitleLine(42, mPartActionText);
    std::vector<DisplayField> fields {{1, GetPresetNameLine(preset)}};
    if (part == 0 && mEssentialBrowser->GetCurrentId() == MXE3Browser::kControllingPart)
    {
        // The LED state is one higher than the part it stands for: state 2 gives "Controlling Part
        // 1" and state 3 gives "Controlling Part 2".
        fields.push_back({2, "Controlling Part " + std::to_string(mPartLEDState - 1)});
        fields.push_back({3, ByteText(9)});
    }
    else if (IsPlaylistContext(preset))
    {
        fields.push_back({2, GetPlaylistLines(mBrowsing, false).first});
        fields.push_back({3, ""});
    }
    else
    {
        fields.push_back({2, preset.mId.mSubtype.empty() ? preset.mId.mType : preset.mId.mSubtype});
        fields.push_back({3, ByteText(static_cast<uint8_t>(GetCategoryCode(preset.mId.mType, false)))});
    }
    // Loaded is decided by relative path here, not by mBrowsing or SameIdentity, and it selects
    // only the screen number.
    const bool loaded = mHost != nullptr && mHost->HasPresetManager() &&
                        preset.mId.GetRelativePath() == mHost->GetCurrentPreset().mId.GetRelativePath();
    set.display = BuildHeadedFieldList(loaded ? 28 : 31, std::move(fields));
    // Refresh runs before GetButtonBlock so that the block carries the buttons as the refreshed
    // state leaves them. The other message set screens keep the same order.
    mEssentialBrowser->Current().Refresh();
    set.buttons = GetButtonBlock();
    SendMessageSet(std::move(set));
}

// A step of zero asks the browser for the entry it is on. Only its id is passed on, so ShowPreset
// works without the parts.
void OutputHWManager::ShowHighlightedPreset()
{
    JuceVelmoraLib::PresetData preset;
    preset.mId = RequireBrowser().BrowsePreset(0, 0.0f).mId;
    ShowPreset(preset, false, false);
}

void OutputHWManager::MoveBrowserSelection(int step, bool delayedLoad)
{
    JuceVelmoraLib::PresetData preset;
    preset.mId = RequireBrowser().BrowsePreset(step, 0.0f).mId;
    ShowPreset(preset, false, false);
    // Starting a running timer begins its wait again, so the load happens once the selection has
    // rested for 300 ms. Steps at 0, 100 and 200 ms lead to one load at about 500 ms. The display,
    // in contrast, follows every step at once.
    if (delayedLoad)
        startTimer(kDelayedLoad, 300);
}

// Returns whether the keyboard was given the change. False means there is no host or the
// controller's flags rule the message out.
bool OutputHWManager::ShowLikeState(bool liked, const std::string& presetName)
{
    if (mRoot != nullptr)
    {
        mRoot->mLikeChanged(liked ? 1 : 0);
        return true;
    }
    if (mHost == nullptr)
        return false;
    if ((mHost->GetCurrentControllerFlags() & ControllerDescriptionFlags::DontDisplayLikeAnimation) != 0)
        return false;
    const std::string text = std::string(liked ? "Liked" : "Unliked") + " " + presetName;
    SetHardwareDisplayText(BuildFieldList({{1, text}, {2, ""}, {3, text}}), true);
    // The message stays for two seconds; the kLikeState tick then shows mDisplayedPreset again. A
    // second like within that time restarts the wait.
    startTimer(kLikeState, 2000);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Filters and playlists
void OutputHWManager::ShowBrowserItem(const FilterInfo& item)
{
    if (mRoot != nullptr)
    {
        mRoot->mFilterEntryNotification(item);
        return;
    }
    if (IsMarlixEssentialMk3())
    {
        // A filter line is accepted only while the essential keyboard is in its filter state, so
        // one that arrives after leaving filters cannot replace the screen shown since. Lines with
        // neither label nor category are dropped too.
        if (mEssentialBrowser->GetCurrentId() != MXE3Browser::kBrowsingFilters ||
            (item.label.empty() && item.category.empty()))
            return;
        HardwareMessageSet set;
        set.display = BuildHeadedFieldList(
            27, {{1, item.label}, {3, ByteText(static_cast<uint8_t>(GetCategoryCode(item.label, true)))}});
        set.titleLine = BuildTitleLine(static_cast<uint8_t>(GetCategoryCode(item.category, false)), item.category);
        mEssentialBrowser->Current().Refresh();
        set.buttons = GetButtonBlock();
        SendMessageSet(std::move(set));
        return;
    }
    if (mHost == nullptr)
        return;
    if (IsPelmo3())
    {
        // Zero means that no information field is sent. With a preset manager the value is 1, or 2
        // when the current filter node exists and its second member is 2. This keyboard gets its
        // arrows around the value, not the title.
        uint8_t info = 0;
        if (mHost->HasPresetManager())
        {
            const auto node = RequireBrowser().GetCurrentFilterNode();
            info = static_cast<uint8_t>(1 + (node && node->second == 2 ? 1 : 0));
        }
        ShowPlainBrowserItem(item, false, true, info);
        return;
    }
    IHardwareBrowser& browser = RequireBrowser();
    // The title has arrows except in playlist mode outside filter browsing.
    const bool titleArrows = !(browser.IsPlaylistMode() && !browser.IsFilterBrowsing());
    ShowPlainBrowserItem(item, titleArrows, false, 0);
}

void OutputHWManager::ShowPlainBrowserItem(const FilterInfo& item, bool titleArrows, bool valueArrows, uint8_t info)
{
    // Both lines are 16 columns wide. The arrows take two of them, which is why the text between
    // them is centred in 14.
    std::string title = item.category.substr(0, 16);
    if (titleArrows)
        title = "<" + CenterText(title, 14) + ">";
    // The star is added before the cut and counts towards the 16 characters: a loaded item with a
    // 16-character label loses its last one. An empty value gets no arrows, just blanks.
    std::string value = ((item.isLoadedPreset ? "*" : "") + item.label).substr(0, 16);
    if (valueArrows && !value.empty())
        value = "<" + CenterText(value, 14) + ">";
    else
        value = CenterText(value, 16);
    // Field 3 repeats the title, arrows included, when the item has no detail text.
    std::vector<DisplayField> fields {{1, title}, {2, value}, {3, item.detail.empty() ? title : item.detail}};
    if (info != 0)
        fields.push_back({4, "i" + ByteText(info)});
    SetHardwareDisplayText(BuildFieldList(std::move(fields)), true);
}

void OutputHWManager::SetFilterBrowsing(bool on)
{
    // Repeated calls with the same state do nothing, so entering and leaving each run once per
    // change.
    if (on == mFilterBrowsing)
        return;
    mFilterBrowsing = on;
    IHardwareBrowser& browser = RequireBrowser();
    const bool essential = IsMarlixEssentialMk3();
    const bool mk3 = IsMarlixMk3();
    if (on)
    {
        // On the two Marlix keyboards playlist mode keeps its own screen: the flag is recorded,
        // but no view or filter line is opened.
        if ((essential || mk3) && browser.IsPlaylistMode())
            return;
        // Only an open view on a tab other than all sounds has to be moved. The browse view is
        // then opened for the essential keyboard, and for the Marlix Mk3 unless its liked tab is
        // active, which stays as it is.
        if (browser.HasView() && !browser.IsAllSoundsTabActive())
        {
            if (mHost != nullptr)
                mHost->TriggerPresetBrowserUpdate();
            if (essential || (mk3 && !browser.IsLikedTabActive()))
                browser.OpenBrowseView();
        }
        if (essential)
            mEssentialBrowser->EnterBrowsingFilters();
        if (!mk3)
            ShowBrowserItem(browser.GetFilterLine(0, 0.0f, true));
        return;
    }
    // For other keyboards, leaving filter browsing means no more than clearing the flag.
    if (!essential && !mk3)
        return;
    browser.LeaveFilterBrowsing();
    // Leaving filters returns to where they were opened from: the part screen if a part is being
    // browsed, else the preset list. The essential browser and the tree make the same choice.
    const bool partBrowsed = browser.GetBrowsedPart() != 0;
    if (essential)
    {
        if (partBrowsed)
            mEssentialBrowser->EnterAddingOrReplacingPart();
        else
            mEssentialBrowser->EnterBrowsingPresets();
    }
    if (mRoot != nullptr)
    {
        if (partBrowsed)
            mRoot->EnterPartBrowsing();
        else
            mRoot->EnterPresetList();
    }
}

void OutputHWManager::SetFilterCategory(int category)
{
    IHardwareBrowser& browser = RequireBrowser();
    // Filters of the previous category are cleared before the new one is chosen, so selections do
    // not carry over; this happens for an unknown category too. Only category 1 passes true.
    browser.ClearFilters(category == 1);
    mFilterCategory = category;
    switch (category)
    {
    // The keyboard's numbers are not the browser's: 0 maps to 1, 1 to 4 and 3 to 0, while 2 has a
    // call of its own. Category 1 sets the characteristic family before switching to the category
    // that uses it.
    case 0: browser.SetFilterCategory(1); break;
    case 1:
        browser.SetCharacteristicFamily("Genres");
        browser.SetFilterCategory(4);
        break;
    case 2: browser.SelectTypeCategory(); break;
    case 3: browser.SetFilterCategory(0); break;
    default:
        CLOG("controllers", LogLevel::Warning, "OutputHWManager - Filter category not implemented : ", category);
        break;
    }
}

// Returns true only when the browser went up one filter level. At the top the essential keyboard
// still changes to its part or preset screen, yet the result is false.
bool OutputHWManager::BrowseBack()
{
    const bool essential = IsMarlixEssentialMk3();
    if (!essential && !IsMarlixMk3())
        return false;
    if (essential && mEssentialBrowser->GetCurrentId() != MXE3Browser::kBrowsingFilters)
        return false;
    IHardwareBrowser& browser = RequireBrowser();
    const auto node = browser.GetCurrentFilterNode();
    // A missing node counts as not being at the root, so going up is still tried. Nothing is
    // climbed while IsFilterBrowsing holds.
    if (!browser.IsFilterBrowsing() && (!node || node->first != "Root"))
    {
        browser.GoUpOneFilterLevel();
        return true;
    }
    if (essential)
    {
        if (browser.GetBrowsedPart() != 0)
            mEssentialBrowser->EnterAddingOrReplacingPart();
        else
            mEssentialBrowser->EnterBrowsingPresets();
    }
    return false;
}

void OutputHWManager::OnBrowserSelectionMoved(bool flag)
{
    IHardwareBrowser& browser = RequireBrowser();
    if (browser.IsFilterBrowsing())
    {
        // While filters are browsed, a moved selection is shown only with the browse key held, and
        // only if the line has both a label and a category.
        if (!browser.IsBrowseKeyHeld())
            return;
        const FilterInfo line = browser.GetFilterLine(0, 0.0f, false);
        if (!line.label.empty() && !line.category.empty())
            ShowBrowserItem(line);
        return;
    }
    if (mHost != nullptr && mHost->HasPresetManager())
    {
        if (mRoot != nullptr)
            mRoot->OnSelectionMoved(flag);
        // The preset list is entered only when no part is browsed, so that a part screen is not
        // left by a mere selection change.
        RefreshPresetDisplay(browser.GetBrowsedPart() == 0);
    }
}

void OutputHWManager::SyncWithBrowser()
{
    if (mHost == nullptr)
        return;
    if (mHost->HasInputOrOutputName())
    {
        IHardwareBrowser& browser = RequireBrowser();
        // The browser is given a valid selection before ShowHighlightedPreset reads it. A playlist
        // checks its own item; otherwise the first result is selected, provided nothing is
        // selected and the list is not empty.
        if (browser.IsPlaylistMode() && browser.HasPlaylist())
            browser.EnsurePlaylistItemValid();
        else if (!browser.HasCurrentEntry() && !browser.IsResultListEmpty())
            browser.SelectFirstPreset();
        if (!CanSelectFilteringMode())
            ShowHighlightedPreset();
    }
    if (IsMarlixEssentialMk3())
    {
        // Filters opened for a part fall back to the part screen; every other state, including
        // filters without a part, ends in the preset list.
        if (mEssentialBrowser->GetCurrentId() == MXE3Browser::kBrowsingFilters &&
            RequireBrowser().GetBrowsedPart() != 0)
            mEssentialBrowser->EnterAddingOrReplacingPart();
        else
            mEssentialBrowser->EnterBrowsingPresets();
    }
}

void OutputHWManager::SetActivePlaylist(int row)
{
    CLOG("controllers", LogLevel::Warning, "OutputHWManager - Setting the active playlist is not implemented : ", row);
}

void OutputHWManager::SetLikedMode(bool on)
{
    if (mRoot != nullptr)
        mRoot->mLikedModeChanged(on ? 1 : 0);
}

void OutputHWManager::RefreshRootFilters()
{
    if (mRoot != nullptr)
        mRoot->mRefreshFilters();
}

void OutputHWManager::ValidatePreset(int pressed)
{
    if (mHost != nullptr)
        mHost->ValidateBrowserPreset(pressed);
}

void OutputHWManager::BrowseFilter(int steps, float value, int flag)
{
    if (mHost != nullptr)
        mHost->BrowseBrowserFilter(steps, value, flag);
}

void OutputHWManager::ValidateFilter(int pressed)
{
    if (mHost != nullptr)
        mHost->ValidateBrowserFilter(pressed);
}

// ---------------------------------------------------------------------------------------------------------
// Parts
void OutputHWManager::OnControlledPartChanged()
{
    const int part = GetControlledPart();
    // A copy, because the calls below can change mDisplayedPreset before it is shown again.
    const JuceVelmoraLib::PresetData displayed = mDisplayedPreset;
    if (mRoot != nullptr)
        mRoot->OnControlledSlotChanged(part);
    if (IsMarlixEssentialMk3())
    {
        // Done before ShowPreset, whose controlling screen prints the part number from
        // mPartLEDState.
        UpdatePartLEDState();
        if (part > 0 && RequireBrowser().GetBrowsedPart() == 0 && IsCurrentPresetTwoPartMulti())
        {
            // Entering this state first is what makes ShowEssentialPreset write the "Controlling
            // Part" line. The hint that follows goes straight to SetHardwareDisplayText and is
            // remembered, unlike a message set.
            mEssentialBrowser->EnterControllingPart();
            mPresetModified = mHost->IsPresetModified();
            ShowPreset(displayed, false, false);
            SetHardwareDisplayText(
                BuildHeadedFieldList(23, {{1, "Controlling P" + std::to_string(part)}, {2, "Long press to edit"}}),
                true);
            return;
        }
    }
    if (mHost != nullptr)
        mPresetModified = mHost->IsPresetModified();
    ShowPreset(displayed, false, false);
}

bool OutputHWManager::SetBrowserControlledSlot(int slot)
{
    return RequireBrowser().SetControlledSlot(slot);
}

void OutputHWManager::StartAddingOrReplacingPart(unsigned part)
{
    // Part is unsigned, so this test admits 0, 1 and 2; a larger number is not reported to the
    // tree. Zero is passed on as well, to tell it that no part is being swapped.
    if (mRoot != nullptr && part <= 2)
        mRoot->mHotswappedSlotChanged(static_cast<int32_t>(part));
    if (part == 0)
    {
        RefreshPresetDisplay(true);
        return;
    }
    // The text is based on the part the browser reports, not on the argument. It says "Replacing"
    // only if that part exists with a non-zero instrument: with one part loaded and part 2
    // browsed, the text is "Adding Part 2".
    const int browsed = RequireBrowser().GetBrowsedPart();
    bool replacing = false;
    if ((browsed == 1 || browsed == 2) && mHost != nullptr)
    {
        const auto current = mHost->GetCurrentPreset();
        replacing = current.mChildren.size() >= static_cast<size_t>(browsed) &&
                    current.mChildren[static_cast<size_t>(browsed - 1)].mInstrumentId != 0;
    }
    mPartActionText = (replacing ? "Replacing Part " : "Adding Part ") + std::to_string(browsed);
    if (mRoot != nullptr)
    {
        // The tree receives the text before it enters part browsing, so the screen opens with the
        // right wording. mRoot is tested once more after these calls, as they may lead to it being
        // cleared.
        mRoot->mSetTextForAddOrReplaceSlot(mPartActionText);
        mRoot->UpdateAddPartButtonText();
        if (mRoot != nullptr)
            mRoot->EnterPartBrowsing();
        return;
    }
    if (IsMarlixEssentialMk3())
        mEssentialBrowser->EnterAddingOrReplacingPart();
}

void OutputHWManager::SelectMappingPart(int part)
{
    if (mHost != nullptr && mHost->HasMappingMgr())
        mHost->ProcessHwSlotSelection(part, part);
    RequireBrowser().SetControlledSlot(0);
}

void OutputHWManager::ResetControlledPart()
{
    if (mHost != nullptr && mHost->HasMappingMgr())
        mHost->ProcessHwSlotSelection(0, 0);
    UpdatePartLEDState();
}

void OutputHWManager::RemoveSlotOnCurrentPreset(unsigned slot)
{
    // Parts count from 1, and only 1 and 2 can be removed; other numbers are logged. Without a
    // host the call is silently ignored instead of reaching RequireBrowser, which would throw.
    if (slot == 1 || slot == 2)
    {
        if (mHost != nullptr)
            RequireBrowser().RemovePart(static_cast<int>(slot));
        return;
    }
    CLOG("controllers", LogLevel::Error, "OutputHWManager - Trying to remove a slot that does not exists : ", slot);
}

void OutputHWManager::ShowPartRanges(const int& boundary, bool editMode)
{
    if (!IsMarlixEssentialMk3())
        return;
    // The argument is a reference and may refer to a value that changes during the calls below, so
    // it is copied before the state switch.
    const int newBoundary = boundary;
    mEssentialBrowser->EnterEditingParts();
    HardwareMessageSet set;
    const auto s1 = Reserved(ReservedIndex::Slot1LowNote);
    const auto e1 = Reserved(ReservedIndex::Slot1HighNote);
    const auto s2 = Reserved(ReservedIndex::Slot2LowNote);
    const auto e2 = Reserved(ReservedIndex::Slot2HighNote);
    // The range display needs all four note parameters. If one is not reserved, the display and
    // title payloads stay empty and only the buttons are sent.
    if (s1 && e1 && s2 && e2)
    {
        auto note = [this](ParamId id) { return ScaleToInt(mHost->GetParamFloatValue(id), 128.0f, 0, 127); };
        const int n1 = note(*s1), n2 = note(*e1), n3 = note(*s2), n4 = note(*e2);
        set.display = BuildHeadedFieldList(29, {{1, ByteText(static_cast<uint8_t>(n1))},
                                                {2, ByteText(static_cast<uint8_t>(n2))},
                                                {3, ByteText(static_cast<uint8_t>(n3))},
                                                {4, ByteText(static_cast<uint8_t>(n4))},
                                                {5, ByteText(static_cast<uint8_t>(newBoundary))},
                                                {6, ByteText(editMode ? 1 : 0)}});
        // Two parts that meet without a gap are shown as a split, named by part 1's edge. With
        // part 1 on 0 to 59 and part 2 on 60 to 127 the title gives note 59; with the parts
        // swapped, part 1 starts at 60 and the title gives note 60. A gap or an overlap gives
        // "Multi Part".
        std::string title;
        bool hasTitle = true;
        if (mRangeEditMode)
        {
            switch (mEditedBoundary)
            {
            case 0: title = "Part 1 Start: " + MidiNoteName(n1); break;
            case 1: title = "Part 1 Stop: " + MidiNoteName(n2); break;
            case 2: title = "Part 2 Start: " + MidiNoteName(n3); break;
            case 3: title = "Part 2 Stop: " + MidiNoteName(n4); break;
            default: hasTitle = false; break;
            }
        }
        else if (n3 == n2 + 1)
            title = "Split Point: " + MidiNoteName(n2);
        else if (n1 == n4 + 1)
            title = "Split Point: " + MidiNoteName(n1);
        else
            title = "Multi Part";
        // A boundary outside 0 to 3 in edit mode leaves the title payload empty, so no title is
        // sent.
        if (hasTitle)
            set.titleLine = BuildTitleLine(0, title);
    }
    mEssentialBrowser->Current().Refresh();
    set.buttons = GetButtonBlock();
    SendMessageSet(std::move(set));
    UpdatePartLEDState();
    mEditedBoundary = newBoundary;
    mRangeEditMode = editMode;
}

void OutputHWManager::RefreshPartRanges()
{
    // Redraws with the stored values, passing a local copy because ShowPartRanges takes a
    // reference and writes to mEditedBoundary itself.
    const int boundary = mEditedBoundary;
    ShowPartRanges(boundary, mRangeEditMode);
}

void OutputHWManager::ShowPartOctave(int part)
{
    if (!IsMarlixEssentialMk3())
        return;
    int octave = 0;
    const auto id = part == 1   ? Reserved(ReservedIndex::Slot1TransposeOctave)
                    : part == 2 ? Reserved(ReservedIndex::Slot2TransposeOctave)
                                : std::nullopt;
    if (id)
        octave = ScaleToInt(mHost->GetParamFloatValue(*id), 8.0f, 0, 8) - 4;
    // The nine positions 0 to 8 have become -4 to 4 by now, so position 4 means no shift and
    // position 6 is shown as "2". A part other than 1 or 2 has no parameter and shows 0.
    HardwareMessageSet set;
    set.titleLine = BuildTitleLine(0, "Editing part " + std::to_string(part));
    set.display = BuildHeadedFieldList(30, {{1, "Octave"}, {2, std::to_string(octave)}});
    mEssentialBrowser->Current().Refresh();
    set.buttons = GetButtonBlock();
    SendMessageSet(std::move(set));
}

void OutputHWManager::ShowPartMidiChannel(int part)
{
    if (!IsMarlixEssentialMk3())
        return;
    const auto id = part == 1   ? Reserved(ReservedIndex::Slot1MidiChannel)
                    : part == 2 ? Reserved(ReservedIndex::Slot2MidiChannel)
                                : std::nullopt;
    std::string text = "0";
    if (id)
    {
        // The position runs from 0 to 16, and its text comes from the parameter's item list.
        // Positions beyond the list are shown as plain numbers. With no descriptor the item count
        // is 0, so the comparison fails and the null pointer is never used.
        const int index = ScaleToInt(mHost->GetParamFloatValue(*id), 16.0f, 0, 16);
        const ParamDescriptor* descriptor = mHost->GetParamDescriptor(*id);
        const size_t items = descriptor != nullptr ? descriptor->GetItemList().Size() : 0;
        text = static_cast<size_t>(index) < items ? descriptor->GetItemList().mTexts[static_cast<size_t>(index)]
                                                  : std::to_string(index);
    }
    ShowEditingPart(static_cast<unsigned>(part), text);
}

void OutputHWManager::ShowEditingPart(unsigned part, const std::string& channelText)
{
    if (!IsMarlixEssentialMk3())
        return;
    HardwareMessageSet set;
    set.titleLine = BuildTitleLine(0, "Editing part " + std::to_string(part));
    set.display = BuildHeadedFieldList(30, {{1, "Midi Ch."}, {2, channelText}});
    mEssentialBrowser->Current().Refresh();
    set.buttons = GetButtonBlock();
    SendMessageSet(std::move(set));
}

void OutputHWManager::ShowRemovePart2Prompt()
{
    if (!IsMarlixEssentialMk3())
        return;
    HardwareMessageSet set;
    set.display = BuildHeadedFieldList(26, {{1, "Remove Part 2 ?"}, {3, ByteText(10)}});
    mEssentialBrowser->Current().Refresh();
    set.buttons = GetButtonBlock();
    SendMessageSet(std::move(set));
}

// ---------------------------------------------------------------------------------------------------------
// Other screens and keys
void OutputHWManager::ShowSplitPoint(uint8_t note, bool on)
{
    if (mRoot != nullptr)
    {
        // The tree gets the raw note and state and does its own formatting; the other keyboards
        // get finished text.
        HardwareEvent event;
        event.kind = HardwareEvent::kSplitPoint;
        event.note = note;
        event.on = on;
        DispatchToRoot(event);
        return;
    }
    if (IsMarlixEssentialMk3())
    {
        SetHardwareDisplayText(
            BuildHeadedFieldList(
                23,
                {{1, "Split Point : " + (on ? MidiNoteName(note) : std::string("Off"))}, {2, ""}, {3, ByteText(0)}}),
            true);
        return;
    }
    // A note above 127 has no name to show. Switching the split off ignores the note, so "Off"
    // appears whatever its value.
    if (on && note >= 128)
        return;
    SetHardwareDisplayText("Split Point:\n" + (on ? MidiNoteName(note) : std::string("Off")), true);
}

void OutputHWManager::ShowSplitPointSetting()
{
    if (!IsMarlixEssentialMk3())
        return;
    SetHardwareDisplayText(BuildHeadedFieldList(18, {{1, "Split point setting"},
                                                     {2, "Press a key to set split\nOr release button to edit"}}),
                           true);
}

void OutputHWManager::FollowCycledPart(int next)
{
    // While a part is being added or replaced, cycling the controlled part must not take the user
    // off that screen.
    if (!IsMarlixEssentialMk3() || mEssentialBrowser->GetCurrentId() == MXE3Browser::kAddingOrReplacingPart)
        return;
    if (next != 0)
        mEssentialBrowser->EnterControllingPart();
    else
        mEssentialBrowser->EnterBrowsingPresets();
}

void OutputHWManager::ShowTwoLineMessage(const std::string& line1, const std::string& line2)
{
    if (!IsMarlixEssentialMk3())
        return;
    SetHardwareDisplayText(BuildHeadedFieldList(23, {{1, line1}, {2, line2}, {3, ByteText(0)}}), true);
}

void OutputHWManager::ShowTransposeOrOctave(int part, const std::string& valueText, bool isTranspose, int value)
{
    if (mRoot != nullptr)
    {
        HardwareEvent event;
        event.kind = HardwareEvent::kTransposeOrOctave;
        event.part = part;
        event.valueText = valueText;
        event.transpose = isTranspose;
        event.transposeValue = value;
        DispatchToRoot(event);
        // Only the tree route refreshes the shortcut LEDs; the others just get text, such as "Part
        // 1 Oct:" with the value on the next line.
        RefreshShortcutLEDs();
        return;
    }
    SetHardwareDisplayText("Part " + std::to_string(part) + (isTranspose ? " Transp" : " Oct") + ":\n" + valueText,
                           true);
}

void OutputHWManager::OnScreenButton(int index, bool pressed)
{
    if (mRoot != nullptr)
    {
        HardwareEvent event;
        event.kind = HardwareEvent::kButton;
        event.buttonIndex = index;
        event.pressed = pressed ? 1 : 0;
        // The tree has first claim on a button. If it does not handle the event, the essential
        // keyboard's own browser still gets it.
        if (DispatchToRoot(event))
            return;
    }
    if (!IsMarlixEssentialMk3())
        return;
    // The button is handled before its LED is read, because a press can change the browser state
    // and with it the buttons.
    mEssentialBrowser->Current().OnButton(index, pressed);
    int level = 0;
    if (index >= 0 && index <= 3)
    {
        const int32_t led = mEssentialBrowser->Buttons()[static_cast<size_t>(index)].led;
        // A lit button shows level 2 while pressed and returns to its own level on release: with
        // led 1 the sequence is 2, then 1. A button whose led is 0 stays dark. An index outside 0
        // to 3 has no entry to read and is sent level 0.
        level = pressed && led != 0 ? 2 : led;
    }
    SetHardwareScreenButtonLEDState(index, level);
}

void OutputHWManager::SendBackKeyEvent(int pressed)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kBackKey;
    event.backPressed = pressed;
    DispatchToRoot(event);
}

void OutputHWManager::SendSoftConnect(bool active)
{
    CLOG("controllers", LogLevel::Debug, "active=", active ? 1 : 0);
    if (mHost == nullptr)
        return;
    const auto id = mHost->GetReservedInternalId(ReservedInternalIndex::HardwareSendSoftConnect);
    if (!id)
        return;
    mHost->SetParamValue(2, *id, ParamValue(active ? 1.0f : 0.0f));
    // Disconnecting inside a plug-in host also releases the silent port; a standalone application
    // does not take this step. Without the reserved parameter the method has already returned, so
    // the port is not touched either.
    if (!active && !mHost->IsStandaloneHost())
        mHost->SoftDisconnectSilentPort();
}

void OutputHWManager::OnSoftConnect()
{
    CLOG("controllers", LogLevel::Debug, "Received soft connect event");
    // The reply to the keyboard goes out before the tree hears of the event, so whatever the tree
    // sends in response comes after it.
    SendSoftConnect(true);
    HardwareEvent event;
    event.kind = HardwareEvent::kSoftConnect;
    DispatchToRoot(event);
}

void OutputHWManager::OnUndoHistoryChanged()
{
    UpdateUndoRedoLED(true, false);
    UpdateUndoRedoLED(false, false);
}

// True means the manager is in a usable state, with a tree or deliberately without one: a
// controller that has no browser file also gives true. False is returned only when a file was
// found and no tree came out of it.
bool OutputHWManager::BuildSysexBrowser(const std::string& controllerName, bool force)
{
    std::string name = controllerName;
    // A forced rebuild reloads the tree that is already there, under its own name, and the
    // argument is then not used.
    if (force && mOwnedRoot != nullptr)
        name = mOwnedRoot->mName;
    if (mOwnedRoot != nullptr && mOwnedRoot->mName == controllerName && !force)
        return true;
    // Cleared before any other work, so that from here on events and presets are not sent to a
    // tree about to be replaced.
    mRoot = nullptr;
    const std::string folder = mHost != nullptr ? mHost->GetControllersFolder() : std::string();
    const std::string path = folder + "/browser/" + name + "-generated.xml";
    struct stat info
    {};
    // The empty name (the editor's forced rebuild without a tree) only probes "-generated.xml".
    if (!name.empty() && JuceVelmoraLib::SanitizePathComponent(name) != name)
    {
        CLOG("controllers", LogLevel::Error, "OutputHWManager - controller name refused as a file name: ", name);
        mOwnedRoot.reset();
        mRoot = nullptr;
        return true;
    }
    // No browser file is a normal case: mRoot stays null, and ShowPreset and the other methods
    // fall back to the essential or plain displays.
    if (folder.empty() || ::stat(path.c_str(), &info) != 0)
    {
        mOwnedRoot.reset();
        mRoot = nullptr;
        return true;
    }
    // The old tree is destroyed while the old shared object still exists, the same order as in the
    // destructor; assigning the new SysexShared below then frees the old one.
    mOwnedRoot.reset();
    mRoot = nullptr;
    mOwnedRoot = std::make_unique<SysexComponent>(name);
    mSysexShared = std::make_unique<SysexShared>(this, mHost, mOwnedRoot.get());
    const bool built = SysexUIBuilder::BuildSysexBrowserFromFile(*mSysexShared, path);
    // mRoot was null before the build and is not set in this method, so a non-null value shows
    // that building provided a root. A file that parses without one is logged and treated as a
    // failure.
    if (built && mRoot != nullptr)
        return true;
    if (built)
        CLOG("controllers", LogLevel::Error, name, ": Midi Controller Browser not created");
    mOwnedRoot.reset();
    mRoot = nullptr;
    return false;
}

// False both without a tree and when the tree did not handle the event, so callers can use the
// result directly to choose their fallback.
bool OutputHWManager::DispatchToRoot(const HardwareEvent& event)
{
    return mRoot != nullptr && mRoot->DispatchEvent(&event);
}

bool OutputHWManager::SendEncoderEvent(int steps, float value)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kEncoderTurn;
    event.steps = steps;
    event.value = value;
    return DispatchToRoot(event);
}

bool OutputHWManager::SendEncoderPressEvent(bool pressed)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kEncoderPress;
    event.encoderPressed = pressed;
    return DispatchToRoot(event);
}

// ---------------------------------------------------------------------------------------------------------
// Timers
void OutputHWManager::timerCallback(int timerId)
{
    // JUCE timers repeat, and stopping first makes each of these fire once. It has to precede the
    // switch: a handler that starts the same timer again would otherwise have it stopped
    // afterwards.
    stopTimer(timerId);
    // RequireBrowser throws when the browser is gone, which can happen between starting a timer
    // and its tick. The exception is logged here so that it does not escape into the timer's
    // caller.
    try
    {
        switch (timerId)
        {
        case kTooltipPeriod: EndTooltipPeriod(); break;
        case kTooltipRefresh1:
        case kTooltipRefresh2:
        case kTooltipEngineText: RefreshTooltip(timerId); break;
        case kLikeState:
        {
            if (mHost != nullptr && mHost->HasPresetManager())
                mPresetModified = mHost->IsPresetModified();
            // Restores the preset that the like message covered. It is passed as not current, so
            // mBrowsing is worked out afresh in case another preset was loaded meanwhile.
            const JuceVelmoraLib::PresetData displayed = mDisplayedPreset;
            ShowPreset(displayed, true, false);
            break;
        }
        case kMessageSet:
            if (mMessageSetPending)
            {
                // Cleared before writing, so that a request made during the write is not wiped out
                // afterwards. What gets written is the latest set, however many arrived since the
                // timer started.
                mMessageSetPending = false;
                WriteMessageSet();
            }
            break;
        case kLEDRefresh:
            if (mLEDRefreshPending)
                RefreshScreenLEDs();
            mLEDRefreshPending = false;
            break;
        case kDelayedLoad: RequireBrowser().LoadHighlightedPresetDelayed(); break;
        default: break;
        }
    }
    catch (const std::exception& e)
    {
        CLOG("controllers", LogLevel::Error, "OutputHWManager timer ", timerId, ": ", e.what());
    }
}
} // namespace WrapperLib
