/*
 * Shows the browser's result list, search bar and filter panels and turns what the user does there
 * into calls on PresetBrowserController. PresetBrowser finds its children, binds to the controller
 * once, builds rows from the model and hands them to the list; clicks, likes and sort choices come
 * back to it as listener calls, change the model's filter and refresh the list. The search bar
 * feeds typed text into that same filter and opens a result dialog. Signals can delete the
 * emitting component, so code after them tests a SafePointer first.
 */
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "jucevelmoralib/src/PresetBrowser/ActiveFiltersComponent.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserPopupPrompts.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistSources.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

namespace JuceVelmoraLib
{
// The controller is asked at each call, so a model it gains later is used; the stored pointer
// serves only while the controller is missing or has none.
PresetBrowserModel* PresetsResultListController::GetModel() const
{
    if (mController != nullptr && mController->FindModel() != nullptr)
        return mController->FindModel();
    return mModel;
}

using DeclarativeUI::SmartComponent;

// ---- result list ----

namespace
{
// Width and margin are fractions that the list turns into pixels when it lays out its columns.
struct ColumnShape
{
    float width;
    float margin;
    std::int32_t justification;
};

std::vector<ColumnShape> ColumnsOfMode(int mode)
{
    // These are JUCE justification flags: 33 is left plus vertically centred (1 + 32), and 36 is
    // centred both ways (4 + 32).
    constexpr std::int32_t kLeftCentred = 33;
    constexpr std::int32_t kCentred = 36;
    switch (mode)
    {
    case 0: return {{1.0f, 0.0f, kCentred}};
    case 1: return {{0.64f, 0.11f, kLeftCentred}, {0.5f, 0.04f, kLeftCentred}};
    default: return {{0.36f, 0.07f, kLeftCentred}, {0.3f, 0.02f, kLeftCentred}, {0.3f, 0.02f, kLeftCentred}};
    }
}
} // namespace

// Tries ever shorter forms of "name (bank)" and returns the first one that fits the width in the
// given font. First the name loses letters from its end, then the bank from its start.
juce::String NameWithItsBank(const std::string& name, const std::string& bank, const juce::Font& font, int width)
{
    const juce::String suffix = " (" + juce::String::fromUTF8(bank.c_str()) + ")";
    const juce::String whole = juce::String::fromUTF8(name.c_str()) + suffix;
    const auto fits = [&](const juce::String& text) {
        return font.getStringWidthFloat(text) <= static_cast<float>(width);
    };
    // Without a bank the bare name is returned unmeasured, whatever its width.
    if (bank.empty() || fits(whole))
        return bank.empty() ? juce::String::fromUTF8(name.c_str()) : whole;
    // The name keeps a few letters; below them the bank gives way from its start, keeping its end, where the
    // numbers of banks of one origin are.
    constexpr int kLettersKept = 4;
    const juce::String full = juce::String::fromUTF8(name.c_str());
    juce::String head = full;
    // "Deep Ocean" becomes "Deep Ocea...", then "Deep Oce...", down to "Deep...", with the bank
    // whole behind each. Trimming the end can leave fewer letters than the minimum: "Sub B" loses
    // its last letter and its space and becomes "Sub".
    while (head.length() > kLettersKept)
    {
        head = head.dropLastCharacters(1).trimEnd();
        const juce::String cut = head + "..." + suffix;
        if (fits(cut))
            return cut;
    }
    // A name that was short enough to skip the loop above is still whole and gets no dots.
    const juce::String shownHead = head == full ? head : head + "...";
    juce::String tail = juce::String::fromUTF8(bank.c_str());
    // At least one character of the bank stays, so "Bank 12" can shrink as far as "(...2)".
    while (tail.length() > 1)
    {
        tail = tail.substring(1);
        const juce::String cut = shownHead + " (..." + tail + ")";
        if (fits(cut))
            return cut;
    }
    // No form fits, so the uncut text is returned and is wider than asked.
    return whole;
}

PresetsResultList::PresetsResultList(const std::string& name, std::unique_ptr<PresetsResultListController> controller,
                                     const ResultListStyle& style, int displayMode, const std::string& firstRowFontName)
    : ResultList(name, style, nullptr, firstRowFontName), mDisplayMode(displayMode),
      mListController(std::move(controller)),
      mController(mListController ? mListController->GetBrowserController() : nullptr)
{
    // The list is its own row model: the base asks this object for its rows and cell texts.
    mRowModel = this;
    for (const ColumnShape& shape : ColumnsOfMode(displayMode))
    {
        ResultListColumn column;
        column.mWidthFraction = shape.width;
        column.mInsetFraction = shape.margin;
        column.mJustification = shape.justification;
        mColumns.push_back(column);
    }
    mExtraRows = 0;
    mMultiSelection = true;
    mDragEnabled = true;
    // Each signal is registered under its name by address, so the members have to stay where they
    // are for the life of the list.
    RegisterSignal<void()>("StartDraggingPreset", &mStartDraggingPreset);
    RegisterSignal<void()>("StartDraggingPresetRestricted", &mStartDraggingPresetRestricted);
    RegisterSignal<void(int32_t)>("StartDraggingPresetList", &mStartDraggingPresetList);
    RegisterSignal<void()>("PresetDropped", &mPresetDropped);
    RegisterSignal<void()>("OpenRecommendation", &mOpenRecommendation);
    RegisterSignal<void()>("EscapePressed", &mEscapePressed);
    RegisterSignal<void()>("CreateNewPlaylist", &mCreateNewPlaylist);
    RegisterSignal<void(const std::string&)>("CreateNewPlaylistWithPresets", &mCreateNewPlaylistWithPresets);
    RegisterSignal<void(const std::string&)>("NbPresetsChanged", &mNbPresetsChanged);
    // The slot shares its name with the signal and passes the request on, except during a drag.
    RegisterSlot<void()>("OpenRecommendation", [this] {
        if (IsDragInProgress())
            return;
        const SafePointer<PresetsResultList> self(this);
        mOpenRecommendation();
        // Inside its scroll container the list brings its first selected row into view.
        if (self != nullptr && !GetSelectedRows().empty() && GetScrollContainer() != nullptr)
            ScrollToRow(GetSelectedRows().front());
    });
}

PresetsResultList::~PresetsResultList()
{
    // The signals are members of this class and are gone before the base destructor runs, so the
    // connections are ended here.
    DisconnectAll();
}

bool PresetsResultList::CreateSignal(const std::string& name)
{
    // These signals exist since the constructor, so the answer is true without creating anything;
    // other names are left to the base class.
    for (const char* own : {"StartDraggingPreset", "StartDraggingPresetRestricted", "StartDraggingPresetList",
                            "PresetDropped", "OpenRecommendation", "EscapePressed", "CreateNewPlaylist",
                            "CreateNewPlaylistWithPresets", "NbPresetsChanged"})
        if (name == own)
            return true;
    return ResultList::CreateSignal(name);
}

PresetBrowserResultList* PresetBrowserResultList::Create(const rapidxml::xml_node<char>* element,
                                                         const std::string& name, DeclarativeUI::SShared& context,
                                                         IPresetManager* presetManager)
{
    const rapidxml::xml_node<char>* predefined = context.GetPredefinedStyleNode(element);
    ResultListStyle style;
    ResultListStyle::InitFromXML(style, element, name, context);
    const auto flag = [&](const char* attribute) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, element, predefined, false, context.mDoubleConstants);
    };
    // When both attributes are set, the name-only display wins. The resulting mode is the number
    // ColumnsOfMode takes: 0 for one column, 1 for two, 2 for three.
    const int mode = flag("display-only-preset-name") ? 0 : flag("display-only-two-columns") ? 1 : 2;
    auto* controller = presetManager != nullptr
                           ? dynamic_cast<PresetBrowserController*>(presetManager->FindPresetBrowserController())
                           : nullptr;
    // Past this test the preset manager is known to be non-null too, since the controller was
    // obtained from it.
    if (controller == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    auto list = std::make_unique<PresetBrowserResultList>(
        name, std::make_unique<PresetsResultListController>(controller, controller->FindModel()), style, mode);
    list->mRecommendationsEnabled = presetManager->IsSimilarPresetDiscoveryAvailable();
    list->mFavoriteX = XMLUtils::GetOptionalAttributeWithMax<int>("favorite-x", element, predefined, -1, 2147483647);
    list->repaint();
    list->mUsingPlaylists = context.IsUsingPlaylists();
    list->mFeaturedIconMiddleOffsetX = static_cast<float>(XMLUtils::GetOptionalAttributeWithMax<int>(
        "featured-icon-middle-offset-x", element, predefined, 40, 2147483647));
    return list.release();
}

void PresetsResultList::SetRows(std::vector<SBrowserRow> rows)
{
    mRows = std::move(rows);
    OnRowsChanged();
}

void PresetsResultList::OnRowsChanged()
{
    // The old index would point at an unrelated row of the new list.
    mHoveredRow = -1;
    // The flag is up just for this layout pass, so code reached from it can tell a change of rows
    // from an ordinary resize.
    mUpdatingRows = true;
    LayoutChildren();
    mUpdatingRows = false;
    repaint();
    // Listeners of the list change may delete the list, so the count goes out only if it still
    // exists.
    const SafePointer<SmartComponent> self(this);
    EmitListChanged();
    if (self != nullptr)
        EmitCount();
}

std::string PresetsResultList::CountText() const
{
    const size_t n = mRows.size();
    // The plural starts at two: "0 preset", "1 preset", "2 presets".
    return std::to_string(n) + " preset" + (n >= 2 ? "s" : "");
}

void PresetsResultList::EmitCount()
{
    mNbPresetsChanged(CountText());
}

void PresetsResultList::InitAfterAllGUILoaded(BasicShared& context)
{
    ResultList::InitAfterAllGUILoaded(context);
    // Lookups by component name need the full shared context. With another kind of context the
    // popups, the search bar and the prompts stay as they were, and only the count is sent.
    if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
    {
        const auto popup = shared->mComponents.find("MessagePopup");
        mMessagePopup = popup != shared->mComponents.end() ? dynamic_cast<MessagePopup*>(popup->second) : nullptr;
        const auto bar = shared->mComponents.find("searchbar");
        mSearchBar = bar != shared->mComponents.end() ? bar->second : nullptr;
        // The row menu's new-bank prompt and its refusals.
        const auto input = shared->mComponents.find(TextInputPopup::kComponentName);
        // The prompts are made even when the input popup or the message popup is missing; they are
        // then given null for it.
        mPrompts = std::make_shared<BrowserPopupPrompts>(
            input != shared->mComponents.end() ? dynamic_cast<TextInputPopup*>(input->second) : nullptr, mMessagePopup);
    }
    EmitCount();
}

void PresetsResultList::focusGained(FocusChangeType cause)
{
    TagsManager* tags = mController != nullptr ? mController->GetTagsManager() : nullptr;
    // The title is brought up to date before the base handles the focus, without forcing a repeat
    // of an unchanged title.
    UpdateAccessibilityTitle(tags != nullptr ? tags->GetCurrentTagDisplayName() : std::string(), false);
    const SafePointer<SmartComponent> self(this);
    ResultList::focusGained(cause);
    if (self != nullptr)
        EmitCount();
}

bool PresetsResultList::IsInHeartZone(int x) const
{
    const float c = HeartCentreX();
    const float quarter = static_cast<float>(RowHeight()) / 4.0f;
    const auto fx = static_cast<float>(x);
    // The zone is half a row height wide around the heart's centre, with its limits excluded. With
    // rows 40 high and a centre at 30, x counts from above 20 to below 40.
    return fx > c - quarter && fx < c + quarter;
}

bool PresetsResultList::IsRowClickable(std::int32_t row) const
{
    if (row < 0 || row >= static_cast<std::int32_t>(mRows.size()))
        return false;
    const SBrowserRow& r = mRows[static_cast<size_t>(row)];
    return r.mEnabled && r.mSelectable;
}

std::int32_t PresetsResultList::GetColumnTextWidth(std::int32_t column) const
{
    if (column < 0 || column >= static_cast<std::int32_t>(mColumns.size()))
        return 0;
    // One row height is held back from the column's text width.
    return mColumns[static_cast<size_t>(column)].mTextWidth - RowHeight();
}

