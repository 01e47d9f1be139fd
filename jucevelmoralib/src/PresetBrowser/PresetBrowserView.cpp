#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetBrowser/ActiveFiltersComponent.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/graphics/AFont.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <stdexcept>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

// ---- result list ----

PresetBrowserResultList::PresetBrowserResultList(const std::string& name, const ResultListStyle& style)
    : ResultList(name, style, nullptr, "")
{
    mRowModel = this;
    // The margin of the name column holds the hearts.
    for (const float fraction : {0.5f, 0.25f, 0.25f})
    {
        ResultListColumn column;
        column.mWidthFraction = fraction;
        column.mInsetFraction = mColumns.empty() ? 0.06f : 0.01f;
        column.mJustification = 33;
        mColumns.push_back(column);
    }
    mExtraRows = 0;
}

PresetBrowserResultList* PresetBrowserResultList::Create(const rapidxml::xml_node<char>* element,
                                                         const std::string& name, DeclarativeUI::SShared& context)
{
    ResultListStyle style;
    ResultListStyle::InitFromXML(style, element, name, context);
    return new PresetBrowserResultList(name, style);
}

void PresetBrowserResultList::SetRows(std::vector<SBrowserRow> rows)
{
    mRows = std::move(rows);
    OnRowsChanged();
}

void PresetBrowserResultList::OnRowsChanged()
{
    mHoveredRow = -1;
    mUpdatingRows = true;
    LayoutChildren();
    mUpdatingRows = false;
    repaint();
    EmitListChanged();
}

std::vector<std::string> PresetBrowserResultList::GetDraggedPresets() const
{
    std::vector<std::string> paths;
    for (const std::int32_t row : GetDraggedRows())
        if (row >= 0 && row < static_cast<std::int32_t>(mRows.size()))
            paths.push_back(mRows[static_cast<size_t>(row)].mFilePath);
    return paths;
}

std::string PresetBrowserResultList::GetDraggedPresetPath() const
{
    const auto paths = GetDraggedPresets();
    return paths.empty() ? std::string() : paths.front();
}

float PresetBrowserResultList::HeartCentreX() const
{
    if (mColumns.empty())
        return 0.0f;
    const float padX = static_cast<float>(static_cast<int>(static_cast<float>(getWidth()) * mPaddingX));
    return padX + static_cast<float>(mColumns[0].mTextX - mColumns[0].mX) / 2.0f;
}

juce::Rectangle<float> PresetBrowserResultList::FeaturedSquare(std::int32_t row) const
{
    const float h = static_cast<float>(RowHeight());
    const float padX = static_cast<float>(static_cast<int>(static_cast<float>(getWidth()) * mPaddingX));
    const float nameWidth = mColumns.empty() ? 0.0f : static_cast<float>(mColumns[0].mWidth);
    return {padX + nameWidth - h / 2.0f - mFeaturedOffset * GetScaleFactor(), static_cast<float>(row) * h, h, h};
}

void PresetBrowserResultList::PaintComponent(juce::Graphics& g)
{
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
        return;
    }
    const float size = 1.3f * ListFont().getHeight();
    glyphs.setHeight(size);
    g.setFont(glyphs);
    const float c = HeartCentreX();
    const std::int32_t last = std::min<std::int32_t>(LastVisibleRow(), static_cast<std::int32_t>(mRows.size()));
    for (std::int32_t r = std::max(0, FirstVisibleRow()); r < last; ++r)
    {
        const SBrowserRow& row = mRows[static_cast<size_t>(r)];
        const juce::Colour rowColour = GetTextColour();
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
            g.setColour(mTextHoverColour.withAlpha(static_cast<juce::uint8>(51)));
            g.drawText(juce::String::fromUTF8("\xee\xaa\xac"), heart, juce::Justification::centred, false);
        }
    }
}

