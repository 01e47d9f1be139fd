/*
 * Maps the tag of a declarative element to the class that implements it and builds that object.
 * The tag is turned into a key and compared with keys computed at compile time, so the choice is
 * one switch instead of a chain of string comparisons. The matching Create receives the element,
 * title and shared context unchanged, and an exception it throws passes through to the caller.
 */
#include "jucevelmoralib/src/actions/AnimationActions.h"

#include "jucevelmoralib/src/DeclarativeUI/UIBuilderTagKey.h"
#include "jucevelmoralib/src/actions/ABComparison.h"
#include "jucevelmoralib/src/widgets/misc/ComponentFlasher.h"
#include "jucevelmoralib/src/actions/EnvelopePanels.h"
#include "jucevelmoralib/src/actions/FrameAnimation.h"
#include "jucevelmoralib/src/actions/FunctionGenerator.h"
#include "jucevelmoralib/src/actions/KnobMover.h"
#include "jucevelmoralib/src/actions/Layout.h"
#include "jucevelmoralib/src/actions/LayoutAnimators.h"
#include "jucevelmoralib/src/actions/MultipleStepComponentAnimator.h"
#include "jucevelmoralib/src/actions/TabbedGroup.h"
#include "jucevelmoralib/src/actions/TabbedGroupVariants.h"

namespace JuceVelmoraLib
{
using DeclarativeUI::TagKey;

// The caller takes ownership of the returned raw pointer. Null means that the tag is not handled
// here, which differs from a failed build: ABComparison::Create, for one, throws when a required
// parameter is missing.
DeclarativeUI::ISmartComponentListener* CreateAnimationAction(const rapidxml::xml_node<char>* element,
                                                              const std::string& tag, const std::string& title,
                                                              DeclarativeUI::SShared& context)
{
    // Case labels must be distinct constants, so a new tag whose key equals an existing one is
    // rejected at compile time.
    switch (TagKey(tag))
    {
    // release() gives up the smart pointer's ownership, and the pointer then converts to the
    // listener base. That is not ABComparison's first base, so the address can differ from the
    // object's own.
    case TagKey("abcomparison"): return ABComparison::Create(element, title, context).release();
    case TagKey("function-generator"): return FunctionGenerator::Create(element, title, context).release();
    case TagKey("msegpanelmanager"): return MsegPanelManager::Create(element, title, context).release();
    case TagKey("envelopepanelmanager"): return EnvelopePanelManager::Create(element, title, context).release();
    case TagKey("env_tabbed_group"): return EnvelopeTabbedGroup::Create(element, title, context).release();
    case TagKey("unisonpolyconstrainer"): return UnisonPolyConstrainer::Create(element, title, context).release();
    case TagKey("component-flasher"): return ComponentFlasher::Create(element, title, context).release();
    case TagKey("knob-mover"): return KnobMover::Create(element, title, context).release();
    case TagKey("layout"): return Layout::Create(element, title, context).release();
    case TagKey("animated-layout"): return AnimatedLayout::Create(element, title, context).release();
    case TagKey("component-animator"): return ComponentAnimator::Create(element, title, context).release();
    case TagKey("ms-component-animator"):
        return MultipleStepComponentAnimator::Create(element, title, context).release();
    case TagKey("animation"): return Animation::Create(element, title, context).release();
    case TagKey("tabbed_group"): return TabbedGroup::Create(element, title, context).release();
    case TagKey("sliding_tabbed_group"): return SlidingTabbedGroupControlled::Create(element, title, context).release();
    case TagKey("resizable_tabbed_group"): return ResizableTabbedGroup::Create(element, title, context).release();
    default: break;
    }
    return nullptr;
}
} // namespace JuceVelmoraLib
