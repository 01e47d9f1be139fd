/*
 * Builds, copies and applies an ordered list of shadow effects for one component. InitFromXML
 * reads numbered attributes until a number is missing and configures one effect for each, while
 * CopyTo rebuilds the list for another component through MakeEffect. Order in the list is the
 * order of declaration, and it is kept when copying and when applying. Each effect carries its own
 * layer, which decides in which ApplyLayer call it takes part.
 */
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

namespace JuceVelmoraLib
{
namespace
{
std::string TypeOf(const ComponentFXStack::Node* node, const ComponentFXStack::Node* fallback,
                   const BasicShared& context, int n)
{
    // A missing attribute and one that resolves to nothing both give an empty text, which ends the
    // loop in InitFromXML. With "fx1" and "fx3" but no "fx2", the third is not read.
    const auto* attribute = XMLUtils::FindAttribute("fx" + std::to_string(n), node, fallback);
    if (attribute == nullptr)
        return {};
    return XMLUtils::ResolveConstants(context, std::string(attribute->value(), attribute->value_size()));
}
} // namespace

// CopyTo passes the source effect's GetName() in here, so each effect class must report the same
// name that is tested below. A new effect type needs a branch both here and in InitFromXML.
std::unique_ptr<IComponentFX> ComponentFXStack::MakeEffect(const std::string& name,
                                                           DeclarativeUI::SmartComponent& component)
{
    if (name == "drop-shadow")
        return std::make_unique<ComponentDropShadow>(component);
    if (name == "inner-shadow")
        return std::make_unique<ComponentInnerShadow>(component);
    if (name == "dual-inner-shadow")
        return std::make_unique<ComponentDualInnerShadow>(component);
    return nullptr;
}

std::unique_ptr<ComponentFXStack> ComponentFXStack::InitFromXML(DeclarativeUI::SmartComponent& component,
                                                                const Node* node, const Node* fallback,
                                                                const BasicShared& context)
{
    // Read before the stack is made, so that a widget without effects gets null and not an empty
    // stack.
    std::string type = TypeOf(node, fallback, context, 1);
    if (type.empty())
        return nullptr;

    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const std::string& name, bool defaultValue) {
        return XMLUtils::GetOptionalBoolAttribute(name, node, fallback, defaultValue, constants);
    };
    auto stack = std::make_unique<ComponentFXStack>();
    // The increment happens inside the call that reads the next type, so type and n always belong
    // to the same effect in the body.
    for (int n = 1; !type.empty(); type = TypeOf(node, fallback, context, ++n))
    {
        // For the second effect this gives "fx2-", and its cache switch is then read from
        // "fx2-use-cache".
        const std::string prefix = "fx" + std::to_string(n) + "-";
        std::unique_ptr<IComponentFX> effect;
        if (type == "drop-shadow")
        {
            auto drop = std::make_unique<ComponentDropShadow>(component);
            ShadowEffect::InitDropShadowFromXML(drop->mShadow, node, fallback, context, prefix);
            // Set after the attributes are read, so the shadow is enabled whatever they left
            // there. The "on" attribute further down switches the effect as a whole.
            drop->mShadow.mEnabled = true;
            drop->mAllowApproximation = flag(prefix + "drop-shadow-allow-approximation", true);
            effect = std::move(drop);
        }
        else if (type == "inner-shadow")
        {
            auto inner = std::make_unique<ComponentInnerShadow>(component);
            ShadowEffect::InitInnerShadowFromXML(inner->mShadow, node, fallback, context, prefix);
            inner->mShadow.mEnabled = true;
            // The layer decides whether the shadow belongs to the pass after the widget's own
            // content or to the one after its children; the default is the former.
            inner->SetLayer(flag(prefix + "inner-shadow-over-children", false) ? IComponentFX::AfterChildren
                                                                               : IComponentFX::AfterContent);
            inner->mAllowApproximation = flag(prefix + "inner-shadow-allow-approximation", true);
            effect = std::move(inner);
        }
        else if (type == "dual-inner-shadow")
        {
            auto dual = std::make_unique<ComponentDualInnerShadow>(component);
            // The extra "dual-" makes the shadow's own attributes start with "fx1-dual-" for the
            // first effect, in line with the flags read below.
            ShadowEffect::InitInnerShadowFromXML(dual->mShadow, node, fallback, context, prefix + "dual-");
            dual->mShadow.mEnabled = true;
            dual->SetLayer(flag(prefix + "dual-inner-shadow-over-children", false) ? IComponentFX::AfterChildren
                                                                                   : IComponentFX::AfterContent);
            // Called once the shadow values, its enabled flag and the layer are in place; keep it
            // behind them.
            dual->MakeDerivedEffect();
            dual->mAllowApproximation = flag(prefix + "dual-inner-shadow-allow-approximation", true);
            effect = std::move(dual);
        }
        else
            THROW_CEXCEPTION("[ComponentFXStack] Unknown fx type : " + type);
        if (effect == nullptr)
            THROW_CEXCEPTION("[ComponentFXStack] Error when creating fx : " + type);

        effect->SetUseCache(flag(prefix + "use-cache", true));
        effect->DropCache();
        const bool on = flag(prefix + "on", true);
        if (on != effect->IsEnabled() && on)
            effect->DropCache();
        effect->SetEnabled(on);
        stack->Append(std::move(effect));
    }
    return stack;
}

