#pragma once

// The preset browser window: it binds its named children to the browser controller, shows the controller's
// result entries as rows of its result list, keeps the list's selection on the current preset, loads the
// preset of a clicked row, runs the search typed into its search bar, and opens and closes its panels.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/PresetBrowser/DropPresetComponent.h"
#include "jucevelmoralib/src/PresetDatabase/SmartFilledView.h"
#include "jucevelmoralib/src/PresetBrowser/SmartSearchBar.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetBrowser/PresetsResultListHeader.h"
#include "jucevelmoralib/src/PresetBrowser/SearchResultDialog.h"
#include "jucevelmoralib/src/widgets/lists/ResultList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class BrowserPopupPrompts;
class IPresetManager;
class MessagePopup;
class PresetBrowserController;
class PresetBrowserModel;
class SimpleFilledComponent;
class Button;
class ButtonBase;

// One row of the browser's result list.
struct SBrowserRow
{
    std::string mName;
    std::string mType;
    std::string mThird;
    std::string mFilePath;
    // The bank, shown after the name when rows of other banks share the name and no column shows the bank.
    std::string mBankShown;
    int64_t mKey = 0;
    bool mTwoParts = false;
    bool mLiked = false;
    bool mEnabled = true;
    bool mFeatured = false;
    bool mSelectable = true;
    std::string Text(std::int32_t column) const
    {
        if (column == 0)
            return mBankShown.empty() ? mName : mName + " (" + mBankShown + ")";
        return column == 1 ? mType : mThird;
    }
};

// A name and, after it, the bank that tells it from rows of the same name, as drawn in a width: whole when it
// fits, else the name cut short with "..." and the bank kept whole; whole again when even the bank has no room.
juce::String NameWithItsBank(const std::string& name, const std::string& bank, const juce::Font& font, int width);

// The result list's access to the browser: the controller and its database model, neither owned.
class PresetsResultListController
{
public:
    PresetsResultListController(PresetBrowserController* controller, PresetBrowserModel* model)
        : mController(controller), mModel(model)
    {
    }
    virtual ~PresetsResultListController() = default;
    // The controller's model as it is now (the factory bank gives way to the library once it can be read).
    virtual PresetBrowserModel* GetModel() const;
    PresetBrowserController* GetBrowserController() const { return mController; }

private:
    PresetBrowserController* mController;
    PresetBrowserModel* mModel;
};

// The presets the filters and the search selected: a sortable, selectable list that is its own row model
// and a preset drag source.
class PresetsResultList : public ResultList, public SRows<SBrowserRow>, public IPresetDragSource
{
public:
    // A right click opens the rows' menu, except in an effect.
    static bool OffersContextMenu(int32_t productCategory);
    static constexpr const char* kDragDescription = "ROW_PRESET_DRAG";

    class IListener : public ResultList::IListener
    {
    public:
        // Rows whose liked flag the user switched, by index, with their new state.
        virtual void OnRowsLiked(const std::map<int, SBrowserRow>& rows) = 0;
    };

    // Display mode: 0 the name only, 1 name and type, 2 name, type and a third column. The list owns its
    // controller (which may be null).
    PresetsResultList(const std::string& name, std::unique_ptr<PresetsResultListController> controller,
                      const ResultListStyle& style, int displayMode, const std::string& firstRowFontName = "");
    ~PresetsResultList() override;

    std::string GetFirstPresetPath() const override;
    // The dragged rows' preset files, read now; an unreadable one is logged and left out.
    std::vector<DraggedPreset> GetDraggedPresets() const override;
    int GetDraggedPresetCount() const override { return static_cast<int>(GetDraggedRows().size()); }
    using SRows<SBrowserRow>::GetText;
    // The names of the selected rows, "; " between them.
    std::string GetText() const override;
    void SetRows(std::vector<SBrowserRow> rows);
    const std::vector<SBrowserRow>& GetRows() const { return mRows; }
    std::vector<SBrowserRow>& MutableRows() { return mRows; }
    void OnRowsChanged() override;
    // The rows, then the featured glyph beside the name and the heart of liked (or hovered) rows.
    void PaintComponent(juce::Graphics& g) override;
    // The centre of the heart column and the featured glyph's square of a row.
    float HeartCentreX() const;
    juce::Rectangle<float> FeaturedSquare(std::int32_t row) const;
    bool IsInHeartZone(int x) const;

