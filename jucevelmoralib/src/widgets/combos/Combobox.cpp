/*
 * Drives a combo box whose selection is a discrete parameter's value, normalised to 0..1. Two
 * index spaces run through the code: the parameter's item index and the display index of a menu
 * entry, tied by mParamToDisplay and mDisplayToParam, where -1 means no counterpart. A parameter
 * change enters through UpdateViewFromModel, which derives display index and face text; a menu
 * choice or a step sets mDisplayIndex and leaves through NotifyParameterFromDisplay. Main entries
 * take the first display indexes and sub menus append theirs, so the display order must be set
 * before sub menus are added.
 */
#include "jucevelmoralib/src/widgets/combos/Combobox.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{

// The pieces between separators, empty ones kept.
std::vector<std::string> SplitAll(const std::string& text, char separator)
{
    // Empty text gives one empty piece, and a trailing separator adds an empty piece at the end:
    // "a,b;" split at ';' gives "a,b" and "". Callers that demand pairs therefore see the empty
    // piece as badly formatted.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

// A menu entry owning its icon item, so that the menu may outlive the combo box.
class IconItemEntry : public juce::PopupMenu::CustomComponent
{
public:
    // The true passed to CustomComponent lets a click on the entry trigger it as a normal menu
    // item would. The size is fixed here, when the menu is built, so the entry needs nothing from
    // the combo box afterwards.
    IconItemEntry(std::unique_ptr<ComboboxIconItem> item, int width, int height)
        : CustomComponent(true), mItem(std::move(item)), mWidth(width), mHeight(height)
    {
        // The icon item covers the whole entry, so it has to let clicks through; otherwise they
        // would stop at the child and the entry would not be chosen.
        mItem->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*mItem);
    }
    void getIdealSize(int& width, int& height) override
    {
        width = mWidth;
        height = mHeight;
    }
    void resized() override { mItem->setBounds(getLocalBounds()); }
    // Draws nothing itself: the look of the entry comes from the icon item on top of it.
    void paint(juce::Graphics&) override {}

private:
    std::unique_ptr<ComboboxIconItem> mItem;
    int mWidth;
    int mHeight;
};

// Spreads the item indexes evenly over 0..1: with 5 items, index 2 becomes 2 / 4 = 0.5 and index 4
// becomes 1. A single item gives 0 instead of a division by zero. UpdateViewFromModel turns the
// value back into an index.
float NormalisedIndex(int index, int count)
{
    return count - 1 == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
}
} // namespace

Combobox::Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::int32_t paramId)
    : Combobox(name, generator, std::vector<std::int32_t> {paramId})
{
}

// The list must hold at least one id, since front() of an empty vector is undefined. The first id
// is the parameter that has to be discrete, as its items fill the menu.
Combobox::Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<std::int32_t>& paramIds)
    : ComboboxView(name), IViewControlled(generator, paramIds, this)
{
    CheckParamIsDiscrete(paramIds.front());
    InitDisplayState();
}

Combobox::~Combobox() = default;

// Chooses between two ways of naming parameters: a "main-param" with an optional
// "additional-param", or the single parameter of the record. The unique_ptr frees the box if an
// attribute is refused; on success the caller receives ownership.
Combobox* Combobox::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           juce::Component* midiParent, DeclarativeUI::SShared& context, IMidiConfigManager* midiConfig)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    // Looks up a parameter id by its title. The answer -2 means that the title is not listed; it
    // is kept apart from -1, which RefreshAll treats as an entry without a parameter.
    const auto named = [&](const char* title) -> std::int32_t {
        for (size_t i = 0; i < record.mParamNames.size() && i < record.mParamIds.size(); ++i)
            if (record.mParamNames[i] == title)
                return record.mParamIds[i];
        return -2;
    };
    const std::int32_t main = named("main-param");
    std::unique_ptr<Combobox> box;
    if (main != -2)
    {
        const std::int32_t additional = named("additional-param");
        // The order of the ids matters: the menu later reaches the additional parameter as the
        // entry at index 1.
        std::vector<std::int32_t> ids {main};
        if (additional != -2)
            ids.push_back(additional);
        box = std::make_unique<Combobox>(name, record.mGenerator, ids);
        box->SetComboboxAttributes(element, context, &record, midiParent, midiConfig, false);
        if (additional != -2)
        {
            // The additional parameter is shown as a single tickable entry that switches between 0
            // and 1, so it has to have exactly two values.
            box->CheckDiscreteValueCount(additional, 2);
            box->mAdditionalParameter = true;
        }
    }
    else
    {
        box = std::make_unique<Combobox>(name, record.mGenerator, record.mParamId);
        box->SetComboboxAttributes(element, context, &record, midiParent, midiConfig, true);
    }
    return box.release();
}