std::int32_t PresetsResultList::GetCellTextWidth(std::int32_t row, std::int32_t column) const
{
    const std::int32_t width = GetColumnTextWidth(column);
    if (column != 0 || row < 0 || row >= static_cast<std::int32_t>(mRows.size()) ||
        !mRows[static_cast<size_t>(row)].mFeatured)
        return width;
    // A featured row's name ends where the glyph at the column's right end begins.
    const auto glyph = static_cast<std::int32_t>(std::floor(FeaturedSquare(row).getX()));
    // With a text start of 30, a column text width of 200 and the glyph at 180, the name gets
    // min(200, 150) = 150. The lower limit of 0 covers a column so narrow that the glyph begins
    // before the text.
    return std::max(0, std::min(width, glyph - mColumns[0].mTextX));
}

juce::String PresetsResultList::CellTextToDraw(std::int32_t row, std::int32_t column, const juce::Font& font,
                                               int width) const
{
    // Only the name column of a row with a bank to show is composed here; BuildResultRows sets
    // that bank when one name occurs in several banks.
    if (column != 0 || row < 0 || row >= static_cast<std::int32_t>(mRows.size()) ||
        mRows[static_cast<size_t>(row)].mBankShown.empty())
        return ResultList::CellTextToDraw(row, column, font, width);
    const SBrowserRow& r = mRows[static_cast<size_t>(row)];
    return NameWithItsBank(r.mName, r.mBankShown, font, width);
}

bool PresetsResultList::OffersContextMenu(int32_t productCategory)
{
    // Product categories other than effects get the row menu.
    return productCategory != static_cast<int32_t>(InstrumentCategory::Effects);
}

std::vector<int> PresetsResultList::SelectedIndices() const
{
    const auto& rows = GetSelectedRows();
    return {rows.begin(), rows.end()};
}

std::string PresetsResultList::GetText() const
{
    std::string text;
    // Names of the selected rows are joined with "; ", and selected indices outside the current
    // rows are left out.
    for (const int row : GetSelectedRows())
        if (row >= 0 && static_cast<size_t>(row) < mRows.size())
            text += (text.empty() ? "" : "; ") + mRows[static_cast<size_t>(row)].Text(0);
    return text;
}

// The order of the cases matters: the end of a drag is dealt with before everything else, then the
// menu click, then the heart, and only what remains is an ordinary click.
void PresetsResultList::mouseUp(const juce::MouseEvent& e)
{
    Guarded("mouseUp", [&] {
        const SafePointer<PresetsResultList> self(this);
        if (IsDragInProgress())
        {
            mPresetDropped();
            if (self == nullptr)
                return;
            // The completion runs from a later message, when this mouse event is over. It is
            // looked up again there, since the list or the completion may be gone by then.
            if (mDropCompletion)
                juce::MessageManager::callAsync([self] {
                    if (self == nullptr || !self->mDropCompletion)
                        return;
                    // Moving the function out and clearing the member before the call makes it run
                    // once, and lets it set a new completion without losing that one.
                    auto completion = std::move(self->mDropCompletion);
                    self->mDropCompletion = nullptr;
                    try
                    {
                        completion();
                    }
                    catch (const std::exception& failure)
                    {
                        CLOG("gui", LogLevel::Error, "[PresetBrowserResultList] The drop failed: ", failure.what());
                    }
                });
            ResultList::mouseUp(e);
            return;
        }
        // Where the product offers no menu, a right click falls through to the heart and click
        // handling below.
        if ((e.mods.isRightButtonDown() || e.mods.isPopupMenu()) &&
            OffersContextMenu(InstrumentCatalog::Get(InstrumentCatalog::ProductId).category))
        {
            ShowContextMenu(e);
            return;
        }
        if (IsInHeartZone(e.x))
        {
            // The freeze marks the click as one on the heart while the base handles it, so that
            // liking a row need not change the selection. It is lifted again here in case
            // OnRowClicked was not reached.
            mSelectionFrozen = true;
            ResultList::mouseUp(e);
            if (self != nullptr)
                mSelectionFrozen = false;
            return;
        }
        ResultList::mouseUp(e);
    });
}

void PresetsResultList::OnRowClicked(std::int32_t clickType, std::int32_t row, int x, juce::ModifierKeys modifiers)
{
    if (row < 0 || row >= static_cast<std::int32_t>(mRows.size()))
        return;
    if (IsInHeartZone(x))
    {
        std::vector<int> targets;
        const auto& selected = GetSelectedRows();
        // A heart clicked inside the selection acts on the whole selection; one clicked outside it
        // acts on its own row and leaves the selection alone.
        const bool inSelection = std::find(selected.begin(), selected.end(), row) != selected.end();
        if (inSelection && selected.size() <= mRows.size())
            targets = SelectedIndices();
        else
            targets = {row};
        // All targets take the opposite of the clicked row's mark, so a mixed selection ends up
        // uniform. With rows 2 and 3 selected and only row 2 liked, a click on row 3's heart likes
        // both.
        SetRowsLiked(targets, !mRows[static_cast<size_t>(row)].mLiked);
        mSelectionFrozen = false;
        return;
    }
    ResultList::OnRowClicked(clickType, row, x, modifiers);
}

void PresetsResultList::SetRowsLiked(const std::vector<int>& rows, bool liked)
{
    // Listeners get copies of the rows, because handling the change can replace mRows:
    // PresetBrowser::OnRowsLiked ends by showing a new set.
    std::map<int, SBrowserRow> changed;
    for (const int index : rows)
    {
        if (index < 0 || index >= static_cast<int>(mRows.size()))
            continue;
        mRows[static_cast<size_t>(index)].mLiked = liked;
        changed[index] = mRows[static_cast<size_t>(index)];
    }
    // The loop walks a snapshot, since a listener may add or remove listeners while it is called;
    // the set is asked again before each call so that a removed one is skipped.
    const std::vector<ResultList::IListener*> listeners(mListeners.begin(), mListeners.end());
    const SafePointer<SmartComponent> self(this);
    for (ResultList::IListener* listener : listeners)
    {
        if (self == nullptr)
            return;
        if (mListeners.count(listener) == 0)
            continue;
        // Only listeners that implement this class's own interface understand likes; plain
        // result-list listeners are passed over.
        if (auto* own = dynamic_cast<IListener*>(listener))
            own->OnRowsLiked(changed);
    }
}

// The order is that of the tags manager. The digit shortcuts and the menu's tag ids are positions
// in this list, so it must not be sorted or filtered here alone.
std::vector<std::string> PresetsResultList::AllTagNames() const
{
    std::vector<std::string> names;
    if (TagsManager* tags = mController != nullptr ? mController->GetTagsManager() : nullptr)
        for (const auto& tag : tags->mTags)
            names.push_back(tag.name);
    return names;
}

// One tagged row is enough to make this a removal. With three rows of which one has the tag, it is
// taken off all three paths; with none tagged it is added to all three. Returns false when there
// is no tags manager or no row has a file.
bool PresetsResultList::ToggleTag(const std::vector<int>& rows, const std::string& tag)
{
    TagsManager* tags = mController != nullptr ? mController->GetTagsManager() : nullptr;
    const auto [carried, paths] = CollectTagsAndPaths(rows);
    if (tags == nullptr || paths.empty())
        return false;
    const bool removing = carried.count(tag) != 0;
    if (removing)
        tags->RemovePresetsFromTag(paths, tag);
    else
        tags->AddPresetsToTag(paths, tag);
    std::string names;
    for (std::string path : paths)
    {
        // Backslashes are turned round because on some platforms std::filesystem does not see them
        // as separators, and the stem would then hold the whole path.
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!names.empty())
            names += ", ";
        names += std::filesystem::path(path).stem().string();
    }
    mController->Announce("Preset " + names + " " + (removing ? "removed from" : "added to") + " tag " + tag);
    return true;
}

void PresetsResultList::UpdateAccessibilityTitle(const std::string& prefix, bool force)
{
    const bool focused = hasKeyboardFocus(false);
    // With nothing selected the title speaks of the whole list, for example "Bass presets, 12
    // presets found"; otherwise it names the last selected row and says whether it is liked.
    if (mSelectedRows.empty())
    {
        const std::string text = (prefix.empty() ? std::string() : prefix + " presets, ") + std::to_string(RowCount()) +
                                 " presets found";
        SetAccessibilityTexts(text, getHelpText().toStdString(), {}, focused);
        return;
    }
    const std::int32_t row = mSelectedRows.back();
    if (row < 0 || row >= static_cast<std::int32_t>(mRows.size()))
        return;
    std::string text = CellText(row, 0);
    if (mRows[static_cast<size_t>(row)].mLiked)
        text += ", liked";
    // An unchanged title is not set again unless forced, so the same text is not announced
    // repeatedly.
    if (force || juce::String::fromUTF8(text.c_str()) != getTitle())
        SetAccessibilityTexts(text, {}, {}, focused);
}

bool PresetsResultList::keyPressed(const juce::KeyPress& key)
{
    // The lambda cannot return the key's result itself, so it leaves it in two flags: handled ends
    // the matter here, passOn sends the key to the base list, and with neither the key is reported
    // as unused.
    bool handled = false;
    bool passOn = false;
    Guarded("keyPressed", [&] {
        // Browse commands of the controller come before the list's own keys, so a key it accepts
        // does nothing else here.
        if (mController != nullptr && mController->HandleBrowseCommand(key.getKeyCode()))
        {
            handled = true;
            return;
        }
        const juce::ModifierKeys mods = key.getModifiers();
        const bool ctrl = mods.isCtrlDown() || mods.isCommandDown();
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::escapeKey)
        {
            // Only a plain Escape is signalled, but Escape goes on to the base class with or
            // without modifiers.
            if (!mods.isShiftDown() && !ctrl && !mods.isAltDown())
                mEscapePressed();
            passOn = true;
            return;
        }
        int digit = 0;
        // Main keys and number pad both give 1 to 9, and zero stands for no digit. Ctrl or Cmd
        // with 3 toggles the third tag on the selected rows.
        if (code >= '1' && code <= '9')
            digit = code - '0';
        else if (code >= juce::KeyPress::numberPad1 && code <= juce::KeyPress::numberPad9)
            digit = code - juce::KeyPress::numberPad0;
        if (digit != 0 && ctrl && !mods.isAltDown())
        {
            if (GetSelectedRows().empty())
            {
                passOn = true;
                return;
            }
            const std::vector<std::string> names = AllTagNames();
            // A digit past the last tag changes nothing, yet the key still counts as handled.
            if (static_cast<size_t>(digit - 1) < names.size())
                ToggleTag(SelectedIndices(), names[static_cast<size_t>(digit - 1)]);
            handled = true;
            return;
        }
        if ((code == 'L' || code == 'l') && ctrl && !mods.isAltDown())
        {
            if (GetSelectedRows().empty())
            {
                passOn = true;
                return;
            }
            const int first = GetSelectedRows().front();
            // The first selected row decides for all: they take the opposite of its mark.
            if (first >= 0 && first < static_cast<int>(mRows.size()))
                SetRowsLiked(SelectedIndices(), !mRows[static_cast<size_t>(first)].mLiked);
            handled = true;
            return;
        }
        if (code == juce::KeyPress::deleteKey)
        {
            TagsManager* tags = mController != nullptr ? mController->GetTagsManager() : nullptr;
            // Delete acts only while a tag is current, through ToggleTag, which takes the tag off
            // as soon as one selected row carries it. Without a current tag the key goes on to the
            // base class.
            if (tags != nullptr && !tags->mCurrentTag.empty())
            {
                ToggleTag(SelectedIndices(), tags->mCurrentTag);
                handled = true;
                return;
            }
        }
        passOn = true;
    });
    if (handled)
        return true;
    return passOn && ResultList::keyPressed(key);
}

// Row numbers are read as positions in the model's result list. The tags are the union over all
// the rows, so a tag in the set may belong to just one of them, and the paths can be fewer than
// the rows.
std::pair<std::set<std::string>, std::vector<std::string>>
PresetsResultList::CollectTagsAndPaths(const std::vector<int>& rows) const
{
    std::set<std::string> tags;
    std::vector<std::string> paths;
    PresetBrowserModel* model = Model();
    if (model == nullptr)
        return {tags, paths};
    const auto& entries = model->GetResultList();
    for (const int index : rows)
    {
        if (index < 0 || index >= static_cast<int>(entries.size()))
            continue;
        const PresetListEntry& entry = entries[static_cast<size_t>(index)];
        // Entries without a name or a file have nothing to tag, delete or add to a playlist.
        if (entry.mId.mName.empty() || entry.mFilePath.empty())
            continue;
        paths.push_back(entry.mFilePath);
        for (const std::string& tag : model->GetPresetTagNames(entry.mFilePath))
            tags.insert(tag);
    }
    return {tags, paths};
}

