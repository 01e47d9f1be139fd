/*
 * Ties twelve pitch-class buttons and the optional weight bars to a mask parameter and an optional
 * preset parameter. Construction checks the parameters and resolves the scale names; the child
 * components are found and listened to later, once they are loaded. Parameter changes come in
 * through UpdateViewFromModel and HandleRole, which set the buttons and bars. User edits come in
 * through the listener callbacks, which update the cached pitch classes and custom weights and
 * write the mask back. The cached pitch classes hold the user's own scale, so they can differ from
 * the buttons while a preset is shown.
 */
#include "jucevelmoralib/src/widgets/scales/Scales.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/RequireParameter.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/widgets/sliders/views/SoftBar.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
// Index k is both the pitch class and the bit number in a mask. The names are also the suffixes by
// which the child buttons are found.
const char* const kPitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Walks depth first, so the bars come out in child order at any nesting depth. That order decides
// which pitch class each bar stands for.
void CollectSoftBars(juce::Component& parent, std::vector<SoftBar*>& found)
{
    for (int i = 0; i < parent.getNumChildComponents(); ++i)
    {
        juce::Component* child = parent.getChildComponent(i);
        if (auto* bar = dynamic_cast<SoftBar*>(child))
            found.push_back(bar);
        CollectSoftBars(*child, found);
    }
}

// Strips spaces and tabs only; a text made of nothing else gives an empty string.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
} // namespace

const std::vector<NamedScale>& BuiltInScales()
{
    // Bit k of a mask is pitch class k: Major is 2741 = 1 + 4 + 16 + 32 + 128 + 512 + 2048, so C,
    // D, E, F, G, A and B. Weights run from 1 to 6, one above the 0 to 5 range of the custom
    // weights. Some entries share a mask and differ only in weights, so a mask alone does not
    // identify a scale.
    static const std::vector<NamedScale> table = {
        {"Chromatic", 4095, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
        {"Major", 2741, {6, 1, 3, 1, 4, 2, 1, 4, 1, 2, 1, 3}},
        {"Natural Minor", 1453, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 3, 1}},
        {"Harmonic Minor", 2477, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 1, 3}},
        {"Melodic Minor", 2733, {6, 1, 2, 4, 1, 2, 1, 4, 1, 3, 1, 3}},
        {"Lydian", 2773, {6, 1, 2, 1, 4, 1, 4, 4, 1, 2, 1, 2}},
        {"Mixolydian", 1717, {6, 1, 2, 1, 4, 3, 1, 4, 1, 2, 4, 1}},
        {"Dorian", 1709, {6, 1, 2, 4, 1, 2, 1, 4, 1, 4, 3, 1}},
        {"Phrygian", 1451, {6, 4, 1, 4, 1, 2, 1, 4, 2, 1, 3, 1}},
        {"Locrian", 1387, {6, 4, 1, 4, 1, 2, 4, 1, 2, 1, 3, 1}},
        {"Major Pentatonic", 661, {6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1}},
        {"Minor Pentatonic", 1193, {6, 1, 1, 5, 1, 4, 1, 5, 1, 1, 4, 1}},
        {"Blues", 1257, {6, 1, 1, 5, 1, 4, 3, 5, 1, 1, 4, 3}},
        {"Fifth", 129, {6, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1}},
        {"Zorvek Trap Style", 1451, {6, 5, 1, 4, 1, 2, 1, 5, 2, 1, 4, 1}},
        {"Pentzorvekic", 1187, {6, 5, 1, 1, 1, 3, 1, 5, 1, 1, 5, 1}},
        {"All About The Bass", 1451, {6, 3, 1, 3, 1, 2, 1, 3, 2, 1, 3, 1}},
        {"Fifth Cruiser", 1449, {6, 1, 1, 2, 1, 4, 1, 5, 4, 1, 4, 1}},
        {"Zorvek Dreams", 1741, {6, 1, 2, 2, 1, 1, 2, 3, 1, 2, 5, 1}},
        {"Wonky Zorvek", 521, {6, 1, 1, 5, 1, 1, 1, 1, 1, 5, 1, 1}},
        {"Diminished", 585, {6, 1, 1, 4, 1, 1, 4, 1, 1, 4, 1, 1}},
        {"Desert", 1203, {6, 4, 1, 1, 5, 4, 1, 2, 1, 1, 4, 1}},
        {"Maj/Min", 1177, {6, 1, 1, 5, 4, 1, 1, 3, 1, 1, 4, 1}},
        {"BlueZorvek", 1725, {6, 1, 2, 3, 3, 2, 1, 4, 1, 3, 4, 1}},
        {"Asian Penta", 661, {6, 1, 6, 1, 5, 1, 1, 5, 1, 5, 1, 1}},
        {"Contrasting Minor", 1453, {6, 1, 2, 5, 1, 2, 1, 5, 2, 1, 3, 1}},
        {"Oriental", 1741, {6, 1, 4, 2, 1, 1, 2, 4, 1, 4, 2, 1}},
        {"Japanese Thriller", 397, {6, 1, 4, 3, 1, 1, 1, 4, 3, 1, 1, 1}},
        {"Swinggity", 1257, {6, 1, 1, 5, 1, 4, 5, 4, 1, 1, 2, 1}},
    };
    return table;
}