// Applies the XML attributes in an order that later steps depend on: display order first, then sub
// menus, then disabled entries, and a final refresh. The parameter record arrives as an untyped
// pointer and must really point to a ParametersAttributes, as the one passed by Create does.
void Combobox::SetComboboxAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context,
                                     const void* parameterRecord, juce::Component* midiParent,
                                     IMidiConfigManager* midiConfig, bool)
{
    const auto& record = *static_cast<const DeclarativeUI::ParametersAttributes*>(parameterRecord);
    const std::string name = GetNameUtf8();
    DeclarativeUI::ReadViewParamAttributes(node, name, context, record, *this, false);
    // The records belong to the box: it is their owner for the learn overlay and the repaints.
    if (midiParent != nullptr)
        InitMidiAssignables(midiConfig, this);
    ReadViewAttributes(node, context);

    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    const auto& numbers = context.mDoubleConstants;
    const auto boolean = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, style, fallback, numbers);
    };
    const auto text = [&](const char* attribute) {
        return XMLUtils::GetOptionalStringAttribute(context, attribute, node, style, "");
    };
    // Without the attribute the height keeps its earlier value; a value of 0 or less means no
    // height of its own, as the menu code tests for more than 0. The bound of 1e9 fits into an
    // int.
    if (XMLUtils::FindAttribute("item-height", node, style) != nullptr)
        mItemHeight = static_cast<int>(XMLUtils::GetAttributeWithMax("item-height", node, style, -1.0, numbers, 1e9));
    mHeader = boolean("header", true);
    mUsesIcon = boolean("uses-icon", false);
    // The active background matters to icon entries alone, so it is read just for them.
    // kUnsetColour stands for no colour and is tested again when the menu is built.
    if (mUsesIcon)
        mActiveBackgroundColour = AColour::GetOptionalColourAttribute("bg-active-color", node, style, context,
                                                                      juce::Colour(kUnsetColour));
    if (const std::string header = text("header-name"); !header.empty())
        mHeaderName = header;

    // Both attributes define the same mapping, and an exclusion is itself turned into a display
    // order, so one would overwrite the other. The test is for presence, so even an empty
    // attribute counts.
    const bool hasOrder = XMLUtils::FindAttribute("display-order", node, style) != nullptr;
    const bool hasExcluded = XMLUtils::FindAttribute("exclude-elements", node, style) != nullptr;
    if (hasOrder && hasExcluded)
        THROW_CEXCEPTION(name + ": display-order and exclude-elements are not compatible");
    if (hasOrder)
        SetDisplayOrder(text("display-order"));
    else if (hasExcluded)
        SetExcludedElements(stlutils::Split(text("exclude-elements"), ",", false));
    const std::string disabled = text("disable-elements");

    // The format is "from,to;from,to". An entry such as "Saw," is valid and renames Saw to an
    // empty text, while "Saw,S;" is refused because of the empty piece after the last semicolon.
    if (const std::string renamed = text("renamed-elements"); !renamed.empty())
    {
        std::map<std::string, std::string> pairs;
        for (const std::string& entry : SplitAll(renamed, ';'))
        {
            const std::vector<std::string> pair = SplitAll(entry, ',');
            if (pair.size() != 2)
                THROW_CEXCEPTION(name + ": renamed-elements badly formatted");
            pairs[pair[0]] = pair[1];
        }
        const std::vector<std::string> items = GetParamController(MainParamId()).GetItems();
        for (const auto& [from, to] : pairs)
            if (std::find(items.begin(), items.end(), from) == items.end())
                THROW_CEXCEPTION(name + ": renamed-elements: '" + from + "' not found in text array.");
        // The old replacements are dropped after the whole list has passed the checks, so a
        // refused list leaves them as they were.
        mFaceReplacements.clear();
        for (const auto& [from, to] : pairs)
            mFaceReplacements[from] = to;
    }

    // A sub menu needs both a title and a display order once constants are resolved; an element
    // lacking either adds nothing. Sub menus take their display indexes in document order.
    for (const auto* sub = node->first_node("submenu"); sub != nullptr; sub = sub->next_sibling("submenu"))
    {
        const auto* title = sub->first_attribute("title");
        const auto* order = sub->first_attribute("display-order");
        const std::string titleText = title != nullptr ? XMLUtils::ResolveConstants(context, title->value()) : "";
        const std::string orderText = order != nullptr ? XMLUtils::ResolveConstants(context, order->value()) : "";
        if (!titleText.empty() && !orderText.empty())
            AddSubMenu(titleText, orderText);
    }
    // After the sub menus: the flags are kept by display index, which a sub menu's entries get only here.
    if (!disabled.empty())
        SetDisabledElements(SplitAll(disabled, ','));

    mShowPopup = boolean("show-popup", true);
    mUpdateSelectedText = boolean("update-selected-text", true);
    mForceNotify = boolean("force-notify-param", false);
    mAlignPopupRight = boolean("align-popup-right", false);
    DeclarativeUI::ApplyParametersAttributes(*this, *this, context.mParamTooltipManager, record);
    // The refresh comes last, so that the display index and the face text follow the order, the
    // renamed elements and the update flag read above.
    RefreshAll();
}

const AttributeTable& Combobox::GetAttributeTable() const
{
    // The table is built on the first call and then shared by all combo boxes. It holds member
    // pointers and default values, not the state of the box that happened to build it.
    static const AttributeTable table = [this] {
        AttributeTable t("combobox", SmartComponent::GetAttributeTable());
        t.AddMember("header", &Combobox::mHeader, true);
        t.AddMember("header-name", &Combobox::mHeaderName, std::string());
        t.AddMember("show-popup", &Combobox::mShowPopup, true);
        t.AddMember("uses-icon", &Combobox::mUsesIcon, false);
        t.AddMember("bg-active-color", &Combobox::mActiveBackgroundColour, juce::Colour(kUnsetColour));
        t.AddMember("default-text", &Combobox::mDefaultText, std::string());
        t.AddMember("item-height", &Combobox::mItemHeight, -1);
        return t;
    }();
    return table;
}

