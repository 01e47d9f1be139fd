/*
 * Keeps a target parameter in step with one proxy out of a list, the one picked by a selector.
 * Target and selected proxy mirror each other in both directions, while changes to the other
 * proxies are ignored. Moving the selector copies the target's current value into the newly
 * selected proxy, not the reverse. Writes made here carry a change source of their own, by which
 * the resulting notifications are recognised and dropped.
 */
#include "wrapperlib/src/Params/DiscreteParamSwapper.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <boost/format.hpp>

#include <utility>

namespace WrapperLib
{
std::unique_ptr<DiscreteParamSwapper> DiscreteParamSwapper::Create(const rapidxml::xml_node<char>& node,
                                                                   const std::string& actionName,
                                                                   const ParamIdResolver& resolve,
                                                                   IParamManager* manager,
                                                                   JuceVelmoraLib::BasicShared& context)
{
    const std::string selectorName = XMLUtils::GetRequiredStringAttribute(context, "selector_param", &node, nullptr,
                                                                          "");
    const ParamId selector = resolve(selectorName);
    if (selector == kNoParamId)
        THROW_CEXCEPTION("[DISCRETE PARAM SWAPPER] Selector: Unknown Param ID: " + selectorName);

    const std::string targetName = XMLUtils::GetRequiredStringAttribute(context, "target_param", &node, nullptr, "");
    const ParamId target = resolve(targetName);
    if (target == kNoParamId)
        THROW_CEXCEPTION("[DISCRETE PARAM SWAPPER] Target: Unknown Param ID: " + targetName);

    std::vector<ParamId> proxies;
    // Proxy order follows the document and must match the selector's items: the first node serves
    // item 0.
    for (const auto* child = node.first_node("proxy_param"); child; child = child->next_sibling("proxy_param"))
    {
        const ParamId proxy = resolve(XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr, ""));
        if (proxy == kNoParamId)
            THROW_CEXCEPTION("[DISCRETE PARAM SWAPPER]  One of the Proxy Params ID undefined");
        proxies.push_back(proxy);
    }

    if (manager != nullptr)
    {
        // The counts must agree because the constructor takes the item count from the proxies.
        // With 4 items but 3 proxies, the selector's value would be divided into 3 steps and pick
        // the wrong proxy.
        const size_t items = manager->GetParamDescriptor(selector).GetItemList().Size();
        if (items != proxies.size())
            THROW_CEXCEPTION(boost::str(boost::format("[DISCRETE PARAM SWAPPER] You should specify as much "
                                                      "proxy_param (%1%) as items number in selector_param (%2%)") %
                                        proxies.size() % items));
        for (ParamId proxy : proxies)
            if (!IsInternalParam(proxy))
                THROW_CEXCEPTION("ParamForcer (" + XMLUtils::ResolveConstantsLenient(context, actionName) +
                                 ") : Only one param should be vst (usualy the param used by engine), others "
                                 "should be internal");
    }
    return std::make_unique<DiscreteParamSwapper>(selector, target, std::move(proxies), manager);
}

// A null manager is accepted and leaves the object inert: nothing is registered and notifications
// return at once. mItemCount must be declared ahead of mProxies, as the size has to be read before
// the vector is moved from.
DiscreteParamSwapper::DiscreteParamSwapper(ParamId selector, ParamId target, std::vector<ParamId> proxies,
                                           IParamManager* manager)
    : mItemCount(static_cast<int>(proxies.size())), mSelector(selector), mTarget(target), mProxies(std::move(proxies)),
      mManager(manager)
{
    if (mManager == nullptr)
        return;
    mChangeSource = mManager->TakeNextChangeSource();
    mManager->RegisterController(mSelector, this);
    mManager->RegisterController(mTarget, this);
    for (ParamId proxy : mProxies)
        mManager->RegisterController(proxy, this);
}

void DiscreteParamSwapper::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    // Dropping changes tagged with mChangeSource stops the target and proxy from echoing each
    // other endlessly. The empty check protects the index on the next line.
    if (source == mChangeSource || mManager == nullptr || mProxies.empty())
        return;
    const ParamId selected = mProxies[static_cast<size_t>(mCurrentIndex)];
    if (id == mSelector)
    {
        // Example with 3 proxies: the target is 0.7 and the selector moves to item 2, so proxy 2
        // receives 0.7 and the previously selected proxy keeps its last value. The target is read
        // from the manager because value here belongs to the selector.
        mCurrentIndex = DiscreteItemIndex(mItemCount, value.GetFloat());
        const ParamValue targetValue = mManager->GetParamInterface(mTarget).GetValue();
        mManager->SetParamValueFromAnyThread(mChangeSource, mProxies[static_cast<size_t>(mCurrentIndex)], targetValue);
    }
    else if (id == mTarget)
        mManager->SetParamValueFromAnyThread(mChangeSource, selected, value);
    else if (id == selected)
        mManager->SetParamValueFromAnyThread(mChangeSource, mTarget, value);
}
} // namespace WrapperLib
