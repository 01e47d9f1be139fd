/*
 * Builds a tabbed group from an XML element and switches which page's widgets are shown, hidden or
 * raised. Create picks the plain or the parameter-driven class, reads the attributes, adds the
 * pages and then applies the default. Clicks, mouse entries and the activating slots lead to
 * TabbedGroup::SetActive, which updates toggles and widgets before it emits the signals; a group
 * with a single page works as an on/off switch through SetSinglePageState instead. In the
 * controlled class the parameter holds the selection: a click writes it, and its changes reach the
 * pages through UpdateViewFromModel.
 */
#include "jucevelmoralib/src/actions/TabbedGroup.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{
// Takes the length from the attribute, so the text need not be null-terminated.
std::string ValueText(const rapidxml::xml_attribute<char>& attribute)
{
    return std::string(attribute.value(), attribute.value_size());
}

bool Contains(const std::vector<SmartComponent*>& components, const SmartComponent* component)
{
    return std::find(components.begin(), components.end(), component) != components.end();
}

// Looks up the widget an attribute names, after substituting constants in the name. A missing
// attribute gives null, which callers take as "not configured"; a name that matches no widget
// throws.
SmartComponent* NamedWidget(const TabbedGroup::Node* element, const char* attributeName, const std::string& label,
                            SShared& context)
{
    const auto* attribute = element->first_attribute(attributeName);
    if (attribute == nullptr)
        return nullptr;
    const std::string name = context.SubstituteConstants(ValueText(*attribute));
    const auto found = context.mComponents.find(name);
    if (found == context.mComponents.end() || found->second == nullptr)
        THROW_CEXCEPTION("Widget (" + name + ") not found on node " + label);
    return found->second;
}

// Appends the comma-separated pieces to names and drops empty ones: "a,,b" adds "a" and "b", and
// an empty text adds nothing. Blanks around a piece are kept as part of the name.
void SplitNames(const std::string& text, std::vector<std::string>& names)
{
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty())
            names.push_back(piece);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}
} // namespace

std::unique_ptr<TabbedGroup> TabbedGroup::Create(const Node* element, const std::string& name, SShared& context)
{
    std::unique_ptr<TabbedGroup> group;
    // A "param" attribute on the default node is what makes the group parameter-driven; a default
    // node without it still gives a plain group.
    const Node* defaults = element->first_node("default");
    if (defaults != nullptr && defaults->first_attribute("param") != nullptr)
    {
        const ParametersAttributes parameters(defaults, name, context, "param");
        group = std::make_unique<TabbedGroupControlled>(name, context.mParamControllerGenerator, parameters.mParamId);
    }
    else
        group = std::make_unique<TabbedGroup>(name);
    // The attributes must be read before the pages are added, because AddPage already depends on
    // the bring-to-front and close-instead-of-open flags.
    group->InitFromXML(element, name, context);
    SetUpTabbedGroup(*group, element, name, context);
    return group;
}

void TabbedGroup::SetUpTabbedGroup(TabbedGroup& group, const Node* element, const std::string& name, SShared& context)
{
    UIBuilderUtils::BuildArray(
        element, context, "controller",
        [&](const Node* controller) {
            SmartComponent* control = NamedWidget(controller, "control", name, context);
            // A page may have no button, so a missing "control" passes as null; only a widget of
            // another type throws.
            auto* button = dynamic_cast<ButtonBase*>(control);
            if (control != nullptr && button == nullptr)
                THROW_CEXCEPTION("Controller (" + control->GetNameUtf8() + ") on group " + name +
                                 " should be a ButtonBase object (button, ibutton)");
            std::vector<SmartComponent*> components;
            // The "component" attribute may be repeated on one controller, and each occurrence may
            // itself hold a comma list; all the names end up on the same page.
            for (const auto* attribute = controller->first_attribute("component"); attribute != nullptr;
                 attribute = attribute->next_attribute("component"))
            {
                std::vector<std::string> names;
                SplitNames(context.SubstituteConstants(ValueText(*attribute)), names);
                for (const std::string& piece : names)
                    components.push_back(context.GetRequiredComponent(piece, name, ""));
            }
            SmartComponent* off = NamedWidget(controller, "component_off", name, context);
            group.AddPage(button, std::move(components), off);
        },
        0);

    // Applies the default node in order of precedence: a named component, then "idx", then -1. In
    // a plain group of one page, -1 means off; with more pages the plain SetActive throws on it.
    // The controlled SetActive ignores the index and shows the parameter's page.
    const auto selectDefaultPage = [&](const Node* defaults) {
        if (defaults->first_attribute("component") != nullptr)
        {
            SmartComponent* shown = NamedWidget(defaults, "component", name, context);
            // With one page, naming the off component starts the group off, and naming another
            // widget starts it on.
            if (group.mPages.size() == 1)
                group.SetSinglePageState(shown != group.mOffComponent);
            else if (group.mSetActiveOnShow)
                for (size_t i = 0; i < group.mPages.size(); ++i)
                    if (Contains(group.mPages[i].mComponents, shown))
                    {
                        // The first page that lists it.
                        group.TabbedGroup::SetActive(static_cast<int>(i), false);
                        break;
                    }
        }
        else if (const auto* index = defaults->first_attribute("idx"))
            group.SetActive(LeadingInteger(ValueText(*index)), false);
        else
            group.SetActive(-1, false);
    };
    if (const Node* defaults = element->first_node("default"))
        selectDefaultPage(defaults);
    // Bit 1 of the builder's options (strict parameter names) also checks the group against its parameter.
    if (context.mStrictParamIds)
        group.CheckParameter();
}

