/*
 * Replaces the popup menu of a combo box with a panel component that already exists in the
 * component tree and whose buttons stand for the parameter's items. Creation binds the panel and
 * registers this object as its listener; once the children are loaded, the item buttons are looked
 * up by name and kept in a list indexed by parameter index. A press on the face refreshes,
 * positions and shows the panel, and clicks come back through the listener callbacks, which switch
 * the parameter and then hide or refresh the panel. One open flag gates those callbacks and the
 * repositioning on layout. Toggling, choosing and showing can run outside code, so several methods
 * hold a SafePointer to this object and stop once it is gone.
 */
#include "jucevelmoralib/src/widgets/combos/ComboboxCustom.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cmath>
#include <memory>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

ComboboxCustom::ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               std::int32_t paramId)
    : Combobox(name, generator, paramId), ISmartComponentListener(name + "_Listener")
{
}

ComboboxCustom::~ComboboxCustom() = default;

// Looks the panel up among the components already built, so the panel has to come before this
// element in the description. The new box stays in a unique_ptr until the end, so an exception
// from binding or attribute parsing destroys it; on success the caller receives the raw pointer.
ComboboxCustom* ComboboxCustom::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       juce::Component* midiParent, DeclarativeUI::SShared& context,
                                       IMidiConfigManager* midiConfig)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const std::string panelName = XMLUtils::GetRequiredStringAttribute(context, "custom-comp", element, style, "");
    if (context.mRootComponent == nullptr || context.mRootComponent->getNumChildComponents() == 0)
        THROW_CEXCEPTION("The RootComponent has not yet loaded its children so the custom component " + panelName +
                         " cannot be found. \nPlease move the custom component definition outside of this component");
    const auto found = context.mComponents.find(panelName);
    if (found == context.mComponents.end())
        THROW_CEXCEPTION("The custom component " + panelName + " has not been found.");

    auto box = std::make_unique<ComboboxCustom>(name, record.mGenerator, record.mParamId);
    // Binding comes first because it enters the box itself as the position reference under its own
    // name, which the rf-container-ref loop below may overwrite.
    box->BindCustomComponent(found->second);
    box->SetComboboxAttributes(element, context, &record, midiParent, midiConfig, true);
    // Every known name is stored under the same key, so with several the last known one becomes
    // the reference. Unknown names are skipped without an error.
    for (const std::string& reference : context.GetAttributeStringList("rf-container-ref", element, style, ";"))
        if (const auto known = context.mComponents.find(reference); known != context.mComponents.end())
            box->mReferencePosition.mReferences[name] = known->second;
    box->mReferencePosition.ParseReferenceAttributes(element, style, name, context);

    const auto& constants = context.mDoubleConstants;
    // Reads a numeric switch: a missing attribute gives the fallback, and a present one is
    // truncated before the test, so 0.5 counts as off and 1.5 as on.
    const auto switchedOn = [&](const char* attribute, bool fallback) {
        if (XMLUtils::FindAttribute(attribute, element, style) == nullptr)
            return fallback;
        return std::trunc(XMLUtils::GetAttributeWithMax(attribute, element, style, 0.0, constants, HUGE_VAL)) > 0.0;
    };
    box->mCloseOnClick = switchedOn("close-on-click", true);
    box->mSetItemText = XMLUtils::GetOptionalBoolAttribute("set-item-text", element, style, false, constants);
    box->mCustomComponentText = XMLUtils::GetOptionalStringAttribute(context, "custom-comp-text", element, style, "");
    box->mCloseOnDoubleClick = switchedOn("close-on-double-click", false);
    box->mItemUsesTextArray = XMLUtils::GetOptionalBoolAttribute("item-use-text-array", element, style, false,
                                                                 constants);
    return box.release();
}