void PresetBrowserResultList::ShowAndFocus()
{
    setVisible(true);
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

// ---- search bar ----

SmartSearchBarPresetBrowser* SmartSearchBarPresetBrowser::Create(const rapidxml::xml_node<char>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& context)
{
    TextBoxAttributes attributes;
    GetTextBoxAttribute(attributes, element, context);
    auto bar = std::make_unique<SmartSearchBarPresetBrowser>(name, attributes);
    bar->SetRefreshDelay(XMLUtils::GetOptionalAttributeWithMax<int>("refresh-delay", element, nullptr, 400, 2147483647));
    return bar.release();
}

void SmartSearchBarPresetBrowser::OnDelayedSearch()
{
    if (mController == nullptr)
    {
        if (!mWarned)
            CLOG("gui", LogLevel::Warning, "[SmartSearchBarPresetBrowser] No browser controller: searches are ignored");
        mWarned = true;
        return;
    }
    mController->GetModel().mListFilter.searchText = GetEditor().getText().toStdString();
    mController->RefreshPresetList(true, true);
}

// ---- browser ----

PresetBrowser::PresetBrowser(const std::string& name, IPresetManager* presetManager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager)
{
    if (presetManager != nullptr)
        mController = dynamic_cast<PresetBrowserController*>(presetManager->FindPresetBrowserController());
    if (mController == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    RegisterSignal<void()>("CloseFilterPanels", &mCloseFilterPanels);
    RegisterSignal<void()>("ResultListSelectionChanged", &mResultListSelectionChanged);
    RegisterSignal<void(const std::string&, int32_t)>("NewPresetToDisplay", &mNewPresetToDisplay);
    for (const char* signal : {"ShowHideBanksPanel", "ShowHideSearchAndFiltersPanel", "ShowHideResultButton",
                               "HideShowMidiAssignPanel", "ChangeMidiFocusBtnState", "ShowLinkMidiControllerBtn"})
    {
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
    if (mResultList != nullptr)
        mResultList->RemoveListener(static_cast<ResultList::IListener*>(this));
    if (mBound && mController != nullptr)
        mController->ClearBrowserComponent();
}

bool PresetBrowser::CreateSignal(const std::string& name)
{
    return SmartComponent::CreateSignal(name);
}

bool PresetBrowser::CreateSlot(const std::string& name)
{
    if (name == "CloseAllPanels")
        RegisterSlot<void()>(name, [this] { CloseAllPanels(); });
    else if (name == "UpdateResultListToCurrentPreset")
        RegisterSlot<void()>(name, [this] {
            if (mEmittingSelectionChange)
                return;
            const juce::Component::SafePointer<PresetBrowser> self(this);
            SyncResultListToCurrentPreset();
            if (self != nullptr)
                mNewPresetToDisplay("", 0);
        });
    else if (name == "SetSelectedPreset")
        RegisterSlot<void(const std::string&, int32_t)>(name, [this](const std::string&, int32_t index) {
            mController->LoadPresetOfRow(index);
        });
    else if (name == "SelectFirstPreset")
        RegisterSlot<void()>(name, [this] { mController->LoadPresetOfRow(0); });
    else if (name == "ScrollToCurrentPresetOnResultList")
        RegisterSlot<void()>(name, [this] { SelectRow(mController->GetModel().GetCurrentIndex(), true); });
    else if (name == "SetRandomPresetMode")
        RegisterSlot<void(int32_t)>(name, [this](int32_t value) {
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
            CloseAllPanels();
            if (mSearchBar == nullptr || !mSearchBar->isShowing())
                return;
            mSearchBar->FocusAndSelectAll();
            if (value == 0)
                mSearchBar->GetEditor().moveCaretToEnd(false);
        });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}

void PresetBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    Bind();
}

void PresetBrowser::Bind()
{
    if (mController->IsBrowserOpen())
        return;
    mResultList = Child<PresetBrowserResultList>("PRL Body");
    if (mResultList == nullptr)
        throw std::runtime_error("Failed to load mandatory component PRL Body");
    mResultList->AddListener(static_cast<ResultList::IListener*>(this));
    mSearchBar = Child<SmartSearchBarPresetBrowser>("searchbar");
    if (mSearchBar != nullptr)
        mSearchBar->SetController(mController);
    mController->setBrowserComponent(this);
    mBound = true;
    mController->SetBrowserOpen(true);
    ShowResultRows();
    SyncResultListToCurrentPreset();
}

void PresetBrowser::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
        mMessagePopup = dynamic_cast<MessagePopup*>(shared->GetRequiredComponent("MessagePopup", "PresetBrowser", GetNameUtf8()));
}

ISmartFilledView* PresetBrowser::FindFilterView(const std::string& name)
{
    return Child<SmartFilledComponent>(name);
}

IActiveFiltersView* PresetBrowser::FindActiveFilters()
{
    return Child<ActiveFiltersComponent>("Active Filters");
}

void PresetBrowser::BuildResultRows(std::vector<SBrowserRow>& rows)
{
    PresetBrowserModel& model = mController->GetModel();
    const auto& entries = model.GetResultList();
    rows.reserve(entries.size());
    for (const PresetListEntry& entry : entries)
    {
        SBrowserRow row;
        row.mName = entry.mId.mName;
        row.mType = model.GetTypeDisplayText(entry);
        row.mThird = mThirdColumn == 1 ? entry.mId.mPackName : entry.mId.mSoundDesigner;
        row.mKey = entry.mKey;
        row.mFilePath = entry.mFilePath;
        row.mLiked = entry.mId.mFavorite;
        row.mFeatured = entry.mFeatured;
        rows.push_back(std::move(row));
    }
}

void PresetBrowser::ShowResultRows()
{
    if (mResultList == nullptr)
        return;
    std::vector<SBrowserRow> rows;
    BuildResultRows(rows);
    mResultList->SetRows(std::move(rows));
}

void PresetBrowser::SyncResultListToCurrentPreset()
{
    PresetBrowserModel& model = mController->GetModel();
    const std::string& path = model.GetCurrentPath();
    const auto& entries = model.GetResultList();
    int index = -1;
    if (model.GetCurrentPreset().mPlaylistPreset == 0 && !path.empty())
    {
        const int current = model.GetCurrentIndex();
        if (current >= 0 && current < static_cast<int>(entries.size()) && entries[static_cast<size_t>(current)].mFilePath == path)
            index = current;
        else
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].mFilePath == path)
                {
                    index = static_cast<int>(i);
                    break;
                }
    }
    SelectRow(index, true);
}