TabbedGroup::TabbedGroup(const std::string& name) : ISmartComponentListener(name), mName(name)
{
    RegisterSignal("SwitchVisible", &mSwitchVisible);
    RegisterSignal("SwitchVisibleByClick", &mSwitchVisibleByClick);
    RegisterSignal("ChangeFinished", &mChangeFinished);
    RegisterSignal("ChangeFinishedForComponent", &mChangeFinishedForComponent);
    // Shows the buttons and components of all pages at once, or hides them with
    // close-instead-of-open. Toggle states stay as they are and no signal is sent.
    RegisterSlot<void()>("AllVisible", [this] {
        for (const TabbedGroupPage& page : mPages)
        {
            if (page.mButton != nullptr)
                SetComponentShown(page.mButton, !mCloseInsteadOfOpen);
            for (SmartComponent* component : page.mComponents)
                SetComponentShown(component, !mCloseInsteadOfOpen);
        }
    });
    RegisterSlot<void(std::int32_t)>("SetActive", [this](std::int32_t index) { SetActive(index, false); });
    RegisterSlot<void(std::int32_t)>("HidePage", [this](std::int32_t index) { HidePage(index); });
    RegisterSlot<void(std::int32_t)>("ShowPage", [this](std::int32_t index) { ShowPage(index); });
    // Goes back one step only. SetActive records the page being left as the new previous one, so
    // the index is cleared afterwards; a second call in a row then does nothing instead of
    // bouncing between two pages.
    RegisterSlot<void()>("SetPrevious", [this] {
        if (mPreviousIndex == -1)
            return;
        SetActive(mPreviousIndex, false);
        mPreviousIndex = -1;
    });
    // Index 0 is the first page, but in a group with one page it means off.
    RegisterSlot<void()>("ResetActive", [this] { SetActive(0, false); });
}

TabbedGroup::~TabbedGroup()
{
    DisconnectAll();
    StopListeningToAll();
}

// Undoes the AddListener calls of AddPage. The pages must still be filled when this runs, since
// they are the only record of whom the group listens to.
void TabbedGroup::StopListeningToAll()
{
    for (const TabbedGroupPage& page : mPages)
    {
        if (page.mButton != nullptr)
            page.mButton->RemoveListener(this);
        for (SmartComponent* component : page.mComponents)
            component->RemoveListener(this);
    }
    if (mOffComponent != nullptr)
        mOffComponent->RemoveListener(this);
}

