/*
 * Fills scrollable lists of banks or sample files from a folder and handles their selection, keys
 * and deletion. Populate drops the old rows, lets the subclass create new ones, then lays them out
 * and sets the list's height. Clicks and arrow keys lead to SelectItem, which tells the owner
 * first and touches the list afterwards only if it still exists. Deletion runs from a row through
 * a confirmation popup to the owner, carrying the name and not the row. The popup and the zoomable
 * parent are looked up once the whole GUI is loaded; until then, removal requests and scrolling do
 * nothing.
 */
#include "jucevelmoralib/src/Samples/SampleBrowserList.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Samples/SampleTreeFiles.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
namespace fs = std::filesystem;
using Node = rapidxml::xml_node<char>;

// Uses the error_code overload, so an unreadable path counts as missing instead of throwing.
bool FolderExists(const std::string& folder)
{
    std::error_code error;
    return !folder.empty() && fs::is_directory(fs::path(folder), error);
}

// The separator appended to the text flushes the last piece, so no extra step is needed after the
// loop. "a,,b" gives "a" and "b"; spaces are kept, so "a, b" gives "a" and " b".
std::vector<std::string> SplitNonEmpty(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string piece;
    for (const char c : text + separator)
    {
        if (c != separator)
        {
            piece += c;
            continue;
        }
        if (!piece.empty())
            parts.push_back(piece);
        piece.clear();
    }
    return parts;
}
} // namespace

// ---- SampleBrowserList ----

SampleBrowserList::SampleBrowserList(const std::string& name) : SmartComponent(name), ISmartComponentListener(name)
{
    RegisterSignal<void(int)>("IsAdditionalElementClick", &mAdditionalElementClick);
}

SampleBrowserList::~SampleBrowserList()
{
    // Rows are detached here while the list is still a complete object, not later during member
    // and base destruction.
    ClearRows();
}

// Reads just the two selection colours, with the present style values as fallback. The other looks
// come from the list's own drawables in TakeStyleFromDrawable.
void SampleBrowserList::ReadListAttributes(const Node* element, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    mStyle.selectedTextColour = AColour::GetOptionalColourAttribute("text-color-selected", element, style, context,
                                                                    mStyle.selectedTextColour);
    mStyle.selectedBorderColour = AColour::GetOptionalColourAttribute("border-color-selected", element, style, context,
                                                                      mStyle.selectedBorderColour);
}

// Returns null for any index outside the rows, including the -1 that means no selection and an
// index left over from a longer, earlier fill.
SampleBrowserItem* SampleBrowserList::GetRow(std::int64_t index) const
{
    if (index < 0 || index >= static_cast<std::int64_t>(mRows.size()))
        return nullptr;
    return mRows[static_cast<size_t>(index)].get();
}

// Inserts at position, or appends when it is negative or past the end. The reference taken before
// the move stays valid, because moving the unique_ptr does not move the row.
SampleBrowserItem& SampleBrowserList::AddRow(std::unique_ptr<SampleBrowserItem> row, int position)
{
    SampleBrowserItem& added = *row;
    if (position < 0 || position > static_cast<int>(mRows.size()))
        mRows.push_back(std::move(row));
    else
        mRows.insert(mRows.begin() + position, std::move(row));
    // Registering the list as listener is what brings row clicks to onSmartComponentClicked.
    added.AddListener(this);
    addAndMakeVisible(added);
    return added;
}

// Detaches each row before the vector destroys it. The selected index and name are not reset here.
void SampleBrowserList::ClearRows()
{
    for (auto& row : mRows)
    {
        row->RemoveListener(this);
        removeChildComponent(row.get());
    }
    mRows.clear();
}

bool SampleBrowserList::SoundDesignModeOn()
{
    return ReadDeveloperModes().mSoundDesignActive;
}

void SampleBrowserList::Populate(const std::string& folder, bool force, bool protectedRows, bool defaultEntry)
{
    // A missing folder leaves the current rows in place, and the folder already shown is read
    // again only when force is set.
    if (!FolderExists(folder) || (folder == mCurrentFolder && !force))
        return;
    // Must be set before FillItems, which reads the folder back through GetCurrentFolder.
    mCurrentFolder = folder;
    ClearRows();
    FillItems(protectedRows, defaultEntry);
    // Resizing can lead back into LayoutChildren; the flag makes that call return early instead of
    // laying out the rows a second time.
    mLayingOut = true;
    const int height = LayoutRows();
    setSize(getWidth(), height);
    mLayingOut = false;
}

