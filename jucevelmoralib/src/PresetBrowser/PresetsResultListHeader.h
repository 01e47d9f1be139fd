#pragma once

// The column header above the browser's result list: NAME, TYPE and DESIGNER or BANK (or NAME and TYPE only),
// the favourites-first and featured-order buttons placed on the name column, and the count texts of the
// result ("12 presets ( 2 selected )", "Show results (12)").

#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/widgets/lists/ResultListHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Button;

class PresetsResultListHeader : public ResultListHeader
{
public:
    class IListener : public ResultListHeader::IListener
    {
    public:
        virtual void OnFavoritesFirstToggled(bool on, bool byUser) = 0;
        virtual void OnFeaturedToggled(bool on, bool byUser) = 0;
    };

    PresetsResultListHeader(const std::string& name, const ResultListStyle& style);
    ~PresetsResultListHeader() override;

    void SetColumnLayout(bool twoColumns);
    void SetResultCount(int selected, int results);
    // Back to sorting by name; the third column takes the alternative unless it is -1.
    void ResetSort(int alternative);
    void NotifyFavoritesFirst(bool on, bool byUser);
    void NotifyFeatured(bool on, bool byUser);
    // The count text of a result: "5 presets ( 2 selected )".
    static std::string CountText(int selected, int results);
    // The titles the third column offers for a product of the catalogue category: an effect has no bank choice.
    static std::vector<std::string> ThirdColumnTitles(int32_t productCategory);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    Button* GetFavoritesButton() const { return mFavoritesButton; }
    Button* GetFeaturedButton() const { return mFeaturedButton; }
    Button* GetRandomButton() const { return mRandomButton; }
    bool IsTwoColumns() const { return mTwoColumns; }

    // Pixels, at scale 1, from the right end of the name column to the centre of the featured button.
    int mFeaturedIconMiddleOffsetX = 40;

private:
    void PlaceButtons();

    bool mTwoColumns = false;
    Button* mFavoritesButton = nullptr;
    Button* mFeaturedButton = nullptr;
    Button* mRandomButton = nullptr;
    DeclarativeUI::Signal<void(const std::string&)> mNumSelectedText;
    DeclarativeUI::Signal<void(const std::string&)> mNumSelectedShowResultsText;
};

class PresetBrowserResultListHeader : public PresetsResultListHeader
{
public:
    using PresetsResultListHeader::PresetsResultListHeader;
    // "display-only-two-columns" and "featured-icon-middle-offset-x", from the element or its predefined style.
    static PresetBrowserResultListHeader* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                 DeclarativeUI::SShared& context);
};
} // namespace JuceVelmoraLib