void TabbedGroup::InitFromXML(const Node* element, const std::string&, SShared& context)
{
    mSelectOnMouseEntry = XMLUtils::GetOptionalBoolAttribute("select-on-mouse-entry", element, nullptr, false);
    mSetActiveOnShow = XMLUtils::GetOptionalBoolAttribute("set-active-on-show", element, nullptr, true);
    // Page to fall back to when the active button is toggled off; -1 means there is none, and a
    // click then always activates the clicked button's page.
    mAllOffIndex = XMLUtils::GetOptionalAttributeWithMax<int>("all-off-idx", element, nullptr, -1, INT_MAX);
    const auto& constants = context.mDoubleConstants;
    mBringToFront = XMLUtils::GetOptionalBoolAttribute("bring-to-front", element, nullptr, false, constants);
    mBringControlsToFront = XMLUtils::GetOptionalBoolAttribute("bring-controls-to-front", element, nullptr, false,
                                                               constants);
    mCloseInsteadOfOpen = XMLUtils::GetOptionalBoolAttribute("close-instead-of-open", element, nullptr, false,
                                                             constants);
    // One flag stacks pages by z-order and leaves visibility alone, the other inverts visibility,
    // so a group cannot have both. Later code relies on this: whenever mBringToFront is set,
    // mCloseInsteadOfOpen is false.
    if (mBringToFront && mCloseInsteadOfOpen)
        THROW_CEXCEPTION(std::string("Attributes ") + "bring-to-front" + " and " + "close-instead-of-open" +
                         " are exclusives");
}

// Compares both the actual and the requested visibility, so a component whose two states differ
// still gets the call. Null is accepted.
void TabbedGroup::SetComponentShown(SmartComponent* component, bool shown) const
{
    // A component already shown or hidden as asked is left alone: no listeners asked, no walk of its children.
    if (component != nullptr && (component->isVisible() != shown || component->IsRequestedVisible() != shown))
        component->setVisible(shown);
}

// Appends a page, registers its slots and puts it in its starting state: page 0 active, later ones
// inactive. An off component turns the group into a single toggle, after which adding another page
// throws.
void TabbedGroup::AddPage(ButtonBase* button, std::vector<SmartComponent*> components, SmartComponent* offComponent)
{
    if (mOffComponent != nullptr)
        THROW_CEXCEPTION("Cannot add another connection when using a tabbed group controlled by one toggle for "
                         "component " +
                         mName);
    const int index = static_cast<int>(mPages.size());
    mPages.push_back({button, components});
    // The slots capture the index by value. That stays valid because pages are only appended or
    // all cleared together, never reordered.
    RegisterSlot<void()>("HidePage_" + std::to_string(index), [this, index] { HidePage(index); });
    RegisterSlot<void()>("SetActivePage_" + std::to_string(index), [this, index] { SetActive(index, false); });
    if (button != nullptr)
    {
        RegisterSlot<void()>("SetActivePage_" + button->GetNameUtf8(), [this, index] { SetActive(index, false); });
        button->AddListener(this);
        button->SetToggleState(index == 0);
    }
    for (SmartComponent* component : components)
    {
        component->AddListener(this);
        if (mBringToFront)
        {
            // In bring-to-front mode the components keep their visibility and only page 0 is
            // raised. The false argument keeps toFront from taking keyboard focus.
            if (index == 0)
                component->toFront(false);
        }
        else
            SetComponentShown(component, (index == 0) != mCloseInsteadOfOpen);
    }
    if (offComponent != nullptr)
    {
        mOffComponent = offComponent;
        offComponent->AddListener(this);
        RegisterSlot<void()>("HidePage_1", [this] { HidePage(1); });
        // With one page, index 1 is the "on" state, so this slot shows the page's own components
        // and hides the off component, while SetActivePage_0 does the reverse.
        RegisterSlot<void()>("SetActivePage_1", [this] { SetActive(1, false); });
    }
}

// Returns the lowest page whose button is on, or -1 when no button is on or the pages have no
// buttons.
int TabbedGroup::GetActiveButtonIndex() const
{
    for (size_t i = 0; i < mPages.size(); ++i)
        if (mPages[i].mButton != nullptr && mPages[i].mButton->GetToggleState())
            return static_cast<int>(i);
    return -1;
}

// Tells whether the toggles and visibilities already match what SetActive(index) would leave. It
// answers false for a single page, an invalid index and both raising modes, since z-order cannot
// be read from visibility; false only means that the full SetActive has to run.
bool TabbedGroup::ShowsOnly(int index) const
{
    if (mPages.size() < 2 || mBringToFront || mBringControlsToFront || index < 0 ||
        static_cast<size_t>(index) >= mPages.size())
        return false;
    const TabbedGroupPage& target = mPages[static_cast<size_t>(index)];
    for (size_t j = 0; j < mPages.size(); ++j)
    {
        const TabbedGroupPage& page = mPages[j];
        const bool active = static_cast<int>(j) == index;
        if (page.mButton != nullptr && page.mButton->GetToggleState() != active)
            return false;
        for (const SmartComponent* component : page.mComponents)
        {
            // A component the target page shares with page j counts as shown, just as SetActive
            // keeps it shown.
            const bool shown = active || Contains(target.mComponents, component);
            if (component->isVisible() != (shown != mCloseInsteadOfOpen))
                return false;
        }
    }
    return true;
}

