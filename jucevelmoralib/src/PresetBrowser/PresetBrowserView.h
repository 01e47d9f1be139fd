#pragma once

// The preset browser window: it binds its named children to the browser controller, shows the controller's
// result entries as rows of its result list, keeps the list's selection on the current preset, loads the
// preset of a clicked row, runs the search typed into its search bar, and opens and closes its panels.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/PresetBrowser/DropPresetComponent.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledView.h"
#include "jucevelmoralib/src/PresetBrowser/SmartSearchBar.h"
#include "jucevelmoralib/src/widgets/lists/ResultList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
class MessagePopup;
class PresetBrowserController;
class Button;

// One row of the browser's result list.
struct SBrowserRow
{
    std::string mName;
    std::string mType;
    std::string mThird;
    std::string mFilePath;
    int64_t mKey = 0;
    bool mTwoParts = false;
    bool mLiked = false;
    bool mEnabled = true;
    bool mFeatured = false;
    bool mSelectable = true;
    std::string Text(std::int32_t column) const
    {
        return column == 0 ? mName : column == 1 ? mType : column == 2 ? mThird : std::string();
    }
};

class PresetBrowserResultList : public ResultList, public SRows<SBrowserRow>, public IPresetDragSource
{
public:
    std::string GetDraggedPresetPath() const override;
    std::vector<std::string> GetDraggedPresets() const override;
    int GetDraggedCount() const override { return static_cast<int>(GetDraggedRows().size()); }
    PresetBrowserResultList(const std::string& name, const ResultListStyle& style);
    static PresetBrowserResultList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                           DeclarativeUI::SShared& context);
    using SRows<SBrowserRow>::GetText;
    void SetRows(std::vector<SBrowserRow> rows);
    const std::vector<SBrowserRow>& GetRows() const { return mRows; }
    std::vector<SBrowserRow>& MutableRows() { return mRows; }
    void OnRowsChanged() override;
    // The rows, then the featured glyph beside the name and the heart of liked (or hovered) rows.
    void PaintComponent(juce::Graphics& g) override;
    // The centre of the heart column and the featured glyph's square of a row.
    float HeartCentreX() const;
    juce::Rectangle<float> FeaturedSquare(std::int32_t row) const;
    // Pixels from the right end of the name column to the centre of the featured glyph, at scale 1.
    float mFeaturedOffset = 40.0f;
    // Makes the list visible and gives it the keyboard focus.
    void ShowAndFocus();
};

// The browser's search bar: a search reaches the controller's list query.
class SmartSearchBarPresetBrowser : public SmartSearchBar
{
public:
    using SmartSearchBar::SmartSearchBar;
    static SmartSearchBarPresetBrowser* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                               DeclarativeUI::SShared& context);
    void SetController(PresetBrowserController* controller) { mController = controller; }
    void OnDelayedSearch() override;

private:
    PresetBrowserController* mController = nullptr;
    bool mWarned = false;
};

class PresetBrowser : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::ISmartComponentListener,
                      public ResultList::IListener,
                      public IPresetBrowserView
{
public:
    // Throws std::runtime_error when the preset manager has no browser controller.
    PresetBrowser(const std::string& name, IPresetManager* presetManager);
    ~PresetBrowser() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;

    void BuildResultRows(std::vector<SBrowserRow>& rows);
    void SyncResultListToCurrentPreset();
    virtual void OnResultListSelectionChanged();
    virtual void CloseAllPanels();
    virtual void ShowBanksPanel(bool show);
    void ShowMissingFilesWarning();

    // ---- what the result list's header and its hearts report ----
    // The third column shows (and sorts by) the alternative: 0 designer, 1 bank, 2 instrument.
    void OnColumnChoiceChanged(int column, int alternative, bool byUser);
    void OnSortChanged(int column, int alternative, bool ascending);
    void OnFavoritesFirstToggled(bool on, bool byUser);
    void OnFeaturedToggled(bool on, bool byUser);
    // Rows whose liked flag the user switched, with their new state; a row is stored as liked only when its
    // file was written.
    void OnRowsLiked(const std::map<int, SBrowserRow>& rows);
    int GetThirdColumnChoice() const { return mThirdColumn; }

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
    void ShowPreviewPanel(SmartFilledController*, int, int, const std::string&, const std::string&,
                          const std::string&, const std::string&, float, bool, bool) override
    {
    }
    void EmitSignal(const std::string& name, bool value) override;
    void ResetSearchBar() override;
    void OnFiltersCleared() override {}
    void SelectRow(int index, bool scroll) override;
    void RefreshResultList() override { ShowResultRows(); }
    std::vector<int> GetSelectedRows() override;
    void SetRowLiked(int64_t key, bool liked) override;
    SmartSearchBar* GetSearchBar() override { return mSearchBar; }
    void FocusResultList() override;

    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

private:
    void Bind();
    template <class T>
    T* Child(const std::string& name)
    {
        return dynamic_cast<T*>(FindChild(name, true));
    }

    IPresetManager* mPresetManager = nullptr;
    PresetBrowserController* mController = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    PresetBrowserResultList* mResultList = nullptr;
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
