/*
 * Builds a clickable label from its markup node, ties it to the mapping manager under its source
 * name and turns presses into manager calls. A press on a macro's selector opens the macro panel;
 * otherwise a running assign mode is ended first and a menu of destinations may follow, whose
 * answer OnMenuResult applies. The manager writes back through SetSelectorText, SetDefined and
 * Emit. Layout prepares the arrow path and painting only fills it, so a new size needs a layout
 * before the arrow fits.
 */
#include "wrapperlib/src/GUI/ParamSelector.h"

#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace WrapperLib
{
using namespace JuceVelmoraLib;
using DeclarativeUI::SmartComponent;

namespace
{
using Node = rapidxml::xml_node<char>;

// Takes the length from the attribute because rapidxml values need not end in a zero byte. The
// attribute must not be null.
std::string ValueOf(const rapidxml::xml_attribute<char>* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Constants are substituted in the text before it is evaluated, and the fraction is cut towards
// zero: 2.7 gives 2 and -1.7 gives -1. The result must fit 32 bits, as the cast does not clamp.
int32_t ReadInteger(const rapidxml::xml_attribute<char>* attribute, DeclarativeUI::SShared& context)
{
    const double value = ArithmeticExpression::Evaluate(context.SubstituteConstants(ValueOf(attribute)),
                                                        context.mDoubleConstants);
    return static_cast<int32_t>(std::trunc(value));
}
} // namespace

ParamSelector* ParamSelector::Create(const Node* node, const std::string& name, ParamMappingMgr& manager,
                                     DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    ParamSelectorSettings settings;
    settings.mSourceName = parameters.mParamName;
    // An attribute found in neither the node nor its style leaves the default from
    // ParamSelectorSettings untouched; the optional reads below follow the same rule.
    const auto boolean = [&](const char* attribute, bool& out) {
        if (const auto* found = XMLUtils::FindAttribute(attribute, node, style))
            out = xml_tools::AttributeToBool(found, name, context.mDoubleConstants, context.mStringConstants,
                                             context.mDollarSyntax);
    };
    boolean("show-popup", settings.mShowPopup);
    if (const auto* index = XMLUtils::FindAttribute("mapping-index", node, style))
        settings.mMappingIndex = ReadInteger(index, context);
    if (const auto* indirection = XMLUtils::FindAttribute("indirection", node, style))
        settings.mIndirection = ReadInteger(indirection, context);
    boolean("show-prefix", settings.mShowPrefix);
    if (const auto* arrow = XMLUtils::FindAttribute("arrow-color", node, style))
        settings.mArrowColour = AColour::GetColourFromAttribute(arrow, context).getARGB();
    // Checked before construction, because the constructor already records the selector with the
    // manager. A null root fails the cast as well.
    if (dynamic_cast<JucedViewComp*>(context.mRootComponent) == nullptr)
        THROW_CEXCEPTION("[ParamSelector] RootComponent should be a JucedViewComp");
    return new ParamSelector(name, manager, settings);
}

ParamSelector::ParamSelector(const std::string& name, ParamMappingMgr& manager, const ParamSelectorSettings& settings)
    : SmartComponent(name), mManager(manager), mSettings(settings)
{
    RegisterSignal<void(int)>("SetParamDefined", &mSetParamDefined);
    RegisterSignal<void(int)>("SetAssociatedMacroDefined", &mSetAssociatedMacroDefined);
    RegisterSignal<void(int)>("SetNbDiscretizationSteps", &mSetNbDiscretizationSteps);
    RegisterSignal<void(int)>("SetBipolar", &mSetBipolar);
    RegisterSignal<void(int)>("EnableClick", &mEnableClick);
    RegisterSlot<void()>("Reset", [this] { Reset(); });
    // The manager keeps this raw pointer under the source name. The destructor must remove it with
    // the same name, so mSourceName must not change in between, and the manager has to outlive the
    // selector.
    mManager.RecordParamSelector(mSettings.mSourceName, this);
}

ParamSelector::~ParamSelector()
{
    mManager.UnrecordParamSelector(mSettings.mSourceName, this);
}

void ParamSelector::SetSelectorText(const std::string& text)
{
    SetText(text);
    repaint();
}

void ParamSelector::Emit(Signal signal, int value)
{
    switch (signal)
    {
    case SetParamDefined: mSetParamDefined(value); break;
    case SetAssociatedMacroDefined: mSetAssociatedMacroDefined(value); break;
    case SetNbDiscretizationSteps: mSetNbDiscretizationSteps(value); break;
    case SetBipolar: mSetBipolar(value); break;
    case EnableClick: mEnableClick(value); break;
    }
}

// Remembers whether the label took clicks once its children were loaded. SetInterceptsClicks
// changes the live state later but not mClickable, so the initial answer remains available.
void ParamSelector::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    bool self = false;
    bool children = false;
    getInterceptsMouseClicks(self, children);
    mClickable = self;
}

// Shared end of the "Reset" slot, the menu's "-" entry and a refused choice. The assignment's
// result is ignored here, so a refusal cannot lead back into Reset.
void ParamSelector::Reset()
{
    CLOG("gui", LogLevel::Notice, "[param selector] reset");
    SetSelectorText("-");
    mManager.AssignDestinationByName(mSettings.mSourceName, "-", mSettings.mMappingIndex, mSettings.mIndirection);
    // The unmapped entry's label is empty: the selector keeps showing the choice "-".
    if (GetText().empty())
        SetSelectorText("-");
}

void ParamSelector::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled() || getParentComponent() == nullptr || !getParentComponent()->isEnabled())
        return;
    Guarded("mouseDown", [&] {
        // Copied before the mapping calls below can change the label, so the ticked entry and the
        // later menu answer both refer to the text as it stood at the press.
        const std::string pressedText = GetText();
        IMacroPanel* panel = mManager.GetMacroPanel();
        const uint32_t slot = mManager.GetCurrentSlot();
        // Only a selector without a mapping index (the default -1) can stand for a macro. Both
        // lookups must succeed, otherwise the press goes on to assign mode and the menu.
        if (mSettings.mMappingIndex < 0)
            if (const auto source = mManager.ResolveSourceName(mSettings.mSourceName))
                if (const auto position = mManager.GetMacroPosition(*source))
                {
                    mManager.SetMappingMode(false);
                    if (panel != nullptr)
                    {
                        panel->RaiseOpenEditViewPanel(static_cast<int>(slot));
                        panel->RaiseOpenMacroPanel();
                    }
                    // Positions count from 1 and edited macros from 0, so position 1 selects macro
                    // 0.
                    mManager.SetEditedMacro(static_cast<int32_t>(*position) - 1);
                    SmartComponent::mouseDown(e);
                    return;
                }
        // A missing reserved value counts as 0, that is, assign mode off.
        if (mManager.GetReservedValue(ParamMappingMgr::kMapAssignModeOn).value_or(0.0f) > 0.0f)
        {
            const ParamId assigned = mManager.GetAssignSource();
            const MappableInfo* info = assigned != kNoParamId ? mManager.FindSource(assigned) : nullptr;
            // With at most one mapping on the source being assigned, the press just ends assign
            // mode and shows no menu. With two or more, or with no known source, the macro panel
            // is closed, the mode ends and the press continues to the menu.
            if (info != nullptr && info->mMappingCount <= 1 && !mManager.HasMultipleMappings(assigned))
            {
                mManager.SetMappingMode(false);
                return;
            }
            if (panel != nullptr)
                panel->RaiseCloseMacroPanel();
            mManager.SetMappingMode(false);
        }
        if (!mSettings.mShowPopup)
        {
            CLOG("gui", LogLevel::Notice, "[param selector] do not show popup");
            return;
        }
        const auto choices = mManager.GetDestinationChoices(mSettings.mSourceName, mSettings.mShowPrefix);
        if (choices.empty())
            return;
        std::array<juce::PopupMenu, 3> groups;
        std::vector<std::string> names;
        std::vector<std::string> texts;
        // Names and texts are stored even for an entry whose group is rejected, so that an item id
        // minus 1 remains a valid index into both. If the second of three choices is skipped, the
        // third still has id 3 and index 2. Ids start at 1 because JUCE returns 0 for a dismissed
        // menu.
        for (size_t i = 0; i < choices.size(); ++i)
        {
            const auto& choice = choices[i];
            names.push_back(choice.mName);
            texts.push_back(choice.mText);
            if (choice.mGroup < 0 || choice.mGroup > 2)
            {
                CLOG("gui", LogLevel::Error, "Slot id = ", static_cast<uint32_t>(choice.mGroup),
                     ", should never happened");
                continue;
            }
            groups[static_cast<size_t>(choice.mGroup)].addItem(static_cast<int>(i + 1),
                                                               juce::String::fromUTF8(choice.mText.c_str()), true,
                                                               choice.mText == pressedText);
        }
        // Slot 0 offers both parts, slots 1 and 2 only their own. The two fixed entries have
        // negative ids, which cannot collide with a choice. "Assign" is left out in slot 1 or 2
        // when that part has no destinations.
        juce::PopupMenu menu;
        menu.addSubMenu("Main", groups[0]);
        if (slot == 0 || slot == 1)
            menu.addSubMenu("Part 1", groups[1]);
        if (slot == 0 || slot == 2)
            menu.addSubMenu("Part 2", groups[2]);
        menu.addItem(-1, "-", true, pressedText == "-");
        if (slot == 0 || (slot == 1 && groups[1].getNumItems() > 0) || (slot == 2 && groups[2].getNumItems() > 0))
            menu.addItem(-2, "Assign", true, false);
        menu.setLookAndFeel(&getLookAndFeel());
        DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
        if (runner == nullptr)
            return;
        // The callback owns copies of the text and both lists, so it does not depend on the locals
        // of mouseDown still existing when the answer arrives.
        runner->ShowMenu(std::move(menu), juce::PopupMenu::Options().withTargetComponent(this),
                         DeclarativeUI::WhileAlive(this, [pressedText, names, texts](ParamSelector& self, int result) {
                             self.Guarded("MenuResult", [&] { self.OnMenuResult(result, pressedText, names, texts); });
                         }));
    });
}