// Makes one page active. Other pages are switched off first, then the target is switched on, and
// the signals go out last, so their receivers see the finished state. An index without a page
// throws, except in a group of one page, where any index above 0 means on and the rest mean off.
void TabbedGroup::SetActive(int index, bool byClick)
{
    if (mPages.size() == 1)
    {
        SetSinglePageState(index > 0);
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= mPages.size())
        THROW_CEXCEPTION("Idx " + std::to_string(index) + " not valid for tabbed button group " + mName);
    const TabbedGroupPage& target = mPages[static_cast<size_t>(index)];
    bool found = false;
    for (size_t j = 0; j < mPages.size(); ++j)
    {
        if (static_cast<int>(j) == index)
            continue;
        const TabbedGroupPage& page = mPages[j];
        if (page.mButton != nullptr)
        {
            // The toggle has to be read before it is cleared below, as it is the only trace of
            // which page was active. Should several be on, the last one becomes the previous page.
            if (page.mButton->GetToggleState())
            {
                mPreviousIndex = static_cast<int>(j);
                found = true;
            }
            page.mButton->SetToggleState(false);
        }
        if (!mBringToFront)
            for (SmartComponent* component : page.mComponents)
                if (!Contains(target.mComponents, component))
                    SetComponentShown(component, mCloseInsteadOfOpen);
    }
    // No other button was on: with a fallback page configured, that page becomes the previous one;
    // without it the old previous index is kept.
    if (!found && mAllOffIndex != -1)
        mPreviousIndex = mAllOffIndex;
    if (target.mButton != nullptr)
    {
        target.mButton->SetToggleState(true);
        if (mBringControlsToFront)
            target.mButton->toFront(false);
    }
    for (SmartComponent* component : target.mComponents)
    {
        if (mBringToFront)
            component->toFront(false);
        else
            SetComponentShown(component, !mCloseInsteadOfOpen);
    }
    // Click receivers are told first, and they get the ordinary signals as well.
    if (byClick)
        mSwitchVisibleByClick(index);
    mSwitchVisible(index);
    mChangeFinishedForComponent(index);
    mChangeFinished();
}

// Sets the on/off state of a group with one page, the off component always being the opposite of
// the page. With on true and close-instead-of-open true, shown is false: the page is hidden and
// the off component appears. Only ChangeFinished is emitted here, not the signals that carry an
// index.
void TabbedGroup::SetSinglePageState(bool on)
{
    if (mPages.empty())
        return;
    const bool shown = on != mCloseInsteadOfOpen;
    if (mOffComponent != nullptr)
        SetComponentShown(mOffComponent, !shown);
    TabbedGroupPage& page = mPages.front();
    if (page.mButton != nullptr)
    {
        page.mButton->SetToggleState(on);
        if (on && mBringControlsToFront)
            page.mButton->toFront(false);
    }
    for (SmartComponent* component : page.mComponents)
    {
        // In bring-to-front mode switching off lowers nothing; the page's components are raised
        // only when it switches on.
        if (!mBringToFront)
            SetComponentShown(component, shown);
        else if (shown)
            component->toFront(false);
    }
    mChangeFinished();
}

// Does nothing here; OnTabButtonEvent calls it once the switch is complete, with the page index,
// or with 1 or 0 for a group of one page.
void TabbedGroup::AfterClickActivation(int) {}

// Turns a click or mouse entry on a button into a page switch, using the toggle state the button
// has at that moment. Widgets that are not buttons are ignored.
void TabbedGroup::OnTabButtonEvent(SmartComponent* component)
{
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    if (mPages.size() == 1)
    {
        SetSinglePageState(button->GetToggleState());
        AfterClickActivation(button->GetToggleState() ? 1 : 0);
        return;
    }
    for (size_t i = 0; i < mPages.size(); ++i)
        if (mPages[i].mButton == button)
        {
            // With the fallback at 2, button 0 being on selects page 0, and button 0 being off
            // selects page 2. Without a fallback the result is page 0 either way.
            const int target = (mAllOffIndex == -1 || button->GetToggleState()) ? static_cast<int>(i) : mAllOffIndex;
            // Calls the base version on purpose: a controlled group writes its parameter only
            // after this returns, so its own override would still read the old value.
            TabbedGroup::SetActive(target, true);
            AfterClickActivation(target);
            return;
        }
}

