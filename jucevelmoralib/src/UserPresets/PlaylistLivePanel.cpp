/*
 * Shows a playlist on stage as two stacks of buttons, songs in the panel and the shown song's
 * presets in the live component, and turns clicks, keys and slots into loads. Control runs in a
 * loop: an action asks the store to load, and the store's view callbacks then rebuild, toggle and
 * scroll the entries. mShownSong decides which song's presets are built and can differ from the
 * song of the store's current item. InitAfterAllGUILoaded has to run before the panel can follow
 * the store, as it finds the partner components and registers the view. Entries are destroyed and
 * rebuilt on each content change, so listeners are detached before and attached again after.
 */
#include "jucevelmoralib/src/UserPresets/PlaylistLivePanel.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistSources.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
// ApplyTo compares the hover colour with this value and passes on the component's unset colour
// instead.
const juce::Colour kNoHover(0x00FFFFFFu);

// Brings the entry into the middle of the zoomable's view unless it lies wholly inside it vertically.
void CentreInView(ZoomableComponent& zoomable, juce::Component& entry)
{
    // The entry's bounds are relative to its own parent, so they are converted to the viewed
    // component's coordinates before being compared with the view area. An entry at y 600 with
    // height 60 in a zoomable 400 high gives 600 + 30 - 200, so the view moves to y 430. The
    // horizontal position goes back to 0.
    juce::Viewport& viewport = zoomable.GetViewport();
    juce::Component* viewed = viewport.getViewedComponent();
    if (viewed == nullptr)
        return;
    const juce::Rectangle<int> bounds = viewed->getLocalArea(entry.getParentComponent(), entry.getBounds());
    const juce::Rectangle<int> area = viewport.getViewArea();
    if (bounds.getY() >= area.getY() && bounds.getBottom() <= area.getBottom())
        return;
    viewport.setViewPosition(0, bounds.getY() + bounds.getHeight() / 2 - zoomable.getHeight() / 2);
}

// The component's own background colour, else the one it inherits.
juce::Colour OwnBackground(const DeclarativeUI::SmartComponent& component)
{
    return component.Background().GetColour();
}

// Sizes the entry column: its entries' height, or a hidden strip of the parent's width.
void FitColumn(juce::Component& column, int y)
{
    // An empty column keeps a height of 1 and is hidden; it takes the parent's width where there
    // is a parent, so it has a usable width when entries are next stacked in it.
    if (y > 0)
    {
        column.setBounds(0, 0, column.getWidth(), y);
        column.setVisible(true);
        return;
    }
    const int width = column.getParentComponent() != nullptr ? column.getParentComponent()->getWidth()
                                                             : column.getWidth();
    column.setBounds(0, 0, width, 1);
    column.setVisible(false);
}
} // namespace

// ---- Attributes ----

void PlaylistLiveItemAttributes::Read(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    // The style node is looked up once and serves as fallback for each attribute below. The
    // current member value is passed as the default, so reading an element without these
    // attributes changes nothing.
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto colour = [&](const char* name, juce::Colour current) {
        return AColour::GetOptionalColourAttribute(name, element, style, context, current);
    };
    mItemTextActive = colour("item-text-color-active", mItemTextActive);
    mItemTextInactive = colour("item-text-color-inactive", mItemTextInactive);
    mItemBgActive = colour("item-bg-color-active", mItemBgActive);
    mItemHover = colour("item-hover-color", mItemHover);
    const int max = std::numeric_limits<int>::max();
    mItemHeight = XMLUtils::GetOptionalAttributeWithMax<int>("item-height", element, style, mItemHeight,
                                                             context.mDoubleConstants, max);
    mItemTextX = XMLUtils::GetOptionalAttributeWithMax<int>("item-text-x-pos", element, style, mItemTextX,
                                                            context.mDoubleConstants, max);
}