// The slot is read again here, so the answer acts on the slot current at that time, while
// pressedText still describes the press.
void ParamSelector::OnMenuResult(int result, const std::string& pressedText, const std::vector<std::string>& names,
                                 const std::vector<std::string>& texts)
{
    const uint32_t slot = mManager.GetCurrentSlot();
    if (result == -2)
    {
        // In slot 0 a label that was blank at the press is first assigned the name "Empty", then
        // blanked again, whatever text the assignment left on it.
        if (pressedText.empty() && slot == 0)
        {
            mManager.AssignDestinationByName(mSettings.mSourceName, "Empty", mSettings.mMappingIndex,
                                             mSettings.mIndirection);
            SetSelectorText("");
        }
        // The edited part and the edit view are switched to the slot before assign mode starts for
        // this source. Presets and panel are optional, and a null one is skipped.
        if (IMappingPresets* presets = mManager.GetPresets())
            presets->SetEditedPart(slot);
        if (IMacroPanel* panel = mManager.GetMacroPanel())
            panel->RaiseOpenEditViewPanel(static_cast<int>(slot));
        mManager.NotifyMacroAssignmentChanged(kNoParamId, false);
        mManager.StartAssignMode(mSettings.mSourceName);
        return;
    }
    if (result == -1)
    {
        Reset();
        return;
    }
    // Drops a dismissed menu (0) and guards the indexing below: with three names, 3 maps to index
    // 2 and 4 is ignored.
    if (result <= 0 || static_cast<size_t>(result) > names.size())
        return;
    const size_t choice = static_cast<size_t>(result) - 1;
    // The chosen text appears before the manager is asked. If it refuses the name, Reset replaces
    // the text with "-" and unmaps the entry.
    SetSelectorText(texts[choice]);
    if (!mManager.AssignDestinationByName(mSettings.mSourceName, names[choice], mSettings.mMappingIndex,
                                          mSettings.mIndirection))
        Reset();
    CLOG("gui", LogLevel::Notice, "[param selector] update text to  ", GetText());
}