// The match is exact, including case. The pointer stays valid because the table is static and
// constant, which lets mScaleList keep it.
const NamedScale* FindBuiltInScale(std::string_view name)
{
    for (const NamedScale& scale : BuiltInScales())
        if (scale.name == name)
            return &scale;
    return nullptr;
}

const std::vector<std::string>& Scales::RoleNames()
{
    // The order must follow the Role enum, since a role number is used as the index here.
    static const std::vector<std::string> names = {"user-scale-data", "scale-preset"};
    return names;
}

DeclarativeUI::SmartComponent* Scales::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                              DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const auto* style = context.GetPredefinedStyleNode(node);
    std::vector<std::string> names;
    const std::string list = XMLUtils::GetOptionalStringAttribute(context, "scales-to-use", node, style, "");
    std::size_t from = 0;
    // Splits at commas and drops empty pieces: "Major, Dorian," gives "Major" and "Dorian". After
    // a trailing comma, from equals the size, which substr still accepts and turns into an empty
    // piece.
    while (from <= list.size() && !list.empty())
    {
        const std::size_t comma = list.find(',', from);
        const std::string piece = Trim(
            list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!piece.empty())
            names.push_back(piece);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return new Scales(title, parameters.mGenerator, parameters.mParamIds, parameters.mParamNames, names);
}

Scales::Scales(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames,
               const std::vector<std::string>& scalesToUse)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, kRoleCount, RoleNames(), paramIds, declaredNames),
      ISmartComponentListener(name)
{
    DeclarativeUI::RequireParameter(*this, kUserScaleData, RoleNames()[kUserScaleData]);
    // With 4096 items the item index is the 12-bit mask itself, 0 to 4095. HandleRole and
    // WriteMask both depend on this.
    if (GetParamController(RoleId(kUserScaleData)).GetItemCount() != 4096)
        THROW_CEXCEPTION("[Scales] : ScaleData parameter has not a valid size.");
    if (!HasRole(kScalePreset))
        return;
    // Without a list in the element, the names come from the preset parameter's own items, leaving
    // out "Custom", which has no entry in the table.
    mScaleNames = scalesToUse;
    if (mScaleNames.empty())
        for (const std::string& item : GetParamController(RoleId(kScalePreset)).GetItems())
            if (item != "Custom")
                mScaleNames.push_back(item);
    // Positions in mScaleList must match the preset parameter's item indices, because ChosenScale
    // uses the index directly.
    for (const std::string& scaleName : mScaleNames)
    {
        const NamedScale* scale = FindBuiltInScale(scaleName);
        if (scale == nullptr)
            THROW_CEXCEPTION("[Scales] : Scale " + scaleName + " does not exist");
        mScaleList.push_back(scale);
    }
}

Scales::~Scales()
{
    // The listener base leaves the buttons and bars it still watches.
    DisconnectAll();
}

void Scales::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (int k = 0; k < 12; ++k)
    {
        const std::string childName = GetNameUtf8() + "_" + kPitchNames[k];
        // A missing child gives a null pointer just as a child of the wrong type does, so both end
        // in the exception below.
        auto* button = dynamic_cast<ButtonBase*>(FindChild(childName, true));
        if (button == nullptr)
            THROW_CEXCEPTION("[Scales] : component " + childName + " is not a button.");
        mButtons[static_cast<size_t>(k)] = button;
        button->AddListener(this);
    }
    std::vector<SoftBar*> sliders;
    CollectSoftBars(*this, sliders);
    // Weights are all or nothing: no bars or one per pitch class. The bars are checked in full
    // before they are stored, so a failed check leaves mWeightSliders empty.
    if (!sliders.empty() && sliders.size() != 12)
        THROW_CEXCEPTION("[Scales] : if using weights, 12 weight sliders must be defined");
    for (SoftBar* slider : sliders)
    {
        IParameterController& controller = slider->GetParamController(-1);
        if (!controller.IsDiscrete() || controller.GetItemCount() != 6)
            THROW_CEXCEPTION("[Scales] : weights sliders must use a discrete parameter with " + std::to_string(6) +
                             " values");
    }
    mWeightSliders = sliders;
    for (SoftBar* slider : mWeightSliders)
        slider->AddListener(this);
    // The buttons exist only now, so the mask is read again to bring the cached pitch classes in
    // line with the parameter.
    UpdateViewFromModel(RoleId(kUserScaleData));
}