// Matches on the last name component, with or without its extension depending on the style, so
// callers may pass a display name. If several rows match, all are highlighted and the last one
// becomes the selected index. If none matches, the selection ends up empty.
void SampleBrowserList::SelectByName(const std::string& name)
{
    if (name.empty())
    {
        ClearSelection();
        return;
    }
    mSelectedName.clear();
    mSelectedRow = -1;
    for (size_t i = 0; i < mRows.size(); ++i)
    {
        SampleBrowserItem& row = *mRows[i];
        const std::string key = SampleBrowserItem::DisplayText(row.GetRowName(), mStyle.wholeFileName);
        const bool match = fs::path(key) == fs::path(name);
        if (match)
        {
            mSelectedName = name;
            mSelectedRow = static_cast<std::int64_t>(i);
        }
        row.SetColours(match ? mStyle.selectedTextColour : mStyle.textColour,
                       match ? mStyle.selectedBorderColour : mStyle.borderColour);
        row.repaint();
    }
    repaint();
}

void SampleBrowserList::ClearSelection()
{
    if (mSelectedRow < 0)
        return;
    if (SampleBrowserItem* row = GetRow(mSelectedRow))
        row->SetColours(mStyle.textColour, mStyle.borderColour);
    mSelectedRow = -1;
    mSelectedName.clear();
    repaint();
}

// Steps the selection with wrap-around, except upwards from the first row. With 5 rows, +1 from
// row 4 gives (4 + 1) % 5 = 0, while -1 from row 0 gives -1 and nothing happens. With no
// selection, both +1 and -1 pick row 0.
void SampleBrowserList::SelectRelative(int step)
{
    const std::int64_t count = static_cast<std::int64_t>(mRows.size());
    if (count == 0)
        return;
    std::int64_t target = 0;
    if (mSelectedRow < 0)
        target = step > 0 ? step - 1 : 0;
    else if (mSelectedRow == 0)
        target = step == count ? count - 1 : step;
    else
        target = ((mSelectedRow + step) % count + count) % count;
    if (target < 0 || target >= count)
        return;
    SelectItem(*mRows[static_cast<size_t>(target)]);
    mSelectedRow = target;
}

// Forces the focus setting on for as long as focus is held; focusLost restores the saved one. The
// early return keeps a repeated call from saving the forced value.
void SampleBrowserList::TakeFocus()
{
    if (hasKeyboardFocus(false))
        return;
    mFocusWish = getWantsKeyboardFocus() && isEnabled();
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

void SampleBrowserList::focusLost(FocusChangeType cause)
{
    SmartComponent::focusLost(cause);
    setWantsKeyboardFocus(mFocusWish);
}

void SampleBrowserList::ScrollTowards(const SampleBrowserItem& row)
{
    if (mZoomable == nullptr)
        return;
    const juce::Rectangle<int> bounds = row.getBounds();
    mZoomable->AutoScroll(bounds.getX(), bounds.getCentreY(), bounds.getHeight() / 2, getHeight());
}

// Turns the list's own text, background and border into the style for its rows. A
// default-constructed colour counts as not set: text and border then keep their previous style
// colour, while the background gets the kUnsetColour marker that rows paint as transparent.
void SampleBrowserList::TakeStyleFromDrawable()
{
    const TextDrawable& text = TextElement();
    mStyle.font = text.GetFont();
    mStyle.justification = text.GetJustification();
    const juce::Colour textColour = text.GetTextColour();
    if (textColour != juce::Colour())
        mStyle.textColour = textColour;
    const juce::Colour background = Background().GetColour();
    mStyle.backgroundColour = background == juce::Colour() ? juce::Colour(kUnsetColour) : background;
    const juce::Colour border = BorderStroke().GetColour();
    if (border != juce::Colour())
        mStyle.borderColour = border;
    if (GetBorder())
    {
        const float thickness = BorderStroke().GetThickness();
        // Raises very thin borders to 0.1, so 0.05 becomes 0.1, but leaves 0 as no border.
        mStyle.borderThickness = thickness > 0.0f && thickness < 0.1f ? 0.1f : thickness;
    }
    mStyle.cornerSize = GetRoundedCornersSize();
    mStyle.textInset = static_cast<int>(text.GetBounds().getX());
}

void SampleBrowserList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    TakeStyleFromDrawable();
}