// ---- display order ----

int Combobox::ItemCount()
{
    return GetParamController(MainParamId()).GetItemCount();
}

void Combobox::InitDisplayState()
{
    // Starts with each entry enabled and an identity mapping. The mappings must exist before
    // RefreshAll, which looks the display index up in them. The text is then set once more
    // directly, because RefreshAll leaves the face alone when mUpdateSelectedText is off.
    mDisabled.assign(static_cast<size_t>(std::max(0, ItemCount())), false);
    ResetDisplayOrder();
    mDisplayIndex = 0;
    RefreshAll();
    UpdateTextValue();
}

void Combobox::ResetDisplayOrder()
{
    // Shows the items in the parameter's own order, one main entry per item. Both entry counts
    // equal the item count afterwards, which leaves no display index free for a sub menu until a
    // shorter display order is set.
    const int n = std::max(0, ItemCount());
    mParamToDisplay.resize(static_cast<size_t>(n));
    mDisplayToParam.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        mParamToDisplay[static_cast<size_t>(i)] = mDisplayToParam[static_cast<size_t>(i)] = i;
    mEntryCount = static_cast<std::uint32_t>(n);
    mMainEntryCount = static_cast<std::uint64_t>(n);
}

void Combobox::RefreshAll()
{
    // One update per entry that has a parameter; an id of -1 marks an entry without one.
    for (const auto& entry : GetEntries())
        if (entry.mParamId != -1)
            UpdateViewFromModel(entry.mParamId);
}

// Turns "0_3-5" into 0, 3, 4, 5: underscores separate the pieces and a dash makes an inclusive
// range. The indexes are not checked against the items here; the callers do that. Text that is no
// number makes std::stoi throw its own exception instead of a CException.
std::vector<int> Combobox::ExpandDisplayOrder(const std::string& text, bool refuseNegative)
{
    const std::string malformed = "display-order " + text + " attribute on component " + GetNameUtf8() +
                                  " not well formed";
    std::vector<std::string> pieces;
    for (const std::string& piece : stlutils::Split(text, "_", false))
    {
        const size_t dash = piece.find('-');
        if (dash == std::string::npos)
        {
            pieces.push_back(piece);
            continue;
        }
        const int a = std::stoi(piece.substr(0, dash));
        const int b = std::stoi(piece.substr(dash + 1));
        // Writing the range back and comparing refuses whatever std::stoi silently accepts, such
        // as leading zeros, spaces or trailing letters: "01-3" comes back as "1-3" and is refused.
        if (piece != std::to_string(a) + "-" + std::to_string(b) || (refuseNegative && (a < 0 || b < 0)))
            THROW_CEXCEPTION(malformed);
        for (int i = a; i <= b; ++i)
            pieces.push_back(std::to_string(i));
    }
    // More pieces than items cannot all be shown, so the list is refused before it reaches the
    // mappings.
    if (pieces.size() > static_cast<size_t>(std::max(0, ItemCount())))
        THROW_CEXCEPTION(malformed + " (idxVstX_idxVstY_...)");
    std::vector<int> indexes;
    for (const std::string& piece : pieces)
        indexes.push_back(std::stoi(piece));
    return indexes;
}

void Combobox::SetDisplayOrder(const std::string& text)
{
    SetDisplayOrder(ExpandDisplayOrder(text, false));
}

void Combobox::SetDisplayOrder(const std::vector<int>& parameterIndexes)
{
    // With 4 items and the order 2, 0, display 0 shows item 2 and display 1 shows item 0.
    // mDisplayToParam becomes 2, 0, -1, -1 and mParamToDisplay 1, -1, 0, -1, so items 1 and 3 have
    // no entry. An item listed twice gets two entries, and mParamToDisplay keeps the later one.
    const auto n = static_cast<unsigned>(std::max(0, ItemCount()));
    std::fill(mParamToDisplay.begin(), mParamToDisplay.end(), -1);
    std::fill(mDisplayToParam.begin(), mDisplayToParam.end(), -1);
    mEntryCount = 0;
    const std::string prefix = "display-order attribute on component " + GetNameUtf8() + " out of order for ";
    for (size_t j = 0; j < parameterIndexes.size(); ++j)
    {
        const int p = parameterIndexes[j];
        // The cast to unsigned turns a negative index into a huge one, so a single comparison
        // refuses both ends.
        if (static_cast<unsigned>(p) >= n)
            THROW_CEXCEPTION(prefix + "indexParam " + std::to_string(p));
        if (j >= n)
            THROW_CEXCEPTION(prefix + "indexDisplay " + std::to_string(j));
        mParamToDisplay[static_cast<size_t>(p)] = static_cast<std::int32_t>(j);
        mDisplayToParam[j] = p;
        mEntryCount = static_cast<std::uint32_t>(j + 1);
    }
    // Marks where the main menu ends. Sub menus raise mEntryCount further but leave this count
    // alone, so the first sub menu entry gets the display index equal to it.
    mMainEntryCount = mEntryCount;
    RefreshAll();
}