void ParamSelector::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // A fully transparent colour, which is the default, means no arrow: no path is built and the
    // text keeps its full width.
    const juce::Colour colour(mSettings.mArrowColour);
    if (colour.getAlpha() == 0)
        return;
    const DrawableRect bounds = TextElement().GetBounds();
    TextElement().SetBounds(bounds.withWidth(std::max(0.0f, static_cast<float>(getWidth()) * 0.9f)));
    // For a 100 by 60 label, a is -1, b is 4, c is 99 and top is 25, so the triangle runs from
    // (91, 25) to (99, 25) with its tip at (95, 35), beside the text's 90 pixels. Integer division
    // flattens it below 25 pixels of width or 6 of height.
    const int w = getWidth();
    const int h = getHeight();
    const int a = static_cast<int>(static_cast<double>(w) * -0.020000004768371583) / 2;
    const int b = static_cast<int>(static_cast<double>(w) * 0.08000001907348633) / 2;
    const int c = w + a;
    const int top = h / 2 - (h / 6) / 2;
    // Layout can run repeatedly, so the old triangle is removed before the new one is added.
    mArrow.clear();
    mArrow.setUsingNonZeroWinding(true);
    mArrow.addTriangle(static_cast<float>(c - 2 * b), static_cast<float>(top), static_cast<float>(c),
                       static_cast<float>(top), static_cast<float>(c - b), static_cast<float>(top + h / 6));
}

void ParamSelector::PaintOverlay(juce::Graphics& g)
{
    SmartComponent::PaintOverlay(g);
    // Asks for the live click state rather than mClickable, so the arrow disappears while clicks
    // are turned off. SetDefined only stores its flag, so its effect on the arrow shows at the
    // next paint.
    bool self = false;
    bool children = false;
    getInterceptsMouseClicks(self, children);
    if (!self || !mDefined || mArrow.isEmpty())
        return;
    g.setColour(juce::Colour(mSettings.mArrowColour));
    g.fillPath(mArrow);
}
} // namespace WrapperLib