// Gives a button the list look. Callers set the font and the toggle background themselves, and
// because only the x of the text bounds is changed here, a text height set earlier survives.
void PlaylistLiveItemAttributes::ApplyTo(Button& entry, float scale) const
{
    // The inactive and active colours must be stored before ApplyTextColourForState, which picks
    // between them for the entry's present toggle state.
    entry.SetTextColour(mItemTextInactive);
    entry.mTextColoursSet = true;
    entry.mInactiveTextColour = mItemTextInactive;
    entry.mActiveTextColour = mItemTextActive;
    entry.ApplyTextColourForState(entry.GetToggleState());
    entry.SetHoverColour(mItemHover == kNoHover ? juce::Colour(DeclarativeUI::SmartComponent::kUnsetColour)
                                                : mItemHover);
    entry.SetToggledColour(mItemBgActive);
    entry.TextElement().SetJustification(juce::Justification::centredLeft);
    entry.SetBorder(false);
    entry.BorderStroke().SetThickness(0.0f);
    DrawableRect text = entry.TextElement().GetBounds();
    // The offset is given unscaled, so it is multiplied here: 20 at scale 1.5 puts the text at x
    // 30.
    text.setX(static_cast<float>(mItemTextX) * scale);
    entry.TextElement().SetBounds(text);
}

// ---- The preset column ----

PlaylistLiveComponent::PlaylistLiveComponent(const std::string& name) : SmartComponent(name) {}

PlaylistLiveComponent::~PlaylistLiveComponent() = default;

// The common component attributes are read before the list attributes. The unique_ptr frees the
// component if either read throws; on success the caller receives a raw pointer that it has to
// own.
PlaylistLiveComponent* PlaylistLiveComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    auto component = std::make_unique<PlaylistLiveComponent>(name);
    SmartComponent::GetSmartComponentAttribute(element, *component, context);
    component->Read(element, context);
    return component.release();
}

// Searches by stored index instead of indexing the vector, because SetSong skips incomplete
// records. With records 0, 1 and 2 where 1 has no path, the column holds two entries: EntryOf(2)
// finds the second and EntryOf(1) answers null. A negative index also answers null.
PresetLiveComponent* PlaylistLiveComponent::EntryOf(std::int32_t entryIndex) const
{
    if (entryIndex < 0)
        return nullptr;
    for (const auto& entry : mEntries)
        if (entry->mEntryIndex == entryIndex)
            return entry.get();
    return nullptr;
}

// Replaces all entries, so pointers to earlier ones dangle afterwards and listeners on them are
// gone. The panel detaches itself before calling this and attaches to the new entries after. An
// empty list leaves the column hidden.
void PlaylistLiveComponent::SetSong(const std::string&, std::int32_t songIndex,
                                    const std::vector<PlaylistPresetInfo>& presets)
{
    mPresets = presets;
    // Children are taken out of the component tree before the vector destroys them.
    for (auto& entry : mEntries)
        removeChildComponent(entry.get());
    mEntries.clear();
    const float scale = GetScaleFactor();
    const int h = static_cast<int>(static_cast<float>(mItemHeight) * scale);
    const juce::Font font = TextElement().GetRawFont();
    int y = 0;
    for (const PlaylistPresetInfo& record : mPresets)
    {
        // An incomplete record takes no vertical space, since y grows only for entries that are
        // built.
        if (record.name.empty() || record.filePath.empty())
            continue;
        // The entry keeps the song index and the record's own idx, and a click later passes
        // exactly this pair to LoadSongPreset.
        auto entry = std::make_unique<PresetLiveComponent>(record.name, songIndex, record.idx);
        if (ScaleContext* context = FindScaleContext(); context != nullptr)
            entry->SetScaleContext(context);
        entry->setBounds(0, y, getWidth(), h);
        // Kept on the entry so that RecolourPresetEntries can restore it after a selection mark
        // has painted over the background.
        entry->mUntoggledBackground = OwnBackground(*this);
        entry->SetUntoggledBackgroundColour(entry->mUntoggledBackground);
        entry->SetText(record.name);
        entry->SetToggleState(false);
        entry->TextElement().SetFont(font);
        // The font follows the scaled row height: an item height of 60 at scale 1 gives a size of
        // 26.4.
        entry->TextElement().SetFontSize(0.44f * static_cast<float>(h));
        ApplyTo(*entry, scale);
        addAndMakeVisible(*entry);
        y += h;
        mEntries.push_back(std::move(entry));
    }
    FitToEntries(y);
}