void Combobox::SetExcludedElements(const std::vector<std::string>& names)
{
    // Builds a display order from the items that are not named. With items A, B, C, D and B
    // excluded, the order is 0, 2, 3. Names are compared with the parameter's own texts, not with
    // renamed ones, and a name shared by several items hides them all.
    const std::vector<std::string> items = GetParamController(MainParamId()).GetItems();
    for (const std::string& name : names)
        if (std::find(items.begin(), items.end(), name) == items.end())
            THROW_CEXCEPTION(GetNameUtf8() + ": exclude-elements: '" + name + "' not found in text array.");
    std::vector<int> order;
    for (size_t i = 0; i < items.size(); ++i)
        if (std::find(names.begin(), names.end(), items[i]) == names.end())
            order.push_back(static_cast<int>(i));
    SetDisplayOrder(order);
}

void Combobox::SetDisabledElements(const std::vector<std::string>& names)
{
    // Unknown names are refused before any flag changes. The method sets flags and clears none, so
    // names from an earlier call stay disabled.
    const std::vector<std::string> items = GetParamController(MainParamId()).GetItems();
    for (const std::string& name : names)
        if (std::find(items.begin(), items.end(), name) == items.end())
            THROW_CEXCEPTION(GetNameUtf8() + ": disable-elements: '" + name + "' not found in text array.");
    // The menu reads the flags by display index: each named item's flag sits where it is displayed.
    for (size_t i = 0; i < items.size() && i < mParamToDisplay.size(); ++i)
    {
        // An item without an entry has -1 here and is passed over.
        const std::int32_t shown = mParamToDisplay[i];
        if (shown >= 0 && static_cast<size_t>(shown) < mDisabled.size() &&
            std::find(names.begin(), names.end(), items[i]) != names.end())
            mDisabled[static_cast<size_t>(shown)] = true;
    }
}

// Gives the listed items the next free display indexes. With 6 items and a main order of "0-3",
// mEntryCount is 4, so a sub menu of "4_5" takes the display indexes 4 and 5. The indexes in the
// text are item indexes, not display indexes.
void Combobox::AddSubMenu(const std::string& title, const std::string& displayOrder)
{
    const std::vector<int> pieces = ExpandDisplayOrder(displayOrder, true);
    const int n = std::max(0, ItemCount());
    SubMenu menu {title, {}, true};
    for (const int p : pieces)
    {
        const std::string prefix = "display-order " + displayOrder + " attribute on component " + GetNameUtf8() +
                                   " out of order for indexParam ";
        // The mappings hold one place per item, shared by main and sub menu entries. When the main
        // order already shows every item, no place is left and the sub menu is refused.
        if (mEntryCount >= static_cast<std::uint32_t>(n))
            THROW_CEXCEPTION(prefix + std::to_string(mEntryCount));
        // An entry past the items would write past the mappings.
        if (p < 0 || p >= n)
            THROW_CEXCEPTION(prefix + std::to_string(p));
        menu.mEntries.push_back(mEntryCount);
        mParamToDisplay[static_cast<size_t>(p)] = static_cast<std::int32_t>(mEntryCount);
        mDisplayToParam[mEntryCount] = p;
        ++mEntryCount;
    }
    mSubMenus.push_back(std::move(menu));
}

void Combobox::AddMainViewReplacementText(const std::map<std::string, std::string>& replacements)
{
    // Replaces the text on the face for certain items; the menu entries keep their own text, since
    // ItemText does not read these replacements. An unknown name is logged and skipped, and the
    // others still apply.
    const std::vector<std::string> items = GetParamController(MainParamId()).GetItems();
    for (const auto& [from, to] : replacements)
    {
        if (std::find(items.begin(), items.end(), from) == items.end())
        {
            CLOG_AT("gui", LogLevel::Error, "Combobox \n[LOG] ## getName() = ", GetNameUtf8(),
                    " received a non valid replacement text: ", from);
            continue;
        }
        mFaceReplacements[from] = to;
        UpdateTextValue();
    }
}

void Combobox::AddRenamedElements(const std::string& text)
{
    // Accepts the same format as the renamed-elements attribute, but adds to the existing
    // replacements and logs a bad entry instead of throwing. For "Saw,S;Sine" the first pair is
    // kept and "Sine" is skipped.
    if (text.empty())
        return;
    std::map<std::string, std::string> pairs;
    for (const std::string& entry : SplitAll(text, ';'))
    {
        const std::vector<std::string> pair = SplitAll(entry, ',');
        if (pair.size() != 2)
        {
            CLOG_AT("gui", LogLevel::Error, "Combobox \n[LOG] ## getName() = ", GetNameUtf8(),
                    " received a badly formatted replacement text: ", entry);
            continue;
        }
        pairs[pair[0]] = pair[1];
    }
    AddMainViewReplacementText(pairs);
}

// ---- values ----

std::string Combobox::ItemText(int parameterIndex)
{
    // A text set through the SetItemText slot wins over the parameter's own. The index is the
    // parameter's item index, and one outside the items gives an empty string.
    if (const auto found = mItemTexts.find(parameterIndex); found != mItemTexts.end())
        return found->second;
    const std::vector<std::string> items = GetParamController(MainParamId()).GetItems();
    return parameterIndex >= 0 && parameterIndex < static_cast<int>(items.size())
               ? items[static_cast<size_t>(parameterIndex)]
               : std::string();
}

