/*
 * Rebuilds the suggestion panel on each search and keeps one flat list of results that the mouse,
 * the arrow keys and the colouring share. Search queries the categories in row order, places the
 * names that fit into their rows' containers and shows only the zones that received a result. The
 * containers own the result components; mResults holds plain pointers to them, mCounts tells how
 * many belong to each row, and mHighlight is an index into the list. UpdateAfterChildrenLoading
 * must bind the rows before Search runs, and SetOwner must come first too, because each result
 * takes the owner when it is made.
 */
#include "jucevelmoralib/src/PresetBrowser/SearchResultDialog.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserUtils.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";
constexpr int kSpacing = 10;
constexpr int kWidthBase = 30;
constexpr int kWidthPerCharacter = 16;
constexpr int kResultHeight = 45;
constexpr float kFontHeight = 28.0f;
constexpr int kCornerSize = 10;
constexpr int kDialogCorners = 2;
constexpr int kResultCorners = 15;
constexpr int kCentred = 36;
// The flex item's align-self: centre.
constexpr int kAlignCentre = 3;

// Ties a searched row to the table and column its names come from, the most names to fetch, the
// word used in the result's spoken title, and the category under which the active filters record
// the same choice.
struct CategoryQuery
{
    SearchCategory category;
    const char* table;
    const char* column;
    int limit;
    const char* word;
    FilterCategory activeCategory;
};

// The entries must stay in ascending SearchCategory order. Search appends results in this order,
// and RowOf finds a result's row by adding up the counts from row 0, so a swapped pair would
// assign results to the wrong rows.
const std::array<CategoryQuery, 4>& Queries()
{
    static const std::array<CategoryQuery, 4> queries {{
        {SearchCategory::Type, "Types_V2", "type_v2", 3, "type", FilterCategories::Type},
        {SearchCategory::Subtype, "Subtypes_V2", "subtype_v2", 2, "sub-type", FilterCategories::Subtype},
        {SearchCategory::Style, "Characteristics", "characteristic_key", 3, "style", FilterCategories::Characteristic},
        {SearchCategory::Bank, "Packs", "pack", 2, "bank", FilterCategories::Bank},
    }};
    return queries;
}

// Gives nullptr for Instrument, Designer and Artist, which have no query. Search uses the returned
// pointer unchecked because its candidates come from Queries() themselves.
const CategoryQuery* QueryOf(SearchCategory category)
{
    for (const CategoryQuery& query : Queries())
        if (query.category == category)
            return &query;
    return nullptr;
}

// The position in this array is the SearchCategory value, so the order must follow the enum. The
// first name of a pair is the container that holds the results, the second the zone that is shown
// or hidden as a whole.
const std::array<std::pair<const char*, const char*>, SearchResultDialog::kCategoryCount>& RowNames()
{
    static const std::array<std::pair<const char*, const char*>, SearchResultDialog::kCategoryCount> names {{
        {"Instrument Filter Result", "Instrument Filter Zone"},
        {"Type Filter Result", "Type Filter Zone"},
        {"Subtype Filter Result", "Subtype Filter Zone"},
        {"Style Filter Result", "Style Filter Zone"},
        {"Banks Filter Result", "Banks Filter Zone"},
        {"Designer Filter Result", "Designer Filter Zone"},
        {"Artist Filter Result", "Artist Filter Zone"},
    }};
    return names;
}

// JUCE treats Command as Ctrl except on Apple systems, where it is a separate key; testing both
// covers either case.
bool NoModifier(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
}
} // namespace

void FilterResult::Apply() const
{
    // Tested before the category, so a result without a controller does nothing even where the
    // switch would throw.
    if (controller == nullptr)
        return;
    switch (category)
    {
    case SearchCategory::Type: controller->GetTypesList().ToggleItem(name, true, true); return;
    case SearchCategory::Subtype: controller->GetSubtypesList().ToggleItem(name, true, true); return;
    case SearchCategory::Style: controller->GetCharacteristicsList().ToggleItem(name, true, true); return;
    case SearchCategory::Bank: controller->GetPacksList().ToggleItem(name, true, true); return;
    default: throw std::runtime_error("Filter callback not found");
    }
}