void SampleBrowserList::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // With another kind of context the popup stays null, and RemoveRequested then returns without
    // asking.
    if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
    {
        mMessagePopup = dynamic_cast<MessagePopup*>(
            shared->GetRequiredComponent(MessagePopup::kComponentName, "SampleBrowserList", GetNameUtf8()));
        if (mMessagePopup == nullptr)
            throw std::runtime_error("Mandatory component " + std::string(MessagePopup::kComponentName) + " not found");
    }
    // Walks up past plain JUCE components to the nearest SmartComponent. That one must itself be
    // the zoomable component; a zoomable one further up does not count and loading fails with an
    // exception.
    juce::Component* parent = getParentComponent();
    DeclarativeUI::SmartComponent* smartParent = nullptr;
    for (; parent != nullptr && smartParent == nullptr; parent = parent->getParentComponent())
        smartParent = dynamic_cast<DeclarativeUI::SmartComponent*>(parent);
    mZoomable = dynamic_cast<ZoomableComponent*>(smartParent);
    if (mZoomable == nullptr)
        throw std::runtime_error("Parent of SampleBrowserList \"" + GetNameUtf8() + "\" should be a zoomablecomponent");
}

void SampleBrowserList::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // Set while Populate or this method is already placing rows, which stops recursion.
    if (mLayingOut)
        return;
    TakeStyleFromDrawable();
    mLayingOut = true;
    // The returned height is ignored here: only Populate changes the list's own height.
    LayoutRows();
    mLayingOut = false;
}

void SampleBrowserList::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    auto* row = dynamic_cast<SampleBrowserItem*>(component);
    // A click on the row whose name is already selected does nothing, so neither the signal nor
    // the owner hears of it.
    if (row == nullptr || row->GetRowName() == mSelectedName)
        return;
    if (!row->GetRowName().empty())
        mAdditionalElementClick(row->GetRowName() == mAdditionalElementName ? 1 : 0);
    SelectItem(*row);
}

// Asks before deleting. The button callback runs later, when the row or even the list may be gone,
// so it holds a copy of the name and a SafePointer to the list, never the row itself.
void SampleBrowserList::RemoveRequested(SampleBrowserItem& row)
{
    if (mMessagePopup == nullptr)
        return;
    const std::string name = row.GetRowName();
    const juce::Component::SafePointer<SampleBrowserList> self(this);
    mMessagePopup->SetType(IMessagePopup::kKindDelete);
    mMessagePopup->SetMessage(GetRemoveConfirmationText(name));
    mMessagePopup->SetButton(
        0, "Ok",
        [self, name] {
            if (self != nullptr)
                self->RemoveItem(name);
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mMessagePopup->SetButton(
        2, "", [] { return true; }, true, false);
    mMessagePopup->Show();
}

// ---- SampleBankList ----

SampleBankList::SampleBankList(const std::string& name) : SampleBrowserList(name) {}

// The caller receives ownership of the raw pointer. Until release, the unique_ptr frees the list
// if reading an attribute throws.
SampleBankList* SampleBankList::Create(const Node* element, const std::string& name, DeclarativeUI::SShared& context)
{
    auto list = std::make_unique<SampleBankList>(name);
    list->ReadListAttributes(element, context);
    const std::string ignored = XMLUtils::GetOptionalStringAttribute(context, "ignore-banks", element, nullptr, "");
    if (!ignored.empty())
        list->SetIgnoredBanks(SplitNonEmpty(ignored, ','));
    list->SetSampleType(XMLUtils::GetOptionalStringAttribute(context, "sample-type", element, nullptr, "sample"));
    list->SetAdditionalElementName(
        XMLUtils::GetOptionalStringAttribute(context, "additional-element-name", element, nullptr, ""));
    return list.release();
}

// Drops ignored banks by exact, case-sensitive comparison.
std::vector<std::string> SampleBankList::BankNames(const std::string& folder, std::error_code& error) const
{
    std::vector<std::string> names = SampleTree::ListFolderNames(folder, error);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [this](const std::string& name) {
                                   return std::find(mIgnoredBanks.begin(), mIgnoredBanks.end(), name) !=
                                          mIgnoredBanks.end();
                               }),
                names.end());
    return names;
}

