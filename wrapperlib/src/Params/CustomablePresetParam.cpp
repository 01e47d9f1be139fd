/*
 * Parses an XML element into a table of preset values, registers with the parameter manager and
 * then reacts to its change notifications. A selector change pushes one row of the table, or the
 * remembered user values, into the group. An edit inside the group goes the other way: it
 * refreshes the remembered values, then moves the selector to its last item. mApplying keeps the
 * two directions apart. While a load is in progress nothing is written, and the remembered values
 * are recaptured or zeroed instead.
 */
#include "wrapperlib/src/Params/CustomablePresetParam.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace WrapperLib
{
namespace
{
constexpr int kSilentStoreSource = 1;
constexpr int kPresetLoadSource = 4;

using Node = rapidxml::xml_node<char>;

bool ReadFlag(const Node& node, const char* name, JuceVelmoraLib::BasicShared& context)
{
    const auto* attribute = node.first_attribute(name);
    if (attribute == nullptr)
        return false;
    return xml_tools::AttributeToBool(attribute, node.name(), context.mDoubleConstants, context.mStringConstants,
                                      context.mDollarSyntax);
}

// A "values" attribute takes precedence, and "value" children are then not read. Constants are
// resolved before the split, so one constant can expand to several comma-separated entries. With
// neither form the result is empty, which the constructor accepts only when the group is empty
// too.
std::vector<float> ReadPresetValues(const Node& preset, JuceVelmoraLib::BasicShared& context)
{
    std::vector<float> values;
    if (const auto* attribute = preset.first_attribute("values"))
    {
        const std::string text = XMLUtils::ResolveConstants(context, attribute->value());
        for (const std::string& piece : stlutils::Split(text, ",", false))
            values.push_back(static_cast<float>(ArithmeticExpression::Evaluate(piece, context.mDoubleConstants)));
        return values;
    }
    for (const Node* child = preset.first_node("value"); child != nullptr; child = child->next_sibling("value"))
        values.push_back(XMLUtils::GetRequiredAttributeWithMax<float>("value", child, nullptr, context.mDoubleConstants,
                                                                      "", FLT_MAX));
    return values;
}
} // namespace

std::unique_ptr<CustomablePresetParam> CustomablePresetParam::Create(const Node& node, const ParamIdResolver& resolve,
                                                                     IParamManager* manager,
                                                                     JuceVelmoraLib::BasicShared& context)
{
    const bool noRecall = ReadFlag(node, "no-recall", context);
    auto nameOf = [&](const Node* child) {
        return resolve(XMLUtils::GetRequiredStringAttribute(context, "name", child, nullptr, ""));
    };

    ParamId presetParam = kNoParamId;
    bool hasPresetParam = false;
    // If the node is repeated, the last one wins; lock_param below behaves the same way but may be
    // absent.
    for (const Node* child = node.first_node("preset_param"); child; child = child->next_sibling("preset_param"))
    {
        presetParam = nameOf(child);
        hasPresetParam = true;
    }
    if (!hasPresetParam)
        THROW_CEXCEPTION("[CustomablePresetParam] should declare one preset_param node");

    std::vector<ParamId> group;
    for (const Node* child = node.first_node("param"); child; child = child->next_sibling("param"))
        group.push_back(nameOf(child));

    ParamId lockParam = kNoParamId;
    for (const Node* child = node.first_node("lock_param"); child; child = child->next_sibling("lock_param"))
        lockParam = nameOf(child);

    std::vector<std::vector<float>> presets;
    // Document order carries meaning: the first preset node serves selector item 0, and its values
    // line up with the param nodes by position.
    for (const Node* child = node.first_node("preset"); child; child = child->next_sibling("preset"))
        presets.push_back(ReadPresetValues(*child, context));

    auto action = std::make_unique<CustomablePresetParam>(presetParam, std::move(group), manager, std::move(presets),
                                                          noRecall, lockParam);
    action->SetClearRecallValuesOnPresetLoading(ReadFlag(node, "clear-recall-values-on-preset-loading", context));
    return action;
}

// The manager must be non-null and must outlive this object, because the destructor calls it
// again.
CustomablePresetParam::CustomablePresetParam(ParamId presetParam, std::vector<ParamId> group, IParamManager* manager,
                                             std::vector<std::vector<float>> presets, bool noRecall, ParamId lockParam)
    : mPresetParam(presetParam), mGroup(std::move(group)), mManager(manager), mPresets(std::move(presets)),
      mNoRecall(noRecall), mLockParam(lockParam)
{
    for (ParamId id : mGroup)
        mManager->RegisterController(id, this);
    ParamInterface& selector = mManager->RegisterController(mPresetParam, this);
    if (mLockParam != kNoParamId)
        mManager->RegisterController(mLockParam, this);
    // An empty item list would make item 0 read a preset that cannot exist.
    if (!selector.IsList() || selector.GetItemCount() < 1)
        THROW_CEXCEPTION("[CustomablePresetParam] preset param must be discrete");
    mItemCount = static_cast<int>(selector.GetItemCount());
    // Sized to the group so that recall can index it by position; until the first capture,
    // recalling writes zeros.
    mUserValues.assign(mGroup.size(), 0.0f);
    // The last item needs no preset. With 4 items, 3 presets pass (3 + 1 is not below 4) and 2
    // throw. This bound is what makes the unchecked mPresets lookup in the notification valid.
    if (mPresets.size() + 1 < static_cast<size_t>(mItemCount))
        THROW_CEXCEPTION("[CustomablePresetParam] not enough preset nodes were given");
    for (const auto& preset : mPresets)
        if (preset.size() != mGroup.size())
            THROW_CEXCEPTION("[CustomablePresetParam] not enough or too many values given in preset node "
                             "according to the number of affected parameter given");
}

CustomablePresetParam::~CustomablePresetParam()
{
    // An exception leaving a destructor would terminate the program, so failures to unregister are
    // swallowed.
    try
    {
        mManager->UnregisterController(mPresetParam, this);
        if (mLockParam != kNoParamId)
            mManager->UnregisterController(mLockParam, this);
    }
    catch (...)
    {
    }
}

float CustomablePresetParam::CurrentFloat(ParamId id) const
{
    return mManager->GetParamInterface(id).GetValue().GetFloat();
}

void CustomablePresetParam::CaptureUserValues()
{
    for (size_t i = 0; i < mGroup.size(); ++i)
        mUserValues[i] = CurrentFloat(mGroup[i]);
}

void CustomablePresetParam::ParamChangedNotification(ParamId id, const ParamValue&, int source)
{
    // Updated ahead of the early returns below, so the lock state also follows loads and undo.
    if (id == mLockParam)
        mLocked = DiscreteItemIndex(2, CurrentFloat(mLockParam)) == 1;

    // Group values can arrive one by one during a load, so the capture is repeated on each
    // notification and ends up with the final ones.
    if (mManager->IsLoadingInProgress() || source == kSilentStoreSource || source == kPresetLoadSource)
    {
        if (mClearRecallOnLoad)
            mUserValues.assign(mGroup.size(), 0.0f);
        else
            CaptureUserValues();
        return;
    }
    if (mManager->IsReplayingUndo())
        return;

    const int last = mItemCount - 1;
    if (id == mPresetParam)
    {
        const int index = DiscreteItemIndex(mItemCount, CurrentFloat(mPresetParam));
        // Writing the group can notify this object again before the loop ends. Without the flag
        // that would count as a user edit, recapturing mUserValues halfway through a recall and
        // moving the selector away from the chosen preset.
        mApplying = true;
        if (!mLocked)
        {
            if (index == last)
            {
                // With no-recall set, choosing the last item leaves the group as it stands.
                if (!mNoRecall)
                    for (size_t i = 0; i < mGroup.size(); ++i)
                        mManager->SetParamValueFromAnyThread(source, mGroup[i], ParamValue(mUserValues[i]));
            }
            else
            {
                const auto& preset = mPresets[static_cast<size_t>(index)];
                for (size_t i = 0; i < mGroup.size(); ++i)
                    mManager->SetParamValueFromAnyThread(source, mGroup[i], ParamValue(preset[i]));
            }
        }
        mApplying = false;
        return;
    }

    bool inGroup = false;
    for (ParamId member : mGroup)
        inGroup = inGroup || member == id;
    if (!inGroup || mApplying)
        return;
    // Capture has to come before the selector moves, since selecting the last item writes
    // mUserValues back. Example: preset 0 holds {0.2, 0.5} and the user sets the first parameter
    // to 0.3. The capture stores {0.3, 0.5}, and the recall rewrites those same values; in the
    // reverse order it would undo the edit.
    if (!mNoRecall)
        CaptureUserValues();
    // Skipped when the selector is already on its last item, so further edits cause no extra
    // write.
    if (DiscreteItemIndex(mItemCount, CurrentFloat(mPresetParam)) != last)
        mManager->SetParamValueFromAnyThread(source, mPresetParam, ParamValue(1.0f));
}
} // namespace WrapperLib