// Clicks are ignored when the group selects on mouse entry, so one gesture does not switch twice.
// The group also listens to page components, hence the search for a matching button.
void TabbedGroup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (mSelectOnMouseEntry)
        return;
    for (const TabbedGroupPage& page : mPages)
        if (page.mButton != nullptr && page.mButton == component)
        {
            OnTabButtonEvent(component);
            return;
        }
}

void TabbedGroup::onMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (mSelectOnMouseEntry)
        OnTabButtonEvent(component);
}

// Shows or raises one page without touching the others, the toggle states or the previous index,
// and sends no signals. An invalid index is logged and ignored, whereas SetActive throws on it.
void TabbedGroup::ShowPage(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= mPages.size())
    {
        CLOG("gui", LogLevel::Error, "Invalid index ", index, " for TabbedGroup::ShowPage of ", mName);
        return;
    }
    const TabbedGroupPage& page = mPages[static_cast<size_t>(index)];
    if (page.mButton != nullptr)
        SetComponentShown(page.mButton, !mCloseInsteadOfOpen);
    for (SmartComponent* component : page.mComponents)
    {
        if (mBringToFront)
            component->toFront(false);
        else
            SetComponentShown(component, !mCloseInsteadOfOpen);
    }
}

// Counterpart of ShowPage. Components shared with another page are hidden too, and in
// bring-to-front mode only the button is hidden.
void TabbedGroup::HidePage(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= mPages.size())
    {
        CLOG("gui", LogLevel::Error, "Inavlid index for TabbedGroup::HidePage \n[LOG] ## inIdx = ", index,
             "\n[LOG] ## mName = ", mName);
        return;
    }
    const TabbedGroupPage& page = mPages[static_cast<size_t>(index)];
    if (page.mButton != nullptr)
        SetComponentShown(page.mButton, mCloseInsteadOfOpen);
    if (!mBringToFront)
        for (SmartComponent* component : page.mComponents)
            SetComponentShown(component, mCloseInsteadOfOpen);
}

// Losing any one widget dissolves the whole group: it stops listening to every widget and forgets
// them, so no dangling pointer remains for the destructor or a later slot call.
void TabbedGroup::onComponentBeingDeleted(SmartComponent*)
{
    StopListeningToAll();
    mOffComponent = nullptr;
    mPages.clear();
}

// ---- TabbedGroupControlled ----

TabbedGroupControlled::TabbedGroupControlled(const std::string& name, IParameterControllerGenerator* generator,
                                             std::int32_t paramId)
    : TabbedGroup(name), IViewControlled(generator, paramId, nullptr)
{
    RegisterSlot<void(std::int32_t)>("ActivateParameter", [this](std::int32_t k) {
        // Selecting the item the parameter already has does nothing, so no edit is started and no
        // signal sent.
        if (GetParamControllerAt(0).GetItemIndex() == k)
            return;
        WriteIndex(k);
        TabbedGroup::SetActive(k, false);
    });
    // The item count at construction fixes how many of these slots exist.
    const int items = HasControllers() ? GetParamControllerAt(0).GetItemCount() : 0;
    for (int k = 0; k < items; ++k)
        RegisterSlot<void()>("ActivateParameterIdx_" + std::to_string(k), [this, k] {
            WriteIndex(k);
            TabbedGroup::SetActive(k, false);
        });
    RegisterSlot<void()>("ResetParameter", [this] {
        WriteNormalised(GetParamControllerAt(0).GetDefaultValue());
        // The page is read back from the parameter, so this has to follow the write.
        TabbedGroup::SetActive(GetParamIndex(), false);
    });
    RegisterSlot<void()>("RefreshParameter",
                         [this] { TabbedGroup::SetActive(GetParamControllerAt(0).GetItemIndex(), false); });
}

TabbedGroupControlled::~TabbedGroupControlled()
{
    DisconnectAll();
}

void TabbedGroupControlled::InitFromXML(const Node* element, const std::string& name, SShared& context)
{
    TabbedGroup::InitFromXML(element, name, context);
    mNoChangeAfterInit = XMLUtils::GetOptionalBoolAttribute("no-change-after-init", element, nullptr, false);
}