// Throws when the panel is null or is not a ReferencePositionHandler. The handler pointer is a
// second view of the same panel object, so both pointers must be set and cleared together.
void ComboboxCustom::BindCustomComponent(SmartComponent* panel)
{
    const std::string name = GetNameUtf8();
    if (panel == nullptr)
        THROW_CEXCEPTION("The window associated to ComboboxCustom " + name +
                         " has not been found. It needs to be defined in the root XML");
    mCustomComponent = panel;
    panel->AddListener(this);
    mCustomHandler = dynamic_cast<ReferencePositionHandler*>(panel);
    if (mCustomHandler == nullptr)
        THROW_CEXCEPTION("The window associated to ComboboxCustom " + name +
                         " needs to be a ReferencePositionHandler.");
    mReferencePosition.mReferences[name] = this;
    mReferencePosition.mReferenceName = name;
    // The close button is optional and found by name: a panel named Menu needs a button named
    // Menu_Close somewhere below it.
    mCloseButton = dynamic_cast<ButtonBase*>(panel->FindChild(panel->GetNameUtf8() + "_Close", true));
    if (mCloseButton != nullptr)
        mCloseButton->AddListener(this);

    const auto guarded = [this](const char* slot, auto body) { Guarded(slot, body); };
    RegisterSlot<void(const std::string&)>("OpenCustomComp", [this, guarded](const std::string&) {
        guarded("Slot OpenCustomComp", [this] { OpenCustomComp(); });
    });
    RegisterSlot<void()>("OpenCustomCompVoid",
                         [this, guarded] { guarded("Slot OpenCustomCompVoid", [this] { OpenCustomComp(); }); });
    RegisterSlot<void()>("CloseCustomComp", [this, guarded] {
        guarded("Slot CloseCustomComp", [this] {
            if (mCustomComponent != nullptr)
                mCustomComponent->Hide();
        });
    });
}

// For a panel named Menu, index 0 gives Menu_Item1, as the numbered names count from 1. With text
// names, an item Saw gives Menu_Saw, and an index outside the item list gives an empty string,
// which FindItemButtons takes as no button.
std::string ComboboxCustom::GetItemButtonName(int index)
{
    const std::string panel = mCustomComponent != nullptr ? mCustomComponent->GetNameUtf8() : std::string();
    if (!mItemUsesTextArray)
        return panel + "_Item" + std::to_string(index + 1);
    const std::vector<std::string> items = GetParamController(MainParamId()).GetItems();
    return index >= 0 && static_cast<size_t>(index) < items.size() ? panel + "_" + items[static_cast<size_t>(index)]
                                                                   : std::string();
}

// Rebuilds the list with exactly one slot per item, null where no button matches, so that a slot
// number is also the parameter index. ItemIndexOf and RefreshItemButtons depend on this.
void ComboboxCustom::FindItemButtons()
{
    // Old buttons are released first so that none keeps reporting to this box after leaving the
    // list. The close button is spared because its registration comes from BindCustomComponent and
    // is not renewed here.
    for (ButtonBase* button : mItemButtons)
        if (button != nullptr && button != mCloseButton)
            button->RemoveListener(this);
    mItemButtons.clear();
    if (mCustomComponent == nullptr)
        return;
    const int n = ItemCount();
    for (int i = 0; i < n; ++i)
    {
        const std::string buttonName = GetItemButtonName(i);
        auto* button = buttonName.empty() ? nullptr
                                          : dynamic_cast<ButtonBase*>(mCustomComponent->FindChild(buttonName, true));
        if (button != nullptr)
            button->AddListener(this);
        mItemButtons.push_back(button);
    }
}