// Adds factory banks first, then user banks; both parameters are unused. Factory rows are
// protected and carry the logo. Among user banks only the default one is protected.
void SampleBankList::FillItems(bool, bool)
{
    const bool soundDesign = SoundDesignModeOn();
    // Must come before the first row is created, because each row copies the glyph font in its
    // constructor.
    mStyle.glyphFont = SampleBrowserItem::BrandFont();
    const std::string suffix = SampleTree::BankSubfolderSuffix(mBankSubfolder);
    int factoryRows = 0;
    if (mFactoryHalf)
    {
        const std::string folder = SampleTree::HalfFolder(GetCurrentFolder(), true, suffix);
        std::error_code error;
        std::vector<std::string> names = BankNames(folder, error);
        // The additional element is a row without a folder behind it. It leads the factory half
        // and is counted in factoryRows.
        if (!GetAdditionalElementName().empty())
            names.insert(names.begin(), GetAdditionalElementName());
        for (const std::string& name : names)
        {
            AddRow(std::make_unique<SampleBrowserItem>(name, true, true, mStyle, false, soundDesign));
            ++factoryRows;
        }
    }
    if (!mUserHalf)
        return;
    const std::string folder = SampleTree::HalfFolder(GetCurrentFolder(), false, suffix);
    std::error_code error;
    std::vector<std::string> names;
    // An existing folder is no error for create_directories, so this can run on each fill.
    // Creating the default bank before listing lets it appear in the same fill.
    fs::create_directories(fs::path(folder), error);
    if (!error && SampleTree::IsSafeName(mDefaultUserBank))
        fs::create_directories(fs::path(folder + "/" + mDefaultUserBank), error);
    if (!error)
        names = BankNames(folder, error);
    if (error)
        CLOG("sample", LogLevel::Error, "Failed to create sample default user bank directory: ", error.message());
    for (const std::string& name : names)
    {
        const bool isDefault = name == mDefaultUserBank;
        // The default bank goes directly after the factory rows, the others at the end. With 3
        // factory rows and user banks A, Main and Z, where Main is the default, A lands at 3, Main
        // is then inserted at 3, and the order becomes Main, A, Z.
        auto& row = AddRow(std::make_unique<SampleBrowserItem>(name, isDefault, false, mStyle, false, soundDesign),
                           isDefault ? factoryRows : -1);
        row.SetContainer(this);
    }
}

// Derives row sizes from the list's width. Subtracting the negative fifth adds a gap: width 300
// gives height 51, pitch 51 + 10 = 61 and row width 274. Four rows return 61 * 5 = 305, which
// leaves one spare pitch at the bottom.
int SampleBankList::LayoutRows()
{
    const float width = static_cast<float>(getWidth());
    const int height = static_cast<int>(width * 0.17f);
    const int pitch = height - static_cast<int>(static_cast<float>(height) * -0.2f);
    const int rowWidth = static_cast<int>(width * 0.916f);
    for (size_t i = 0; i < mRows.size(); ++i)
    {
        mRows[i]->setBounds(0, pitch * static_cast<int>(i), rowWidth, height);
        mRows[i]->ApplyStyle(mStyle);
    }
    return pitch * (static_cast<int>(mRows.size()) + 1);
}

void SampleBankList::RemoveItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->RemoveBank(name);
}

void SampleBankList::SelectItem(SampleBrowserItem& row)
{
    // The name is copied because the owner's reaction may refill the list and destroy the row.
    // After the callback the row is looked up again by name and the reference is not used.
    const std::string name = row.GetRowName();
    const juce::Component::SafePointer<SampleBankList> self(this);
    if (mOwner != nullptr)
        mOwner->BankSelected(name);
    if (self == nullptr)
        return;
    SelectByName(name);
    if (SampleBrowserItem* selected = GetRow(GetSelectedRow()))
        ScrollTowards(*selected);
    TakeFocus();
}