// Takes the total height of the stacked entries, where 0 means none, and returns it unchanged.
int PlaylistLiveComponent::FitToEntries(int y)
{
    FitColumn(*this, y);
    return y;
}

// Has to run after the whole GUI is built, because the zoomable is looked up by name among the
// finished components. A missing component, one of another type and a context that is no SShared
// all leave mZoomable null and end in the exception.
void PlaylistLiveComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    mZoomable = nullptr;
    if (shared != nullptr)
        if (const auto found = shared->mComponents.find(kZoomableName); found != shared->mComponents.end())
            mZoomable = dynamic_cast<ZoomableComponent*>(found->second);
    if (mZoomable == nullptr)
        THROW_CEXCEPTION("Cannot find zoomable parent of PlaylistLiveComponent(" + GetNameUtf8() + ") named " +
                         kZoomableName);
}

// Restacks the existing entries for the current width and scale without rebuilding them, so toggle
// states and listeners stay. The row height is computed as in SetSong; the two must agree or rows
// would shift between a rebuild and a layout.
void PlaylistLiveComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int h = static_cast<int>(static_cast<float>(mItemHeight) * GetScaleFactor());
    int y = 0;
    for (auto& entry : mEntries)
    {
        entry->setBounds(0, y, getWidth(), h);
        y += h;
    }
    FitToEntries(y);
}

// ---- The panel ----

template <class Action>
void PlaylistLivePanel::Guarded(const char* what, Action&& action)
{
    // A std::exception from the action is logged under the given name and goes no further, so a
    // failed load does not unwind into the GUI's event handling. Other thrown types pass through.
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, std::string("[PlaylistLivePanel] ") + what + " failed: " + e.what());
    }
}

// Hands the action to the store's Post. The panel may be destroyed before the action runs, so it
// is held by a SafePointer and the action is dropped when that has become null. Without a store
// nothing is posted. The action receives the panel as an argument and should not capture this.
template <class Action>
void PlaylistLivePanel::PostWhileAlive(Action action)
{
    if (mStore == nullptr)
        return;
    juce::Component::SafePointer<PlaylistLivePanel> self(this);
    mStore->Post([self, action = std::move(action)]() mutable {
        if (PlaylistLivePanel* panel = self.getComponent())
            panel->Guarded("posted action", [&] { action(*panel); });
    });
}

PlaylistLivePanel::PlaylistLivePanel(const std::string& name, IPresetManager* presetManager, IPlaylistController* store)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager), mStore(store)
{
    // The signals are registered by address, so they have to remain members that live as long as
    // the panel.
    RegisterSignal<void(const std::string&)>("song-name-changed", &mSongNameChanged);
    RegisterSignal<void(const std::string&)>("preset-name-changed", &mPresetNameChanged);
    RegisterSignal<void(const std::string&)>("preset-comments-changed", &mPresetCommentsChanged);
    RegisterSignal<void(const std::string&)>("song-preset-name-changed", &mSongPresetNameChanged);
    RegisterSlot<void()>("previous-preset", std::function<void()>([this] { StepToPreviousItem(); }));
    RegisterSlot<void()>("next-preset", std::function<void()>([this] {
                             if (PlaylistController* live = Live())
                                 live->LoadNextPreset();
                         }));
    RegisterSlot<void()>("previous-song", std::function<void()>([this] {
                             if (mShownSong > 0)
                                 SelectSong(mShownSong - 1, true);
                         }));
    // The size check keeps the step inside the list: with three songs on show index 2, 3 < 3 is
    // false and nothing happens. The previous-song slot likewise stops at 0, so neither wraps
    // around.
    RegisterSlot<void()>("next-song", std::function<void()>([this] {
                             if (mStore != nullptr && static_cast<size_t>(mShownSong) + 1 < mStore->mSongs.size())
                                 SelectSong(mShownSong + 1, true);
                         }));
    setWantsKeyboardFocus(true);
}