// Packs the cached pitch classes, not the button states: C, E and G on give 1 + 16 + 128 = 145.
std::uint16_t Scales::Mask() const
{
    std::uint16_t mask = 0;
    for (int k = 0; k < 12; ++k)
        if (mPitchClassOn[static_cast<size_t>(k)] != 0)
            mask = static_cast<std::uint16_t>(mask | (1u << k));
    return mask;
}

void Scales::WriteMask()
{
    // One edit, one gesture, so that hosts record it.
    IParameterController& controller = GetParamController(RoleId(kUserScaleData));
    controller.BeginEdit();
    // The value is normalised, with 4095 steps between the 4096 items: mask 2741 is sent as about
    // 0.669.
    SetValueOf(RoleId(kUserScaleData), static_cast<float>(Mask()) / 4095.0f, true);
    controller.EndEdit();
}

const NamedScale* Scales::ChosenScale()
{
    if (!HasRole(kScalePreset))
        return nullptr;
    // An index past the list means the custom scale: with three listed scales, 0 to 2 pick one and
    // 3 gives null.
    const int index = GetParamController(RoleId(kScalePreset)).GetItemIndex();
    return index >= 0 && static_cast<size_t>(index) < mScaleList.size() ? mScaleList[static_cast<size_t>(index)]
                                                                        : nullptr;
}

// Changes only what the buttons show; mPitchClassOn is left alone. Null buttons are skipped, as
// they are null before the children are loaded and after one has been deleted.
void Scales::SetButtons(std::uint16_t mask, bool includeC)
{
    for (int k = includeC ? 0 : 1; k < 12; ++k)
        if (ButtonBase* button = mButtons[static_cast<size_t>(k)])
            button->SetToggleState(((mask >> k) & 1) != 0);
}

void Scales::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = GetParamIdxFromId(paramId);
    if (role < 0 || !HasRole(role))
        return;
    // Errors are logged here instead of reaching the caller, and the repaint below happens either
    // way.
    try
    {
        HandleRole(role);
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "[Scales] ", GetNameUtf8(), ": ", error.what());
    }
    repaint();
}

void Scales::HandleRole(int role)
{
    if (role == kUserScaleData)
    {
        // Bit 0 of the parameter is ignored: a mask of 2740 is cached as 2741, though the
        // parameter is not rewritten here.
        const int mask = GetParamController(RoleId(kUserScaleData)).GetItemIndex();
        // C always belongs to the scale.
        mPitchClassOn[0] = 1;
        if (mButtons[0] != nullptr)
            mButtons[0]->SetToggleState(true);
        for (int k = 1; k < 12; ++k)
            mPitchClassOn[static_cast<size_t>(k)] = static_cast<std::uint8_t>((mask >> k) & 1);
        // While a preset is chosen, the buttons go on showing that preset and the new mask is only
        // cached. C was already set above, hence false.
        if (ChosenScale() == nullptr)
            SetButtons(Mask(), false);
        return;
    }
    if (const NamedScale* scale = ChosenScale())
    {
        // The preset's mask goes to the buttons but not to mPitchClassOn, so the user's scale
        // survives and comes back when the custom item is chosen.
        SetButtons(scale->mask, true);
        // Maps weights 1 to 6 onto 0 to 1 in steps of 0.2: 6 becomes 1.0, 4 becomes 0.6 and 1
        // becomes 0.
        for (size_t k = 0; k < mWeightSliders.size() && k < 12; ++k)
            mWeightSliders[k]->SetValueOf(-1, static_cast<float>(scale->weights[k] - 1) * 0.2f, true);
        return;
    }
    // No preset entry is chosen, so the cached user scale is shown again.
    SetButtons(Mask(), true);
    if (GetParamController(RoleId(kScalePreset)).IsControllerBusy())
        return;
    // Custom weights start at 0, so there is no subtraction here as there is for the table: 5
    // becomes 1.0.
    for (size_t k = 0; k < mWeightSliders.size() && k < 12; ++k)
        mWeightSliders[k]->SetValueOf(-1, static_cast<float>(mCustomWeights[k]) * 0.2f, true);
}

