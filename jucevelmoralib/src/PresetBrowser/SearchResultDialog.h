#pragma once

// The drop-down under the browser's search bar, "search-result-dialog": for the typed text it asks the
// database for the type, subtype, style and bank names that contain it (a few of each, their LIKE operands
// bound and escaped), shows each as a small result in its category's row, moves a highlight over them with
// the arrow keys and turns a chosen one into a filter through the search bar.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class IPresetManager;
class PresetBrowserController;
class SmartSearchBarPresetBrowser;

// The rows of the dialog, in order; only Type, Subtype, Style and Bank are searched.
enum class SearchCategory : int
{
    Instrument = 0,
    Type = 1,
    Subtype = 2,
    Style = 3,
    Bank = 4,
    Designer = 5,
    Artist = 6,
};

// One suggestion: its category, the matched name, and the controller whose filter list it selects.
struct FilterResult
{
    SearchCategory category = SearchCategory::Type;
    std::string name;
    PresetBrowserController* controller = nullptr;
    // Selects the name in the category's filter list; throws std::runtime_error "Filter callback not found"
    // for a category without a list.
    void Apply() const;
};

class SearchResultComponent : public DeclarativeUI::SmartComponent
{
public:
    SearchResultComponent(FilterResult result, int index, SmartSearchBarPresetBrowser* owner);
    void mouseDown(const juce::MouseEvent& e) override;
    // What a click does: the owner bar applies this result.
    void Click();
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // A button to screen readers; its press is a click.
    class SearchResultComponentAH : public SmartComponentAH
    {
    public:
        explicit SearchResultComponentAH(SearchResultComponent& component);
        void Press() override;

    private:
        SearchResultComponent& mResultComponent;
    };
    const FilterResult& GetResult() const { return mResult; }
    int GetIndex() const { return mIndex; }
    juce::Colour mHighlightColour {0u};
    bool mHasHighlightColour = false;

private:
    FilterResult mResult;
    int mIndex = 0;
    // A press after the bar was destroyed applies nothing.
    juce::Component::SafePointer<SmartSearchBarPresetBrowser> mOwner;
};

class SearchResultDialog : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kCategoryCount = 7;

    // Throws std::runtime_error without a browser controller.
    SearchResultDialog(const std::string& name, PresetBrowserController* controller);
    static SearchResultDialog* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                      DeclarativeUI::SShared& context, IPresetManager* manager);

    // Binds the rows; throws std::runtime_error when a container or a zone is missing.
    void UpdateAfterChildrenLoading() override;
    // Checks that every category has its row of results.
    void InitAfterAllGUILoaded(BasicShared& context) override;
    // The result container of the category's row; throws std::runtime_error for a category without one.
    DeclarativeUI::SmartComponent* GetResultContainer(int category) const;
    // The colour of a result's own highlight: each of red, green and blue c becomes 255 - (255 - c) x 0.71428573,
    // alpha kept.
    static juce::Colour LightenedColour(juce::Colour colour);

    // The results for the text, placed under (x, y) with the width; closes when nothing matches.
    void Search(const std::string& text, int x, int y, int width);
    void Close();
    bool IsOpen() const { return mVisible; }
    void SelectNextResult();
    void SelectPreviousResult();
    void SelectNextRow();
    void SelectPreviousRow();
    std::optional<SearchCategory> GetHighlightedCategory() const;
    void RefreshResultColours();
    // The highlighted result's index; -1 clears the highlight.
    void SetHighlight(int index);
    int GetHighlight() const { return mHighlight ? *mHighlight : -1; }
    const std::vector<SearchResultComponent*>& GetResults() const { return mResults; }
    DeclarativeUI::SmartComponent* GetZone(SearchCategory category) const
    {
        return mZones[static_cast<size_t>(category)];
    }
    int GetVisibleZoneCount() const { return mVisibleZoneCount; }
    void SetOwner(SmartSearchBarPresetBrowser* owner);

    void Hide() override;
    void LayoutChildren() override;
    void focusLost(FocusChangeType cause) override;
    bool keyPressed(const juce::KeyPress& key) override;

    juce::Colour mItemBackground {0u};
    juce::Colour mItemText {0u};
    juce::Colour mItemTextActive {0u};
    int mSearchResultWidth = 0;

private:
    void QueryCategory(SearchCategory category, const std::string& pattern, std::vector<FilterResult>& out);
    int RowOf(int index) const;
    void FocusHighlighted();

    PresetBrowserController* mController = nullptr;
    juce::Component::SafePointer<SmartSearchBarPresetBrowser> mOwner;
    std::array<DeclarativeUI::SmartComponent*, kCategoryCount> mContainers {};
    std::array<DeclarativeUI::SmartComponent*, kCategoryCount> mZones {};
    std::array<int, kCategoryCount> mCounts {};
    std::vector<SearchResultComponent*> mResults;
    std::optional<int> mHighlight;
    bool mVisible = false;
    int mVisibleZoneCount = 0;
};
} // namespace JuceVelmoraLib