// Detaches the panel from everything that holds a pointer to it, the store first so that no more
// notifications arrive. mLive and mChooser may have been deleted earlier; onComponentBeingDeleted
// has then set them to null.
PlaylistLivePanel::~PlaylistLivePanel()
{
    if (mStore != nullptr)
        mStore->RemoveView(this);
    StopListeningToEntries();
    for (auto& entry : mSongEntries)
        entry->RemoveListener(this);
    if (mLive != nullptr)
        mLive->RemoveListener(this);
    if (mChooser != nullptr)
        mChooser->RemoveListener(this);
}

PlaylistLivePanel* PlaylistLivePanel::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context, IPresetManager* presetManager)
{
    auto panel = std::make_unique<PlaylistLivePanel>(name, presetManager, RequirePlaylistController(presetManager));
    SmartComponent::GetSmartComponentAttribute(element, *panel, context);
    panel->Read(element, context);
    return panel.release();
}

// Null when there is no store or when the store is another implementation of the interface.
// Callers test the result, and loading then does nothing while showing songs still works.
PlaylistController* PlaylistLivePanel::Live() const
{
    return dynamic_cast<PlaylistController*>(mStore);
}

void PlaylistLivePanel::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    setVisible(true);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    const auto required = [&](const char* name) { return shared->GetRequiredComponent(name, kCreatorTag, ""); };
    // Lookups come first and a component of the wrong type throws. AddView comes last, so the
    // store learns of the panel only when mViewport, mLive and mChooser are set.
    mViewport = dynamic_cast<ZoomableComponent*>(required(kViewportName));
    if (mViewport == nullptr)
        THROW_CEXCEPTION(std::string("[") + kCreatorTag + "] Mandatory component " + kViewportName +
                         " has wrong type.");
    auto* live = dynamic_cast<PlaylistLiveComponent*>(required(kLiveComponentName));
    if (live == nullptr)
        THROW_CEXCEPTION(std::string("[") + kCreatorTag + "] Mandatory component " + kLiveComponentName +
                         " has wrong type.");
    mLive = live;
    mLive->AddListener(this);
    mChooser = required(kChooserName);
    mChooser->AddListener(this);
    if (mStore != nullptr)
        mStore->AddView(this);
}

// A layout rebuilds both columns instead of only moving entries, since row heights and font sizes
// depend on the scale factor.
void PlaylistLivePanel::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    OnContentChanged();
}

// Must run while the old preset entries still exist, that is before SetSong replaces them.
void PlaylistLivePanel::StopListeningToEntries()
{
    if (mLive == nullptr)
        return;
    for (const auto& entry : mLive->GetEntries())
        entry->RemoveListener(this);
}