// The id is ignored: whichever parameter changed, the display is derived afresh from the main one.
void Combobox::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        const int n = ItemCount();
        // A different number of items makes the mappings invalid, so they return to the
        // parameter's own order and the disabled flags are cleared. This must come before the
        // lookup below, which indexes by item.
        if (mParamToDisplay.size() != static_cast<size_t>(std::max(0, n)))
        {
            ResetDisplayOrder();
            mDisabled.assign(static_cast<size_t>(std::max(0, n)), false);
        }
        float v = GetParamController(MainParamId()).GetValue();
        // NaN needs its own test, because its comparisons are false and its conversion to int is
        // undefined.
        if (v < 0.0f || std::isnan(v))
        {
            CLOG_AT("gui", LogLevel::Error,
                    "Combobox updated to a negative value\n[LOG] ## getName() = ", GetNameUtf8(),
                    "\n[LOG] ## param_value = ", v);
            v = 0.0f;
        }
        else if (v > 1.0f)
        {
            CLOG_AT("gui", LogLevel::Error, "Combobox updated to a > 1 value\n[LOG] ## getName() = ", GetNameUtf8(),
                    "\n[LOG] ## param_value = ", v);
            v = 1.0f;
        }
        // Reverses NormalisedIndex. With 5 items, 0.25 gives 1.25 and so index 1, while 1.0 gives
        // 5 and is clamped to 4, the last item.
        const int i = n < 1 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, n - 1);
        // Becomes -1 when the current item has no entry, for instance because it is excluded; no
        // entry then counts as selected.
        mDisplayIndex = mParamToDisplay.empty() ? 0 : mParamToDisplay[static_cast<size_t>(i)];
        // Setting the text can run code of others that deletes the box, so the signal below is
        // sent after checking that it still exists.
        const SafePointer<SmartComponent> self(this);
        if (mUpdateSelectedText)
            UpdateTextValue();
        if (self != nullptr)
            EmitDiscreteParameterValueChanged(i);
    });
}

void Combobox::UpdateTextValue()
{
    // Takes the item from the controller rather than from mDisplayIndex, so the face also shows an
    // item that has no menu entry. A replacement for the item's text comes first, then a text set
    // by the SetItemText slot, then the parameter's own.
    IParameterController& pc = GetParamController(MainParamId());
    const int a = pc.GetItemIndex();
    const std::vector<std::string> items = pc.GetItems();
    if (a < 0 || a >= static_cast<int>(items.size()))
    {
        CLOG_AT("parameters", LogLevel::Error, "Combobox::UpdateTextValue failed\n[LOG] ## item_index = ", a,
                "\n[LOG] ## getName() = ", GetNameUtf8(),
                "\n[LOG] ## GetParameterController().GetTextArray().size() = ", items.size());
        return;
    }
    const std::string& t = items[static_cast<size_t>(a)];
    std::string face = t;
    if (const auto replaced = mFaceReplacements.find(t); replaced != mFaceReplacements.end())
        face = replaced->second;
    else if (const auto own = mItemTexts.find(a); own != mItemTexts.end())
        face = own->second;
    const SafePointer<SmartComponent> self(this);
    ComboboxView::SetText(face);
    // SwitchIdx carries the parameter's item index, unlike ClickOnItem, which carries the display
    // index. It is sent whenever the face text is refreshed, even if the item stayed the same.
    if (self != nullptr && mSwitchIdx != nullptr)
        (*mSwitchIdx)(a);
}

int Combobox::GetParamIdxDisplayed() const
{
    // An answer of -1 means that the current value has no entry, which is a normal state and not
    // logged. An index outside the mapping also gives -1, but with an error in the log.
    if (mDisplayIndex == -1)
        return -1;
    if (mDisplayToParam.empty() && mDisplayIndex == 0)
        return 0;
    if (mDisplayIndex < 0 || static_cast<size_t>(mDisplayIndex) >= mDisplayToParam.size())
    {
        CLOG_AT("parameters", LogLevel::Error,
                "Combobox::UpdateTextValue failed - invalid mDisplayValue\n[LOG] ## mDisplayValue = ", mDisplayIndex,
                "\n[LOG] ## mDisplayToParam.size() = ", mDisplayToParam.size());
        return -1;
    }
    return mDisplayToParam[static_cast<size_t>(mDisplayIndex)];
}

void Combobox::NotifyParameterFromDisplay()
{
    // Sends the entry at mDisplayIndex to the parameter. An index outside the mapping, or a place
    // without an item, ends the method before an edit begins, so BeginEdit and EndEdit stay
    // paired.
    int p = 0;
    if (!mDisplayToParam.empty())
    {
        if (mDisplayIndex < 0 || static_cast<size_t>(mDisplayIndex) >= mDisplayToParam.size())
            return;
        p = mDisplayToParam[static_cast<size_t>(mDisplayIndex)];
    }
    if (p == -1)
        return;
    IParameterController& pc = GetParamController(MainParamId());
    pc.BeginEdit();
    const float x = NormalisedIndex(p, ItemCount());
    // An unchanged value is not written again unless mForceNotify asks for it; the signal after
    // EndEdit is sent either way.
    if (mForceNotify || x != pc.GetValue())
        SetActiveParamsValue(x, true);
    pc.EndEdit();
    EmitParameterValueChangedWithParamId(MainParamId(), x);
}

