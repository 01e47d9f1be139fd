/*
 * Opens a popup menu on a press and turns the choice into parameter writes or a confirmed removal
 * signal. The three parameters are addressed by Role through Value and Set, and the widget keeps
 * no copy of their values, so the ticks are read afresh whenever the menu opens. Separately it
 * listens to the component named by mTargetName and mirrors the mouse over it into Hover.
 * InitAfterAllGUILoaded resolves both that target and the message popup by name, so hover tracking
 * and "Remove All" do nothing before it has run.
 */
#include "jucevelmoralib/src/widgets/dialogs/HighlightMenu.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/RequireParameter.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include "basictools/CException.h"

namespace JuceVelmoraLib
{
namespace
{
// The order must match Role, whose values serve as indices: entry 1, "highlight-edit", is Edit.
const std::vector<std::string> kRoles {"highlight-on", "highlight-edit", "highlight-hover"};
} // namespace

HighlightMenu::HighlightMenu(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::int32_t>& ids, const std::vector<std::string>& names,
                             const std::string& targetName)
    : Button(name, false), IViewControlledWithParamList(generator, this, 3, kRoles, ids, names),
      ISmartComponentListener(name), mTargetName(targetName)
{
    // Checks each role once here, so that Value and Set can index by role later without testing
    // for an unbound parameter.
    for (size_t i = 0; i < kRoles.size(); ++i)
        DeclarativeUI::RequireParameter(*this, static_cast<int>(i), kRoles[i]);
    RegisterSignal<void()>("RemoveAll", &mRemoveAll);
}

HighlightMenu::~HighlightMenu()
{
    // The SafePointer is null if the target was destroyed first. Otherwise the target must drop
    // this listener, or it would go on calling a destroyed object.
    if (mTarget != nullptr)
        mTarget->RemoveListener(this);
}

HighlightMenu* HighlightMenu::Create(const Node* element, const std::string& name, DeclarativeUI::SShared& context)
{
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const std::string target = XMLUtils::GetRequiredStringAttribute(context, "button", element, nullptr, name);
    auto menu = std::make_unique<HighlightMenu>(name, record.mGenerator, record.mParamIds, record.mParamNames, target);
    menu->SetToggleAttributes(toggle);
    return menu.release();
}

// Settles on Button's implementation, since the view-controlled base brings in the same name;
// CreateSignal does likewise.
bool HighlightMenu::CreateSlot(const std::string& name)
{
    return Button::CreateSlot(name);
}

bool HighlightMenu::CreateSignal(const std::string& name)
{
    return Button::CreateSignal(name);
}

void HighlightMenu::InitAfterAllGUILoaded(BasicShared& base)
{
    Button::InitAfterAllGUILoaded(base);
    auto* context = dynamic_cast<DeclarativeUI::SShared*>(&base);
    if (context == nullptr)
        return;
    // A missing target is tolerated: mTarget stays null and the listener callbacks then ignore
    // what they receive. The message popup below is looked up as a required component instead.
    const auto found = context->mComponents.find(mTargetName);
    if (found != context->mComponents.end() && found->second != nullptr)
    {
        mTarget = found->second;
        mTarget->AddListener(this);
    }
    mMessagePopup = dynamic_cast<MessagePopup*>(
        context->GetRequiredComponent("MessagePopup", "HighlightMenu", GetNameUtf8()));
}

float HighlightMenu::Value(Role role)
{
    return GetParamControllerAt(role).GetValue();
}

void HighlightMenu::Set(Role role, float value)
{
    // The role is the index into mParamIds, so Set(Hover, 1.0f) writes the parameter whose id is
    // mParamIds[2].
    SetValueOf(mParamIds[static_cast<size_t>(role)], value, true);
}

void HighlightMenu::UpdateViewFromModel(std::int32_t)
{
    repaint();
}

void HighlightMenu::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    // A click copies On into Hover. With On at 0 it ends the hover that onMouseEnter began; with
    // On at 1 Hover stays at 1 until the mouse leaves.
    if (component != nullptr && component == mTarget.getComponent())
        Guarded("clicked", [&] { Set(Hover, Value(On)); });
}