// Maps the normalised value to an item by cutting 0..1 into equal parts. With 4 items, 0.5 gives
// 2, while 1.0 gives 4 and is clamped to 3. No controller, no items or a non-finite value gives 0.
int TabbedGroupControlled::GetParamIndex()
{
    if (!HasControllers())
        return 0;
    IParameterController& controller = GetParamControllerAt(0);
    const int items = controller.GetItemCount();
    if (items <= 0)
        return 0;
    const float value = controller.GetValue();
    const float scaled = static_cast<float>(items) * (std::isfinite(value) ? value : 0.0f);
    // Testing the upper bound before the cast keeps a huge value out of the conversion to int,
    // where it would be undefined.
    const int index = scaled >= static_cast<float>(items) ? items : static_cast<int>(std::max(0.0f, scaled));
    return std::clamp(index, 0, items - 1);
}

// Brackets the write with BeginEdit and EndEdit so that it counts as one complete edit. Without a
// controller nothing is written.
void TabbedGroupControlled::WriteNormalised(float value)
{
    if (!HasControllers())
        return;
    IParameterController& controller = GetParamControllerAt(0);
    controller.BeginEdit();
    SetActiveParamsValue(value, true);
    controller.EndEdit();
}

// Spreads the items over 0..1 inclusive, and GetParamIndex reads the same item back: with 4 items,
// index 2 is written as 0.667, and 4 * 0.667 = 2.67 gives 2. One item or none writes 0, which also
// avoids dividing by zero.
void TabbedGroupControlled::WriteIndex(int index)
{
    const int items = HasControllers() ? GetParamControllerAt(0).GetItemCount() : 0;
    WriteNormalised(items > 1 ? static_cast<float>(index) / static_cast<float>(items - 1) : 0.0f);
}

// Requires one parameter item per page. A single page needs two, because its off and on states are
// items 0 and 1.
void TabbedGroupControlled::CheckParameter()
{
    const int items = HasControllers() ? static_cast<int>(GetParamControllerAt(0).GetItems().size()) : 0;
    if (mPages.size() == 1)
    {
        if (items != 2)
            THROW_CEXCEPTION("Parameter used for tabbed group '" + mName +
                             "' with 2 elements should have 2 items instead of " + std::to_string(items));
        return;
    }
    if (static_cast<size_t>(items) != mPages.size())
        THROW_CEXCEPTION("There is not as many parameter id as buttons in the tabbed group '" + mName +
                         "'. comp: " + std::to_string(mPages.size()) + " param: " + std::to_string(items));
}

// Ignores both arguments: the parameter decides the page, so a request only brings the view back
// in line with it.
void TabbedGroupControlled::SetActive(int, bool)
{
    if (!Frozen())
        UpdateViewFromModel(-1);
}

void TabbedGroupControlled::OnTabButtonEvent(SmartComponent* component)
{
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    // The view switches before the parameter is written. With several pages, the update that the
    // write triggers then finds the page already shown and sends no second round of signals.
    TabbedGroup::OnTabButtonEvent(component);
    if (mPages.size() == 1)
    {
        WriteNormalised(button->GetToggleState() ? 1.0f : 0.0f);
        return;
    }
    for (size_t i = 0; i < mPages.size(); ++i)
        if (mPages[i].mButton == button)
        {
            // Has to choose the same page as the base method, or the parameter and the view would
            // disagree.
            const bool allOff = mAllOffIndex != -1 && !button->GetToggleState();
            WriteIndex(allOff ? mAllOffIndex : static_cast<int>(i));
            return;
        }
}

// Announces the parameter's page to the connected slots without changing any widget, then marks
// the group as initialised.
void TabbedGroupControlled::onAllGUILoaded()
{
    mSwitchVisible(GetParamIndex());
    mInitialised = true;
}

// Ignores its argument and reads the parameter's current value instead.
void TabbedGroupControlled::UpdateViewFromModel(std::int32_t)
{
    if (Frozen())
        return;
    // A value within the page already shown changes nothing: no visibility walk, no signals. A click's own
    // parameter write comes back here, and would send the page's signals a second time to every connected slot.
    const int index = GetParamIndex();
    if (!ShowsOnly(index))
        TabbedGroup::SetActive(index, false);
}
} // namespace JuceVelmoraLib