void PresetBrowser::SelectRow(int index, bool scroll)
{
    if (mResultList == nullptr)
        return;
    std::vector<std::int32_t> rows;
    if (index >= 0)
        rows.push_back(index);
    mResultList->SetSelectedRows(rows, scroll);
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
    if (GetSelectedRowCount() > 1)
        SyncResultListToCurrentPreset();
}

void PresetBrowser::SetRowLiked(int64_t key, bool liked)
{
    if (mResultList == nullptr)
        return;
    for (auto& row : mResultList->MutableRows())
        if (row.mKey == key)
            row.mLiked = liked;
    mResultList->repaint();
}

void PresetBrowser::OnResultListSelectionChanged()
{
    const juce::Component::SafePointer<PresetBrowser> self(this);
    mNewPresetToDisplay("", 0);
    if (self == nullptr)
        return;
    mEmittingSelectionChange = true;
    mResultListSelectionChanged();
    if (self != nullptr)
        mEmittingSelectionChange = false;
}

void PresetBrowser::OnListRowClicked(std::int32_t row, std::int32_t clickType)
{
    if (clickType == 0)
        return;
    try
    {
        mController->LoadPresetOfRow(row);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, std::string("[PresetBrowser] Cannot load the clicked preset: ") + e.what());
    }
}

void PresetBrowser::EmitSignal(const std::string& name, bool value)
{
    for (auto& [signalName, signal] : mIntSignals)
        if (signalName == name)
            (*signal)(value ? 1 : 0);
}

void PresetBrowser::ShowBanksPanel(bool show)
{
    EmitSignal("ShowHideBanksPanel", show);
    EmitSignal("ShowHideSearchAndFiltersPanel", !show);
}

void PresetBrowser::CloseAllPanels()
{
    ShowBanksPanel(false);
    mCloseFilterPanels();
    EmitSignal("ShowHideResultButton", false);
}