// Rebuilds the song entries from the store and then the preset entries of the shown song. It
// destroys every song entry, so it must not run inside the click handling of one of them;
// onSmartComponentClicked posts for that reason. Without a store the song column is just emptied.
void PlaylistLivePanel::OnContentChanged()
{
    StopListeningToEntries();
    for (auto& entry : mSongEntries)
    {
        entry->RemoveListener(this);
        removeChildComponent(entry.get());
    }
    mSongEntries.clear();
    if (mStore == nullptr)
        return;
    const float scale = GetScaleFactor();
    const int h = static_cast<int>(static_cast<float>(mItemHeight) * scale);
    const juce::Font font = TextElement().GetRawFont();
    int y = 0;
    for (const PlaylistSong& song : mStore->mSongs)
    {
        auto entry = std::make_unique<PlaylistLiveItem>(song.name);
        if (ScaleContext* context = FindScaleContext(); context != nullptr)
            entry->SetScaleContext(context);
        entry->setBounds(0, y, getWidth(), h);
        entry->SetUntoggledBackgroundColour(OwnBackground(*this));
        DrawableRect text = entry->TextElement().GetBounds();
        text.setHeight(static_cast<float>(h));
        entry->TextElement().SetBounds(text);
        entry->TextElement().SetFont(font);
        entry->TextElement().SetFontSize(0.44f * static_cast<float>(h));
        ApplyTo(*entry, scale);
        entry->SetToggleState(mShownSong == song.idx);
        entry->SetText(song.name);
        entry->AddListener(this);
        addAndMakeVisible(*entry);
        y += entry->getHeight();
        mSongEntries.push_back(std::move(entry));
    }
    if (mLive != nullptr)
    {
        // mShownSong can lie outside the list, for instance 5 after a change to a playlist of
        // three songs. The preset column is then emptied and an empty song name sent, while
        // mShownSong keeps its value.
        if (mShownSong < 0 || static_cast<size_t>(mShownSong) >= mStore->mSongs.size())
        {
            mLive->SetSong("", -1, {});
            mSongNameChanged("");
        }
        else
        {
            const PlaylistSong& song = mStore->mSongs[static_cast<size_t>(mShownSong)];
            mLive->SetSong(song.name, mShownSong, song.presets);
            mSongNameChanged(song.name);
            // A selection that arrived for a song not on show is marked now that its entries
            // exist. The flag is cleared first because OnSelectionChanged sets it again if the
            // selected item belongs to yet another song.
            if (mPendingScroll)
            {
                mPendingScroll = false;
                OnSelectionChanged(mStore->mSelectedItem);
            }
        }
        for (const auto& entry : mLive->GetEntries())
            entry->AddListener(this);
    }
    // The new preset entries start untoggled, so the current item is applied again after every
    // rebuild.
    OnCurrentItemChanged(mStore->mCurrentItem);
    FitColumn(*this, y);
}

// Ignores its argument and reads the store's current item, so OnContentChanged can call it too. It
// toggles at most one preset entry and then sends the names.
void PlaylistLivePanel::OnCurrentItemChanged(int)
{
    if (mStore == nullptr)
        return;
    const std::int32_t current = mStore->mCurrentItem;
    const std::int32_t a = mStore->GetSongOfItem(current).idx;
    const bool presetRow = current >= 0 && static_cast<size_t>(current) < mStore->mItems.size() &&
                           !mStore->mItems[static_cast<size_t>(current)].isSong;
    // Stays -1 for a song row and for an index outside the rows, which leads to no toggled entry
    // and an empty comment below.
    const std::int32_t e = presetRow ? mStore->mItems[static_cast<size_t>(current)].preset.idx : -1;
    std::string presetName;
    if (mLive != nullptr)
    {
        for (const auto& entry : mLive->GetEntries())
            if (entry->GetToggleState())
                entry->SetToggleState(false);
        // A current preset in a song that is not on show counts as none here: its name and comment
        // are sent empty.
        if (a != mShownSong || e == -1)
            mPresetCommentsChanged("");
        else
        {
            if (PresetLiveComponent* entry = mLive->EntryOf(e))
                entry->SetToggleState(true);
            presetName = mStore->mItems[static_cast<size_t>(current)].preset.name;
            // The comment comes from the preset the manager holds now, whereas the name comes from
            // the playlist row.
            mPresetCommentsChanged(mPresetManager != nullptr ? mPresetManager->GetCurrentPreset().mId.mComment
                                                             : std::string());
        }
    }
    mPresetNameChanged(presetName);
    const std::string songName = mShownSong >= 0 && static_cast<size_t>(mShownSong) < mStore->mSongs.size()
                                     ? mStore->mSongs[static_cast<size_t>(mShownSong)].name
                                     : std::string();
    // Song "Intro" with preset "Pad" gives "Intro : Pad"; without a preset on show the text is
    // "Intro : ".
    mSongPresetNameChanged(songName + " : " + presetName);
}