// The base class is initialised before the members, so the component name can still read the
// result before mResult takes it by move. The body has to use mResult, as the parameter has been
// emptied by then.
SearchResultComponent::SearchResultComponent(FilterResult result, int index, SmartSearchBarPresetBrowser* owner)
    : SmartComponent(FilterCategoryName(static_cast<unsigned>(result.category)) + " " + result.name + " Filter Result"),
      mResult(std::move(result)), mIndex(index), mOwner(owner)
{
    SetText(mResult.name);
    setWantsKeyboardFocus(true);
}

// Results already placed keep the owner they were made with; a new owner reaches them only through
// the next Search.
void SearchResultDialog::SetOwner(SmartSearchBarPresetBrowser* owner)
{
    mOwner = owner;
}

void SearchResultComponent::mouseDown(const juce::MouseEvent&)
{
    Guarded("SearchResultComponent::mouseDown", [this] { Click(); });
}

// Only the index travels to the bar, so it must match the result's position in the dialog's
// current list. Search guarantees this by numbering each result with the list's size just before
// appending it.
void SearchResultComponent::Click()
{
    if (mOwner != nullptr)
        mOwner->ApplyResult(mIndex);
}

std::unique_ptr<juce::AccessibilityHandler> SearchResultComponent::createAccessibilityHandler()
{
    return std::make_unique<SearchResultComponentAH>(*this);
}

SearchResultComponent::SearchResultComponentAH::SearchResultComponentAH(SearchResultComponent& component)
    : SmartComponentAH(component, juce::AccessibilityRole::button), mResultComponent(component)
{
}

void SearchResultComponent::SearchResultComponentAH::Press()
{
    mResultComponent.Guarded("SearchResultComponent::Press", [this] { mResultComponent.Click(); });
}

SearchResultDialog::SearchResultDialog(const std::string& name, PresetBrowserController* controller)
    : SmartComponent(name), mController(controller)
{
    // Refusing a null controller here lets the search and the colouring use mController without a
    // test.
    if (mController == nullptr)
        throw std::runtime_error(kNoController);
    setVisible(false);
}

SearchResultDialog* SearchResultDialog::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                               DeclarativeUI::SShared& context, IPresetManager* manager)
{
    // A missing manager and a controller of another type both end as null, which the constructor
    // turns into an exception.
    auto* controller = manager ? dynamic_cast<PresetBrowserController*>(manager->FindPresetBrowserController())
                               : nullptr;
    // Held by a unique_ptr while the attributes are read, so an exception from one of them frees
    // the dialog; release() then hands it to the caller.
    auto dialog = std::make_unique<SearchResultDialog>(name, controller);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto colour = [&](const char* attribute, juce::Colour& out) {
        if (const auto* found = XMLUtils::FindAttribute(attribute, element, style))
            out = AColour::GetColourFromAttribute(found, context);
    };
    colour("item-bg-color", dialog->mItemBackground);
    colour("item-text-color", dialog->mItemText);
    colour("item-text-color-active", dialog->mItemTextActive);
    // Zero stands for no fixed width: Search then uses the width passed to it.
    dialog->mSearchResultWidth = static_cast<int>(XMLUtils::GetOptionalAttributeWithMax<double>(
        "search-result-width", element, style, 0.0, context.mDoubleConstants, 1.0e9));
    return dialog.release();
}