std::string SampleBankList::GetRemoveConfirmationText(const std::string& name)
{
    return "Are you sure you want to delete bank " + name + " ? All presets using " + GetSampleType() +
           "s coming from this bank will be affected.\nIf any " + GetSampleType() +
           "s of this bank were used in the current preset, they will be removed from their slots.";
}

// Returns true for the keys it handles even if the selection can't move, so they don't travel on
// to a parent component.
bool SampleBankList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey && code != juce::KeyPress::rightKey)
        return false;
    Guarded("keyPressed", [&] {
        if (code == juce::KeyPress::rightKey)
        {
            if (mOwner != nullptr)
                mOwner->EnterSampleList();
            return;
        }
        SelectRelative(code == juce::KeyPress::upKey ? -1 : 1);
    });
    return true;
}

// ---- SampleList ----

SampleList::SampleList(const std::string& name) : SampleBrowserList(name) {}

// Without attributes the items are 30 high before scaling and the wildcard is "*.wav". Ownership
// of the result passes to the caller.
SampleList* SampleList::Create(const Node* element, const std::string& name, DeclarativeUI::SShared& context)
{
    const auto itemHeight = XMLUtils::GetOptionalAttributeWithMax<double>(
        "item-height", element, nullptr, 30.0, context.mDoubleConstants, std::numeric_limits<double>::max());
    const std::string wildcard = XMLUtils::GetOptionalStringAttribute(context, "wildcard", element, nullptr, "*.wav");
    auto list = std::make_unique<SampleList>(name);
    list->SetItemHeight(static_cast<float>(itemHeight));
    list->ReadListAttributes(element, context);
    list->SetExtensions(SampleTree::ExtensionsFromWildcard(wildcard));
    list->SetSampleType(XMLUtils::GetOptionalStringAttribute(context, "sample-type", element, nullptr, "sample"));
    return list.release();
}

void SampleList::FillItems(bool protectedRows, bool defaultEntry)
{
    const bool soundDesign = SoundDesignModeOn();
    mStyle.glyphFont = SampleBrowserItem::BrandFont();
    // The default entry comes first and is the one row flagged as default, which SelectItem passes
    // on to the owner. It gets no container.
    if (defaultEntry)
        AddRow(std::make_unique<SampleBrowserItem>(mDefaultSampleText, true, false, mStyle, true, soundDesign));
    std::error_code error;
    const std::vector<std::string> paths = SampleTree::ListSampleFiles(GetCurrentFolder(), mExtensions, error);
    // A listing error is only logged; the paths returned up to then, if any, still become rows.
    if (error)
        CLOG("sample", LogLevel::Error, "Cannot list the samples of ", GetCurrentFolder(), ": ", error.message());
    mRows.reserve(mRows.size() + paths.size());
    for (const std::string& path : paths)
    {
        auto& row = AddRow(std::make_unique<SampleBrowserItem>(path, protectedRows, false, mStyle, false, soundDesign));
        row.SetContainer(this);
    }
}

int SampleList::LayoutRows()
{
    // Makes SelectByName compare names without their extension from here on.
    mStyle.wholeFileName = false;
    // Scale 1.5 with item height 30 gives 45. Rows follow each other without a gap, and 10 rows
    // return 45 * 11 = 495, one row more than they fill.
    const int height = static_cast<int>(GetScaleFactor() * mItemHeight);
    const int rowWidth = static_cast<int>(static_cast<float>(getWidth()) * 0.969f);
    for (size_t i = 0; i < mRows.size(); ++i)
    {
        mRows[i]->setBounds(0, static_cast<int>(i) * height, rowWidth, height);
        mRows[i]->ApplyStyle(mStyle);
    }
    return height * (static_cast<int>(mRows.size()) + 1);
}

void SampleList::RemoveItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->RemoveSample(name);
}