// A missing model or an index outside the result list gives a default identity instead of failing.
PresetDataId PresetsResultList::GetPresetIdAt(int index) const
{
    PresetBrowserModel* model = Model();
    if (model == nullptr)
        return {};
    const auto& entries = model->GetResultList();
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return {};
    return entries[static_cast<size_t>(index)].mId;
}

// Goes from the loaded preset's path to its key and from the key to a row. Any link that is
// missing, including a preset the current filters leave out, gives -1.
int PresetBrowserResultList::GetRecommendedRow() const
{
    PresetBrowserController* controller = BrowserController();
    if (!mRecommendationsEnabled || controller == nullptr || controller->GetPresetManager() == nullptr)
        return -1;
    const std::string path = controller->GetPresetManager()->GetCurrentPresetPath().generic_string();
    PresetBrowserModel* model = Model();
    if (model == nullptr)
        return -1;
    const std::string key = model->GetPresetKey(path);
    if (key.empty())
        return -1;
    const auto& entries = controller->GetModel().GetResultList();
    // The model hands the key out as text while entries hold a number, so the number is converted
    // for the comparison.
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::to_string(entries[i].mKey) == key)
            return static_cast<int>(i);
    return -1;
}

namespace
{
// Gives every item of the menu that carries an action its own id and takes the action out, so that only the
// menu's answer runs it, once.
void CollectMenuActions(juce::PopupMenu& menu, int& nextId, std::map<int, std::function<void()>>& actions)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        juce::PopupMenu::Item& item = it.getItem();
        // Submenus share the same counter by reference, so the ids stay distinct across all levels
        // of the menu.
        if (item.subMenu != nullptr)
            CollectMenuActions(*item.subMenu, nextId, actions);
        if (item.action == nullptr)
            continue;
        // The toolkit numbers items made with an action alone -1.
        if (item.itemID <= 0)
            item.itemID = nextId++;
        actions[item.itemID] = std::move(item.action);
        item.action = nullptr;
    }
}

// Tag items take their ids upward from 2, so they stay clear of the action ids for up to 9998
// tags.
constexpr int kFirstActionId = 10000;
} // namespace

// Decides which rows the menu is for, fills the menu and shows it without waiting; the answer
// arrives later in the callback. The callbacks therefore carry copies of the rows and paths and a
// SafePointer to the list.
void PresetsResultList::ShowContextMenu(const juce::MouseEvent& e)
{
    const int count = static_cast<int>(mRows.size());
    // The upper limit is one past the last row, so a click below the rows gives an index that
    // matches no row.
    const int r = std::clamp(GetRowAtY(e.y), 0, count);
    std::vector<int> targets = SelectedIndices();
    // A selection of several rows is taken as it is; with one or none, the row under the mouse
    // becomes the target.
    if (targets.size() <= 1)
        targets = {r};
    const auto& selected = GetSelectedRows();
    if (r < count && !mRows[static_cast<size_t>(r)].mName.empty() &&
        std::find(selected.begin(), selected.end(), r) == selected.end())
    {
        // A click on an unselected row first acts as an ordinary click, so that the row is
        // selected and the menu agrees with what the user sees; the targets are then read again.
        const SafePointer<SmartComponent> self(this);
        mSelectionFrozen = false;
        ResultList::mouseUp(e);
        if (self == nullptr)
            return;
        targets = SelectedIndices();
    }
    const auto [carried, paths] = CollectTagsAndPaths(targets);
    // No target has a file, for example after a click on empty space, so there is nothing to
    // offer.
    if (paths.empty())
        return;
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
    {
        CLOG("gui", LogLevel::Warning, "[PresetBrowserResultList] No menu runner: the row menu is not shown");
        return;
    }
    juce::PopupMenu menu;
    const bool soundDesign = mController->GetPresetManager() != nullptr &&
                             mController->GetPresetManager()->IsSoundDesignModeActive();
    bool factoryTarget = false;
    for (const int index : targets)
    {
        const PresetDataId id = GetPresetIdAt(index);
        // One factory preset outside a playlist is enough to withhold the delete entry, unless
        // sound-design mode is active.
        factoryTarget = factoryTarget || (id.mIsFactory && PresetBrowserController::GetPlaylistNumber(id) == 0);
    }
    const size_t n = paths.size();
    const SafePointer<PresetsResultList> safe(this);
    if (mDeleteEnabled && (!factoryTarget || soundDesign))
    {
        menu.addItem("Delete Preset", [safe, n] {
            if (safe != nullptr)
                safe->ConfirmDeleteSelection(n);
        });
        menu.addSeparator();
    }
    // This disabled item is a heading. The tags follow with ids from 2 in the manager's order,
    // which HandleMenuResult turns back into positions.
    menu.addItem(1, "Tags...", false);
    TagsManager* tags = mController->GetTagsManager();
    int id = 2;
    if (tags != nullptr)
        for (const auto& tag : tags->mTags)
        {
            juce::PopupMenu::Item item(juce::String::fromUTF8(tag.display_name.c_str()));
            item.itemID = id++;
            item.isTicked = carried.count(tag.name) != 0;
            // A colour that cannot be turned into a swatch costs the item only its image; the tag
            // is still listed.
            try
            {
                item.image = std::make_unique<juce::DrawableImage>(
                    AColour::MakeColourSwatchImage(tag.color, item.isTicked));
            }
            catch (const std::exception& error)
            {
                CLOG("gui", LogLevel::Error, "Tag ", tag.name, " has no usable colour: ", error.what());
            }
            menu.addItem(std::move(item));
        }
    if (mUsingPlaylists && Model() != nullptr)
    {
        juce::PopupMenu playlists;
        const std::vector<std::string> names = Model()->GetPlaylistNames(
            std::to_string(PresetBrowserController::kInstrumentId));
        PresetBrowserController* controller = mController;
        // A structured binding cannot be captured directly in C++17, so paths is captured through
        // an initialiser; the copy also outlasts this function.
        for (const std::string& playlist : names)
            playlists.addItem(juce::String::fromUTF8(playlist.c_str()), [safe, controller, playlist, paths = paths] {
                if (safe == nullptr)
                    return;
                if (auto* target = dynamic_cast<PlaylistController*>(controller->GetPlaylist()))
                    target->AddPresetsToLastSong(paths, playlist);
            });
        if (!names.empty())
            playlists.addSeparator();
        // The new playlist holds the rows the menu is for, not the preset loaded.
        playlists.addItem("+ New Playlist", [safe, paths = paths] {
            if (safe == nullptr)
                return;
            std::string lines;
            // The signal carries one string, so the paths travel as lines, each closed by a
            // newline.
            for (const std::string& path : paths)
                lines += path + "\n";
            safe->mCreateNewPlaylistWithPresets(lines);
        });
        menu.addSubMenu("Add To Playlist", playlists);
    }
    ControllerMenuEntries entries = mController->GetSelectionMenuEntries(paths, mPrompts.get(), mPrompts.get());
    // A menu holding separators alone counts as empty and is left out, so no submenu opens onto
    // nothing.
    const auto holdsItems = [](const juce::PopupMenu& m) {
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            if (!it.getItem().isSeparator)
                return true;
        return false;
    };
    if (holdsItems(entries.menu))
        menu.addSubMenu(juce::String::fromUTF8(entries.name.c_str()), entries.menu);
    if (entries.separatorBeforeSubMenus)
        menu.addSeparator();
    for (const auto& [title, sub] : entries.subMenus)
        if (holdsItems(sub))
            menu.addSubMenu(juce::String::fromUTF8(title.c_str()), sub);
    int nextId = kFirstActionId;
    // The map is shared because the callback outlives this function and may be copied on its way
    // to the runner.
    auto actions = std::make_shared<std::map<int, std::function<void()>>>();
    CollectMenuActions(menu, nextId, *actions);
    // The menu opens where the row was clicked, not beside the whole list (taller than its view).
    const juce::Rectangle<int> clicked(e.getScreenX(), e.getScreenY(), 1, 1);
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(clicked),
                     DeclarativeUI::WhileAlive(this, [targets, actions](PresetsResultList& list, int result) {
                         try
                         {
                             // An id found in the map runs its action; other results go to
                             // HandleMenuResult. A dismissed menu gives 0, which matches neither.
                             const auto action = actions->find(result);
                             if (action != actions->end())
                                 action->second();
                             else
                                 list.HandleMenuResult(result, targets);
                         }
                         catch (const std::exception& failure)
                         {
                             CLOG("gui", LogLevel::Error,
                                  "[PresetBrowserResultList] The row menu failed: ", failure.what());
                         }
                     }));
}

void PresetsResultList::HandleMenuResult(int result, const std::vector<int>& targets)
{
    const std::vector<std::string> names = AllTagNames();
    // Result 2 is the first tag and result 5 the fourth, so the names must still be in the order
    // the menu was built with. Lower results and those past the last tag do nothing.
    if (result >= 2 && static_cast<size_t>(result - 2) < names.size())
        ToggleTag(targets, names[static_cast<size_t>(result - 2)]);
}