// Later code uses the containers and zones without null tests, so a layout lacking one of them has
// to fail here.
void SearchResultDialog::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (size_t i = 0; i < RowNames().size(); ++i)
    {
        mContainers[i] = FindChild(RowNames()[i].first, true);
        mZones[i] = FindChild(RowNames()[i].second, true);
    }
    for (auto* container : mContainers)
        if (container == nullptr)
            throw std::runtime_error("SearchResultDialog not all mandatory Results component have been found.");
    for (auto* zone : mZones)
        if (zone == nullptr)
            throw std::runtime_error("SearchResultDialog not all mandatory Zones component have been found.");
    for (size_t i = 0; i < mContainers.size(); ++i)
    {
        // Rows refuse the keyboard focus so that it rests on a result, the search bar or the
        // dialog, not on the area between results.
        mContainers[i]->setWantsKeyboardFocus(false);
        mZones[i]->setWantsKeyboardFocus(false);
        mContainers[i]->SetBgColour(juce::Colour(0x00FFFFFFu));
    }
    // The panel rounds one corner (mask 2); its results round all four.
    SetRoundedCorners(kDialogCorners);
}

void SearchResultDialog::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Called for its exception alone; the returned container is not needed.
    for (int category = 0; category < kCategoryCount; ++category)
        GetResultContainer(category);
}

DeclarativeUI::SmartComponent* SearchResultDialog::GetResultContainer(int category) const
{
    if (category < 0 || category >= kCategoryCount || mContainers[static_cast<size_t>(category)] == nullptr)
        throw std::runtime_error("SearchResultDialog: given filter category (" + std::to_string(category) +
                                 ") does not match any result category");
    return mContainers[static_cast<size_t>(category)];
}

juce::Colour SearchResultDialog::LightenedColour(juce::Colour colour)
{
    // Shrinks the distance to white and cuts off the fraction: 0 becomes 72 (255 - 182.14), 155
    // becomes 183 (255 - 71.43), and 255 stays 255.
    const auto lighten = [](juce::uint8 c) {
        return static_cast<juce::uint8>(255.0f - static_cast<float>(255 - c) * 0.71428573f);
    };
    return juce::Colour(lighten(colour.getRed()), lighten(colour.getGreen()), lighten(colour.getBlue()),
                        colour.getAlpha());
}

void SearchResultDialog::QueryCategory(SearchCategory category, const std::string& pattern,
                                       std::vector<FilterResult>& out)
{
    const CategoryQuery* query = QueryOf(category);
    if (query == nullptr)
        return;
    SqlText sql = mController->BuildFilterNameSearchQuery(query->table, query->column, pattern);
    // The limit comes from the fixed table, not from the typed text, so it can be appended to the
    // statement as plain digits.
    sql += " LIMIT " + std::to_string(query->limit);
    mController->GetModel().GetDatabase().Execute(sql, [&](int columns, char** texts, char**) {
        if (columns > 0 && texts[0] != nullptr)
            out.push_back({category, texts[0], mController});
        return 0;
    });
}