// Selects by the parameter's item index, not by display index, so it also reaches items that have
// no menu entry. An index outside the items is logged and changes nothing.
void Combobox::SwitchToIdx(int index)
{
    const int n = ItemCount();
    if (index < 0 || index >= n)
    {
        CLOG("gui", LogLevel::Warning, "Combobox ", GetNameUtf8(), ": SwitchToIdx ", index, " is outside 0..", n - 1);
        return;
    }
    const float x = NormalisedIndex(index, n);
    SetActiveParamsValue(x, true);
    EmitParameterValueChangedWithParamId(MainParamId(), x);
}

void Combobox::SetNextItem()
{
    if (mEntryCount == 0)
        return;
    // Steps through main and sub menu entries alike and wraps after the last. The unsigned sum
    // also handles -1, when the current item has no entry: it wraps to 0 and the first entry is
    // chosen.
    mDisplayIndex = static_cast<int>((static_cast<std::uint32_t>(mDisplayIndex) + 1u) % mEntryCount);
    NotifyParameterFromDisplay();
}

void Combobox::SetPreviousItem()
{
    if (mEntryCount == 0)
        return;
    const int count = static_cast<int>(mEntryCount);
    // The remainder of a negative number is negative in C++, so the count is added back: from
    // entry 0 of 5, -1 becomes 4, the last entry.
    int index = (mDisplayIndex - 1) % count;
    if (index < 0)
        index += count;
    mDisplayIndex = index;
    NotifyParameterFromDisplay();
}

// ---- menu ----

int Combobox::ShowPopupMenu()
{
    // Builds the menu afresh from the mappings at each opening. Item ids are display index plus 1,
    // because JUCE reports 0 for a menu closed without a choice. The choice arrives in the
    // callback given to ShowMenu; the returned 0 says nothing about it.
    const size_t k = mDisplayToParam.size();
    RefreshAll();
    IParameterController& pc = GetParamController(MainParamId());
    juce::PopupMenu menu;
    if (mHeader)
        menu.addSectionHeader(
            juce::String::fromUTF8((mHeaderName.empty() ? pc.GetDisplayName() : mHeaderName).c_str()));
    const int h = getHeight();
    for (std::uint64_t i = 0; i < mMainEntryCount && i < mDisplayToParam.size(); ++i)
    {
        const int p = mDisplayToParam[i];
        const juce::String text = juce::String::fromUTF8(ItemText(p).c_str());
        const bool current = static_cast<int>(i) == mDisplayIndex;
        if (mUsesIcon)
        {
            auto item = std::make_unique<ComboboxIconItem>(text.toStdString());
            item->SetFont(TextElement().GetFont(), true);
            item->SetTextColour(TextElement().GetTextColour());
            // The entry hovers in the combo box's hover colour, or not at all when it has none.
            const bool hovers = HasHoverDrawable() && GetHoverDrawable().Background().HasOwnColour();
            if (hovers)
                item->GetHoverDrawable().SetBgColour(GetHoverDrawable().Background().GetColour());
            item->SetRepaintsOnMouseActivity(hovers);
            if (current && mActiveBackgroundColour.getARGB() != kUnsetColour)
                item->SetBgColour(mActiveBackgroundColour);
            // The ratio was taken when the box was loaded, so the entries grow with the box: with
            // item-height 30 on a box 20 high it is 1.5, and at a height of 40 an entry is 60
            // high.
            const int height = mItemHeight > 0 ? static_cast<int>(static_cast<float>(h) * mItemHeightRatio) : h;
            menu.addCustomItem(static_cast<int>(i) + 1,
                               std::make_unique<IconItemEntry>(std::move(item), getWidth(), height));
        }
        else
            menu.addItem(static_cast<int>(i) + 1, text, current || !mDisabled[i],
                         current && k == mDisplayToParam.size());
    }
    // Sub menu ids carry on after the main ones, in the order in which AddSubMenu gave out display
    // indexes. Each id therefore still equals display index plus 1, which ApplyMenuResult relies
    // on.
    int nextId = static_cast<int>(mMainEntryCount) + 1;
    for (const SubMenu& sub : mSubMenus)
    {
        juce::PopupMenu entries;
        for (const std::uint32_t d : sub.mEntries)
        {
            if (d >= mDisplayToParam.size())
                continue;
            const bool ticked = static_cast<int>(d) == mDisplayIndex;
            entries.addItem(nextId++, juce::String::fromUTF8(ItemText(mDisplayToParam[d]).c_str()),
                            ticked || !mDisabled[d], ticked);
        }
        menu.addSubMenu(juce::String::fromUTF8(sub.mTitle.c_str()), entries, true, nullptr, false);
    }
    int additionalId = 0;
    if (GetEntries().size() > 1 && mAdditionalParameter)
    {
        menu.addSeparator();
        // The additional entry takes the id after the last item entry, so it cannot be mistaken
        // for one. It stays 0 when there is no such entry.
        additionalId = nextId;
        const std::int32_t second = GetParamIdFromIdx(1);
        menu.addItem(additionalId, juce::String::fromUTF8(GetParamDisplayName(second).c_str()), true,
                     GetParamController(second).GetValue() > 0.5f);
    }

    const float scale = GetScaleFactor();
    // A height of 0 leaves the standard item height to JUCE.
    const int standardHeight = mItemHeight > 0 ? static_cast<int>(scale * static_cast<float>(mItemHeight)) : 0;
    juce::PopupMenu::Options options = juce::PopupMenu::Options().withTargetComponent(this).withStandardItemHeight(
        standardHeight);
    // The target area is an empty rectangle at the box's bottom right corner, so the menu is
    // placed from that corner instead of from the whole box.
    if (mAlignPopupRight)
        options = options.withTargetScreenArea(
            juce::Rectangle<int>(getScreenBounds().getBottomRight(), getScreenBounds().getBottomRight()));
    else
        options = options.withMinimumWidth(0).withMaximumNumColumns(mItemHeight > 0 ? 1 : 0);
    if (DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner)
        runner->ShowMenu(std::move(menu), options,
                         DeclarativeUI::WhileAlive(this, [additionalId](Combobox& self, int result) {
                             self.Guarded("ShowPopupMenu", [&] {
                                 // The additional entry is handled before ApplyMenuResult, which
                                 // would take its id for an item that no longer exists. It flips
                                 // the second parameter between 0 and 1 and leaves the selection
                                 // alone.
                                 if (additionalId != 0 && result == additionalId)
                                 {
                                     const std::int32_t second = self.GetParamIdFromIdx(1);
                                     const float value = self.GetParamController(second).GetValue();
                                     self.SetValueOf(second, value > 0.5f ? 0.0f : 1.0f, false);
                                     return;
                                 }
                                 self.ApplyMenuResult(result);
                             });
                         }));
    return 0;
}