    // ---- clicks, keys, menus and drags ----
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    bool CreateSignal(const std::string& name) override;
    void OnRowClicked(std::int32_t clickType, std::int32_t row, int x, juce::ModifierKeys modifiers) override;
    bool IsRowClickable(std::int32_t row) const override;
    std::int32_t GetColumnTextWidth(std::int32_t column) const override;
    std::int32_t GetCellTextWidth(std::int32_t row, std::int32_t column) const override;
    // A name that rows of other banks share keeps its bank readable.
    juce::String CellTextToDraw(std::int32_t row, std::int32_t column, const juce::Font& font,
                                int width) const override;
    // Without a selection: the prefix (the shown tag), the row count and "presets found"; else the last
    // selected row's name, with ", liked" for a liked row.
    void UpdateAccessibilityTitle(const std::string& prefix, bool force) override;
    void StartDragging(juce::DragAndDropContainer& container, const juce::Image& image,
                       juce::Point<int> imageOffset) override;
    std::string GetDragDescription() const { return kDragDescription; }
    // The row that shows the current preset, for the recommendation column; -1 here.
    virtual int GetRecommendedRow() const { return -1; }
    // The user tags of the rows' presets and their file paths (in row order).
    std::pair<std::set<std::string>, std::vector<std::string>> CollectTagsAndPaths(const std::vector<int>& rows) const;
    PresetDataId GetPresetIdAt(int index) const;
    void ShowContextMenu(const juce::MouseEvent& e);
    // Runs the context menu's answer for the target rows (tag items are 2 and up).
    void HandleMenuResult(int result, const std::vector<int>& targets);
    void SetRowsLiked(const std::vector<int>& rows, bool liked);
    // Removes the tag from the rows' presets when any carries it, else adds it; false without paths.
    bool ToggleTag(const std::vector<int>& rows, const std::string& tag);
    void ConfirmDeleteSelection(size_t count);
    // "12 presets": the count text of the rows.
    std::string CountText() const;
    void EmitCount();
    std::vector<int> SelectedIndices() const;

    // Pixels from the right end of the name column to the centre of the featured glyph, at scale 1.
    float mFeaturedIconMiddleOffsetX = 40.0f;
    int mDisplayMode = 2;
    int mFavoriteX = -1;
    bool mUsingPlaylists = true;
    bool mRecommendationsEnabled = false;

protected:
    PresetBrowserController* BrowserController() const { return mController; }
    PresetBrowserModel* Model() const { return mListController ? mListController->GetModel() : nullptr; }

private:
    std::vector<std::string> AllTagNames() const;

    std::unique_ptr<PresetsResultListController> mListController;
    PresetBrowserController* mController = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    std::shared_ptr<BrowserPopupPrompts> mPrompts;
    DeclarativeUI::SmartComponent* mSearchBar = nullptr;
    DeclarativeUI::Signal<void()> mStartDraggingPreset;
    DeclarativeUI::Signal<void()> mStartDraggingPresetRestricted;
    DeclarativeUI::Signal<void(int32_t)> mStartDraggingPresetList;
    DeclarativeUI::Signal<void()> mPresetDropped;
    DeclarativeUI::Signal<void()> mOpenRecommendation;
    DeclarativeUI::Signal<void()> mEscapePressed;
    DeclarativeUI::Signal<void()> mCreateNewPlaylist;
    // The row menu's "+ New Playlist": the paths of the rows it is for, one a line.
    DeclarativeUI::Signal<void(const std::string&)> mCreateNewPlaylistWithPresets;
    DeclarativeUI::Signal<void(const std::string&)> mNbPresetsChanged;
};