void PresetsResultList::ConfirmDeleteSelection(size_t count)
{
    // The count serves only the wording of the question; zero means there is nothing to ask about.
    if (mMessagePopup == nullptr || count == 0 || mController == nullptr)
        return;
    const std::string plural = count >= 2 ? "s" : "";
    mMessagePopup->SetType(IMessagePopup::kKindDelete);
    mMessagePopup->SetTitle("Delete Preset" + plural);
    mMessagePopup->SetMessage("Are you sure you want to delete " + std::to_string(count) + " preset" + plural + "?");
    const SafePointer<SmartComponent> self(this);
    PresetBrowserController* controller = mController;
    // The presets the question is about: a selection moved meanwhile (a program change, a keyboard's browse)
    // does not change what the answer deletes.
    const std::vector<std::string> paths = controller->GetSelectedPresetPaths();
    mMessagePopup->SetButton(
        0, "Ok",
        [self, controller, paths] {
            // The answer may come after the list has gone, and then nothing is deleted.
            if (self != nullptr)
                controller->DeletePresets(paths);
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mMessagePopup->Show();
}

void PresetsResultList::StartDragging(juce::DragAndDropContainer& container, const juce::Image& image,
                                      juce::Point<int> imageOffset)
{
    const auto& rows = GetDraggedRows();
    // A row without a name is an empty one and cannot be dragged.
    if (rows.empty() || CellText(rows.front(), 0).empty())
        return;
    container.startDragging(juce::var(kDragDescription), this, juce::ScaledImage(image), false, &imageOffset);
    const SafePointer<SmartComponent> self(this);
    // Dragging three rows sends this signal alone, with 3; dragging one row sends it with 1 and
    // then the two single-preset signals.
    mStartDraggingPresetList(static_cast<int32_t>(rows.size()));
    // The pointer is tested first because a listener may have deleted the list, and mRows with it.
    if (self == nullptr || rows.size() != 1 || rows.front() < 0 || rows.front() >= static_cast<int>(mRows.size()))
        return;
    mStartDraggingPreset();
    if (self != nullptr)
        mStartDraggingPresetRestricted();
}

// Preset files are read at the time of the call, not when the drag starts. Rows without a file or
// name are skipped and unreadable ones are logged, so the result can be shorter than the drag.
std::vector<IPresetDragSource::DraggedPreset> PresetsResultList::GetDraggedPresets() const
{
    std::vector<DraggedPreset> presets;
    for (const std::int32_t row : GetDraggedRows())
    {
        if (row < 0 || row >= static_cast<std::int32_t>(mRows.size()))
            continue;
        const std::string& path = mRows[static_cast<size_t>(row)].mFilePath;
        if (path.empty() || mRows[static_cast<size_t>(row)].mName.empty())
            continue;
        PresetData record;
        if (PresetData::ReadPresetFile(path, record, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert))
            presets.emplace_back(std::move(record), path);
        else
            CLOG("internal", LogLevel::Error, "Preset " + path + " could not be read");
    }
    return presets;
}

std::string PresetsResultList::GetFirstPresetPath() const
{
    // The first dragged row within range decides, even if its path is empty; later rows are not
    // tried.
    for (const std::int32_t row : GetDraggedRows())
        if (row >= 0 && row < static_cast<std::int32_t>(mRows.size()))
            return mRows[static_cast<size_t>(row)].mFilePath;
    return {};
}

float PresetsResultList::HeartCentreX() const
{
    if (mColumns.empty())
        return 0.0f;
    // The padding is cut to whole pixels before it is added. With a padding of 5 and a text that
    // starts 60 pixels into its column, the centre is 5 + 30 = 35.
    const float padX = static_cast<float>(static_cast<int>(static_cast<float>(getWidth()) * mPaddingX));
    return padX + static_cast<float>(mColumns[0].mTextX - mColumns[0].mX) / 2.0f;
}

juce::Rectangle<float> PresetsResultList::FeaturedSquare(std::int32_t row) const
{
    const float h = static_cast<float>(RowHeight());
    const float padX = static_cast<float>(static_cast<int>(static_cast<float>(getWidth()) * mPaddingX));
    const float nameWidth = mColumns.empty() ? 0.0f : static_cast<float>(mColumns[0].mWidth);
    // With a padding of 10, a name column 300 wide, rows 40 high, an offset of 40 and scale 1, the
    // square starts at 10 + 300 - 20 - 40 = 250. Its centre at 270 thus lies the offset left of
    // the column's right end.
    return {padX + nameWidth - h / 2.0f - mFeaturedIconMiddleOffsetX * GetScaleFactor(), static_cast<float>(row) * h, h,
            h};
}

void PresetsResultList::PaintComponent(juce::Graphics& g)
{
    // The base draws rows and texts first, so the glyphs end up on top of them.
    ResultList::PaintComponent(g);
    if (!mChildrenLoaded || mColumns.empty())
        return;
    const int h = RowHeight();
    if (h < 1)
        return;
    juce::Font glyphs;
    try
    {
        glyphs = AFont::GetInstance()->GetFont("Velmora.ttf");
    }
    catch (const std::exception&)
    {
        // Without the icon font the list still shows its texts and simply has no glyphs.
        return;
    }
    const float size = 1.3f * ListFont().getHeight();
    glyphs.setHeight(size);
    g.setFont(glyphs);
    const float c = HeartCentreX();
    // The last visible row is limited to the rows that exist, since the view can reach past the
    // end of a short list. The value itself is not drawn.
    const std::int32_t last = std::min<std::int32_t>(LastVisibleRow(), static_cast<std::int32_t>(mRows.size()));
    for (std::int32_t r = std::max(0, FirstVisibleRow()); r < last; ++r)
    {
        const SBrowserRow& row = mRows[static_cast<size_t>(r)];
        // The glyphs take the colour of their row's text.
        juce::Colour rowColour = GetTextColour();
        // Selection takes precedence over hover and highlight, and a row that cannot be clicked
        // gets half the opacity of whichever colour was chosen.
        if (std::find(GetSelectedRows().begin(), GetSelectedRows().end(), r) != GetSelectedRows().end())
            rowColour = mTextActiveColour;
        else if (r == mHoveredRow || r == mHighlightedRow)
            rowColour = mTextHoverColour;
        if (!IsRowClickable(r))
            rowColour = rowColour.withMultipliedAlpha(0.5f);
        if (row.mFeatured)
        {
            g.setColour(rowColour);
            g.drawText(juce::String::fromUTF8("\xee\xa4\x80"), FeaturedSquare(r), juce::Justification::centred, false);
        }
        const juce::Rectangle<float> heart(c - static_cast<float>(h) / 2.0f, static_cast<float>(r * h),
                                           static_cast<float>(h), static_cast<float>(h));
        if (row.mLiked)
        {
            g.setColour(rowColour);
            g.drawText(juce::String::fromUTF8("\xee\xaa\xad"), heart, juce::Justification::centred, false);
        }
        else if (r == mHoveredRow)
        {
            // A row that is not liked shows its heart only under the mouse, at an alpha of 51 out
            // of 255, a fifth of full strength.
            g.setColour(mTextHoverColour.withAlpha(static_cast<juce::uint8>(51)));
            g.drawText(juce::String::fromUTF8("\xee\xaa\xac"), heart, juce::Justification::centred, false);
        }
    }
}

void PresetBrowserResultList::ShowAndFocus()
{
    // The order matters, since JUCE gives the keyboard focus only to a component that is showing
    // and wants it.
    setVisible(true);
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

// ---- search bar ----

namespace
{
// Calls back when the watched component or one of its parents is shown or hidden.
class ShowingWatcher : public juce::ComponentMovementWatcher
{
public:
    ShowingWatcher(juce::Component& watched, std::function<void()> changed)
        : juce::ComponentMovementWatcher(&watched), mChanged(std::move(changed))
    {
    }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    // Moves and new windows do not matter here; the base requires both overrides.
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override { mChanged(); }

private:
    std::function<void()> mChanged;
};
} // namespace

SmartSearchBarPresetBrowser::SmartSearchBarPresetBrowser(const std::string& name, const TextBoxAttributes& attributes)
    : SmartSearchBar(name, attributes)
{
    // The dialog is placed under the root component and not under the bar, so it would stay open
    // when the bar's page is hidden. The watcher closes it then.
    mShowingWatcher = std::make_unique<ShowingWatcher>(*this, [this] {
        SearchResultDialog* dialog = mDialog.getComponent();
        if (dialog != nullptr && dialog->IsOpen() && !isShowing())
            dialog->Close();
    });
    RegisterSignal<void()>("FilterValidatedVoid", &mFilterValidatedVoid);
    RegisterSignal<void(int32_t)>("FilterValidated", &mFilterValidated);
    RegisterSignal<void()>("DeleteKeyPressed", &mDeleteKeyPressed);
}

SmartSearchBarPresetBrowser::~SmartSearchBarPresetBrowser()
{
    // The watcher goes first because its callback uses this object. The dialog can live on, so it
    // must forget its owner.
    mShowingWatcher.reset();
    if (SearchResultDialog* dialog = mDialog.getComponent())
        dialog->SetOwner(nullptr);
    DisconnectAll();
}

SmartSearchBarPresetBrowser* SmartSearchBarPresetBrowser::Create(const rapidxml::xml_node<char>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& context,
                                                                 IPresetManager* manager)
{
    TextBoxAttributes attributes;
    GetTextBoxAttribute(attributes, element, context);
    auto* controller = manager != nullptr
                           ? dynamic_cast<PresetBrowserController*>(manager->FindPresetBrowserController())
                           : nullptr;
    if (controller == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    auto bar = std::make_unique<SmartSearchBarPresetBrowser>(name, attributes);
    bar->mController = controller;
    // Without the attribute a search waits 400 for more typing, which keeps the preset list from
    // being refreshed at each letter.
    bar->SetRefreshDelay(
        XMLUtils::GetOptionalAttributeWithMax<int>("refresh-delay", element, nullptr, 400, 2147483647));
    bar->mRoot = context.mRootComponent;
    // Taking the focus alone does not start editing: Return or a press does.
    bar->mEditOnFocusGained = false;
    return bar.release();
}

void SmartSearchBarPresetBrowser::InitAfterAllGUILoaded(BasicShared& basic)
{
    SmartSearchBar::InitAfterAllGUILoaded(basic);
    auto* context = dynamic_cast<DeclarativeUI::SShared*>(&basic);
    if (context == nullptr)
        return;
    // The dialog belongs to the component tree and is only borrowed here, which is why mDialog can
    // turn null later and is tested at each use.
    auto* dialog = context->GetRequiredComponentAs<SearchResultDialog>("SearchResultDialog", "", "");
    mDialog = dialog;
    mActiveFilters = ActiveFilters();
    juce::Component* root = mRoot != nullptr ? mRoot : context->mRootComponent;
    // As a child of the root the dialog can lie over the rest of the GUI and is not clipped to the
    // bar. The test leaves a dialog that is already there in its place.
    if (root != nullptr && dialog->getParentComponent() != root)
        root->addChildComponent(dialog);
    dialog->toFront(false);
    dialog->SetOwner(this);
    LayoutChildren();
}

void SmartSearchBarPresetBrowser::OnDelayedSearch()
{
    // The dialog is updated even without a controller; only the filtering of the preset list
    // depends on one.
    UpdateSearch();
    if (mController == nullptr)
    {
        // The warning is logged once per bar, not at each search.
        if (!mWarned)
            CLOG("gui", LogLevel::Warning, "[SmartSearchBarPresetBrowser] No browser controller: searches are ignored");
        mWarned = true;
        return;
    }
    mController->GetModel().mListFilter.searchText = GetEditor().getText().toStdString();
    mController->RefreshPresetList(true, true);
}

void SmartSearchBarPresetBrowser::UpdateSearch()
{
    SearchResultDialog* dialog = mDialog.getComponent();
    if (dialog == nullptr)
        return;
    const std::string text = GetEditor().getText().toStdString();
    if (text.empty())
    {
        dialog->Close();
        return;
    }
    juce::Point<int> corner(0, getHeight());
    // The corner below the bar is converted to the coordinates of the dialog's parent, where the
    // dialog is placed. For a bar 30 high at (100, 20) directly inside that parent it becomes
    // (100, 50).
    if (juce::Component* parent = dialog->getParentComponent())
        corner = parent->getLocalPoint(this, corner);
    dialog->Search(text, corner.getX(), corner.getY(), getWidth());
}

void SmartSearchBarPresetBrowser::ValidateSearch()
{
    const juce::Component::SafePointer<SmartSearchBarPresetBrowser> self(this);
    if (SearchResultDialog* dialog = mDialog.getComponent(); dialog != nullptr && dialog->IsOpen())
    {
        // With a highlighted suggestion the suggestion is applied; without one the typed text
        // stands as the filter, and the first preset found is selected.
        if (dialog->GetHighlight() >= 0)
        {
            ApplyResult(dialog->GetHighlight());
            return;
        }
        dialog->Close();
    }
    // The signal goes out as a pulse, 1 and then 0.
    mFilterValidated(1);
    mFilterValidated(0);
    mFilterValidatedVoid();
    // Listeners of the three signals may close the GUI, so neither the bar nor its controller is
    // used before this test.
    if (self == nullptr || mController == nullptr)
        return;
    mController->SelectFirstPreset();
    if (auto* browser = dynamic_cast<PresetBrowser*>(mController->GetBrowserView()))
        if (PresetBrowserResultList* list = browser->GetResultList())
            list->SelectFirstRow();
}

// Turns one dialog result into a filter and empties the search. False means that there was no such
// result; true also covers a bar that was deleted on the way, because the result was used by then.
bool SmartSearchBarPresetBrowser::ApplyResult(int index)
{
    SearchResultDialog* dialog = mDialog.getComponent();
    if (dialog == nullptr || index < 0 || static_cast<size_t>(index) >= dialog->GetResults().size())
        return false;
    // A copy is taken before the dialog closes, so the filter does not depend on the dialog's rows
    // staying alive.
    const FilterResult result = dialog->GetResults()[static_cast<size_t>(index)]->GetResult();
    if (result.name.empty())
        return false;
    const juce::Component::SafePointer<SmartSearchBarPresetBrowser> self(this);
    dialog->SetHighlight(-1);
    dialog->Close();
    mFilterValidated(1);
    mFilterValidated(0);
    mFilterValidatedVoid();
    if (self == nullptr)
        return true;
    result.Apply();
    if (self == nullptr)
        return true;
    // The text is removed without notifying the editor's listeners, so the empty state has to be
    // emitted by hand.
    SetTextBoxText("");
    GetEditor().setText("", false);
    EmitIsEmpty(true);
    if (self == nullptr)
        return true;
    // The waiting search is cancelled and run at once with the emptied text, so the preset list is
    // current before its first row is selected.
    stopTimer(kSearchTimer);
    timerCallback(kSearchTimer);
    if (self == nullptr || mController == nullptr)
        return true;
    if (auto* browser = dynamic_cast<PresetBrowser*>(mController->GetBrowserView()))
        if (PresetBrowserResultList* list = browser->GetResultList())
            list->SelectFirstRow();
    return true;
}

SimpleFilledComponent* SmartSearchBarPresetBrowser::ActiveFilters() const
{
    // The component found at start-up is used while it lives; otherwise the controller's present
    // view is asked, since the chips may have appeared later.
    if (SimpleFilledComponent* taken = mActiveFilters.getComponent())
        return taken;
    IPresetBrowserView* view = mController != nullptr ? mController->GetBrowserView() : nullptr;
    return view != nullptr ? dynamic_cast<SimpleFilledComponent*>(view->FindActiveFilters()) : nullptr;
}

std::string SmartSearchBarPresetBrowser::GetActiveFiltersText() const
{
    const SimpleFilledComponent* chips = ActiveFilters();
    if (chips == nullptr)
        return "Currently no active filters.";
    // The names come from a set, so they are in sorted order: two chips give "Currently 2 Active
    // filters : Bass, Pad, ".
    const std::set<std::string> names = chips->GetVisibleItemNames();
    std::string text = "Currently ";
    if (names.empty())
        return text + " no active filters.";
    text += std::to_string(names.size()) + " Active filters : ";
    for (const std::string& name : names)
        text += name + ", ";
    return text;
}

void SmartSearchBarPresetBrowser::UpdateEditorTitle()
{
    const std::string text = GetEditor().getText().toStdString();
    std::string title = "Search editor, " + GetActiveFiltersText();
    // The typed text is part of the title, so a screen reader can tell the user what Return would
    // filter by.
    if (!text.empty())
        title += " Press Enter to filter by current name : " + text +
                 ", type in to change it, use arrow keys to select filters or tab to exit the editor. ";
    else
        title += " Type in to search presets then press Enter to apply filter, use arrow keys to select filters or "
                 "tab to exit the editor. ";
    GetEditor().setTitle(juce::String::fromUTF8(title.c_str()));
}

void SmartSearchBarPresetBrowser::focusGained(FocusChangeType cause)
{
    Guarded("SmartSearchBarPresetBrowser::focusGained", [&] {
        // Focus on the bar itself means that typing has ended or not begun, so suggestions are not
        // kept open.
        if (SearchResultDialog* dialog = mDialog.getComponent(); dialog != nullptr && dialog->IsOpen())
            dialog->Close();
        SetAccessibilityTexts("Preset Searchbar : " + GetActiveFiltersText(), "", "", false);
        UpdateEditorTitle();
    });
    SmartSearchBar::focusGained(cause);
}

void SmartSearchBarPresetBrowser::focusLost(FocusChangeType cause)
{
    Guarded("SmartSearchBarPresetBrowser::focusLost", [&] {
        // The bar also loses focus when it passes to its own editor. Only then are the suggestions
        // for the existing text shown again.
        if (juce::Component::getCurrentlyFocusedComponent() == &GetEditor())
            UpdateSearch();
    });
    SmartSearchBar::focusLost(cause);
}

void SmartSearchBarPresetBrowser::mouseDown(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartSearchBarPresetBrowser> self(this);
    Guarded("SmartSearchBarPresetBrowser::mouseDown", [&] {
        // A press into a bar that already holds text brings its suggestions back without waiting
        // for a change.
        if (!GetEditor().isEmpty())
            UpdateSearch();
    });
    if (self != nullptr)
        SmartSearchBar::mouseDown(e);
}

void SmartSearchBarPresetBrowser::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    const juce::Component::SafePointer<SmartSearchBarPresetBrowser> self(this);
    Guarded("SmartSearchBarPresetBrowser::textEditorEscapeKeyPressed", [&] {
        // The suggestions close first, then the text is selected; the base handler comes last and
        // only if the bar still exists.
        if (SearchResultDialog* dialog = mDialog.getComponent())
            dialog->Close();
        FocusAndSelectAll();
    });
    if (self != nullptr)
        SmartSearchBar::textEditorEscapeKeyPressed(editor);
}

void SmartSearchBarPresetBrowser::OnResultListClicked(bool clicked)
{
    if (SearchResultDialog* dialog = mDialog.getComponent(); clicked && dialog != nullptr && dialog->IsOpen())
        dialog->Close();
    // From a row click on, a loss of focus validates the search, so the typed filter is not
    // dropped when the user goes to the list.
    SetValidateOnFocusLoss(clicked);
}

bool SmartSearchBarPresetBrowser::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    // A key passed to the base class can come back here while it is still being handled; that
    // second call is refused, and the setter clears the flag on each way out.
    if (mInKeyHandling)
        return false;
    const juce::ScopedValueSetter<bool> guard(mInKeyHandling, true);
    bool handled = false;
    bool passOn = false;
    Guarded("SmartSearchBarPresetBrowser::keyPressed", [&] {
        SearchResultDialog* dialog = mDialog.getComponent();
        auto* view = mController != nullptr ? dynamic_cast<PresetBrowser*>(mController->GetBrowserView()) : nullptr;
        if (dialog == nullptr || view == nullptr || view->GetResultList() == nullptr)
        {
            // The keys go on unhandled.
            CLOG("gui", LogLevel::Error, "Missing components in SmartSearchBarPresetBrowser::keyPressed.");
            return;
        }
        const juce::ModifierKeys mods = key.getModifiers();
        const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
        const int code = key.getKeyCode();
        const bool editing = GetEditor().hasKeyboardFocus(true);
        // The active-filter chips: the last one to the left, the first one to the right.
        const auto toChips = [&](bool left) {
            SimpleFilledComponent* chips = ActiveFilters();
            if (chips == nullptr || mController->GetActiveFilters().GetEntries().empty())
                mController->Announce("No active filter");
            else
                chips->FocusEdgeItem(!left);
        };
        const bool left = code == juce::KeyPress::leftKey;
        const bool right = code == juce::KeyPress::rightKey;
        if (editing)
        {
            const int caret = GetEditor().getCaretPosition();
            const int length = GetEditor().getTotalNumChars();
            // The arrows leave the text only at its ends. In a text of 5 characters, left works at
            // caret 0 and right at caret 4 or 5. The key is not marked as handled here and still
            // goes on to the base class.
            if (plain && ((left && caret == 0) || (right && caret >= length - 1)))
                toChips(left);
            if (code == juce::KeyPress::tabKey)
            {
                // Tab steps out of the editor to the bar itself and not to the next component.
                grabKeyboardFocus();
                handled = true;
                return;
            }
        }
        else
        {
            // Outside the editor there is no caret to move, so the arrows go straight to the chips
            // and Return starts editing.
            if (plain && (left || right))
            {
                toChips(left);
                handled = true;
                return;
            }
            if (plain && code == juce::KeyPress::returnKey)
            {
                FocusAndSelectAll();
                handled = true;
                return;
            }
        }
        // While the text is being edited these keys belong to the editor, so the signal goes out
        // only when the bar itself has the focus.
        if (!editing && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
        {
            mDeleteKeyPressed();
            handled = true;
            return;
        }
        if (plain && code == juce::KeyPress::downKey)
        {
            // Down moves through the suggestions. It counts as handled even when there are none,
            // and while editing the user is then told so.
            if (dialog->IsOpen())
                dialog->SelectNextRow();
            else if (editing)
                mController->Announce("No filter found");
            handled = true;
            return;
        }
        if (plain && code == juce::KeyPress::upKey)
        {
            // Up is swallowed, so neither the editor nor the base class acts on it.
            handled = true;
            return;
        }
        if (plain && code == juce::KeyPress::escapeKey && dialog->IsOpen())
        {
            // This Escape only closes the suggestions and returns to the text; with them closed,
            // Escape goes on to the base class.
            dialog->Close();
            FocusAndSelectAll();
            handled = true;
            return;
        }
        passOn = true;
    });
    if (handled)
        return true;
    // An origin means that the call came through the key-listener interface, whose base version
    // takes that component; without one the key goes to the text box's own handler.
    return passOn && (origin != nullptr ? SmartSearchBar::keyPressed(key, origin) : TextBox::keyPressed(key));
}

// ---- browser ----

PresetBrowser::PresetBrowser(const std::string& name, IPresetManager* presetManager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager)
{
    // A reference is required here, so mController is non-null from construction on and is not
    // tested again below.
    mController = &RequireBrowserController(presetManager);
    ClearMatchingFlags();
    RegisterSignal<void()>("CloseFilterPanels", &mCloseFilterPanels);
    RegisterSignal<void()>("ResultListSelectionChanged", &mResultListSelectionChanged);
    RegisterSignal<void(const std::string&, int32_t)>("NewPresetToDisplay", &mNewPresetToDisplay);
    for (const char* signal : {"ShowHideBanksPanel", "ShowHideSearchAndFiltersPanel", "ShowHideResultButton",
                               "HideShowMidiAssignPanel", "ChangeMidiFocusBtnState", "ShowLinkMidiControllerBtn"})
    {
        // Each signal lives in its own allocation, because its address is registered and must not
        // change when the vector grows.
        mIntSignals.emplace_back(signal, std::make_unique<DeclarativeUI::Signal<void(int32_t)>>());
        RegisterSignal<void(int32_t)>(signal, mIntSignals.back().second.get());
    }
    for (const char* signal : {"OpenGuiPageLibrary", "OpenGuiPageExplore", "OpenGuiPageInstrument", "OpenGuiPageLiked",
                               "OpenSidePanelSettings", "CloseSidePanelSettings", "FlashMidiLed"})
    {
        mVoidSignals.emplace_back(signal, std::make_unique<DeclarativeUI::Signal<void()>>());
        RegisterSignal<void()>(signal, mVoidSignals.back().second.get());
    }
    for (const char* signal : {"SetBankName", "SetBankImage", "ChangeMidiController"})
    {
        mTextSignals.emplace_back(signal, std::make_unique<DeclarativeUI::Signal<void(const std::string&)>>());
        RegisterSignal<void(const std::string&)>(signal, mTextSignals.back().second.get());
    }
}

PresetBrowser::~PresetBrowser()
{
    DisconnectAll();
    // Components of the tree may outlive the browser: none of them may call into it afterwards. A smart
    // component deleted first has already let go of the browser.
    for (SmartComponent* component :
         {mFilterButton, mSortButton, mClearSearchButton, static_cast<SmartComponent*>(mResultMessageButton),
          mGridFilterPanel, mAnimatedFilterPanel})
        if (component != nullptr && IsWatching(component))
            component->RemoveListener(this);
    // The browser implements several listener interfaces, so the cast states which one is removed.
    if (mResultList != nullptr)
        mResultList->RemoveListener(static_cast<ResultList::IListener*>(this));
    if (mResultListHeader != nullptr)
        mResultListHeader->RemoveListener(static_cast<ResultListHeader::IListener*>(this));
    // Only the bound browser lets the controller go: another GUI's browser may be bound by now.
    if (mBound && mController != nullptr && mController->GetBrowserView() == static_cast<IPresetBrowserView*>(this))
        mController->ClearBrowserComponent();
}

bool PresetBrowser::CreateSignal(const std::string& name)
{
    return SmartComponent::CreateSignal(name);
}

// Registers a slot when something first asks for its name. Names that match nothing here go to the
// base class. Slots that call the controller and then touch the browser again hold a SafePointer,
// as the first call can close the GUI.
bool PresetBrowser::CreateSlot(const std::string& name)
{
    if (name == "CloseAllPanels")
        RegisterSlot<void()>(name, [this] { CloseAllPanels(); });
    else if (name == "UpdateResultListToCurrentPreset")
        RegisterSlot<void()>(name, [this] {
            // While the browser reports a change of selection, a request to sync is ignored; it
            // would replace the user's new selection with the loaded preset's row.
            if (mEmittingSelectionChange)
                return;
            const juce::Component::SafePointer<PresetBrowser> self(this);
            SyncResultListToCurrentPreset();
            if (self != nullptr)
                mNewPresetToDisplay("", 0);
        });
    else if (name == "SetSelectedPreset")
        RegisterSlot<void(const std::string&, int32_t)>(name, [this](const std::string&, int32_t index) {
            const SafePointer<PresetBrowser> self(this);
            // The switch to filter mode comes first, so the row index is applied to the list that
            // mode shows.
            mController->SwitchToFilterMode(true);
            if (self != nullptr)
                mController->LoadPresetOfRow(index);
        });
    else if (name == "SelectFirstPreset")
        RegisterSlot<void()>(name, [this] {
            const SafePointer<PresetBrowser> self(this);
            mController->SwitchToFilterMode(true);
            if (self != nullptr)
                mController->LoadPresetOfRow(0);
        });
    else if (name == "ClearAllFilters")
        RegisterSlot<void()>(name, [this] { ClearAllFilters(); });
    else if (name == "UpdateSearchBar")
        RegisterSlot<void()>(name, [this] { UpdateSearchBar(); });
    else if (name == "SelectPackInBrowser")
        RegisterSlot<void(const std::string&)>(name,
                                               [this](const std::string& pack) { SelectPackInBrowser(pack, true); });
    else if (name == "SelectVariation")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& v) { mController->SelectVariation(v); });
    else if (name == "SwitchToFilterModePreset")
        RegisterSlot<void()>(name, [this] { mController->SwitchToFilterMode(true); });
    else if (name == "SetHomeMode" || name == "SetLikedMode" || name == "SetTagsMode")
    {
        // The browsing mode is worked out once here and captured: 0 for home, 1 for liked and 2
        // for tags.
        const int category = name == "SetHomeMode" ? 0 : name == "SetLikedMode" ? 1 : 2;
        RegisterSlot<void()>(name, [this, category] {
            const SafePointer<PresetBrowser> self(this);
            CloseAllPanels();
            if (self != nullptr)
                mController->SetBrowsingMode(category, true);
        });
    }
    else if (name == "SetExploreMode")
        RegisterSlot<void()>(name, [this] {
            const SafePointer<PresetBrowser> self(this);
            CloseAllPanels();
            // While the home page button is on, the panels are closed but the browsing mode stays
            // as it is.
            if (self == nullptr || IsOn(mHomePageButton))
                return;
            mController->SetBrowsingMode(0, IsOn(mSoundBanksButton));
        });
    else if (name == "ToggleUserMode")
        RegisterSlot<void(int32_t)>(name, [this](int32_t value) { ToggleUserMode(value != 0); });
    else if (name == "HandleTabSwitch")
        RegisterSlot<void(int32_t)>(name, [this](int32_t tab) { HandleTabSwitch(tab); });
    else if (name == "SetCurrentTag")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& tag) { SetCurrentTag(tag); });
    else if (name == "SelectMidiController")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& controller) {
            if (mPresetManager != nullptr)
                mPresetManager->SelectMidiControllerByName(controller);
        });
    else if (name == "ScrollToCurrentPresetOnResultList")
        RegisterSlot<void()>(name, [this] { SelectRow(mController->GetModel().GetCurrentIndex(), true); });
    else if (name == "SetRandomPresetMode")
        RegisterSlot<void(int32_t)>(name, [this](int32_t value) {
            // Positive values switch random mode on; the refresh then puts the list in the
            // matching order.
            mController->SetRandomPresetMode(value > 0);
            mController->RefreshPresetList(true, true);
        });
    else if (name == "FocusResultList")
        RegisterSlot<void()>(name, [this] {
            mController->RefreshPresetList(true, true);
            if (mResultList != nullptr)
                mResultList->ShowAndFocus();
        });
    else if (name == "FocusSearchBar")
        RegisterSlot<void(int32_t)>(name, [this](int32_t value) {
            // The flag is set when a page is opened from the home panel and cancels one request
            // for focus, so the search bar does not take it by itself. A refused request clears
            // the flag.
            if (!mSkipNextSearchBarFocus && !IsOn(mHomePageButton))
                FocusSearchBar(value != 0);
            else
                mSkipNextSearchBarFocus = false;
        });
    else if (name.size() > 13 && name.rfind("Set", 0) == 0 && name.find("FilterVisible") != std::string::npos)
    {
        // The order has to match the numbers of FilterList, because the position found is what
        // SetFilterVisible receives. "SetPacksFilterVisible" gives 3.
        static const char* const kLists[] = {"Variations", "Types", "Characteristics", "Packs", "Designers", "Artists"};
        for (int list = 0; list < 6; ++list)
            if (name == std::string("Set") + kLists[list] + "FilterVisible")
            {
                RegisterSlot<void(int32_t)>(name, [this, list](int32_t value) { SetFilterVisible(list, value != 0); });
                return true;
            }
        return SmartComponent::CreateSlot(name);
    }
    else
        return SmartComponent::CreateSlot(name);
    return true;
}

void PresetBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The children exist only from this point on, so lookups by name cannot be made earlier. Both
    // buttons are optional.
    mFilterButton = FindChild("filter_button", true);
    mSortButton = FindChild("sort_button", true);
    for (SmartComponent* button : {mFilterButton, mSortButton})
        if (button != nullptr)
            button->AddListener(this);
    Bind();
    // The name and type columns show their first titles again.
    if (mResultListHeader != nullptr)
    {
        // Only the first two columns are reset. The third may just have been given its stored
        // choice by Bind, and a reset would undo that.
        for (size_t column = 0; column < 2 && column < mResultListHeader->mColumns.size(); ++column)
            mResultListHeader->mColumns[column].ShowFirstTitle();
        mResultListHeader->repaint();
    }
}

void PresetBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    if (component == FindChild("filter_button", true))
    {
        mController->RefreshPresetList(true, true);
        return;
    }
    // After the search is cleared, the keyboard goes to the results and the bar leaves its editing
    // state.
    if (component == mClearSearchButton && mResultList != nullptr)
    {
        if (mSearchBar != nullptr)
        {
            mSearchBar->SetEditing(false);
            mSearchBar->MoveCaretToEnd();
        }
        mResultList->setWantsKeyboardFocus(true);
        mResultList->grabKeyboardFocus();
    }
}