void SearchResultDialog::Search(const std::string& text, int x, int y, int width)
{
    // Clearing the containers must go together with clearing mResults, whose pointers refer to the
    // old children. The counts and the highlight describe that old list as well and are reset with
    // it.
    for (auto* container : mContainers)
        container->ClearNamedChildren();
    mResults.clear();
    mCounts.fill(0);
    mHighlight.reset();
    // The Instrument zone's height serves as the height of every row, although no result is ever
    // placed in that row.
    const int rowHeight = mZones[static_cast<size_t>(SearchCategory::Instrument)]->getHeight();
    const float scale = GetScaleFactor();
    // A configured width is at scale 1 and gets multiplied, so 600 at scale 1.5 gives 900; the
    // width passed in is taken as real pixels.
    const int dialogWidth = mSearchResultWidth != 0 ? static_cast<int>(static_cast<float>(mSearchResultWidth) * scale)
                                                    : width;
    setBounds(x, y, dialogWidth, getHeight());

    const std::string pattern = PresetBrowserController::MakeLikePattern(text);
    // Holds at most ten names, the sum of the four limits (3 + 2 + 3 + 2), already grouped by row.
    std::vector<FilterResult> candidates;
    for (const CategoryQuery& query : Queries())
        QueryCategory(query.category, pattern, candidates);

    std::array<int, kCategoryCount> rightEdges {};
    for (FilterResult& candidate : candidates)
    {
        const size_t row = static_cast<size_t>(candidate.category);
        DeclarativeUI::SmartComponent* container = mContainers[row];
        // An estimate from the name's length in bytes, not a measured text width: "Bass" gives 30
        // + 16 x 4 = 94. A name with multi-byte UTF-8 characters therefore gets a wider box.
        const int w = kWidthBase + kWidthPerCharacter * static_cast<int>(candidate.name.size());
        // The first result of a row is placed however wide it is. A later one needs room for
        // itself and the gap: at scale 1, with the last edge at 200 and a width of 190, the
        // container must be wider than 400. A name that fails is skipped, not the rest of the row,
        // so a shorter one after it may still fit.
        if (mCounts[row] > 0 && !(static_cast<float>(rightEdges[row]) + scale * static_cast<float>(w + kSpacing) <
                                  static_cast<float>(container->getWidth())))
            continue;
        const std::string word = QueryOf(candidate.category)->word;
        const std::string title = "Filter by " + word + " : " + candidate.name + ". Press Enter to add this filter";
        // The candidate is moved from here, so its row, width and title had to be worked out
        // above.
        auto result = std::make_unique<SearchResultComponent>(std::move(candidate), static_cast<int>(mResults.size()),
                                                              mOwner.getComponent());
        result->mHighlightColour = LightenedColour(Background().GetColour());
        result->mHasHighlightColour = true;
        // The container's flex row places the results: centred across, a gap after each, never narrower
        // than their text.
        result->mFlexItem.mAlignSelf = kAlignCentre;
        result->mFlexItem.mMarginRight = kSpacing;
        result->mFlexItem.mMaxHeight = kResultHeight;
        result->mFlexItem.mMinWidth = w;
        result->setBounds(0, 0, w, kResultHeight);
        result->TextElement().SetJustification(kCentred);
        result->SetRoundedCorners(kResultCorners);
        result->SetBgColour(mItemBackground);
        result->SetTextColour(mItemText);
        juce::Font font = container->TextElement().GetFont();
        font.setHeight(kFontHeight * scale);
        result->SetFont(font, true);
        result->setTitle(juce::String::fromUTF8(title.c_str()));
        // A placed result takes the dialog's own hover colour as its highlight, or none when the dialog has none.
        const FilledDrawable& hover = GetHoverDrawable().Background();
        result->mHasHighlightColour = hover.HasOwnColour() && hover.GetColour().getARGB() != kUnsetColour;
        result->mHighlightColour = result->mHasHighlightColour ? hover.GetColour() : juce::Colour(kUnsetColour);
        ++mCounts[row];
        SearchResultComponent* placed = result.get();
        container->addAndMakeVisible(placed);
        // Stored against the result's own scale, which it has from its container now.
        placed->SetRoundedCornersSize(static_cast<float>(kCornerSize) * scale);
        container->AddNamedChild(result.release());
        mResults.push_back(placed);
        // Laid out after each addition because the next fit test needs this result's real right
        // edge.
        container->LayoutChildren();
        rightEdges[row] = placed->getRight();
    }

    mVisibleZoneCount = 0;
    for (size_t i = 0; i < mZones.size(); ++i)
    {
        mZones[i]->setVisible(mCounts[i] > 0);
        mVisibleZoneCount += mCounts[i] > 0 ? 1 : 0;
    }
    if (mVisibleZoneCount > 0)
    {
        // Two matching rows of height 50 give a panel of 100. The size is settled before the panel
        // is shown because LayoutChildren closes it: a layout triggered after setVisible would
        // hide it again.
        setSize(getWidth(), rowHeight * mVisibleZoneCount);
        RefreshResultColours();
        setVisible(true);
        // False leaves the keyboard focus where it is, so the user can go on typing in the search
        // bar.
        toFront(false);
        mVisible = true;
    }
    else
        Close();
    repaint();
}

