/*
 * Turns the tag of an XML element into the matching UI action object. The tag is reduced to a key
 * and switched on, the chosen class builds itself from the element through its static factory, and
 * the result leaves as a raw listener pointer. Tags without a case are passed on to
 * CreateAnimationAction, so the two functions form one chain with this one asked first.
 */
#include "jucevelmoralib/src/actions/UIActions.h"

#include "jucevelmoralib/src/DeclarativeUI/UIBuilderTagKey.h"
#include "jucevelmoralib/src/actions/AnimationActions.h"
#include "jucevelmoralib/src/actions/ClickAndDragSelector.h"
#include "jucevelmoralib/src/actions/CopySelector.h"
#include "jucevelmoralib/src/actions/DataDispatcher.h"
#include "jucevelmoralib/src/actions/DiscreteConverters.h"
#include "jucevelmoralib/src/actions/ExclusiveComboboxValue.h"
#include "jucevelmoralib/src/actions/GroupDispatcher.h"
#include "jucevelmoralib/src/actions/GroupVoiceManager.h"
#include "jucevelmoralib/src/actions/LinkedComponentParamDispatcher.h"
#include "jucevelmoralib/src/widgets/curves/LocalPresetManager.h"
#include "jucevelmoralib/src/actions/MiniPresetManager.h"
#include "jucevelmoralib/src/actions/ModulationManager.h"
#include "jucevelmoralib/src/actions/MouseBoundsScroll.h"
#include "jucevelmoralib/src/actions/MouseDispatcher.h"
#include "jucevelmoralib/src/actions/MultiComponentListener.h"
#include "jucevelmoralib/src/actions/ParamBlockModifier.h"
#include "jucevelmoralib/src/actions/ParamBlockSelector.h"
#include "jucevelmoralib/src/actions/ParamCopier.h"
#include "jucevelmoralib/src/actions/Positionners.h"
#include "jucevelmoralib/src/actions/SignalDispatcher.h"
#include "jucevelmoralib/src/actions/ViewLinked.h"

namespace JuceVelmoraLib
{
using DeclarativeUI::TagKey;

// The caller takes ownership of the returned object: each case releases it from the smart pointer
// its factory returns, so dropping the result would leak it. A new action needs its header above
// and a case below, and its class must derive from ISmartComponentListener for the conversion to
// compile.
DeclarativeUI::ISmartComponentListener* CreateUIAction(const rapidxml::xml_node<char>* element, const std::string& tag,
                                                       const std::string& title, DeclarativeUI::SShared& context,
                                                       IPresetManager* presets)
{
    // Case labels must be compile-time constants, so TagKey has to stay constexpr. Two tags that
    // gave the same key would be rejected by the compiler as duplicate cases.
    switch (TagKey(tag))
    {
    case TagKey("signal_dispatcher"): return SignalDispatcher::Create(element, title, context).release();
    case TagKey("data_dispatcher"): return DataDispatcher::Create(element, title, context).release();
    case TagKey("multicomponentlistener"): return MultiComponentListener::Create(element, title, context).release();
    case TagKey("mouse_dispatcher"): return MouseDispatcher::Create(element, title, context).release();
    case TagKey("mouseboundsscroll"): return MouseBoundsScroll::Create(element, title, context).release();
    case TagKey("multienvautozoom"): return MultiEnvAutoZoom::Create(element, title, context).release();
    case TagKey("click_and_drag_selector"): return ClickAndDragSelector::Create(element, title, context).release();
    // Three tags share one class; the tag is handed on so that the factory can tell which of them
    // it was called for.
    case TagKey("discrete_signal_converter"):
    case TagKey("discrete_constant_converter"):
    case TagKey("discrete_param_converter"):
        return DiscreteSignalConverter::Create(element, tag, title, context).release();
    case TagKey("exclusive_combobox"): return ExclusiveComboboxValue::Create(element, title, context).release();
    case TagKey("positionner"): return Positionner::Create(element, title, context).release();
    case TagKey("relative-positionner"): return RelativePositionner::Create(element, title, context).release();
    case TagKey("group_dispatcher"): return GroupDispatcher::Create(element, title, context).release();
    case TagKey("view_linked_group"): return ViewLinkedGroup::Create(element, title, context).release();
    case TagKey("linkedcompparamdispatcher"):
        return LinkedComponentParamDispatcher::Create(element, title, context).release();
    // The preset manager goes just to this action, the view_linked pair and localpresetmanager.
    // Its place in the argument list differs between them, so check the factory's signature before
    // copying a line.
    case TagKey("groupvoicemanager"): return GroupVoiceManager::Create(element, title, presets, context).release();
    // As with the converters, both tags lead to one factory, which receives the tag as well.
    case TagKey("view_linked"):
    case TagKey("view_linked_controlled"): return ViewLinked::CreateVL(element, tag, title, presets, context).release();
    case TagKey("modulationmanager"): return ModulationManager::Create(element, title, context).release();
    case TagKey("localpresetmanager"): return LocalPresetManager::Create(element, title, context, presets).release();
    case TagKey("param_block_modifier"): return ParamBlockModifier::Create(element, title, context).release();
    case TagKey("param_block_selector"): return ParamBlockSelector::Create(element, title, context).release();
    case TagKey("param_copier"): return ParamCopier::Create(element, title, context).release();
    case TagKey("copyselector"): return CopySelector::Create(element, title, context).release();
    case TagKey("mini_preset_manager"): return MiniPresetManager::Create(element, title, context).release();
    default: break;
    }
    // Reached just for tags without a case above, so a case added here takes precedence over an
    // animation action with the same tag. Whatever this call returns for a tag it does not know
    // goes back to the caller unchanged.
    return CreateAnimationAction(element, tag, title, context);
}
} // namespace JuceVelmoraLib
