/*
 * Shows the active filters as a row of buttons and turns clicks and keys on them into changes of
 * the filter set. The position of a button is also the index of its filter, so RemoveFilterOf
 * finds the clicked button and passes its index on. An optional last element is no filter: it is
 * decorated differently and a click on it raises a signal instead. Leaving the row by key goes
 * through HandOverToSearchBar, which reaches the search bar by way of the filter set's controller.
 */
#include "jucevelmoralib/src/PresetBrowser/ActiveFiltersComponent.h"

#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserFilters.h"
#include "jucevelmoralib/src/PresetBrowser/SmartSearchBar.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

ActiveFiltersComponent::ActiveFiltersComponent(const std::string& name, const SimpleFilledAttributes& attributes)
    : SimpleFilledComponent(name, attributes)
{
    mNavigationHint = kHint;
}

ActiveFiltersComponent* ActiveFiltersComponent::Create(const Node* element, const std::string& title,
                                                       DeclarativeUI::SShared& context)
{
    return new ActiveFiltersComponent(title, GetSimpleFilledAttribute(element, context));
}

void ActiveFiltersComponent::SetItems(const std::vector<std::string>& names, int, bool clearSelection)
{
    FillNames(names, false, true);
    if (clearSelection)
        SetSelectedItems({}, false);
}

// Null until a filter set with a controller is attached. Callers treat that as a strip that is not
// linked to a browser.
IPresetBrowserView* ActiveFiltersComponent::BrowserView() const
{
    if (mActiveFilters == nullptr || mActiveFilters->GetController() == nullptr)
        return nullptr;
    return mActiveFilters->GetController()->GetBrowserView();
}

void ActiveFiltersComponent::DecorateItem(EditableButton& button, const std::string&, bool, bool)
{
    button.SetToggleState(false);
    button.mHoverTextColour = mAttributes.mTextActive;
    // Negative when the button is not in the list; it is then decorated as an ordinary filter.
    const int index = IndexOfButton(&button);
    if (index >= 0 && IsLastElement(static_cast<size_t>(index)))
    {
        // The last element acts as a plain button. Its three text colours are the same, so its
        // look does not depend on the toggle state.
        button.mIsToggle = false;
        const juce::Colour text = ListTextColour();
        button.SetTextColour(text);
        button.mInactiveTextColour = text;
        button.mActiveTextColour = text;
        if (mItemCount == 1)
            button.setVisible(false);
        return;
    }
    button.mIsToggle = true;
    button.SetTextColour(mAttributes.mTitleText);
    button.mInactiveTextColour = mAttributes.mTitleText;
    button.mActiveTextColour = mAttributes.mTitleText;
    if (mAttributes.mCross)
        button.AddDeleteButton(EditableButton::kDeleteGlyph);
}

void ActiveFiltersComponent::UpdateLayout()
{
    SimpleFilledComponent::UpdateLayout();
    if (mAttributes.mLastElement && mItemCount == 1 && !mItems.empty())
        mItems[0]->setVisible(false);
}

// Looks for the clicked button by text and position together, because two filters may show the
// same text. The loop stays within both mItemCount and mItems, and it ends right after the removal
// without touching the items again.
void ActiveFiltersComponent::RemoveFilterOf(SmartComponent* component)
{
    auto* clicked = dynamic_cast<EditableButton*>(component);
    if (clicked == nullptr || mActiveFilters == nullptr)
        return;
    for (size_t i = 0; i < mItemCount && i < mItems.size(); ++i)
        if (mItems[i]->GetText() == clicked->GetText() && mItems[i]->getPosition() == clicked->getPosition())
        {
            mActiveFilters->RemoveFilterAt(static_cast<int>(i), true);
            return;
        }
}

void ActiveFiltersComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    const int index = IndexOfButton(component);
    // Tested before the removal, since the last element has an index in the list but no filter
    // behind it.
    if (index >= 0 && IsLastElement(static_cast<size_t>(index)))
    {
        if (mLastElementClicked != nullptr)
            (*mLastElementClicked)();
        return;
    }
    RemoveFilterOf(component);
}

void ActiveFiltersComponent::HandOverToSearchBar(bool selectAll)
{
    IPresetBrowserView* browser = BrowserView();
    if (browser == nullptr)
        return;
    // The panels close even when the search bar turns out to be hidden and cannot take the focus.
    browser->CloseFilterPanels();
    SmartSearchBar* bar = browser->GetSearchBar();
    if (bar == nullptr || !bar->isVisible())
        return;
    // A bar inside a parent is showing when that parent is. A bar without a parent must be a
    // desktop window of its own that is not minimised.
    const bool showing = bar->getParentComponent() != nullptr
                             ? bar->getParentComponent()->isShowing()
                             : bar->isOnDesktop() && bar->getPeer() != nullptr && !bar->getPeer()->isMinimised();
    if (!showing)
        return;
    bar->FocusAndSelectAll();
    // Moving the caret without selecting drops the selection just made, so typing after Tab adds
    // to the search text instead of replacing it.
    if (!selectAll)
        bar->GetEditor().moveCaretToEnd(false);
}

bool ActiveFiltersComponent::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool linked = BrowserView() != nullptr;
    // Modifiers are not looked at here, so Shift+Tab also goes to the search bar. A strip that is
    // not linked leaves the key to the base class.
    if (linked && code == juce::KeyPress::tabKey)
    {
        HandOverToSearchBar(false);
        return true;
    }
    const auto mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    // With three items last is 2: Left leaves the strip at index 0 and Right at index 2. With no
    // items last is 0, so both arrows leave at once; the zero check keeps the subtraction from
    // wrapping round.
    const size_t last = mItemCount > 0 ? mItemCount - 1 : 0;
    if (linked && plain &&
        ((code == juce::KeyPress::leftKey && mFocusedIndex == 0) ||
         (code == juce::KeyPress::rightKey && mFocusedIndex == last)))
    {
        HandOverToSearchBar(true);
        return true;
    }
    return SimpleFilledComponent::keyPressed(key);
}

void ActiveFiltersComponent::onFocusGained(SmartComponent* component)
{
    // The focused index moves only with the list's own keys; the chip shows it has the focus.
    if (auto* item = dynamic_cast<EditableButton*>(component); item != nullptr && mActiveFilters != nullptr)
    {
        item->SetForcedHover(true);
        item->repaint();
    }
}

void ActiveFiltersComponent::onFocusLost(SmartComponent* component)
{
    if (auto* item = dynamic_cast<EditableButton*>(component); item != nullptr && mActiveFilters != nullptr)
    {
        item->SetForcedHover(false);
        item->repaint();
    }
}
} // namespace JuceVelmoraLib