// Brings toggle, enablement, visibility and optional text of each button in line with the current
// item and the display order.
void ComboboxCustom::RefreshItemButtons()
{
    if (!mCustomComponentText.empty() && mCustomComponent != nullptr)
        mCustomComponent->SetText(mCustomComponentText);
    const int shown = GetParamIdxDisplayed();
    // The item list may have changed since the buttons were found.
    const std::vector<std::string> items = GetParamController(MainParamId()).GetItems();
    const SafePointer<SmartComponent> self(this);
    for (size_t i = 0; i < mItemButtons.size() && self != nullptr; ++i)
    {
        ButtonBase* button = mItemButtons[i];
        if (button == nullptr)
            continue;
        button->SetToggleState(static_cast<int>(i) == shown);
        // Switching a toggle may run listeners that delete this box or rebuild the list. Going on
        // is only valid while the same button still sits in the same slot.
        if (self == nullptr || mItemButtons.size() <= i || mItemButtons[i] != button)
            return;
        // Button i is item i; its flag sits at the item's display index.
        const std::int32_t shownAt = i < mParamToDisplay.size() ? mParamToDisplay[i] : static_cast<std::int32_t>(i);
        // With mParamToDisplay {1, 0, -1}, button 0 reads mDisabled[1], button 1 reads
        // mDisabled[0], and button 2 is hidden because -1 marks an item left out of the display
        // order. An index without a flag counts as enabled.
        button->setEnabled(shownAt < 0 || static_cast<size_t>(shownAt) >= mDisabled.size() ||
                           !mDisabled[static_cast<size_t>(shownAt)]);
        button->setVisible(shownAt != -1);
        if (mSetItemText && i < items.size())
            button->SetText(items[i]);
    }
    // The shown button is switched on once more after the loop, so that switching the later
    // buttons off cannot leave it off.
    if (self != nullptr && shown >= 0 && static_cast<size_t>(shown) < mItemButtons.size() &&
        mItemButtons[static_cast<size_t>(shown)] != nullptr)
        mItemButtons[static_cast<size_t>(shown)]->SetToggleState(true);
}

// The flag goes up before the panel shows, since clicks and layout are ignored without it. Buttons
// are searched again only when the item count differs from the list size; renamed items with an
// unchanged count keep their old buttons.
void ComboboxCustom::OpenCustomComp()
{
    mOpen = true;
    if (static_cast<size_t>(std::max(0, ItemCount())) != mItemButtons.size())
        FindItemButtons();
    const SafePointer<SmartComponent> self(this);
    RefreshItemButtons();
    // The refresh can also end with the panel deleted, which clears the handler pointer used next.
    if (self == nullptr || mCustomComponent == nullptr)
        return;
    mCustomHandler->SetWorkingPosition(mReferencePosition);
    mCustomComponent->Show();
}

void ComboboxCustom::HidePanel()
{
    if (mCustomComponent != nullptr)
        mCustomComponent->Hide();
    mOpen = false;
}

int ComboboxCustom::ItemIndexOf(const SmartComponent* component) const
{
    for (size_t i = 0; i < mItemButtons.size(); ++i)
        if (mItemButtons[i] != nullptr && mItemButtons[i] == component)
            return static_cast<int>(i);
    return -1;
}

// The parameter changes first, then the panel hides or refreshes, and the click signal goes out
// last, so its receivers find the new choice already applied.
bool ComboboxCustom::ChooseItem(int index, bool close)
{
    const SafePointer<SmartComponent> self(this);
    SwitchToIdx(index);
    if (self == nullptr)
        return false;
    if (close)
        HidePanel();
    else
        RefreshItemButtons();
    if (self == nullptr)
        return false;
    if (mClickOnItem != nullptr)
        (*mClickOnItem)(index);
    return self != nullptr;
}

// The parameter controller gets the press first and may consume it. Otherwise the call goes to
// SmartComponent::mouseDown, bypassing the one in Combobox, and the panel opens in place of the
// menu.
void ComboboxCustom::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        IParameterController& pc = GetParamController(MainParamId());
        if (pc.HandleMouseDown(e.mods.isRightButtonDown(), false))
            return;
        const bool enabled = IsEnabledForMouse();
        if (enabled && pc.HasName() && !pc.GetItems().empty())
        {
            const SafePointer<SmartComponent> self(this);
            SmartComponent::mouseDown(e);
            if (self != nullptr)
                OpenCustomComp();
        }
        else
            CLOG("parameters", LogLevel::Error, "\n[LOG] ## isMouseEnabled() = ", enabled ? 1 : 0,
                 "\n[LOG] ## GetParameterController().IsValid() = ", pc.HasName() ? 1 : 0);
    });
}