bool PresetBrowser::onEscapeKey(SmartComponent* component)
{
    // Only an Escape from one of the two filter panels is used; for other components the key stays
    // unhandled.
    if (component == nullptr || (component != mGridFilterPanel && component != mAnimatedFilterPanel))
        return false;
    // The focus moves to the first filter button that is switched on, so the user is back at the
    // button the panel belongs to before the panels close.
    for (const char* name : {"Types Filter Button", "Variations Filter Button", "Characteristics Filter Button",
                             "Packs Filter Button", "Artists Filter Button"})
        if (ButtonBase* button = Child<ButtonBase>(name); button != nullptr && IsOn(button))
        {
            button->setWantsKeyboardFocus(true);
            button->grabKeyboardFocus();
            break;
        }
    CloseAllPanels();
    return true;
}

// Connects the browser's children and the controller. The order counts: listeners are added and
// the view is set before the preferences are applied, and the rows are in the list before one of
// them is selected.
void PresetBrowser::Bind()
{
    // With a browser already open nothing is bound, and mBound stays false, which keeps this
    // browser's destructor from clearing the other's view.
    if (mController->IsBrowserOpen())
        return;
    mClearSearchButton = FindChild("clear_searchbar_button", true);
    if (mClearSearchButton != nullptr)
        mClearSearchButton->AddListener(this);
    mResultList = Child<PresetBrowserResultList>("PRL Body");
    // The list is the one child the browser cannot work without; the others may be missing and are
    // tested at each use.
    if (mResultList == nullptr)
        throw std::runtime_error("Failed to load mandatory component PRL Body");
    mResultList->AddListener(static_cast<ResultList::IListener*>(this));
    mResultListHeader = Child<PresetBrowserResultListHeader>("PRL Header");
    if (mResultListHeader != nullptr)
        mResultListHeader->AddListener(static_cast<ResultListHeader::IListener*>(this));
    mResultMessageButton = Child<ButtonBase>("PRL Message");
    if (mResultMessageButton != nullptr)
        mResultMessageButton->AddListener(this);
    mSearchBar = Child<SmartSearchBarPresetBrowser>("searchbar");
    if (mSearchBar != nullptr)
        mSearchBar->SetController(mController);
    mLikedSoundsButton = Child<ButtonBase>("Liked Sounds Button");
    if (mLikedSoundsButton != nullptr)
        mLikedSoundsButton->SetAccessibilityTexts("Liked presets", "Opens the liked presets tab", "", false);
    mAllSoundsButton = Child<ButtonBase>("All Sounds Button");
    mSoundBanksButton = Child<ButtonBase>("Browser Sound Banks Button");
    mHomePageButton = Child<ButtonBase>("Home Page Button");
    mHomePanel = FindChild("Home Panel", true);
    mUserFilterButton = Child<ButtonBase>("User Filter Button");
    mCurrentTagTitle = FindChild("Browse Panel Title Current Tag", true);
    mGridFilterPanel = FindChild("Grid Filter Panel", true);
    mAnimatedFilterPanel = FindChild("Animated Filter Panel", true);
    for (SmartComponent* panel : {mGridFilterPanel, mAnimatedFilterPanel})
        if (panel != nullptr)
            panel->AddListener(this);
    // The artists filter belongs to the set only in sound-design mode; missing buttons stay as null entries.
    mFilterButtons.clear();
    for (const char* button :
         {"Types Filter Button", "Variations Filter Button", "Characteristics Filter Button", "Packs Filter Button"})
        mFilterButtons.push_back(Child<ButtonBase>(button));
    if (mPresetManager != nullptr && mPresetManager->IsSoundDesignModeActive())
        mFilterButtons.push_back(Child<ButtonBase>("Artists Filter Button"));
    mController->setBrowserComponent(this);
    mBound = true;
    // Restoring the choices calls back into the browser through the header and the controller, so
    // both have to know it by now.
    if (mResultListHeader != nullptr)
        mController->ApplyResultListPreferences(*mResultListHeader);
    mController->SetBrowserOpen(true);
    ShowResultRows();
    SyncResultListToCurrentPreset();
}

void PresetBrowser::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // The popup is required and the information picture is optional, which is why only the picture
    // is searched for with a test.
    if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
    {
        mMessagePopup = shared->GetRequiredComponentAs<MessagePopup>("MessagePopup", "PresetBrowser", GetNameUtf8());
        const auto picture = shared->mComponents.find(kInfoPictureComponent);
        if (picture != shared->mComponents.end() && picture->second != nullptr)
            picture->second->SetImagePath("bg-image", kInfoPicturePath, true);
    }
    if (mPresetManager != nullptr)
        mPresetManager->SetHardwareFilterMode(1.0f);
    mController->ApplyFilterAvailability();
    ClearMatchingFlags();
    EmitTextSignal("ChangeMidiController", mController->mBrowserText);
    EmitIntSignal("ShowLinkMidiControllerBtn", mController->mBrowseOptions.mSingleInstanceLink ? 1 : 0);
    EmitIntSignal("ChangeMidiFocusBtnState", mController->mBrowserValue);
    // The description's connections exist only now: the header's counts go out again for them.
    ShowResultCount(GetSelectedRowCount());
}

void PresetBrowser::ClearMatchingFlags()
{
    for (int list = 0; list < 6; ++list)
        FilterList(list)->mMatching = false;
    mController->UpdateSmartFilledMatchingNames();
}

ISmartFilledView* PresetBrowser::FindFilterView(const std::string& name)
{
    // A missing child or one of another type gives null.
    return Child<SmartFilledComponent>(name);
}

IActiveFiltersView* PresetBrowser::FindActiveFilters()
{
    return Child<ActiveFiltersComponent>("Active Filters");
}

// Makes one row for each entry of the model's result list, in the same order. Row numbers are used
// as indices into that list elsewhere, so no entry may be skipped or moved.
void PresetBrowser::BuildResultRows(std::vector<SBrowserRow>& rows)
{
    PresetBrowserModel& model = mController->GetModel();
    const auto& entries = model.GetResultList();
    rows.reserve(entries.size());
    // The header's choice holds only where the header shows a third column.
    const int third = mResultListHeader != nullptr && mResultListHeader->mColumns.size() >= 3 ? mThirdColumn : 0;
    for (const PresetListEntry& entry : entries)
    {
        SBrowserRow row;
        row.mName = entry.mId.mName;
        // The third column's text follows the header's choice and falls back to the designer for
        // other values.
        row.mType = model.GetTypeDisplayText(entry);
        // The third column: the designer, the pack (1) or the instrument's display name (2).
        row.mThird = third == 1   ? entry.mId.mPackName
                     : third == 2 ? InstrumentCatalog::GetDisplayName(
                                        static_cast<uint32_t>(std::max(0, entry.mId.mInstrumentId)), true)
                                  : entry.mId.mSoundDesigner;
        row.mKey = entry.mKey;
        row.mFilePath = entry.mFilePath;
        // Both parts must have an instrument set, so a multi preset with one empty part does not
        // count as having two.
        row.mTwoParts = entry.mId.mMode == PresetDataId::eMode_Multi &&
                        (entry.mId.mInstrumentId == 1 || entry.mId.mInstrumentId == 60) &&
                        entry.mId.mInstrumentPart1 != 0 && entry.mId.mInstrumentPart2 != 0;
        row.mLiked = entry.mId.mFavorite;
        row.mFeatured = entry.mFeatured;
        rows.push_back(std::move(row));
    }
    // Rows of several banks that share a name (an imported bank beside the one it came from) say their bank.
    if (third == 1 && mResultList != nullptr && mResultList->mColumns.size() > 2)
        return;
    // The views point into the entries and avoid copying names, so the result list must not change
    // before the function ends.
    std::map<std::string_view, std::set<std::string_view>> banksOfName;
    for (const PresetListEntry& entry : entries)
        banksOfName[entry.mId.mName].insert(entry.mId.mPackName);
    // If "Warm Pad" is in the banks "A" and "B", both of its rows get their bank; a name found in
    // one bank leaves the field empty and is drawn alone.
    for (size_t i = 0; i < rows.size() && i < entries.size(); ++i)
        if (banksOfName[entries[i].mId.mName].size() > 1)
            rows[i].mBankShown = entries[i].mId.mPackName;
}