void PresetBrowser::ResetSearchBar()
{
    if (mSearchBar != nullptr)
        mSearchBar->ClearSearchBar();
}

void PresetBrowser::FocusResultList()
{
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
    return code == 1 || code == 6;
}

bool IsThirdColumnCode(int code)
{
    return code == 3 || code == 4 || code == 5;
}
} // namespace

void PresetBrowser::OnColumnChoiceChanged(int column, int alternative, bool byUser)
{
    if (column != 2)
        return;
    mThirdColumn = alternative;
    PresetListFilter& sort = mController->GetModel().mListFilter;
    const int code = SortCodeOfAlternative(alternative);
    if (IsThirdColumnCode(sort.sortColumn))
        sort.sortColumn = code;
    else if (IsThirdColumnCode(sort.secondSortColumn))
        sort.secondSortColumn = code;
    mController->RefreshPresetList(byUser, true);
}

void PresetBrowser::OnSortChanged(int column, int alternative, bool ascending)
{
    PresetListFilter& sort = mController->GetModel().mListFilter;
    const int code = column == 0 ? 1 : column == 1 ? 2 : SortCodeOfAlternative(alternative);
    if (column == 0 ? !IsNameCode(sort.sortColumn) : IsNameCode(sort.sortColumn))
    {
        sort.secondSortColumn = sort.sortColumn;
        sort.secondSortDescending = sort.sortDescending;
    }
    sort.sortColumn = code;
    sort.sortDescending = !ascending;
    if (sort.featuredOrder)
        OnFeaturedToggled(false, false);
    mController->SetRandomPresetMode(false);
    sort.favouritesFirst = false;
    mController->RefreshPresetList(true, true);
}

void PresetBrowser::OnFavoritesFirstToggled(bool on, bool byUser)
{
    mController->GetModel().mListFilter.favouritesFirst = on;
    mController->RefreshPresetList(byUser, true);
    if (on && mResultList != nullptr)
        mResultList->ScrollToRow(0);
}

void PresetBrowser::OnFeaturedToggled(bool on, bool byUser)
{
    PresetListFilter& sort = mController->GetModel().mListFilter;
    if (on)
    {
        if (!IsNameCode(sort.sortColumn))
        {
            sort.secondSortColumn = sort.sortColumn;
            sort.secondSortDescending = sort.sortDescending;
            sort.sortColumn = 1;
            sort.sortDescending = false;
        }
        sort.featuredOrder = true;
        mController->RefreshPresetList(byUser, true);
        if (mResultList != nullptr)
            mResultList->ScrollToRow(0);
    }
    else
    {
        sort.featuredOrder = false;
        mController->RefreshPresetList(byUser, true);
    }
}

void PresetBrowser::OnRowsLiked(const std::map<int, SBrowserRow>& rows)
{
    PresetBrowserModel& model = mController->GetModel();
    std::vector<std::string> keys;
    bool liked = false;
    for (const auto& [index, row] : rows)
    {
        if (index < 0 || index >= static_cast<int>(model.GetResultList().size()))
            continue;
        liked = row.mLiked;
        const std::string key = std::to_string(model.GetResultList()[static_cast<size_t>(index)].mKey);
        // Only a row whose file now says so is stored as liked.
        if (mController->SetFavorite(key, liked, index == model.GetCurrentIndex(), index, false))
            keys.push_back(key);
    }
    model.SetFavorites(keys, liked);
    if (model.mListFilter.favouritesFirst || model.mListFilter.category == 1)
        mController->RefreshPresetList(true, true);
    else
        ShowResultRows();
}

void PresetBrowser::ShowMissingFilesWarning()
{
    if (mMessagePopup == nullptr)
        return;
    const std::string text = "Some files are missing\nSoftware can be used but you might miss some content.";
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetMessage(text);
    mMessagePopup->FitToMessage(text);
    mMessagePopup->SetButton(0, "Ok", [] { return true; }, true, true);
    mMessagePopup->Show();
}
} // namespace JuceVelmoraLib