void Combobox::ApplyMenuResult(int result)
{
    // A result of 0 means that nothing was chosen.
    if (result <= 0)
        return;
    // The entries may have changed while the menu was open.
    RefreshAll();
    // The refresh above may have shortened the list, so the id is checked against the current
    // count.
    if (static_cast<std::uint32_t>(result - 1) >= mEntryCount)
    {
        CLOG("gui", LogLevel::Warning, "Combobox ", GetNameUtf8(), ": menu entry ", result, " no longer exists");
        return;
    }
    // Set after the refresh, since RefreshAll overwrites mDisplayIndex with the entry of the
    // current parameter value.
    mDisplayIndex = result - 1;
    // Changing the parameter and sending each signal can run code that deletes the box, so its
    // existence is checked before each further step.
    const SafePointer<SmartComponent> self(this);
    NotifyParameterFromDisplay();
    if (self == nullptr)
        return;
    if (mClickOnItem != nullptr)
        (*mClickOnItem)(mDisplayIndex);
    if (self != nullptr && mClickOnItemString != nullptr)
        (*mClickOnItemString)(GetText());
    // Watchers learn of the user's choice (a change of the parameter alone does not tell them).
    if (self != nullptr)
        NotifyListeners([&](DeclarativeUI::ISmartComponentListener& l) { l.onComponentNotification(this); });
}

bool Combobox::HasValidSelection() const
{
    // False when the current item has no entry or the mapping is empty; GetSelectedItemText
    // depends on this before it indexes the mapping.
    return mDisplayIndex >= 0 && static_cast<size_t>(mDisplayIndex) < mDisplayToParam.size() &&
           mDisplayToParam[static_cast<size_t>(mDisplayIndex)] >= 0;
}

std::vector<std::string> Combobox::GetItemTexts()
{
    // Lists the items in the parameter's order, including those without an entry in the menu.
    return GetParamController(MainParamId()).GetItems();
}

std::string Combobox::GetSelectedItemText()
{
    // Gives the parameter's own text for the selected entry, not a replacement shown on the face.
    // The items are fetched anew, so the index is checked against them as well; without a valid
    // selection the result is empty.
    if (!HasValidSelection())
        return {};
    const std::vector<std::string> items = GetItemTexts();
    const auto index = static_cast<size_t>(mDisplayToParam[static_cast<size_t>(mDisplayIndex)]);
    return index < items.size() ? items[index] : std::string();
}

void Combobox::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        IParameterController& pc = GetParamController(MainParamId());
        // MIDI learn records the press; a learnable parameter whose press learn took opens no menu.
        const bool taken = pc.HandleMouseDown(e.mods.isRightButtonDown(), false);
        if (IsEnabledForMouse() && !(taken && pc.IsMidiAssignable()) && pc.HasName() && !pc.GetItems().empty())
        {
            // The base class handler may run code that deletes the box, so the menu opens after a
            // check that it still exists.
            const SafePointer<SmartComponent> self(this);
            SmartComponent::mouseDown(e);
            if (self != nullptr && mShowPopup)
                ShowPopupMenu();
        }
        else if (!pc.HasName())
            CLOG("parameters", LogLevel::Error, "invalid controller for param ", MainParamId());
    });
}

// Presents the box to screen readers as a combo box.
std::unique_ptr<juce::AccessibilityHandler> Combobox::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::comboBox);
}