// Row 0 gets the same answer as a song row, and so do negative indices and those past the end.
std::pair<std::int32_t, std::int32_t> PlaylistLivePanel::GetItemSongAndEntry(int index) const
{
    if (mStore == nullptr || index <= 0 || static_cast<size_t>(index) >= mStore->mItems.size())
        return {-1, -1};
    const PlaylistItem& item = mStore->mItems[static_cast<size_t>(index)];
    if (item.isSong)
        return {-1, -1};
    return {item.preset.songIdx, item.preset.idx};
}

// Wipes an earlier selection mark by giving each entry the background of its toggle state. It uses
// mLive untested, so callers check it first.
void PlaylistLivePanel::RecolourPresetEntries()
{
    for (const auto& entry : mLive->GetEntries())
    {
        entry->SetBgColour(entry->GetToggleState() ? mItemBgActive : entry->mUntoggledBackground);
        entry->repaint();
    }
}

// Marks the selected row, which need not be the loaded one. Old marks are wiped even if the index
// names no preset, so a selection moving onto a song row leaves none behind. A toggled entry keeps
// its active colour, and only an untoggled one is painted with the hover colour.
void PlaylistLivePanel::OnSelectionChanged(int index)
{
    const auto [b, e] = GetItemSongAndEntry(index);
    if (mLive == nullptr)
        return;
    RecolourPresetEntries();
    if (b == -1 || e == -1)
        return;
    if (b != mShownSong)
    {
        // Marked when that song comes on show.
        mPendingScroll = true;
        return;
    }
    if (PresetLiveComponent* entry = mLive->EntryOf(e))
    {
        if (entry->GetToggleState())
            entry->SetBgColour(mItemBgActive);
        else
            entry->SetBgColour(mItemHover); // transparent white when it has none

        entry->repaint();
    }
}

void PlaylistLivePanel::OnItemLoading(int index)
{
    if (mViewport == nullptr)
        return;
    const auto [b, e] = GetItemSongAndEntry(index);
    if (b < 0 || static_cast<size_t>(b) >= mSongEntries.size())
        return;
    // The init captures copy the values because structured bindings cannot be captured by plain
    // name before C++20.
    PostWhileAlive([b = b, e = e](PlaylistLivePanel& panel) { panel.RevealItem(b, e); });
}

// Switches the shown song first, since that rebuilds the entries to be centred. An entry of 0 or
// -1 leaves the preset column's scroll position alone.
void PlaylistLivePanel::RevealItem(std::int32_t song, std::int32_t entry)
{
    if (song != mShownSong)
    {
        mShownSong = song;
        OnContentChanged();
    }
    if (mViewport != nullptr && song >= 0 && static_cast<size_t>(song) < mSongEntries.size())
        CentreInView(*mViewport, *mSongEntries[static_cast<size_t>(song)]);
    if (entry >= 1 && mLive != nullptr && mLive->GetZoomable() != nullptr)
        if (PresetLiveComponent* preset = mLive->EntryOf(entry))
            CentreInView(*mLive->GetZoomable(), *preset);
}

// Shows a song and, with load set, loads its first preset, but only if the current item belongs to
// another song. Selecting the song already playing therefore does not restart it at preset 0. The
// song is shown even when nothing could be loaded.
void PlaylistLivePanel::SelectSong(std::int32_t index, bool load)
{
    if (mStore == nullptr)
        return;
    if (load && mStore->GetSongOfItem(mStore->mCurrentItem).idx != index)
        if (PlaylistController* live = Live())
            live->LoadSongPreset(index, 0, false);
    if (index != mShownSong)
    {
        mShownSong = index;
        OnContentChanged();
    }
}

