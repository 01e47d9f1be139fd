/*
 * Runs the header row above the preset results: its columns, the favorites and featured buttons,
 * the result count and the return to the default sort. Create reads the style and chooses the
 * column layout before the child buttons are bound in UpdateAfterChildrenLoading. The base class
 * keeps one list of listeners, and button clicks go only to those that also implement this class's
 * IListener. The count goes out as text through two named signals. Signal and listener calls may
 * delete the header, so SetResultCount and ResetSort check for that before going on.
 */
#include "jucevelmoralib/src/PresetBrowser/PresetsResultListHeader.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

namespace JuceVelmoraLib
{
namespace
{
// Values of JUCE justification flags: 33 is vertically centred (32) plus left (1), and 34 is the
// same with right (2).
constexpr std::int32_t kLeftCentred = 33;
constexpr std::int32_t kRightCentred = 34;

// Width and margin are fractions, not pixels. A column given several titles can switch between
// them, as the third one does.
ResultListColumn MakeColumn(std::vector<std::string> titles, float width, float margin, std::int32_t justification)
{
    ResultListColumn column;
    column.SetTitles(titles);
    column.mWidthFraction = width;
    column.mInsetFraction = margin;
    column.mJustification = justification;
    return column;
}

constexpr const char* kHeaderLocation = "Velmora::JuceVelmoraLib::PresetsResultListHeader::UpdateAfterChildrenLoading";
} // namespace

// Registers both count signals by name and starts with three columns; Create may switch to two
// afterwards.
PresetsResultListHeader::PresetsResultListHeader(const std::string& name, const ResultListStyle& style)
    : ResultListHeader(name, style)
{
    RegisterSignal<void(const std::string&)>("NumSelectedText", &mNumSelectedText);
    RegisterSignal<void(const std::string&)>("NumSelectedShowResultsText", &mNumSelectedShowResultsText);
    SetColumnLayout(false);
}

// The buttons are null if the children were never bound. Otherwise they hold a raw pointer to this
// header that has to be removed.
PresetsResultListHeader::~PresetsResultListHeader()
{
    if (mFavoritesButton != nullptr)
        mFavoritesButton->RemoveListener(this);
    if (mFeaturedButton != nullptr)
        mFeaturedButton->RemoveListener(this);
    DisconnectAll();
}

// Builds the columns anew, so the sort buttons, chosen titles and measured positions held in the
// old ones are lost. Create therefore calls it before the children are loaded.
void PresetsResultListHeader::SetColumnLayout(bool twoColumns)
{
    mTwoColumns = twoColumns;
    mColumns.clear();
    if (twoColumns)
    {
        mColumns.push_back(MakeColumn({"NAME"}, 0.61f, 0.07f, kLeftCentred));
        mColumns.push_back(MakeColumn({"TYPE"}, 0.42f, 0.08f, kRightCentred));
    }
    else
    {
        mColumns.push_back(MakeColumn({"NAME"}, 0.36f, 0.067f, kLeftCentred));
        mColumns.push_back(MakeColumn({"TYPE"}, 0.3f, 0.021f, kLeftCentred));
        // What the third column can show depends on the category of the running product, see
        // ThirdColumnTitles.
        mColumns.push_back(MakeColumn(ThirdColumnTitles(InstrumentCatalog::Get(InstrumentCatalog::ProductId).category),
                                      0.3f, 0.046f, kLeftCentred));
    }
}

// Favorites and featured buttons are required and a missing one throws; the random button may be
// absent. Clicks are followed only once both required buttons are found.
void PresetsResultListHeader::UpdateAfterChildrenLoading()
{
    ResultListHeader::UpdateAfterChildrenLoading();
    const std::string name = GetNameUtf8();
    mFavoritesButton = dynamic_cast<Button*>(FindChild(name + " Favorites Button", true));
    if (mFavoritesButton == nullptr)
        throw Velmora::CException("PRL component is missing : PRL Header Favorites Button", kHeaderLocation, 77);
    mFeaturedButton = dynamic_cast<Button*>(FindChild(name + " Featured Button", true));
    if (mFeaturedButton == nullptr)
        throw Velmora::CException("PRL component is missing : PRL Header Featured Button", kHeaderLocation, 83);
    mFavoritesButton->AddListener(this);
    mFeaturedButton->AddListener(this);
    PlaceButtons();
    mRandomButton = dynamic_cast<Button*>(FindChild(name + " Random", true));
}

// PlaceButtons reads the width and text position of the name column, so the base layout has to run
// first.
void PresetsResultListHeader::LayoutChildren()
{
    ResultListHeader::LayoutChildren();
    PlaceButtons();
}

// Moves both buttons sideways only and keeps their y. Positions are cut to whole pixels.
void PresetsResultListHeader::PlaceButtons()
{
    if (mColumns.empty())
        return;
    const float padX = static_cast<float>(getWidth()) * mPaddingX;
    const ResultListColumn& name = mColumns.front();
    if (mFeaturedButton != nullptr)
    {
        const int w = mFeaturedButton->getWidth();
        // Puts the middle of the button a scaled offset left of the right edge of the name column.
        // With padding 20, column width 144, button width 16, offset 10 and scale 1, x is 20 + 144
        // - 8 - 10 = 146, so the middle lies at 154, 10 before the edge at 164.
        const float x = padX + static_cast<float>(name.mWidth) - static_cast<float>(w) / 2.0f -
                        static_cast<float>(mFeaturedIconMiddleOffsetX) * GetScaleFactor();
        mFeaturedButton->setTopLeftPosition(static_cast<int>(x), mFeaturedButton->getY());
    }
    if (mFavoritesButton != nullptr)
    {
        const int w = mFavoritesButton->getWidth();
        // Centres the button in the gap between the column's left edge and its text. With padding
        // 20, a gap of 30 and a button 16 wide, x is 20 + 15 - 8 = 27.
        const float x = padX + static_cast<float>(name.mTextX - name.mX) / 2.0f - static_cast<float>(w) / 2.0f;
        mFavoritesButton->setTopLeftPosition(static_cast<int>(x), mFavoritesButton->getY());
    }
}

// Passes on the toggle state the clicked button has at this moment, marked as made by the user.
// Other clicks belong to the base class, and exceptions end here in the log.
void PresetsResultListHeader::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                      const juce::MouseEvent& e)
{
    try
    {
        if (component != nullptr && component == mFavoritesButton)
            NotifyFavoritesFirst(mFavoritesButton->GetToggleState(), true);
        else if (component != nullptr && component == mFeaturedButton)
            NotifyFeatured(mFeaturedButton->GetToggleState(), true);
        else
            ResultListHeader::onSmartComponentClicked(component, e);
    }
    catch (const std::exception& failure)
    {
        CLOG("gui", LogLevel::Error, "Result list header ", GetNameUtf8(), ": ", failure.what());
    }
}

