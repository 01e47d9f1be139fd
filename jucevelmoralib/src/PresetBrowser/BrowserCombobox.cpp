#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetBrowser/NameCharacters.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CException.h"

#include <memory>

namespace JuceVelmoraLib
{
BrowserCombobox::BrowserCombobox(const std::string& name, IPresetManager* presetManager, bool fixedButtonWidth)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mFixedButtonWidth(fixedButtonWidth),
      mPresetManager(presetManager)
{
    mBrowserController = presetManager != nullptr ? presetManager->FindPresetBrowserController() : nullptr;
    if (mBrowserController == nullptr)
        THROW_CEXCEPTION("The preset Browser Controller hasn't been created yet");
    RegisterSignal<void(std::int32_t)>("TextIsEditable", &mTextIsEditableSignal);
}

BrowserCombobox::~BrowserCombobox()
{
    if (mTextBox != nullptr)
        mTextBox->RemoveListener(this);
    if (mButton != nullptr)
        mButton->RemoveListener(this);
}

BrowserCombobox* BrowserCombobox::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         IPresetManager* presetManager, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const bool fixedButtonWidth = XMLUtils::GetOptionalBoolAttribute("fixed-button-w", element, style, false,
                                                                     context.mDoubleConstants);
    auto combo = std::make_unique<BrowserCombobox>(name, presetManager, fixedButtonWidth);
    const auto* itemType = XMLUtils::FindAttribute("item-type", element, style);
    if (itemType == nullptr)
        THROW_CEXCEPTION("Attribute (item-type) required not defined");
    const std::string value(itemType->value(), itemType->value_size());
    combo->mItemType = value == "Types" ? kTypes : (value == "Packs" ? kPacks : kNeither);
    return combo.release();
}

void BrowserCombobox::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (const NamedChild& named : GetNamedChildren())
    {
        SmartComponent* child = named.mChild.get();
        if (named.mName.find("text") != std::string::npos)
        {
            auto* box = dynamic_cast<TextBox*>(child);
            if (box == nullptr)
                THROW_CEXCEPTION("[BrowserCombobox] Missing mandatory component <textbox> in BrowserCombobox");
            mTextBox = box;
            mTextBox->SetInputRestrictions(0, NameCharacters);
            mTextBox->setEnabled(true);
            mTextBox->AddListener(this);
        }
        else if (named.mName.find("button") != std::string::npos)
        {
            auto* button = dynamic_cast<ButtonBase*>(child);
            if (button == nullptr)
                THROW_CEXCEPTION(
                    "[BrowserCombobox] Missing mandatory component <button> or <ibutton> in BrowserCombobox");
            mButton = button;
            mButton->AddListener(this);
        }
    }
    SetReturnKeyClicks(false);
    if (mTextBox != nullptr)
        mTextBox->SetReturnKeyClicks(false);
}

void BrowserCombobox::SetText(const std::string& text)
{
    if (mTextBox == nullptr)
    {
        SmartComponent::SetText(text);
        return;
    }
    mTextBox->SetTextBoxText(text);
    mTextBox->repaint();
}

bool BrowserCombobox::CreateSignal(const std::string& name)
{
    if (name == "TextIsEditable")
        return true;
    return SmartComponent::CreateSignal(name);
}

void BrowserCombobox::SetTextEditable(bool editable)
{
    if (mTextBox == nullptr)
        return;
    if (!editable)
    {
        mTextBox->CommitText();
        mTextBox->SetEditing(false);
    }
    mTextBox->SetEditable(editable);
    mTextIsEditableSignal(editable ? 1 : 0);
    if (mItemType == kTypes && editable)
    {
        mTextBox->SetEditing(true);
        mTextBox->FocusAndSelectAll();
    }
}

void BrowserCombobox::onTextCommitted(DeclarativeUI::SmartComponent* component)
{
    if (component != mTextBox || mTextBox == nullptr)
        return;
    if (mItemType == kTypes && mTextBox->GetText().empty() && !mRememberedType.empty())
        mType = mRememberedType;
    const SafePointer<BrowserCombobox> self(this);
    NotifyListeners([&](DeclarativeUI::ISmartComponentListener& l) { l.onTextCommitted(this); });
    if (self == nullptr || mItemType != kTypes)
        return;
    mTextBox->RemoveListener(this);
    mTextBox->CommitText();
    mTextBox->AddListener(this);
    mTextBox->SetEditing(false);
    mTextBox->SetEditable(false);
    mTextIsEditableSignal(0);
}

void BrowserCombobox::onReturnKey(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr || component != mTextBox)
        return;
    NotifyListeners([&](DeclarativeUI::ISmartComponentListener& l) { l.onReturnKey(this); });
}

void BrowserCombobox::onMouseDoubleClick(DeclarativeUI::SmartComponent*, const juce::MouseEvent& e)
{
    mouseDoubleClick(e.getEventRelativeTo(this));
}
} // namespace JuceVelmoraLib