void HighlightMenu::onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr || component != mTarget.getComponent())
        return;
    Guarded("mouseEnter", [&] {
        Set(Hover, 1.0f);
        EmitDiscreteParameterValueChanged(1);
    });
}

void HighlightMenu::onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr || component != mTarget.getComponent())
        return;
    Guarded("mouseExit", [&] {
        Set(Hover, 0.0f);
        EmitDiscreteParameterValueChanged(0);
    });
}

void HighlightMenu::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    // Forgets the target so that the destructor does not call RemoveListener on a component that
    // is being deleted.
    if (component != nullptr && component == mTarget.getComponent())
        mTarget = nullptr;
}

void HighlightMenu::mouseDown(const juce::MouseEvent& e)
{
    // Button::mouseDown may end up destroying this widget, so the menu opens only if it is still
    // there.
    const juce::Component::SafePointer<SmartComponent> self(this);
    Button::mouseDown(e);
    if (self != nullptr)
        Guarded("mouseDown", [&] { ShowTipsMenu(); });
}

void HighlightMenu::ShowTipsMenu()
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // Values above 0.5 count as on; exactly 0.5 counts as off. HandleMenuResult uses the same
    // threshold, so the tick and the toggle agree.
    const bool on = Value(On) > 0.5f;
    const bool edit = Value(Edit) > 0.5f;
    juce::PopupMenu menu;
    menu.addSectionHeader("Sound Design Tips");
    // Item ids start at 1 because JUCE reports 0 for a menu dismissed without a choice.
    menu.addItem(ShowTips, "Show Tips", true, on);
    menu.addItem(EditTips, "(Advanced) Edit Tips", true, edit);
    menu.addSeparator();
    menu.addItem(RemoveAll, "Remove All");
    menu.setLookAndFeel(&getLookAndFeel());
    runner->ShowMenu(std::move(menu), juce::PopupMenu::Options().withTargetComponent(this),
                     DeclarativeUI::WhileAlive(this, [](HighlightMenu& self, int item) {
                         self.Guarded("menu", [&] { self.HandleMenuResult(item); });
                     }));
}

void HighlightMenu::HandleMenuResult(int item)
{
    if (item == ShowTips)
    {
        // Reads the value again rather than relying on the tick, as it may have changed while the
        // menu was open. A value of 1 becomes 0, and 0 becomes 1.
        Set(On, Value(On) > 0.5f ? 0.0f : 1.0f);
    }
    else if (item == EditTips)
    {
        if (Value(Edit) > 0.5f)
        {
            // Leaving edit mode does not touch On, so tips that were shown stay shown.
            Set(Edit, 0.0f);
        }
        else
        {
            // Entering edit mode also turns the tips on. The first write may destroy this widget
            // through whatever reacts to the parameter, so the second one needs the check.
            const juce::Component::SafePointer<SmartComponent> self(this);
            Set(Edit, 1.0f);
            if (self != nullptr)
                Set(On, 1.0f);
        }
    }
    else if (item == RemoveAll)
    {
        MessagePopup* popup = mMessagePopup.getComponent();
        if (popup == nullptr)
            return;
        // Must precede the text and buttons below, because SetType hides the message and resets
        // the slots.
        popup->SetType(IMessagePopup::kKindDelete);
        const std::string text = "Are you sure you want to remove all Sound Design Tips from this preset?";
        if (popup->mMessageElement != nullptr)
        {
            popup->mMessageElement->setVisible(true);
            popup->mMessageElement->SetText(text);
        }
        popup->FitToMessage(text);
        const juce::Component::SafePointer<HighlightMenu> self(this);
        popup->SetButton(
            0, "Ok",
            [self] {
                if (HighlightMenu* menu = self.getComponent())
                    menu->mRemoveAll();
                return true;
            },
            true, true);
        popup->SetButton(
            1, "Cancel", [] { return true; }, true, true);
        popup->Show();
    }
}
} // namespace JuceVelmoraLib