void PresetBrowser::ShowResultRows()
{
    if (mResultList == nullptr)
        return;
    std::vector<SBrowserRow> rows;
    BuildResultRows(rows);
    mResultList->SetRows(std::move(rows));
}

// Selects the row of the loaded preset, or none when the list does not show it, and then tells the
// model which row is current. A playlist's preset is not looked for in the list.
void PresetBrowser::SyncResultListToCurrentPreset()
{
    PresetBrowserController& current = RequireBrowserController(mPresetManager);
    const PresetDataId identity = current.GetCurrentPresetId();
    const std::string path = current.GetExpectedPresetPath(identity);
    PresetBrowserModel& model = mController->GetModel();
    const auto& entries = model.GetResultList();
    int index = -1;
    // A state-restored identity is not the row's any more once the preset's identity changed in place.
    const bool restoredAndChanged = identity.IsRestoredFromState() && mPresetManager != nullptr &&
                                    mPresetManager->IsIdentityChanged();
    if (identity.mPlaylistPreset == 0 && !restoredAndChanged)
    {
        // The model's current index is tried before the search, which keeps the present row when
        // one file is listed more than once and saves a pass through the list.
        const int currentIndex = model.GetCurrentIndex();
        if (currentIndex >= 0 && currentIndex < static_cast<int>(entries.size()) &&
            entries[static_cast<size_t>(currentIndex)].mFilePath == path)
            index = currentIndex;
        else if (!IsPackShownByBanksFilter(identity.mPackName))
            index = -1;
        else
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].mFilePath == path)
                {
                    index = static_cast<int>(i);
                    break;
                }
    }
    ShowResultCount(0);
    // The selection's listeners may close the GUI: only the model, which the controller owns, is used after.
    SelectRow(index, true);
    // With no row found the model keeps the current preset it had.
    if (index == -1)
        return;
    // A preset without a file cannot be current in the list, so the model's record is emptied;
    // otherwise it is replaced with the identity, path and row found.
    if (path.empty())
        model.ClearCurrentPreset();
    else if (identity.mInstrumentId != 0)
    {
        PresetListEntry entry;
        entry.mId = identity;
        model.SetCurrentPreset(entry, path, index);
    }
}

bool PresetBrowser::IsPackShownByBanksFilter(const std::string& pack) const
{
    const std::vector<std::string> selected = mController->GetPacksList().GetSelectedItems();
    // No pack chosen in the filter means that no pack is left out.
    return selected.empty() || std::find(selected.begin(), selected.end(), pack) != selected.end();
}

void PresetBrowser::ShowResultCount(int selected)
{
    if (mResultListHeader != nullptr)
        mResultListHeader->SetResultCount(selected, static_cast<int>(mController->GetModel().GetResultList().size()));
}

void PresetBrowser::StorePreference(const char* key, float value)
{
    if (mPresetManager != nullptr)
        SetPreferenceValue(*mPresetManager, key, value, false, 0);
}

void PresetBrowser::SelectRow(int index, bool scroll)
{
    if (mResultList == nullptr)
        return;
    // A negative index gives an empty set of rows, which clears the selection.
    std::vector<std::int32_t> rows;
    if (index >= 0)
        rows.push_back(index);
    const SafePointer<PresetBrowser> self(this);
    // Listeners of the selection may close the GUI, so the count is updated only if the browser is
    // still there.
    mResultList->SetSelectedRows(rows, scroll);
    if (self != nullptr)
        ShowResultCount(static_cast<int>(rows.size()));
}

void PresetBrowser::ShowHighlightedRow(float)
{
    if (mResultList != nullptr)
        mResultList->SetHighlightedRow(mController->GetModel().GetHighlightedIndex());
}

int PresetBrowser::GetSelectedRowCount()
{
    return mResultList != nullptr ? static_cast<int>(mResultList->GetSelectedRows().size()) : 0;
}

std::vector<int> PresetBrowser::GetSelectedRows()
{
    if (mResultList == nullptr)
        return {};
    const auto& rows = mResultList->GetSelectedRows();
    return {rows.begin(), rows.end()};
}

void PresetBrowser::DropMultipleSelection()
{
    // One selected row or none is left alone; several give way to the row of the loaded preset.
    if (GetSelectedRowCount() > 1)
        SyncResultListToCurrentPreset();
}

void PresetBrowser::SetRowLiked(int64_t key, bool liked)
{
    if (mResultList == nullptr)
        return;
    // Found by key, not by name and type: presets of one name and type in two banks are told apart.
    for (auto& row : mResultList->MutableRows())
        if (row.mKey == key)
            row.mLiked = liked;
    mResultList->repaint();
}

void PresetBrowser::OnResultListSelectionChanged()
{
    const juce::Component::SafePointer<PresetBrowser> self(this);
    ShowResultCount(GetSelectedRowCount());
    // An empty path with index 0 is sent, so what arrives is a notice of change and names no
    // preset.
    mNewPresetToDisplay("", 0);
    if (self == nullptr)
        return;
    // The flag stops the slot UpdateResultListToCurrentPreset from answering this signal. It is
    // cleared only if the browser survived the listeners.
    mEmittingSelectionChange = true;
    mResultListSelectionChanged();
    if (self != nullptr)
        mEmittingSelectionChange = false;
}

void PresetBrowser::OnListRowClicked(std::int32_t row, std::int32_t clickType)
{
    // Click type 0 selects without loading a preset.
    if (clickType == 0)
        return;
    const juce::Component::SafePointer<PresetBrowser> self(this);
    try
    {
        // A preset that cannot be loaded is logged, and the click is still reported and passed on
        // to the search bar.
        mController->LoadPresetOfRow(row);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, std::string("[PresetBrowser] Cannot load the clicked preset: ") + e.what());
    }
    if (self == nullptr)
        return;
    // Reported whether or not the row loaded: the model's current preset tells which one is current.
    if (mPresetManager != nullptr)
        mPresetManager->AddStatisticsEvent("Preset", "Clicked", mController->GetModel().GetCurrentPreset().ToJson(), 1);
    if (self != nullptr && mSearchBar != nullptr)
        mSearchBar->OnResultListClicked(true);
}

// Visibility and on/off states travel as 1 and 0, because the connected slots take integers.
void PresetBrowser::EmitSignal(const std::string& name, bool value)
{
    EmitIntSignal(name, value ? 1 : 0);
}

void PresetBrowser::EmitIntSignal(const std::string& name, int32_t value)
{
    for (auto& [signalName, signal] : mIntSignals)
        if (signalName == name)
            (*signal)(value);
}

void PresetBrowser::EmitTextSignal(const std::string& name, const std::string& text)
{
    for (auto& [signalName, signal] : mTextSignals)
        if (signalName == name)
            (*signal)(text);
}

void PresetBrowser::ShowBanksPanel(bool show)
{
    // Both panels get opposite values, so one replaces the other.
    EmitSignal("ShowHideBanksPanel", show);
    EmitSignal("ShowHideSearchAndFiltersPanel", !show);
}

// Shows one bank's presets. The filters are cleared before the bank is chosen, as the clearing
// would otherwise remove the choice. An empty name clears the filters and shows no bank.
void PresetBrowser::SelectPackInBrowser(const std::string& packName, bool closePanels)
{
    const SafePointer<PresetBrowser> self(this);
    mController->SwitchToFilterMode(true);
    if (self == nullptr)
        return;
    SmartFilledController& banks = mController->GetPacksList();
    // Without a view of the banks nothing is cleared, so the user's present filters remain.
    if (banks.GetViews().empty() || banks.GetViews().front() == nullptr)
        return;
    mController->SetBrowsingMode(0, false);
    mController->ClearFilters(false);
    if (closePanels)
        CloseAllPanels();
    banks.ToggleItem(packName, false, true);
    // This comes after CloseAllPanels, which hides the banks panel; the other order would hide it
    // again.
    ShowBanksPanel(closePanels && !packName.empty());
    if (!packName.empty())
    {
        EmitTextSignal("SetBankName", packName);
        EmitTextSignal("SetBankImage", banks.GetItemImagePath(packName));
    }
    if (mResultList != nullptr)
    {
        mResultList->UpdateAccessibilityTitle(packName, false);
        mResultList->ShowAndFocus();
    }
}

void PresetBrowser::CloseAllPanels()
{
    // Hiding the banks panel also brings the search and filters panel back, so closing all panels
    // ends in the plain list.
    ShowBanksPanel(false);
    mCloseFilterPanels();
    EmitSignal("ShowHideResultButton", false);
}

void PresetBrowser::RefreshFilterPanelState()
{
    // A panel that is visible inside a hidden parent does not count, since isShowing asks the
    // parents too.
    const auto showing = [](const SmartComponent* panel) { return panel != nullptr && panel->isShowing(); };
    EmitSignal("ShowHideResultButton", showing(mGridFilterPanel) || showing(mAnimatedFilterPanel));
}

void PresetBrowser::ResetSearchBar()
{
    const SafePointer<PresetBrowser> self(this);
    if (mSearchBar != nullptr)
        mSearchBar->ClearSearchBar();
    if (self == nullptr)
        return;
    // The chips mirror the filter views: after the filters were cleared, a refresh empties them.
    mController->GetActiveFilters().RefreshFilterViews();
}

void PresetBrowser::FocusResultList()
{
    // The focus is requested only when the list is on screen; a hidden list is left as it is,
    // unlike in ShowAndFocus, which makes it visible.
    if (mResultList != nullptr && mResultList->isShowing())
    {
        mResultList->setWantsKeyboardFocus(true);
        mResultList->grabKeyboardFocus();
    }
}

namespace
{
int SortCodeOfAlternative(int alternative)
{
    // Maps the header's options to sort codes: designer to 3, pack to 5 and instrument to 4, with
    // 0 for another number. The options are those BuildResultRows uses for the text.
    switch (alternative)
    {
    case 0: return 3;
    case 1: return 5;
    case 2: return 4;
    default: return 0;
    }
}

bool IsNameCode(int code)
{
    // Two codes count as sorting by name; OnSortChanged itself sets 1.
    return code == 1 || code == 6;
}

bool IsThirdColumnCode(int code)
{
    return code == 3 || code == 4 || code == 5;
}
} // namespace

void PresetBrowser::OnColumnChoiceChanged(int column, int alternative, bool byUser)
{
    // Only the third column offers a choice of content that affects the rows.
    if (column != 2)
        return;
    mThirdColumn = alternative;
    PresetListFilter& sort = mController->GetModel().mListFilter;
    const int code = SortCodeOfAlternative(alternative);
    // Whichever sort key used the third column follows its new content. With a sort by name and
    // then designer (1, then 3), choosing the pack changes the second key to 5. Without such a key
    // the sort stays as it is.
    if (IsThirdColumnCode(sort.sortColumn))
        sort.sortColumn = code;
    else if (IsThirdColumnCode(sort.secondSortColumn))
        sort.secondSortColumn = code;
    StorePreference(kThirdColumnPreference, static_cast<float>(alternative));
    mController->RefreshPresetList(byUser, true);
}

void PresetBrowser::OnSortChanged(int column, int alternative, bool ascending)
{
    PresetListFilter& sort = mController->GetModel().mListFilter;
    const int code = column == 0 ? 1 : column == 1 ? 2 : SortCodeOfAlternative(alternative);
    // The old key becomes the second one only when name is entered or left, so name is kept while
    // the other columns change. From name, a click on type gives (2, then 1) and one on the third
    // column (3, then 1); back on name it is (1, then 3).
    if (column == 0 ? !IsNameCode(sort.sortColumn) : IsNameCode(sort.sortColumn))
    {
        sort.secondSortColumn = sort.sortColumn;
        sort.secondSortDescending = sort.sortDescending;
    }
    sort.sortColumn = code;
    sort.sortDescending = !ascending;
    const SafePointer<PresetBrowser> self(this);
    if (mResultListHeader != nullptr)
    {
        // A sort chosen by the user ends the featured order, and the button and the listeners both
        // have to learn of it. The notice can close the GUI, hence the test after it.
        if (sort.featuredOrder && mResultListHeader->GetFeaturedButton() != nullptr)
        {
            mResultListHeader->GetFeaturedButton()->SetToggleState(false);
            mResultListHeader->NotifyFeatured(false, false);
            if (self == nullptr)
                return;
        }
        // Random order would hide the chosen sort, so it is switched off along with its button.
        if (mController->IsRandomPresetMode())
        {
            if (Button* random = mResultListHeader->GetRandomButton())
                random->SetToggleState(false);
            mController->SetRandomPresetMode(false);
        }
    }
    // Favourites no longer come first, so the rows follow the chosen column alone. This happens
    // before the refresh that applies the filter.
    sort.favouritesFirst = false;
    mController->RefreshPresetList(true, true);
}

