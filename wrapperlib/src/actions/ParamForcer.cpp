/*
 * Builds two parameter actions from XML and runs them on change notifications: one writes a fixed
 * value back over whatever was set, the other copies a change to the rest of its group. Both read
 * their ids through the same reader, register with the parameter manager in the constructor and
 * then take a change source of their own. Their writes carry that source, which lets a handler
 * drop the notifications its own writes cause.
 */
#include "wrapperlib/src/actions/ParamForcer.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cmath>
#include <cstdlib>

namespace WrapperLib
{
namespace
{
// Resolves the param attribute of the multiple_params elements in order; one unknown name throws,
// so no action is built on a partial list.
std::vector<ParamId> ReadMultipleParams(const ActionNode& node, const ParamIdResolver& resolve,
                                        JuceVelmoraLib::BasicShared& context)
{
    std::vector<ParamId> ids;
    ForEachActionElement(node, context, "multiple_params", [&](const ActionNode& child) {
        const ParamId id = resolve(XMLUtils::GetRequiredStringAttribute(context, "param", &child, nullptr, ""));
        if (id == kNoParamId)
            THROW_CEXCEPTION("ParamForcer: unknown param ");
        ids.push_back(id);
    });
    return ids;
}
} // namespace

std::unique_ptr<ParamForcer> ParamForcer::Create(const ActionNode& node, const std::string&, ParamIdResolver resolve,
                                                 IParamManager* manager, JuceVelmoraLib::BasicShared& context)
{
    std::vector<ParamId> ids = ReadMultipleParams(node, resolve, context);
    const auto* attribute = node.first_attribute("val");
    if (attribute == nullptr)
        THROW_CEXCEPTION("ParamForcer: you must specify a val ");
    const float value = static_cast<float>(JuceVelmoraLib::ReadLeadingDouble(attribute->value()));
    // Written as a negated range test so that NaN, which fails both comparisons, is refused along
    // with values such as -0.1 or 1.5.
    if (!(value >= 0.0f && value <= 1.0f))
        THROW_CEXCEPTION("ParamForcer: val attribute's value must be 0 <= x <= 1, but is " + std::to_string(value));
    return std::make_unique<ParamForcer>(value, std::move(ids), manager);
}

ParamForcer::ParamForcer(float value, std::vector<ParamId> params, IParamManager* manager)
    : mValue(value), mParams(std::move(params)), mManager(manager)
{
    for (ParamId id : mParams)
        mManager->RegisterController(id, this);
    mChangeSource = mManager->TakeNextChangeSource();
}

// Looks at the manager's current value, not the notified one: with 0.5 forced, a change to 0.8 is
// written back as 0.5, and a change to 0.5 costs no write.
void ParamForcer::ParamChangedNotification(ParamId id, const ParamValue&, int source)
{
    if (source == mChangeSource)
        return;
    // Already at the forced value: writing again would only bounce between two forcers of one parameter.
    if (GetParamFloatValue(*mManager, id) == mValue)
        return;
    mManager->SetParamValue(mChangeSource, id, ParamValue(mValue));
}

std::unique_ptr<ProxyParam> ProxyParam::Create(const ActionNode& node, const std::string&, ParamIdResolver resolve,
                                               IParamManager* manager, JuceVelmoraLib::BasicShared& context)
{
    return std::make_unique<ProxyParam>(manager, ReadMultipleParams(node, resolve, context));
}

ProxyParam::ProxyParam(IParamManager* manager, std::vector<ParamId> params)
    : mManager(manager), mParams(std::move(params))
{
    bool hasVst = false;
    for (ParamId id : mParams)
    {
        if (!IsInternalParam(id))
        {
            // A second non-internal parameter throws wherever it stands in the list; a group of
            // internal parameters alone is accepted.
            if (hasVst)
                THROW_CEXCEPTION("ParamForcer: Only one param should be vst(usualy the param used by engine) , "
                                 "others should be internal ");
            hasVst = true;
        }
        mManager->RegisterController(id, this);
    }
    mChangeSource = mManager->TakeNextChangeSource();
}

void ProxyParam::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    if (source == mChangeSource)
        return;
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    for (ParamId other : mParams)
    {
        if (other == id)
            continue;
        const float current = GetParamFloatValue(*mManager, other);
        // Members already at v are skipped: if the first of three moves to 0.7 while the others
        // hold 0.7 and 0.2, only the third is written. NaN needs its own test because it never
        // compares equal, not even to itself.
        if (current == v || std::isnan(current) || std::isnan(v))
            continue;
        mManager->SetParamValue(mChangeSource, other, value);
    }
}
} // namespace WrapperLib