// The result list as the GUI description makes it ("presetbrowserresultlist").
class PresetBrowserResultList : public PresetsResultList
{
public:
    using PresetsResultList::PresetsResultList;
    // Throws std::runtime_error when the preset manager has no browser controller.
    static PresetBrowserResultList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                           DeclarativeUI::SShared& context, IPresetManager* presetManager);
    // Makes the list visible and gives it the keyboard focus.
    void ShowAndFocus();
    // While recommendations are on, the first row whose preset key is the key of the preset manager's current
    // preset file; -1 otherwise, and whenever a piece is missing.
    int GetRecommendedRow() const override;
};

// The browser's search bar: a search reaches the controller's list query, and the typed text's matching
// type, subtype, style and bank names show in the search result dialog under the bar; Return applies the
// highlighted one as a filter, or confirms the text search.
class SmartSearchBarPresetBrowser : public SmartSearchBar
{
public:
    SmartSearchBarPresetBrowser(const std::string& name, const TextBoxAttributes& attributes);
    ~SmartSearchBarPresetBrowser() override;
    // Takes the preset manager's browser controller; throws std::runtime_error when there is none yet.
    static SmartSearchBarPresetBrowser* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                               DeclarativeUI::SShared& context, IPresetManager* manager);
    void SetController(PresetBrowserController* controller) { mController = controller; }
    // Takes the required "SearchResultDialog" (missing or of another class: CException) and puts it above
    // everything in the root; takes the controller's active filters.
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void OnDelayedSearch() override;
    void OnReturnSearch() override { ValidateSearch(); }

    // The dialog shows the results for the text (closed for an empty text).
    void UpdateSearch();
    void ValidateSearch();
    // Applies the result as a filter; false for an index that names no result.
    bool ApplyResult(int index);
    // The names the active-filters strip shows; "Currently no active filters." without the strip.
    std::string GetActiveFiltersText() const;

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    bool keyPressed(const juce::KeyPress& key) override { return keyPressed(key, nullptr); }
    // The editor's accessible title tells the filters and what Return does.
    void UpdateEditorTitle() override;
    void focusGained(FocusChangeType cause) override;
    // Editing starting in the bar's own editor refreshes the suggestions.
    void focusLost(FocusChangeType cause) override;
    // A press on a bar holding text shows its suggestions again.
    void mouseDown(const juce::MouseEvent& e) override;
    // Escape closes the suggestions, then puts the previous text back.
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    // The browser's result list was clicked: true closes the suggestions; the flag makes the next focus
    // loss of the editor validate its text.
    void OnResultListClicked(bool clicked);

private:
    // The controller's active-filters strip: the one taken after the GUI was built, else the controller's
    // browser view's; null without either.
    SimpleFilledComponent* ActiveFilters() const;

    PresetBrowserController* mController = nullptr;
    juce::Component::SafePointer<SearchResultDialog> mDialog;
    // Closes the suggestions (a child of the root, not of the browser) when the bar stops showing.
    std::unique_ptr<juce::ComponentMovementWatcher> mShowingWatcher;
    juce::Component::SafePointer<SimpleFilledComponent> mActiveFilters;
    juce::Component* mRoot = nullptr;
    bool mWarned = false;
    bool mInKeyHandling = false;
    DeclarativeUI::Signal<void()> mFilterValidatedVoid;
    DeclarativeUI::Signal<void(int32_t)> mFilterValidated;
    DeclarativeUI::Signal<void()> mDeleteKeyPressed;
};