void PresetBrowser::OnFavoritesFirstToggled(bool on, bool byUser)
{
    mController->GetModel().mListFilter.favouritesFirst = on;
    mController->RefreshPresetList(byUser, true);
    // The scroll comes after the refresh, as the favourites are at the top only in the new order.
    if (on && mResultList != nullptr)
        mResultList->ScrollToRow(0);
    StorePreference(kFavoritesPreference, on ? 1.0f : 0.0f);
}

void PresetBrowser::OnFeaturedToggled(bool on, bool byUser)
{
    PresetListFilter& sort = mController->GetModel().mListFilter;
    if (on)
    {
        // The featured order works on top of a sort by name. A sort by type, descending, moves to
        // the second key with its direction, and name ascending becomes the first.
        if (!IsNameCode(sort.sortColumn))
        {
            sort.secondSortColumn = sort.sortColumn;
            sort.secondSortDescending = sort.sortDescending;
            sort.sortColumn = 1;
            sort.sortDescending = false;
        }
        sort.featuredOrder = true;
        if (mResultListHeader != nullptr)
            mResultListHeader->ResetSort(-1);
        mController->RefreshPresetList(byUser, true);
        if (mResultList != nullptr)
            mResultList->ScrollToRow(0);
    }
    else
    {
        sort.featuredOrder = false;
        mController->RefreshPresetList(byUser, true);
    }
    StorePreference(kFeaturedPreference, on ? 1.0f : 0.0f);
}

void PresetBrowser::OnRowsLiked(const std::map<int, SBrowserRow>& rows)
{
    PresetBrowserModel& model = mController->GetModel();
    std::vector<std::string> keys;
    bool liked = false;
    for (const auto& [index, row] : rows)
    {
        // The indices come from the list's rows while the keys are the model's, so a model that
        // has become shorter is allowed for.
        if (index < 0 || index >= static_cast<int>(model.GetResultList().size()))
            continue;
        // SetRowsLiked gives all rows of one call the same mark, so the last value holds for each
        // key collected.
        liked = row.mLiked;
        const std::string key = std::to_string(model.GetResultList()[static_cast<size_t>(index)].mKey);
        // Only a row whose file now says so is stored as liked.
        if (mController->SetFavorite(key, liked, index == model.GetCurrentIndex(), index, false))
            keys.push_back(key);
    }
    model.SetFavoriteForKeys(keys, liked);
    // In these two cases a mark changes which rows are shown or their order, so the list is built
    // anew; otherwise the same entries are shown again with their new hearts.
    if (model.mListFilter.favouritesFirst || model.mListFilter.category == 1)
        mController->RefreshPresetList(true, true);
    else
        ShowResultRows();
}

bool PresetBrowser::IsOn(ButtonBase* button) const
{
    // A missing button counts as off, so callers need not test for it.
    return button != nullptr && button->GetToggleState();
}

void PresetBrowser::ScrollResultListToTop()
{
    if (mResultList != nullptr)
        mResultList->ScrollToRow(0);
}

void PresetBrowser::OnSwitchedToFilterMode()
{
    // On the banks or liked tab the filtered list is already on screen, so the user stays there.
    if ((mSoundBanksButton != nullptr && mSoundBanksButton->isShowing() && IsOn(mSoundBanksButton)) ||
        (mLikedSoundsButton != nullptr && mLikedSoundsButton->isShowing() && IsOn(mLikedSoundsButton)))
        return;
    // Leaving the home panel must not pull the focus into the search bar, so the next request for
    // it is skipped.
    mSkipNextSearchBarFocus = mHomePanel != nullptr && mHomePanel->isVisible();
    EmitVoidSignal("OpenGuiPageExplore");
}

bool PresetBrowser::IsAllSoundsTabActive()
{
    // A button can stay switched on while its page is hidden, so it must be showing as well.
    return mAllSoundsButton != nullptr && mAllSoundsButton->isShowing() && IsOn(mAllSoundsButton);
}

bool PresetBrowser::IsLikedTabActive()
{
    return mLikedSoundsButton != nullptr && mLikedSoundsButton->isShowing() && IsOn(mLikedSoundsButton);
}

bool PresetBrowser::IsHomePanelShown() const
{
    return IsOn(mHomePageButton) && mHomePanel != nullptr && mHomePanel->isShowing();
}

void PresetBrowser::OpenExplorePage()
{
    // Here the home button must be on and the panel really on screen for the next focus request to
    // be skipped.
    mSkipNextSearchBarFocus = IsHomePanelShown();
    EmitVoidSignal("OpenGuiPageExplore");
}

void PresetBrowser::OpenLikedPage()
{
    EmitVoidSignal("OpenGuiPageLiked");
}

juce::Component* PresetBrowser::GetCategoryView(int category)
{
    using namespace SearchFilters;
    // Names are tried in order and the first existing view wins, so a list view is preferred to
    // the grid of the same filter.
    const auto first = [this](std::initializer_list<const char*> names) -> juce::Component* {
        for (const char* name : names)
            if (auto* view = dynamic_cast<juce::Component*>(FindFilterView(name)))
                return view;
        return nullptr;
    };
    switch (category)
    {
    case Instruments: return first({"Home Instruments Filter"});
    // Types and subtypes share one view.
    case Types:
    case Subtypes: return first({"List Types Filter", "Grid Types Filter"});
    case SoundBanks: return first({"List Packs Filter", "Grid Packs Filter"});
    case Characteristics:
        return first({"List Characteristics Styles Filter", "Grid Characteristics Styles Filter",
                      "List Characteristics Genres Filter", "Grid Characteristics Genres Filter",
                      "List Characteristics Characteristics Filter", "Grid Characteristics Characteristics Filter"});
    case Artists: return first({"List Artists Filter"});
    case LikedSounds: return mLikedSoundsButton;
    default: return nullptr;
    }
}

void PresetBrowser::EmitVoidSignal(const std::string& name)
{
    for (auto& [signalName, signal] : mVoidSignals)
        if (signalName == name)
            (*signal)();
}

void PresetBrowser::FocusSearchBar(bool selectAll)
{
    const SafePointer<PresetBrowser> self(this);
    // Open panels are closed first, since one of them may cover the bar or hide its page.
    CloseAllPanels();
    if (self == nullptr || mSearchBar == nullptr || !mSearchBar->isShowing())
        return;
    mSearchBar->FocusAndSelectAll();
    // Everything was selected one step before; moving the caret to the end without extending drops
    // that selection, so typing continues the text instead of replacing it.
    if (!selectAll)
        mSearchBar->GetEditor().moveCaretToEnd(false);
}

void PresetBrowser::ClearAllFilters()
{
    // Filter mode is entered before the filters are cleared, and the list then returns to its top.
    mController->SwitchToFilterMode(false);
    mController->ClearFilters(true);
    if (mResultList != nullptr)
        mResultList->ScrollToRow(0);
    mController->Announce("Clear all filters");
}

void PresetBrowser::UpdateSearchBar()
{
    const std::string text = mSearchBar != nullptr ? mSearchBar->GetEditor().getText().toStdString() : std::string();
    mController->SetSearchText(text);
    mController->RefreshPresetList(true, true);
    // The highlighted row belonged to the earlier search and would mark an unrelated preset.
    if (mResultList != nullptr)
        mResultList->SetHighlightedRow(-1);
}

void PresetBrowser::ToggleUserMode(bool on)
{
    const SafePointer<PresetBrowser> self(this);
    CloseAllPanels();
    if (self == nullptr)
        return;
    // The user filter is browsing mode 3, and switching it off returns to mode 0.
    mController->SetBrowsingMode(on ? 3 : 0, true);
    if (self == nullptr || mUserFilterButton == nullptr)
        return;
    mUserFilterButton->SetAccessibilityTexts(
        on ? "User Filter: On. Currently filters only the user's presets. Press Enter to filter all presets."
           : "User Filter: Off. Currently filters all presets. Press Enter to filter only the user's presets.",
        "", "", true);
}

void PresetBrowser::HandleTabSwitch(int tab)
{
    const auto show = [this](bool visible) {
        if (mResultList != nullptr)
            mResultList->setVisible(visible);
        if (mSearchBar != nullptr)
            mSearchBar->setVisible(visible);
        for (ButtonBase* button : mFilterButtons)
            if (button != nullptr)
                button->setVisible(visible);
    };
    // The home tab hides the list and the filter buttons but keeps the search bar, so a search can
    // be started from there.
    if (mHomePageButton != nullptr && tab == 0)
    {
        show(false);
        if (mSearchBar != nullptr)
            mSearchBar->setVisible(true);
        return;
    }
    // The home page takes the first tab number, so the others move up by one: tab 2 with a home
    // page and tab 1 without one are both the sound banks, where list, search bar and filter
    // buttons are hidden.
    const int u = mHomePageButton != nullptr ? tab - 1 : tab;
    show(!(u == 1 && mSoundBanksButton != nullptr));
}

SmartFilledController* PresetBrowser::FilterList(int list) const
{
    // This numbering is shared with the names in CreateSlot and the focus buttons in
    // SetFilterVisible, so all three must change together.
    switch (list)
    {
    case 0: return &mController->GetVariationsList();
    case 1: return &mController->GetTypesList();
    case 2: return &mController->GetCharacteristicsList();
    case 3: return &mController->GetPacksList();
    case 4: return &mController->GetDesignersList();
    case 5: return &mController->GetArtistsList();
    default: return nullptr;
    }
}

void PresetBrowser::SetFilterVisible(int list, bool visible)
{
    SmartFilledController* filter = FilterList(list);
    if (filter == nullptr)
        return;
    // Only the list being opened may be matched, so the flags of all the lists are taken down
    // first.
    if (visible)
        ClearMatchingFlags();
    static const char* const kFocusButtons[] = {
        nullptr, "Types Filter Button",  "Characteristics Filter Button", "Packs Filter Button",
        nullptr, "Artists Filter Button"};
    // When a list closes, the focus goes back to the button that opened it; lists with a null
    // entry leave the focus where it is.
    if (!visible && kFocusButtons[list] != nullptr)
        if (ButtonBase* button = Child<ButtonBase>(kFocusButtons[list]))
        {
            button->setWantsKeyboardFocus(true);
            button->grabKeyboardFocus();
        }
    // On opening, the flags have just been cleared, so this is false and the matching names are
    // worked out again. A list without a host is left out.
    const bool wasMatching = filter->mMatching;
    filter->mMatching = visible;
    if (!wasMatching && visible && filter->GetHost() != nullptr)
        mController->UpdateSmartFilledMatchingNames();
}

void PresetBrowser::SetCurrentTag(const std::string& name)
{
    // Without the title component the tag is neither shown nor announced to the controller.
    if (mCurrentTagTitle == nullptr)
        return;
    mCurrentTagTitle->SetText(name == "Liked" ? name + " Presets" : name);
    mCurrentTagTitle->repaint();
    // Only the tag mode lists presets by the current tag, so other modes need no refresh.
    if (mController->GetModel().mListFilter.category == 2)
        mController->RefreshPresetList(true, true);
    mController->NotifyCurrentTagChanged();
}

void PresetBrowser::ShowMissingFilesWarning()
{
    if (mMessagePopup == nullptr)
        return;
    const std::string text = "Some files are missing\nSoftware can be used but you might miss some content.";
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetMessage(text);
    mMessagePopup->FitToMessage(text);
    // The popup stays open after this call returns, so its button must not assume that the browser
    // still exists.
    const SafePointer<PresetBrowser> self(this);
    mMessagePopup->SetButton(
        1, "Reinstall",
        [self] {
            if (self != nullptr)
                self->OpenReinstallPage();
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        0, "Ok", [] { return true; }, true, true);
    mMessagePopup->Show();
}

void PresetBrowser::OpenReinstallPage()
{
    if (mPresetManager == nullptr)
        return;
    // The page opens only when the resources give an address; otherwise the button has no further
    // effect.
    if (const std::optional<juce::URL> address = GetUrlFromResources(
            *mPresetManager, static_cast<int>(InstrumentCatalog::ProductId), "ResourcesUrl"))
        DeclarativeUI::OpenLink(address->toString(true).toStdString());
}
} // namespace JuceVelmoraLib