void ComboboxCustom::UpdateAfterChildrenLoading()
{
    FindItemButtons();
    Combobox::UpdateAfterChildrenLoading();
    if (mCustomComponent == nullptr)
        return;
    // A reference position that cannot be resolved is logged here rather than passed on, so the
    // box remains usable without it.
    try
    {
        mReferencePosition.InitRefPosition(*mCustomComponent);
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "ComboboxCustom ", GetNameUtf8(), ": cannot place ",
             mCustomComponent->GetNameUtf8(), ": ", error.what());
    }
}

// While the panel is open, it keeps its place relative to its parent: mX and mY are fractions of
// the parent's size, so 0.25 in a parent 802 wide gives 200.5, truncated to 200.
void ComboboxCustom::LayoutChildren()
{
    Combobox::LayoutChildren();
    if (!mOpen || !mReferencePosition.mChangeComponentPosition || mCustomComponent == nullptr)
        return;
    const juce::Component* parent = mCustomComponent->getParentComponent();
    // A position never computed stays where it is.
    if (parent == nullptr || mReferencePosition.mX < 0.0f || mReferencePosition.mY < 0.0f)
        return;
    mCustomComponent->setTopLeftPosition(
        static_cast<int>(std::trunc(static_cast<float>(parent->getWidth()) * mReferencePosition.mX)),
        static_cast<int>(std::trunc(static_cast<float>(parent->getHeight()) * mReferencePosition.mY)));
}

void ComboboxCustom::UpdateViewFromModel(std::int32_t paramId)
{
    const SafePointer<SmartComponent> self(this);
    Combobox::UpdateViewFromModel(paramId);
    // A hidden panel can be left stale because OpenCustomComp refreshes the buttons before showing
    // it. The base update may have deleted this box, hence the check ahead of any member.
    if (self == nullptr || mItemButtons.empty() || mCustomComponent == nullptr || !mCustomComponent->isVisible())
        return;
    Guarded("UpdateViewFromModel", [&] { RefreshItemButtons(); });
}

// With close-on-double-click set, a single click chooses the item and leaves the panel open with
// its buttons refreshed; onMouseDoubleClick then chooses and closes.
void ComboboxCustom::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onSmartComponentClicked", [&] {
        if (!mOpen)
            return;
        if ((mCloseOnClick && component == mCustomComponent) || (mCloseButton != nullptr && component == mCloseButton))
        {
            HidePanel();
            return;
        }
        if (const int index = ItemIndexOf(component); index != -1)
            ChooseItem(index, !mCloseOnDoubleClick);
    });
}

void ComboboxCustom::onMouseDoubleClick(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onMouseDoubleClick", [&] {
        if (!mOpen || !mCloseOnDoubleClick)
            return;
        if (const int index = ItemIndexOf(component); index != -1)
            ChooseItem(index, true);
    });
}

// Keeps the open flag right when the panel is hidden by other means than HidePanel, such as the
// CloseCustomComp slot, which does not touch the flag itself.
bool ComboboxCustom::onVisibilityChangeRequested(SmartComponent* component, bool visible)
{
    if (mOpen && component == mCustomComponent && !visible)
        mOpen = false;
    return true;
}

// Drops the raw pointers before they dangle; the component is only compared by address, never
// used.
void ComboboxCustom::onComponentBeingDeleted(SmartComponent* component)
{
    // The buttons live inside the panel: they go with it.
    if (component == mCustomComponent)
    {
        mCustomComponent = nullptr;
        mCustomHandler = nullptr;
        mCloseButton = nullptr;
        mItemButtons.clear();
        mOpen = false;
        return;
    }
    if (component == mCloseButton)
        mCloseButton = nullptr;
    // The slot is set to null rather than erased, so the buttons after it keep their parameter
    // indexes.
    for (ButtonBase*& button : mItemButtons)
        if (button == component)
            button = nullptr;
}
} // namespace JuceVelmoraLib
