/*
 * Reshapes one parameter's name, mapping, unit and default whenever a discrete source parameter
 * changes. Create reads the XML children into a list in document order, and the constructor
 * registers for the source alone. On a change the source's value is turned into an index into that
 * list, and the chosen entry is applied to the destination. Nothing is matched by name, so the
 * order of the children must follow the order of the source's items.
 */
#include "wrapperlib/src/actions/ParamInfoModifier.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cstdlib>

namespace WrapperLib
{
namespace
{
constexpr int kProgrammaticSource = 2;
}

std::unique_ptr<ParamInfoModifier> ParamInfoModifier::Create(const ActionNode& node, const std::string&,
                                                             ParamIdResolver resolve, IParamManager* manager,
                                                             JuceVelmoraLib::BasicShared& context)
{
    const ParamId source = resolve(XMLUtils::GetRequiredStringAttribute(context, "src", &node, nullptr, ""));
    const ParamId destination = resolve(XMLUtils::GetRequiredStringAttribute(context, "dest", &node, nullptr, ""));
    ContentLoader::Constants constants;
    constants.mNumericConstants.insert(context.mDoubleConstants.begin(), context.mDoubleConstants.end());
    constants.mStringConstants = context.mStringConstants;

    std::vector<ParamInfoItem> items;
    for (const ActionNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string tag = NodeName(*child);
        if (tag != "child")
            THROW_CEXCEPTION("[DISCRETE PARAM CONVERTER] Unknown node " + tag);
        ParamInfoItem item;
        item.mName = XMLUtils::GetRequiredStringAttribute(context, "name", child, nullptr, "");
        // Presence alone switches this on, whatever text the attribute holds.
        item.mReset = child->first_attribute("reset_on_change") != nullptr;
        item.mMapping = ContentLoader::ReadMappingAttributes(*child, item.mName, constants);
        const auto* norm = child->first_attribute("defaultvalnorm");
        const auto* mapped = child->first_attribute("defaultvalmapped");
        if (norm != nullptr && mapped != nullptr)
            THROW_CEXCEPTION("Param " + item.mName + ": can't have both defaultvalnorm and defaultvalmapped.");
        // A mapped default can only be normalized through the item's own mapping, so this check
        // must come before mMapping is dereferenced below.
        if (mapped != nullptr && !item.mMapping)
            THROW_CEXCEPTION("Param " + item.mName + ": can't defaultvalmapped without a mapping.");
        if (norm != nullptr)
            item.mDefault = static_cast<float>(JuceVelmoraLib::ReadLeadingDouble(norm->value()));
        if (mapped != nullptr)
            item.mDefault = item.mMapping->ValueToNormalized(
                static_cast<float>(JuceVelmoraLib::ReadLeadingDouble(mapped->value())));
        if (const auto* unit = child->first_attribute("unit"))
            item.mUnit = std::string(unit->value());
        items.push_back(std::move(item));
    }
    return std::make_unique<ParamInfoModifier>(std::move(items), manager, source, destination);
}

ParamInfoModifier::ParamInfoModifier(std::vector<ParamInfoItem> items, IParamManager* manager, ParamId source,
                                     ParamId destination)
    : mItems(std::move(items)), mManager(manager), mIds {source, destination}
{
    // Only the source is watched; the destination is written to but not listened to, so edits to
    // it do not set this action off.
    mManager->RegisterController(source, this);
}

void ParamInfoModifier::ParamChangedNotification(ParamId id, const ParamValue& value, int)
{
    if (id != mIds[0])
        return;
    // The common item rule: trunc(N x v) clamped, so that k / (N - 1) always selects item k.
    const int k = DiscreteItemIndex(GetItemCount(*mManager, mIds[0]), value.IsFloat() ? value.GetFloat() : 0.0f);
    // With 4 items, 1/3 gives trunc(1.33) = 1, and 1.0 gives 4, clamped to 3. There may be fewer
    // children than source items: an index past the list leaves the destination as it was.
    if (k < 0 || static_cast<size_t>(k) >= mItems.size())
        return;
    const ParamInfoItem& item = mItems[static_cast<size_t>(k)];
    const ParamId destination = mIds[1];
    mManager->SetParamDisplayName(destination, item.mName);
    // Mapping and unit are optional, and an item without them leaves in place what an earlier item
    // set.
    if (item.mMapping)
        mManager->SetParamMapping(destination, *item.mMapping);
    if (item.mUnit)
        mManager->SetParamTextField(destination, *item.mUnit);
    if (item.mDefault)
    {
        mManager->SetParamFloat(destination, *item.mDefault);
        // reset_on_change has an effect only together with a default, which is the value written
        // here.
        if (item.mReset)
            mManager->SetParamValue(kProgrammaticSource, destination, ParamValue(*item.mDefault));
    }
}
} // namespace WrapperLib