void SearchResultDialog::Close()
{
    // RefreshResultColours leaves the text colour of the highlighted result alone, so it is set
    // back here. The results and the highlight index themselves survive closing.
    if (mHighlight && *mHighlight >= 0 && static_cast<size_t>(*mHighlight) < mResults.size())
        mResults[static_cast<size_t>(*mHighlight)]->SetTextColour(mItemText);
    setVisible(false);
    mVisible = false;
}

void SearchResultDialog::Hide()
{
    Close();
}

void SearchResultDialog::LayoutChildren()
{
    // The panel's place comes from Search's arguments, so a new layout drops it until the next
    // search.
    Close();
    SmartComponent::LayoutChildren();
}

void SearchResultDialog::focusLost(FocusChangeType)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus moving from the dialog to one of its own results is not a reason to close.
    if (focused == this || (focused != nullptr && isParentOf(focused)))
        return;
    // Close has to run before the highlight is cleared, since it uses the index to restore that
    // result's text colour.
    Close();
    mHighlight.reset();
    RefreshResultColours();
}

// Changes the colours only and leaves the keyboard focus alone, unlike the Select methods. An
// index past the end is stored as given and matches no result.
void SearchResultDialog::SetHighlight(int index)
{
    if (index < 0)
        mHighlight.reset();
    else
        mHighlight = index;
    RefreshResultColours();
}

// Adds up the counts until they pass the index. With two types, three styles and one bank, index 2
// passes the type row's end of 2 and falls in the style row, whose end is 5; index 6 gives -1. A
// negative index would yield row 0, so callers must check the sign first.
int SearchResultDialog::RowOf(int index) const
{
    int end = 0;
    for (int row = 0; row < kCategoryCount; ++row)
    {
        end += mCounts[static_cast<size_t>(row)];
        if (index < end)
            return row;
    }
    return -1;
}

std::optional<SearchCategory> SearchResultDialog::GetHighlightedCategory() const
{
    if (!mHighlight)
        return std::nullopt;
    const int row = RowOf(*mHighlight);
    if (row < 0)
        return std::nullopt;
    return static_cast<SearchCategory>(row);
}

void SearchResultDialog::RefreshResultColours()
{
    const auto& entries = mController->GetActiveFilters().GetEntries();
    for (SearchResultComponent* result : mResults)
    {
        // The highlight takes precedence over the active-filter colouring, and skipping the rest
        // keeps the result's present text colour.
        if (mHighlight && *mHighlight == result->GetIndex())
        {
            result->SetBgColour(result->mHasHighlightColour ? result->mHighlightColour : juce::Colour(0x00FFFFFFu));
            result->repaint();
            continue;
        }
        result->SetBgColour(mItemBackground);
        bool active = false;
        const CategoryQuery* query = QueryOf(result->GetResult().category);
        // Both category and name must agree, so an active type does not colour a bank of the same
        // name.
        for (const ActiveFilter& entry : entries)
            active = active || (query != nullptr && entry.category == query->activeCategory &&
                                entry.name == result->GetResult().name);
        result->SetTextColour(active ? mItemTextActive : mItemText);
        result->repaint();
    }
}

void SearchResultDialog::FocusHighlighted()
{
    // JUCE expects a component to be showing when it grabs the focus, hence the test; the colours
    // are refreshed even if no focus moves.
    if (mHighlight && *mHighlight >= 0 && static_cast<size_t>(*mHighlight) < mResults.size())
        if (mResults[static_cast<size_t>(*mHighlight)]->isShowing())
            mResults[static_cast<size_t>(*mHighlight)]->grabKeyboardFocus();
    RefreshResultColours();
}