class PresetBrowser : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::ISmartComponentListener,
                      public PresetBrowserResultList::IListener,
                      public PresetsResultListHeader::IListener,
                      public IPresetBrowserView
{
public:
    // Throws std::runtime_error when the preset manager has no browser controller.
    PresetBrowser(const std::string& name, IPresetManager* presetManager);
    ~PresetBrowser() override;

    void UpdateAfterChildrenLoading() override;
    // The "filter_button" refreshes the list; the clear-search button ends the search bar's editing and hands
    // the keyboard to the list; Escape on a filter panel closes the panels, focusing the filter button that
    // is on.
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool onEscapeKey(DeclarativeUI::SmartComponent* component) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    // The shared component whose "bg-image" shows the instrument picture.
    static constexpr const char* kInfoPictureComponent = "Info Beauty Shot";
    static constexpr const char* kInfoPicturePath = "__SHARED__/images/kx8_images/bmp/__SIZE__/instruments/Zorvek.png";

    void BuildResultRows(std::vector<SBrowserRow>& rows);
    // Selects the row of the preset manager's current preset (none for a playlist preset, or for one of a
    // pack the banks filter leaves out) and makes that row the model's current entry. Throws
    // std::runtime_error when the preset manager has no browser controller.
    void SyncResultListToCurrentPreset();
    virtual void OnResultListSelectionChanged();
    virtual void CloseAllPanels();
    virtual void ShowBanksPanel(bool show);
    // Shows the presets of one bank: the bank becomes the only selected one (or is deselected when it was),
    // the banks panel opens, its name and image are announced and the result list takes the focus.
    void SelectPackInBrowser(const std::string& packName, bool closePanels);
    void ShowMissingFilesWarning();
    // Opens the product information's "ResourcesUrl" (an http(s) address only); nothing without one.
    void OpenReinstallPage();

    // ---- what the result list's header and its hearts report ----
    // The third column shows (and sorts by) the alternative: 0 designer, 1 bank, 2 instrument.
    // The three choices are kept as preferences of the preset manager.
    static constexpr const char* kThirdColumnPreference = "Pref_presetbrowserresultlist_column2_type";
    static constexpr const char* kFavoritesPreference = "Pref_presetbrowserresultlist_favorites";
    static constexpr const char* kFeaturedPreference = "Pref_presetbrowserresultlist_featured";
    void OnColumnChoiceChanged(int column, int alternative, bool byUser);
    void OnColumnOptionChosen(std::int32_t column, std::int32_t option, bool byUser) override
    {
        OnColumnChoiceChanged(column, option, byUser);
    }
    void OnSortChanged(std::int32_t column, std::int32_t alternative, bool ascending) override;
    void OnFavoritesFirstToggled(bool on, bool byUser) override;
    void OnFeaturedToggled(bool on, bool byUser) override;
    // Rows whose liked flag the user switched, with their new state; a row is stored as liked only when its
    // file was written.
    void OnRowsLiked(const std::map<int, SBrowserRow>& rows) override;
    PresetBrowserResultListHeader* GetResultListHeader() const { return mResultListHeader; }

    PresetBrowserResultList* GetResultList() const { return mResultList; }
    PresetBrowserController* GetController() const { return mController; }

    // ---- ResultList::IListener ----
    void OnListRowClicked(std::int32_t row, std::int32_t clickType) override;
    void OnListDeleteRequested(const std::vector<std::int32_t>&) override {}
    void OnListSelectionChanged(const std::vector<std::int32_t>&) override { OnResultListSelectionChanged(); }
    void OnListHoveredRowChanged(std::int32_t) override {}

    // ---- IPresetBrowserView ----
    ISmartFilledView* FindFilterView(const std::string& name) override;
    IActiveFiltersView* FindActiveFilters() override;
    int GetSelectedRowCount() override;
    void ShowResultRows() override;
    void SelectCurrentRow() override { SyncResultListToCurrentPreset(); }
    void DropMultipleSelection() override;
    void CloseFilterPanels() override { CloseAllPanels(); }
    // "ShowHideResultButton" with whether the grid or the animated filter panel is showing.
    void RefreshFilterPanelState() override;
    void ShowPreviewPanel(SmartFilledController*, int, int, const std::string&, const std::string&, const std::string&,
                          const std::string&, float, bool, bool) override
    {
    }
    void EmitSignal(const std::string& name, bool value) override;
    void EmitTextSignal(const std::string& name, const std::string& text) override;
    void EmitIntSignal(const std::string& name, int32_t value) override;
    void EmitVoidSignal(const std::string& name) override;
    void ResetSearchBar() override;
    void OnFiltersCleared() override {}
    void SelectRow(int index, bool scroll) override;
    // The result list highlights, and scrolls to, the model's highlighted row.
    void ShowHighlightedRow(float fraction) override;
    void RefreshResultList() override { ShowResultRows(); }
    std::vector<int> GetSelectedRows() override;
    void SetRowLiked(int64_t key, bool liked) override;
    SmartSearchBar* GetSearchBar() override { return mSearchBar; }
    void FocusResultList() override;
    void ScrollResultListToTop() override;
    void OnSwitchedToFilterMode() override;
    void OnThirdColumnRestored(int alternative) override { mThirdColumn = alternative; }
    bool IsAllSoundsTabActive() override;
    bool IsLikedTabActive() override;
    void OpenExplorePage() override;
    void OpenLikedPage() override;
    juce::Component* GetCategoryView(int category) override;
    // The home tab is on and the home panel is showing.
    bool IsHomePanelShown() const;

    // ---- what the slots do ----
    void ClearAllFilters();
    void UpdateSearchBar();
    void ToggleUserMode(bool on);
    void HandleTabSwitch(int tab);
    // One of the six filter lists (0 variations, 1 types, 2 characteristics, 3 banks, 4 designers, 5 artists).
    void SetFilterVisible(int list, bool visible);
    void SetCurrentTag(const std::string& name);
    void FocusSearchBar(bool selectAll);
    // Skips the next search-bar focus (the home panel opened the explore page).
    bool mSkipNextSearchBarFocus = false;

    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

private:
    // The preset manager's browser controller; throws std::runtime_error when it has none.
    // No pack is selected in the banks filter, or this one is.
    bool IsPackShownByBanksFilter(const std::string& pack) const;
    void Bind();
    template <class T>
    T* Child(const std::string& name)
    {
        return dynamic_cast<T*>(FindChild(name, true));
    }

    IPresetManager* mPresetManager = nullptr;
    PresetBrowserController* mController = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    void StorePreference(const char* key, float value);
    void ShowResultCount(int selected);

    bool IsOn(ButtonBase* button) const;
    SmartFilledController* FilterList(int list) const;
    // None of the six filter lists computes matching names any more; the lists refresh.
    void ClearMatchingFlags();

    PresetBrowserResultList* mResultList = nullptr;
    PresetBrowserResultListHeader* mResultListHeader = nullptr;
    ButtonBase* mResultMessageButton = nullptr;
    ButtonBase* mLikedSoundsButton = nullptr;
    ButtonBase* mAllSoundsButton = nullptr;
    ButtonBase* mSoundBanksButton = nullptr;
    ButtonBase* mHomePageButton = nullptr;
    DeclarativeUI::SmartComponent* mHomePanel = nullptr;
    ButtonBase* mUserFilterButton = nullptr;
    DeclarativeUI::SmartComponent* mFilterButton = nullptr;
    DeclarativeUI::SmartComponent* mSortButton = nullptr;
    DeclarativeUI::SmartComponent* mClearSearchButton = nullptr;
    DeclarativeUI::SmartComponent* mGridFilterPanel = nullptr;
    DeclarativeUI::SmartComponent* mAnimatedFilterPanel = nullptr;
    DeclarativeUI::SmartComponent* mCurrentTagTitle = nullptr;
    std::vector<ButtonBase*> mFilterButtons;
    SmartSearchBarPresetBrowser* mSearchBar = nullptr;
    bool mBound = false;
    int mThirdColumn = 0;
    bool mEmittingSelectionChange = false;
    std::vector<std::pair<std::string, std::unique_ptr<DeclarativeUI::Signal<void(int32_t)>>>> mIntSignals;
    std::vector<std::pair<std::string, std::unique_ptr<DeclarativeUI::Signal<void()>>>> mVoidSignals;
    std::vector<std::pair<std::string, std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>>>> mTextSignals;
    DeclarativeUI::Signal<void()> mCloseFilterPanels;
    DeclarativeUI::Signal<void()> mResultListSelectionChanged;
    DeclarativeUI::Signal<void(const std::string&, int32_t)> mNewPresetToDisplay;
};
} // namespace JuceVelmoraLib
