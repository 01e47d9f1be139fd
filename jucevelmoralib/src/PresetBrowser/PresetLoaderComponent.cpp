/*
 * Builds the loader from its XML element, handles the mouse and keeps text and colour in step with
 * the component's state. The popup menu's mSelectedPreset holds the choice: SetPreset writes it,
 * the menu callback reads it back, and the hover text is made from it. A press emits the open
 * signal, then runs the base class handling, then shows the menu, and the first two steps may
 * destroy the component.
 */
#include "jucevelmoralib/src/PresetBrowser/PresetLoaderComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <map>

namespace JuceVelmoraLib
{
namespace
{
const std::map<std::string, int>& ModeTable()
{
    static const std::map<std::string, int> table {{"single", 0}, {"multi", 1}, {"all", 2}};
    return table;
}

bool ReadBool(const char* name, const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
              bool defaultValue, DeclarativeUI::SShared& context)
{
    return XMLUtils::GetOptionalBoolAttribute(name, element, style, defaultValue, context.mDoubleConstants);
}
} // namespace

int PresetLoaderComponent::ModeFromText(const std::string& text)
{
    // The match is exact and case-sensitive, so "Single", or the empty text Create passes when the
    // attribute is absent, gives 2 just as "all" does.
    const auto found = ModeTable().find(text);
    return found != ModeTable().end() ? found->second : 2;
}

PresetLoaderComponent::PresetLoaderComponent(const std::string& name, IPresetManager* presetManager, int mode,
                                             bool displayMultiChild)
    : SmartComponent(name), mPresetManager(presetManager), mPopupMenu(presetManager, mode, displayMultiChild)
{
    RegisterSignal<void(const std::string&)>("PresetLoader_OpenPopup", &mOpenPopup);
    RegisterSignal<void(const std::string&)>("CurrentPresetNameHovered", &mHoveredName);
    SetClickOnMouseDown(true);
}

PresetLoaderComponent::~PresetLoaderComponent()
{
    // This body runs before the signal members are destroyed, so the connections are cut while
    // those members still exist.
    DisconnectAll();
}

PresetLoaderComponent* PresetLoaderComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                     IPresetManager* presetManager, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    std::string mode;
    // A rapidxml value need not be zero-terminated, so it is copied by its length.
    if (const auto* attribute = XMLUtils::FindAttribute("mode", element, style))
        mode.assign(attribute->value(), attribute->value_size());
    const bool displayMultiChild = ReadBool("display-multi-child", element, style, true, context);
    // Held in a unique_ptr until the end, so that an exception from the next attribute read frees
    // the component. After release() the caller owns it.
    auto component = std::make_unique<PresetLoaderComponent>(name, presetManager, ModeFromText(mode),
                                                             displayMultiChild);
    component->mDisplayPresetName = ReadBool("display-preset-name", element, style, true, context);
    return component.release();
}

void PresetLoaderComponent::SetPreset(const PresetDataId& id, bool notify)
{
    // From the menu callback, id refers to mSelectedPreset itself, so this is then a
    // self-assignment. The signal goes out last, so a slot that reads the popup menu sees the new
    // preset.
    mPopupMenu.mSelectedPreset = id;
    if (mDisplayPresetName)
        SetText(id.mName);
    repaint();
    if (notify)
        EmitString(BuiltInSignal::ComponentChanged, GetNameUtf8());
}

void PresetLoaderComponent::RefreshModifiedIndicator()
{
    if (!mDisplayPresetName || mPresetManager == nullptr)
        return;
    const std::string indicator = mPresetManager->GetModifiedIndicator();
    const std::string text = GetText();
    if (!text.empty())
    {
        // Only the last character is compared with the indicator: with "*", the text "Pad" becomes
        // "Pad*" and a second call leaves it alone. An empty text is rebuilt from the selected
        // preset's name.
        if (std::string(1, text.back()) != indicator)
            SetText(text + indicator);
    }
    else
        SetText(mPopupMenu.mSelectedPreset.mName + indicator);
    repaint();
}

void PresetLoaderComponent::mouseDown(const juce::MouseEvent& e)
{
    const juce::Component* parent = getParentComponent();
    const bool enabled = isEnabled() && (parent == nullptr || parent->isEnabled());
    if (!enabled && !mReactToMouseWhenDisabled)
        return;
    // A slot of mOpenPopup or the base class handling may delete this component, so the pointer is
    // tested after each before a member is used again.
    const juce::Component::SafePointer<PresetLoaderComponent> self(this);
    mOpenPopup(GetNameUtf8());
    if (self == nullptr)
        return;
    SmartComponent::mouseDown(e);
    if (self == nullptr)
        return;
    try
    {
        // A result of 0 or less, as when the menu is dismissed, changes nothing. For a positive
        // one the callback relies on the menu having already put the choice into mSelectedPreset.
        mPopupMenu.ShowPopupMenu(PresetPopupMenu::kPackMenu, true, [this](int chosen) {
            if (chosen > 0)
                SetPreset(mPopupMenu.mSelectedPreset, true);
        });
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "[PresetLoaderComponent] " + GetNameUtf8() + ": " + error.what());
    }
}

void PresetLoaderComponent::mouseEnter(const juce::MouseEvent&)
{
    const PresetDataId& shown = mPopupMenu.mSelectedPreset;
    std::string text = shown.mName;
    // A multi's name alone does not tell which part is meant, so the slot's label follows it. A
    // selected part of -1 is looked up as slot 0.
    if (shown.mMode == PresetDataId::eMode_Multi)
    {
        const SlotNaming naming = GetSlotNaming(static_cast<unsigned>(std::max(mPopupMenu.mSelectedPart, 0)),
                                                static_cast<uint32_t>(shown.mInstrumentId));
        text.push_back(' ');
        text.append(naming.label);
    }
    mHoveredName(text);
}

void PresetLoaderComponent::mouseExit(const juce::MouseEvent&)
{
    mHoveredName(std::string());
}

void PresetLoaderComponent::ApplyEnablementColour()
{
    const juce::Component* parent = getParentComponent();
    const bool enabled = isEnabled() && (parent == nullptr || parent->isEnabled());
    const juce::Colour colour = enabled ? juce::Colour(kUnsetColour) : mDisableColour;
    // The flag tells "nothing applied yet" from a colour that happens to equal the initial value
    // 0, so the first call sets the colour whatever it is.
    if (mTextColourApplied && colour == mAppliedTextColour)
        return;
    mTextColourApplied = true;
    mAppliedTextColour = colour;
    SetTextColour(colour);
}

void PresetLoaderComponent::enablementChanged()
{
    ApplyEnablementColour();
    SmartComponent::enablementChanged();
}
} // namespace JuceVelmoraLib