// Looks at the row above the current one. With current item 4 and a preset in row 3, row 3 is
// loaded; if row 3 is a song heading, the current item is set to 3 and LoadPreviousPreset goes on
// from there. At 0 or below nothing happens.
void PlaylistLivePanel::StepToPreviousItem()
{
    PlaylistController* live = Live();
    if (live == nullptr)
        return;
    const std::int32_t i = live->mCurrentItem;
    // An index equal to the row count is accepted because only row i - 1 is read.
    if (i <= 0 || static_cast<size_t>(i) > live->mItems.size())
        return;
    if (live->mItems[static_cast<size_t>(i - 1)].isSong)
    {
        live->mCurrentItem = i - 1;
        live->LoadPreviousPreset();
    }
    else
        live->LoadItem(i - 1, false);
}

// Up and down count as handled even when the load fails or there is nowhere to go. Other keys, and
// any key with shift, ctrl or alt, answer false so that JUCE can offer them elsewhere.
bool PlaylistLivePanel::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    if (key.isKeyCode(juce::KeyPress::upKey))
    {
        Guarded("key", [this] { StepToPreviousItem(); });
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::downKey))
    {
        Guarded("key", [this] {
            if (PlaylistController* live = Live())
                live->LoadNextPreset();
        });
        return true;
    }
    return false;
}

void PlaylistLivePanel::ShowPlaylistChooser()
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (mStore == nullptr || runner == nullptr)
        return;
    juce::PopupMenu menu;
    for (size_t i = 0; i < mStore->mPlaylists.size(); ++i)
    {
        const std::string& name = mStore->mPlaylists[i].name;
        // Menu ids start at 1 because JUCE reports 0 for a menu dismissed without a choice.
        menu.addItem(static_cast<int>(i) + 1, juce::String::fromUTF8(name.c_str()), true,
                     name == mStore->mCurrentPlaylist);
    }
    // The callback works on this copy, so a choice still means the name that was displayed if the
    // store's list changes while the menu is open. Choice 2 reads offered[1]. The name also stays
    // valid during SetCurrentPlaylist, as it refers to the copy.
    const std::vector<PlaylistInfo> offered = mStore->mPlaylists;
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(mChooser),
                     DeclarativeUI::WhileAlive(this, [offered](PlaylistLivePanel& panel, int choice) {
                         panel.Guarded("playlist chooser", [&] {
                             if (choice < 1 || static_cast<size_t>(choice) > offered.size() || panel.mStore == nullptr)
                                 return;
                             const std::string& name = offered[static_cast<size_t>(choice - 1)].name;
                             // Choosing the current playlist again must not disturb what is
                             // loaded; a different one is set and its next preset loaded at once.
                             if (name == panel.mStore->mCurrentPlaylist)
                                 return;
                             panel.mStore->SetCurrentPlaylist(name);
                             if (PlaylistController* live = panel.Live())
                                 live->LoadNextPreset();
                         });
                     }));
}

void PlaylistLivePanel::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    Guarded("click", [&] {
        if (component == mChooser)
        {
            ShowPlaylistChooser();
            return;
        }
        if (auto* preset = dynamic_cast<PresetLiveComponent*>(component))
        {
            if (PlaylistController* live = Live())
                live->LoadSongPreset(preset->mSongIndex, preset->mEntryIndex, false);
            return;
        }
        // Song entries carry no index, so the clicked one is found by address and its position in
        // the column serves as the song index.
        for (size_t i = 0; i < mSongEntries.size(); ++i)
            if (mSongEntries[i].get() == component)
            {
                const auto position = static_cast<std::int32_t>(i);
                // Posted instead of called, because SelectSong may rebuild the column and so
                // destroy the very button whose click is being delivered.
                PostWhileAlive([position](PlaylistLivePanel& panel) { panel.SelectSong(position, true); });
                return;
            }
    });
}

// Components found at initialisation are not owned by the panel and can go before it. Setting the
// pointers to null keeps the destructor and later callbacks from touching them.
void PlaylistLivePanel::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    if (component == mLive)
        mLive = nullptr;
    if (component == mChooser)
        mChooser = nullptr;
}
} // namespace JuceVelmoraLib