// The list is typed for the base listener, so the cast picks out those that know about favorites
// and passes over the rest.
void PresetsResultListHeader::NotifyFavoritesFirst(bool on, bool byUser)
{
    Notify([&](ResultListHeader::IListener& l) {
        if (auto* listener = dynamic_cast<IListener*>(&l))
            listener->OnFavoritesFirstToggled(on, byUser);
    });
}

void PresetsResultListHeader::NotifyFeatured(bool on, bool byUser)
{
    Notify([&](ResultListHeader::IListener& l) {
        if (auto* listener = dynamic_cast<IListener*>(&l))
            listener->OnFeaturedToggled(on, byUser);
    });
}

// Effects products offer the designer only; others can switch the column between designer and
// bank.
std::vector<std::string> PresetsResultListHeader::ThirdColumnTitles(int32_t productCategory)
{
    if (productCategory == static_cast<int32_t>(InstrumentCategory::Effects))
        return {"DESIGNER"};
    return {"DESIGNER", "BANK"};
}

// The plural starts at 2 and the selection is mentioned from 2 on: 1 selected of 1 gives "1
// preset", 3 of 12 gives "12 presets ( 3 selected )", and no results give "0 preset".
std::string PresetsResultListHeader::CountText(int selected, int results)
{
    std::string text = std::to_string(results) + " preset" + (results >= 2 ? "s" : "");
    if (selected >= 2)
        text += " ( " + std::to_string(selected) + " selected )";
    return text;
}