void Combobox::UpdateAfterChildrenLoading()
{
    // Fixes the ratio of item height to box height at load time; later changes of the box's size
    // then scale the icon entries. A box without a height yet is skipped, as it would divide by
    // zero.
    if (mItemHeight > 0 && getHeight() > 0)
        mItemHeightRatio = static_cast<float>(mItemHeight) / static_cast<float>(getHeight());
    ComboboxView::UpdateAfterChildrenLoading();
    RefreshAll();
}

void Combobox::PaintExtra(juce::Graphics& g)
{
    // Goes on to the overlay when DrawMidiLearnFrame answers true. No colour is set here, so the
    // fill uses the one the graphics context holds after that call.
    if (GetEntries().empty() || !IsEnabledForMouse() || !GetMidiAssignable(MainParamId()).DrawMidiLearnFrame(g))
        return;
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    const juce::Image face = GetImage("bg-image");
    // The last argument makes JUCE fill the image's alpha channel with the current brush, so the
    // overlay takes the shape of the face instead of a full rectangle.
    if (face.isValid())
        g.drawImage(face, area, juce::RectanglePlacement::stretchToFit, true);
    else
        g.fillRect(area);
}

// ---- signals and slots ----

bool Combobox::CreateSignal(const std::string& name)
{
    // Signals are created on demand, which is why the places that send them test for null. Asking
    // again for the same name registers the existing object, so it is not replaced under those
    // already connected.
    const auto make = [&](std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>>& signal) {
        if (signal == nullptr)
            signal = std::make_unique<DeclarativeUI::Signal<void(std::int32_t)>>();
        RegisterSignal<void(std::int32_t)>(name, signal.get());
        return true;
    };
    if (name == "SwitchIdx")
        return make(mSwitchIdx);
    if (name == "ClickOnItem")
        return make(mClickOnItem);
    if (name == "ClickOnItemString")
    {
        if (mClickOnItemString == nullptr)
            mClickOnItemString = std::make_unique<DeclarativeUI::Signal<void(const std::string&)>>();
        RegisterSignal<void(const std::string&)>(name, mClickOnItemString.get());
        return true;
    }
    return ComboboxView::CreateSignal(name);
}

bool Combobox::CreateSlot(const std::string& name)
{
    // Wraps a slot's body so that it runs under Guarded, labelled with the slot's name. The name
    // is captured by value because the slot is called long after this method has returned.
    const auto guarded = [this, name](auto body) {
        return [this, name, body](auto... args) { this->Guarded(("Slot " + name).c_str(), [&] { body(args...); }); };
    };
    const auto colourOf = [](const std::string& text) { return AColour::FromHexString(text); };
    if (name == "SwitchToIdx")
        RegisterSlot<void(std::int32_t)>(name, guarded([this](std::int32_t i) { SwitchToIdx(i); }));
    else if (name == "SetNextItem")
        RegisterSlot<void()>(name, guarded([this] { SetNextItem(); }));
    else if (name == "SetPreviousItem")
        RegisterSlot<void()>(name, guarded([this] { SetPreviousItem(); }));
    else if (name == "SetItemDisabled")
        RegisterSlot<void(std::int32_t, std::int32_t)>(name, guarded([this](std::int32_t i, std::int32_t disabled) {
                                                           // The index is a display index here, as the menu
                                                           // reads it; other indexes are ignored.
                                                           if (i >= 0 && static_cast<size_t>(i) < mDisabled.size())
                                                               mDisabled[static_cast<size_t>(i)] = disabled != 0;
                                                       }));
    else if (name == "SetAllItemDisabled")
        RegisterSlot<void(std::int32_t)>(name, guarded([this](std::int32_t disabled) {
                                             std::fill(mDisabled.begin(), mDisabled.end(), disabled != 0);
                                         }));
    else if (name == "SetItemText")
        RegisterSlot<void(const std::string&, std::int32_t)>(name,
                                                             guarded([this](const std::string& text, std::int32_t i) {
                                                                 // The index is the parameter's item index here,
                                                                 // unlike in SetItemDisabled. The text serves both
                                                                 // the menu entry and the face, though a replacement
                                                                 // for the item still wins on the face.
                                                                 mItemTexts[i] = text;
                                                                 UpdateTextValue();
                                                             }));
    else if (name == "OpenDropDown")
        RegisterSlot<void()>(name, guarded([this] { ShowPopupMenu(); }));
    else if (name == "AddRenamedElements")
        RegisterSlot<void(const std::string&)>(name,
                                               guarded([this](const std::string& text) { AddRenamedElements(text); }));
    else if (name == "SetTextColorHover")
        RegisterSlot<void(const std::string&)>(name, guarded([this, colourOf](const std::string& text) {
                                                   GetHoverDrawable().SetTextColour(colourOf(text));
                                               }));
    else if (name == "SetDropDownColor")
        RegisterSlot<void(const std::string&)>(
            name, guarded([this, colourOf](const std::string& text) { mGlyphColour = colourOf(text); }));
    else if (name == "SetDropDownColorHover")
        RegisterSlot<void(const std::string&)>(name, guarded([this, colourOf](const std::string& text) {
                                                   mGlyphHoverColour = colourOf(text);
                                                   repaint();
                                               }));
    else
        return ComboboxView::CreateSlot(name);
    return true;
}
} // namespace JuceVelmoraLib