// Gives -1 for a null or unknown component, so callers can pass whatever component triggered the
// callback.
int Scales::ButtonIndex(const DeclarativeUI::SmartComponent* component) const
{
    for (int k = 0; k < 12; ++k)
        if (component != nullptr && mButtons[static_cast<size_t>(k)] == component)
            return k;
    return -1;
}

int Scales::SliderIndex(const DeclarativeUI::SmartComponent* component) const
{
    for (size_t k = 0; k < mWeightSliders.size(); ++k)
        if (component != nullptr && mWeightSliders[k] == component)
            return static_cast<int>(k);
    return -1;
}

void Scales::ReadCustomWeight(int k)
{
    SoftBar& slider = *mWeightSliders[static_cast<size_t>(k)];
    float v = slider.GetParamController(-1).GetValue();
    if (slider.mReverse)
        v = 1.0f - v;
    // Truncation undoes the 0.2 steps: 0.4 gives 2.4 and so 2. A full bar gives 6, which the clamp
    // brings down to 5.
    mCustomWeights[static_cast<size_t>(k)] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(6.0f * v), 0, 5));
}

void Scales::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    try
    {
        const int button = ButtonIndex(component);
        const int slider = SliderIndex(component);
        if (button < 0 && slider < 0)
            return;
        // Without a preset parameter there is nothing to switch, so only the clicked item is taken
        // over. A weight is just cached; a button also writes the mask.
        if (!HasRole(kScalePreset))
        {
            if (button >= 0)
            {
                mPitchClassOn[static_cast<size_t>(button)] = mButtons[static_cast<size_t>(button)]->GetToggleState()
                                                                 ? 1
                                                                 : 0;
                WriteMask();
            }
            else
                ReadCustomWeight(slider);
            return;
        }
        // Any edit leaves the preset for the custom item, which is the last one and so has the
        // normalised value 1.0.
        SetValueOf(RoleId(kScalePreset), mCustomValue, false);
        // All buttons are read, not just the clicked one, so the edit builds on the scale on
        // display and not on the older cached one. Adding F# to Major gives 2741 + 64 = 2805.
        for (int k = 0; k < 12; ++k)
            if (ButtonBase* b = mButtons[static_cast<size_t>(k)])
                mPitchClassOn[static_cast<size_t>(k)] = b->GetToggleState() ? 1 : 0;
        for (size_t k = 0; k < mWeightSliders.size(); ++k)
            ReadCustomWeight(static_cast<int>(k));
        WriteMask();
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "[Scales] ", GetNameUtf8(), ": ", error.what());
    }
}

void Scales::onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    const int slider = SliderIndex(component);
    if (slider >= 0)
    {
        ReadCustomWeight(slider);
        return;
    }
    // Dragging across buttons paints the first button's state onto the others, but only when there
    // is no preset parameter.
    const int dragged = ButtonIndex(component);
    if (dragged < 0 || HasRole(kScalePreset))
        return;
    // The event's position is relative to the dragged component, so it is converted before looking
    // for the child under the pointer.
    const juce::Point<int> at = e.getEventRelativeTo(this).getPosition();
    int target = -1;
    // The hit may be a child inside a button, so the search climbs through the parents until it
    // meets a button or this component.
    for (juce::Component* c = getComponentAt(at); c != nullptr && c != this && target < 0; c = c->getParentComponent())
        target = ButtonIndex(dynamic_cast<DeclarativeUI::SmartComponent*>(c));
    if (target < 0 || target == dragged)
        return;
    const bool state = mButtons[static_cast<size_t>(dragged)]->GetToggleState();
    ButtonBase& other = *mButtons[static_cast<size_t>(target)];
    // Drag events repeat while the pointer stays on a button; this check keeps each of them from
    // writing the mask again.
    if (other.GetToggleState() == state)
        return;
    other.SetToggleState(state);
    mPitchClassOn[static_cast<size_t>(target)] = state ? 1 : 0;
    try
    {
        WriteMask();
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "[Scales] ", GetNameUtf8(), ": ", error.what());
    }
}

void Scales::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    // Losing one button drops all twelve pointers, and losing one bar drops all bars, so no
    // pointer to a deleted component is kept and the bar count stays 0 or 12.
    if (ButtonIndex(component) >= 0)
        mButtons.fill(nullptr);
    if (SliderIndex(component) >= 0)
        mWeightSliders.clear();
}
} // namespace JuceVelmoraLib
