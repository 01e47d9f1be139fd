#pragma once

// The column header above a result list: an optional title band and one caption per column. A column sorts
// through its sort button or its caption component (an up or down caret shows the direction), and switches
// its option through a menu on its selection button; every choice goes to the header's listeners, which sort
// or filter the rows.

#include "jucevelmoralib/src/widgets/lists/ResultList.h"

#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ResultListHeader : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    // The icon-font carets of the sort direction.
    static constexpr const char* kCaretUp = "\xEF\x83\x98";
    static constexpr const char* kCaretDown = "\xEF\x83\x97";

    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnColumnOptionChosen(std::int32_t column, std::int32_t option, bool flag) = 0;
        virtual void OnSortChanged(std::int32_t column, std::int32_t option, bool ascending) = 0;
    };

    ResultListHeader(const std::string& name, const ResultListStyle& style);
    ~ResultListHeader() override;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    void SelectColumn(std::uint64_t column);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintComponent(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    std::uint64_t GetSelectedColumn() const { return mSelectedColumn; }
    bool IsLoaded() const { return mLoaded; }
    // The text colour of a column's caption: the component's for the selected column, grey for the others.
    juce::Colour ColumnColour(std::uint64_t column) const;

    std::vector<ResultListColumn> mColumns;
    std::string mTitle;
    std::string mSubtitle;
    juce::Colour mTitleColour;
    juce::Colour mTextActiveColour;

protected:
    // Calls every listener still registered when its turn comes.
    template <class Call>
    void Notify(Call&& call);

    std::set<IListener*> mListeners;
    float mPaddingX = 0.0f;

private:
    void ToggleDirection(ResultListColumn& column);
    void ShowOptionsMenu(std::uint64_t index);
    void ApplyOptionChoice(std::uint64_t index, int item);

    bool mLoaded = false;
    bool mDisplayTitle = true;
    juce::Colour mHeaderColour;
    juce::Colour mBarColour;
    juce::Colour mTextGreyColour;
    std::string mTitleFontName;
    std::string mFontName;
    float mTitleFontSize = 0.0f;
    float mFontSize = 0.0f;
    std::uint64_t mSelectedColumn = 0;
};

template <class Call>
void ResultListHeader::Notify(Call&& call)
{
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            call(*listener);
}
} // namespace JuceVelmoraLib