// Without a highlight nothing is selected; SelectNextRow is the way into the list. The step runs
// on across row ends and passes over results reaching beyond the dialog's width, but stops at the
// last index whether or not that one fits.
void SearchResultDialog::SelectNextResult()
{
    if (mHighlight)
    {
        const int last = static_cast<int>(mResults.size()) - 1;
        int index = *mHighlight;
        while (index < last)
        {
            ++index;
            const SearchResultComponent* result = mResults[static_cast<size_t>(index)];
            if (result->getRight() <= getWidth())
                break;
        }
        mHighlight = index;
    }
    FocusHighlighted();
}

// Mirrors SelectNextResult and stops at index 0 at the latest, so the left arrow never leaves the
// list.
void SearchResultDialog::SelectPreviousResult()
{
    if (mHighlight)
    {
        int index = *mHighlight;
        while (index > 0)
        {
            --index;
            if (mResults[static_cast<size_t>(index)]->getRight() <= getWidth())
                break;
        }
        mHighlight = index;
    }
    FocusHighlighted();
}

// Enters the list at its first result, or goes to the first result of the next filled row. With
// three types and two styles, index 1 moves to 3; from 3, in the last row, it moves to the last
// result, 4.
void SearchResultDialog::SelectNextRow()
{
    if (mResults.empty())
        return;
    if (!mHighlight)
    {
        mHighlight = 0;
        FocusHighlighted();
        return;
    }
    const int last = static_cast<int>(mResults.size()) - 1;
    const int row = RowOf(*mHighlight);
    int index = *mHighlight;
    while (index < last && RowOf(index) == row)
        ++index;
    mHighlight = index;
    FocusHighlighted();
}

// Goes to the first result of the filled row above, or clears the highlight and gives the focus
// back to the search bar when there is none.
void SearchResultDialog::SelectPreviousRow()
{
    if (!mHighlight)
    {
        if (mOwner != nullptr && mOwner->isShowing())
            mOwner->grabKeyboardFocus();
        return;
    }
    const int row = RowOf(*mHighlight);
    int index = *mHighlight;
    // The sign is tested first because RowOf does not reject a negative index.
    while (index >= 0 && RowOf(index) == row)
        --index;
    if (index < 0)
    {
        mHighlight.reset();
        RefreshResultColours();
        if (mOwner != nullptr && mOwner->isShowing())
            mOwner->grabKeyboardFocus();
        return;
    }
    // The loop stopped on the last result of the row above, so its count leads back to the first.
    // With three types and two styles, index 4 walks down to 2, and 2 - 3 + 1 gives 0.
    const int first = index - mCounts[static_cast<size_t>(RowOf(index))] + 1;
    if (first < 0 || static_cast<size_t>(first) >= mResults.size())
    {
        mHighlight.reset();
        RefreshResultColours();
        return;
    }
    mHighlight = first;
    FocusHighlighted();
}

// JUCE offers a key to the focused component's parents when it leaves the key unused, so keys
// pressed on a result arrive here. Plain Tab goes to the base class, plain arrows move the
// highlight while the panel is open, and everything else goes to the search bar, so typing
// continues there.
bool SearchResultDialog::keyPressed(const juce::KeyPress& key)
{
    bool handled = false;
    Guarded("SearchResultDialog::keyPressed", [&] {
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::tabKey && NoModifier(key))
        {
            handled = SmartComponent::keyPressed(key);
            return;
        }
        if (NoModifier(key) && mVisible)
        {
            handled = true;
            if (code == juce::KeyPress::rightKey)
                SelectNextResult();
            else if (code == juce::KeyPress::leftKey)
                SelectPreviousResult();
            else if (code == juce::KeyPress::downKey)
                SelectNextRow();
            else if (code == juce::KeyPress::upKey)
                SelectPreviousRow();
            else
                handled = false;
            if (handled)
                return;
        }
        if (mOwner != nullptr)
            handled = mOwner->keyPressed(key);
    });
    return handled;
}
} // namespace JuceVelmoraLib