void ComponentFXStack::CopyTo(std::unique_ptr<ComponentFXStack>& targetStack,
                              DeclarativeUI::SmartComponent& target) const
{
    // Created even when there is nothing to copy. Effects the target already has stay, and the
    // copies go behind them.
    if (!targetStack)
        targetStack = std::make_unique<ComponentFXStack>();
    for (const auto& source : mEffects)
    {
        auto copy = MakeEffect(source->GetName(), target);
        if (!copy)
        {
            CLOG("gui", LogLevel::Error, "Trying to copy unknown FX type :", source->GetName(),
                 ". Maybe you forgot to add it to the ComponentFXStack::CopyTo() method.");
            // One effect of an unknown name is left out; the rest are still copied.
            continue;
        }
        copy->SetLayer(source->GetLayer());
        copy->SetUseCache(source->GetUseCache());
        copy->DropCache();
        copy->SetEnabled(source->IsEnabled());
        // The settings common to all effects are copied above; this call hands the remaining ones
        // to the source's own class, and the copy was made from the source's name.
        source->CopyToImpl(*copy);
        targetStack->Append(std::move(copy));
    }
}

void ComponentFXStack::Append(std::unique_ptr<IComponentFX> effect)
{
    // Null is dropped here, which lets the loops over mEffects use each pointer without a test.
    if (effect)
        mEffects.push_back(std::move(effect));
}

void ComponentFXStack::SetOutlines(const FXOutlines& outlines)
{
    for (auto& effect : mEffects)
        effect->SetOutlines(outlines);
}

juce::Rectangle<int> ComponentFXStack::GetPaintArea(const juce::Component& component) const
{
    // The union is built in the parent's coordinates and shifted at the end. A widget at (10, 20)
    // of 100 x 50 with an effect covering (5, 15) of 110 x 60 gives (-5, -5) of 110 x 60.
    auto area = component.getBounds();
    for (const auto& effect : mEffects)
        area = area.getUnion(effect->GetFXBounds());
    return area - component.getPosition();
}

void ComponentFXStack::ApplyLayer(juce::Graphics& g, int layer, juce::Rectangle<int> area)
{
    // Effects of other layers are passed over, so one call per layer is needed to apply the whole
    // stack.
    for (auto& effect : mEffects)
        if (effect->GetLayer() == layer)
            effect->ApplyToComponent(g, area);
}
} // namespace JuceVelmoraLib