// Sends the count to both signals; with 12 results the second one gets "Show results (12)",
// without the selection.
void PresetsResultListHeader::SetResultCount(int selected, int results)
{
    // A handler of either signal may delete this header, so members are used again only after a
    // test.
    const SafePointer<SmartComponent> self(this);
    mTitle = CountText(selected, results);
    mNumSelectedText(mTitle);
    if (self == nullptr)
        return;
    mNumSelectedShowResultsText("Show results (" + std::to_string(results) + ")");
    if (self != nullptr)
        repaint();
}

// Returns to sorting by the first column with the sort toggles off. An alternative of -1 leaves
// the title of the third column as it is; any other value also sets that title and tells the
// listeners.
void PresetsResultListHeader::ResetSort(int alternative)
{
    if (mColumns.size() < 2)
        return;
    for (size_t i = 0; i < 2; ++i)
    {
        ResultListColumn& column = mColumns[i];
        column.ShowFirstTitle();
        if (column.mSortButton != nullptr)
            column.mSortButton->SetToggleState(false);
    }
    const SafePointer<SmartComponent> self(this);
    if (alternative != -1 && mColumns.size() >= 3)
    {
        ResultListColumn& third = mColumns[2];
        // With the titles DESIGNER and BANK, alternative 1 shows BANK, while 2 or another value
        // outside the list shows the first title. That fallback needs a list with at least one
        // title.
        if (alternative >= 0 && static_cast<size_t>(alternative) < third.mOptions.size())
        {
            third.mOptionIndex = static_cast<std::uint64_t>(alternative);
            third.mTitle = third.mOptions[static_cast<size_t>(alternative)];
        }
        else
        {
            third.mOptionIndex = 0;
            third.mTitle = third.mOptions.front();
        }
        // A listener may delete the header in reply, hence the test before the columns are touched
        // again.
        Notify([&](ResultListHeader::IListener& l) { l.OnColumnOptionChosen(2, alternative, false); });
        if (self == nullptr)
            return;
    }
    if (!mTwoColumns && mColumns.size() >= 3 && mColumns[2].mSortButton != nullptr)
        mColumns[2].mSortButton->SetToggleState(false);
    // Comes last, when titles and toggles are already reset and the listeners have been told.
    SelectColumn(0);
    repaint();
}

// Hides the title and draws the header in the grey text colour, whatever the XML style says. The
// unique_ptr guards against exceptions while attributes are read; the caller owns the result.
PresetBrowserResultListHeader* PresetBrowserResultListHeader::Create(const rapidxml::xml_node<char>* element,
                                                                     const std::string& name,
                                                                     DeclarativeUI::SShared& context)
{
    ResultListStyle style;
    ResultListStyle::InitFromXML(style, element, name, context);
    style.mDisplayTitle = false;
    style.mHeaderColour = style.mTextGreyColour;
    auto header = std::make_unique<PresetBrowserResultListHeader>(name, style);
    const rapidxml::xml_node<char>* predefined = context.GetPredefinedStyleNode(element);
    // The current layout and offset serve as defaults, so an absent attribute changes neither
    // value. The limit given for the offset is the largest int, so it does not restrict it.
    header->SetColumnLayout(XMLUtils::GetOptionalBoolAttribute("display-only-two-columns", element, predefined,
                                                               header->IsTwoColumns(), context.mDoubleConstants));
    header->mFeaturedIconMiddleOffsetX = XMLUtils::GetOptionalAttributeWithMax<int>(
        "featured-icon-middle-offset-x", element, predefined, header->mFeaturedIconMiddleOffsetX, 2147483647);
    return header.release();
}
} // namespace JuceVelmoraLib