// Reports the choice to the owner and scrolls, but sets neither highlight nor index itself, unlike
// the bank list. The callback may destroy the list or just this row, so each has its own
// SafePointer.
void SampleList::SelectItem(SampleBrowserItem& row)
{
    const juce::Component::SafePointer<SampleList> self(this);
    const juce::Component::SafePointer<SampleBrowserItem> kept(&row);
    if (mOwner != nullptr)
        mOwner->SampleSelected(row.GetRowName(), row.IsDefaultEntry());
    if (self == nullptr)
        return;
    if (kept != nullptr)
        ScrollTowards(*kept);
    TakeFocus();
}

std::string SampleList::GetRemoveConfirmationText(const std::string& name)
{
    const std::string stem = SampleBrowserItem::DisplayText(name, false);
    return "Are you sure you want to delete " + GetSampleType() + " " + stem +
           " ? This will affect all presets using this " + GetSampleType() + ".\nIf this " + GetSampleType() +
           " was used in the current preset, it will be removed as well.";
}

bool SampleList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey && code != juce::KeyPress::leftKey &&
        code != juce::KeyPress::returnKey)
        return false;
    Guarded("keyPressed", [&] { HandleKey(code); });
    return true;
}

// Up from the first row gives target -1, for which GetRow returns null, so nothing moves. Down
// from the last row wraps to 0: with 4 rows, (3 + 1) % 4 = 0. A missing or outdated selection
// starts at row 0.
void SampleList::HandleKey(int code)
{
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const std::int64_t count = GetRowCount();
        const std::int64_t selected = GetSelectedRow();
        std::int64_t target = -1;
        if (count == 0)
            return;
        if (selected < 0 || selected >= count)
            target = 0;
        else if (code == juce::KeyPress::upKey)
            target = selected == 0 ? -1 : selected - 1;
        else
            target = selected == 0 ? (count == 1 ? 0 : 1) : (selected + 1) % count;
        if (SampleBrowserItem* row = GetRow(target))
        {
            const juce::Component::SafePointer<SampleList> self(this);
            SelectItem(*row);
            // The owner may have refilled the list with fewer rows during SelectItem, so the
            // target is checked against the new count.
            if (self != nullptr && target < GetRowCount())
                SetSelectedRow(target);
        }
        return;
    }
    if (code == juce::KeyPress::leftKey)
    {
        if (mOwner != nullptr)
            mOwner->FocusBankList();
        return;
    }
    if (code == juce::KeyPress::returnKey)
    {
        // Return closes the browser only when the selected index still refers to a row.
        if (mOwner != nullptr && GetRow(GetSelectedRow()) != nullptr)
            mOwner->CloseBrowser();
    }
}

void SampleList::onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (dynamic_cast<SampleBrowserItem*>(component) != nullptr && mOwner != nullptr)
        mOwner->CloseBrowser();
}

void SampleList::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (mRows.empty())
        return;
    const juce::Colour line = mStyle.textColour.withAlpha(static_cast<juce::uint8>(26));
    const juce::Colour selection = mStyle.selectedTextColour;
    float thickness = 0.0f;
    if (GetBorder())
    {
        thickness = BorderStroke().GetThickness() * GetScaleFactor();
        if (thickness > 0.0f && thickness < 0.1f)
            thickness = 0.1f;
    }
    // Truncation means a scaled thickness below one pixel draws no lines: 0.6 at scale 1.5 is 0.9
    // and becomes 0, while 1 becomes 1.
    const int t = static_cast<int>(thickness);
    if (t <= 0)
        return;
    const std::int64_t selected = GetSelectedRow();
    for (size_t i = 0; i < mRows.size(); ++i)
    {
        const auto index = static_cast<std::int64_t>(i);
        const juce::Rectangle<int> bounds = mRows[i]->getBounds();
        // Without the test for a negative selection, -1 + 1 would equal 0 and highlight the first
        // row's line.
        g.setColour(selected >= 0 && (index == selected || index == selected + 1) ? selection : line);
        g.fillRect(bounds.getX(), bounds.getY(), bounds.getWidth(), t);
    }
    const juce::Rectangle<int> last = mRows.back()->getBounds();
    // The last row has no following row to supply its lower line, so that line is coloured here
    // when the last row is selected.
    g.setColour(static_cast<std::int64_t>(mRows.size()) - 1 == selected ? selection : line);
    g.fillRect(last.getX(), last.getBottom(), last.getWidth(), t);
}
} // namespace JuceVelmoraLib
