/*
 * Keeps a group of parameters in step by copying a change of one member to the others,
 * complemented where the reverse flags differ. Create checks the XML element, then the constructor
 * registers the action for the members and for the link parameter, if there is one. A notification
 * first passes the filters for re-entry, one-way groups and preset loading, then either switches
 * the link or spreads the value. mPropagating holds back notifications caused by the action's own
 * writes, and mLinked says whether members follow each other.
 */
#include "wrapperlib/src/actions/ParamLinked.h"

#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/actions/ActionHost.h"

#include <algorithm>

namespace WrapperLib
{
namespace
{
constexpr int kGestureSource = 2;
constexpr int kNoUndoSource = 8;

bool ReadBool(const ActionNode& node, const char* name, JuceVelmoraLib::BasicShared& context)
{
    const auto* attribute = node.first_attribute(name);
    return attribute != nullptr && xml_tools::AttributeToBool(attribute, NodeName(node), context.mDoubleConstants,
                                                              context.mStringConstants, context.mDollarSyntax);
}

// Records the master in the descriptor of the slot's instrument, which is looked up without the
// slot part of the member's id, while the master id is stored as it is. Without peers or a known
// instrument nothing is recorded.
void MarkReversed(ActionPeers* peers, ParamId member, ParamId master)
{
    if (peers == nullptr)
        return;
    InstrumentParamDesc* list = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        GetSlotInstrumentId(*peers, GetParamSlot(member)));
    if (list != nullptr)
        list->GetDescriptor(RemoveParamSlot(member)).mReversedLinkMaster = static_cast<int32_t>(master);
}
} // namespace

std::unique_ptr<ParamLinked> ParamLinked::Create(const ActionNode& node, const std::string&, ParamIdResolver resolve,
                                                 IParamManager* manager, ActionPeers* peers,
                                                 JuceVelmoraLib::BasicShared& context)
{
    if (const auto* tonarium = node.first_attribute("tonarium");
        tonarium != nullptr && xml_tools::AttributeToBool(tonarium, NodeName(node)))
        return nullptr;
    ParamId link = kNoParamId;
    if (node.first_attribute("link") != nullptr)
    {
        link = resolve(XMLUtils::GetRequiredStringAttribute(context, "link", &node, nullptr, ""));
        const ParamDescriptor* descriptor = FindDescriptor(*manager, link);
        if (descriptor == nullptr || !HasFloatDefault(*descriptor))
            THROW_CEXCEPTION("[ParamLinked] Link param must be a float param");
    }
    const bool oneWay = ReadBool(node, "unidirectional", context);
    std::vector<LinkedParam> members;
    for (const ActionNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (NodeName(*child) != "param")
            THROW_CEXCEPTION("[ParamLinked] Unknown node " + NodeName(*child));
        LinkedParam member;
        member.mId = resolve(XMLUtils::GetRequiredStringAttribute(context, "name", child, nullptr, ""));
        member.mReverse = ReadBool(*child, "reverse", context);
        member.mMaster = ReadBool(*child, "master", context);
        const uint32_t slot = GetParamSlot(member.mId);
        if (slot == 0)
        {
            if (!IsInternalParam(member.mId))
                THROW_CEXCEPTION("ParamLinked must be used with internal parameters only");
        }
        else if (member.mReverse)
        {
            const ParamDescriptor& descriptor = manager->GetParamDescriptor(member.mId);
            if (descriptor.mTransmission != Transmission::NotTransmitted)
                THROW_CEXCEPTION("Reversed ParamLinked must be used with vst non transmitted to processor only");
            if ((descriptor.mVstFlags & VstFlags::CanAutomate) != 0)
                THROW_CEXCEPTION("Reversed ParamLinked must be used with vst non automatable only");
            // Only members already read are searched, so the master has to stand before its
            // reversed members in the XML; with several masters the first is taken.
            const auto master = std::find_if(members.begin(), members.end(),
                                             [](const LinkedParam& m) { return m.mMaster; });
            if (master == members.end())
                THROW_CEXCEPTION("Reversed ParamLinked must be associated with a master parameter");
            MarkReversed(peers, member.mId, master->mId);
        }
        // Switching the link on copies the first member's value to the whole group uncomplemented,
        // which does not fit a reversed member.
        if (member.mReverse && link != kNoParamId)
            THROW_CEXCEPTION("[ParamLinked] reverse and link_param does not work well together");
        members.push_back(member);
    }
    // ParamChangedNotification reads mMembers.front() when the link goes on, so the group must not
    // be empty.
    if (members.empty())
        THROW_CEXCEPTION("[ParamLinked] Found no parameters to link ");
    return std::make_unique<ParamLinked>(link, std::move(members), manager, peers, oneWay);
}

ParamLinked::ParamLinked(ParamId link, std::vector<LinkedParam> members, IParamManager* manager, ActionPeers* peers,
                         bool oneWay)
    : mLink(link), mMembers(std::move(members)), mManager(manager), mPeers(peers), mOneWay(oneWay)
{
    if (mLink != kNoParamId)
        mManager->RegisterController(mLink, this);
    for (const LinkedParam& member : mMembers)
        mManager->RegisterController(member.mId, this);
    // Without a link parameter the group is linked for good; with one it stays unlinked until a
    // notification reports the link above 0.
    mLinked = mLink == kNoParamId;
}

void ParamLinked::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    // The writes below can notify this action again for the other members; letting those through
    // would send the change round the group.
    if (mPropagating != kNoParamId && mPropagating != id)
        return;
    const auto first = std::find_if(mMembers.begin(), mMembers.end(),
                                    [id](const LinkedParam& m) { return m.mId == id; });
    if (mOneWay && first != mMembers.end() && !first->mMaster)
        return;
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    // Clears mPropagating on every way out, early returns and exceptions included; if it stayed
    // set, changes of the other parameters would be ignored from then on.
    struct Guard
    {
        ParamId& mField;
        ~Guard() { mField = kNoParamId; }
    } guard {mPropagating};
    mPropagating = id;

    IActionPresetManager* presets = mPeers == nullptr ? nullptr : GetPresetManager(*mPeers);
    if (presets != nullptr && presets->IsPresetLoading())
    {
        // During a preset load the link state is taken over without copying the first member over
        // the group, and only a master's change goes on to the others.
        if (id == mLink)
            mLinked = v > 0.0f;
        const bool master = std::any_of(mMembers.begin(), mMembers.end(),
                                        [id](const LinkedParam& m) { return m.mId == id && m.mMaster; });
        if (!master)
            return;
    }
    if (id == mLink)
    {
        const bool on = v > 0.0f;
        if (on == mLinked)
            return;
        mLinked = on;
        if (!on)
            return;
        // Switching on turns members at 0.2, 0.5 and 0.9 into 0.2 each. Switching off has returned
        // above, so members then keep their values.
        const float firstValue = GetParamFloatValue(*mManager, mMembers.front().mId);
        for (const LinkedParam& member : mMembers)
        {
            mManager->BeginParamEdit(kGestureSource, member.mId);
            mManager->SetParamValue(source, member.mId, ParamValue(firstValue));
            mManager->EndParamEdit(kGestureSource, member.mId);
        }
        return;
    }
    if (!mLinked)
        return;
    bool reverse = false;
    for (const LinkedParam& member : mMembers)
        if (member.mId == id)
            reverse = member.mReverse;
    // Bulk changes and kNoUndoSource still spread the value, only without the edit gestures around
    // each write.
    const bool gestures = !(mPeers != nullptr && IsBulkChange(*mPeers, source)) && source != kNoUndoSource;
    for (const LinkedParam& member : mMembers)
    {
        if (member.mId == id)
            continue;
        if (gestures)
            mManager->BeginParamEdit(kGestureSource, member.mId);
        // If a plain member moves to 0.3, plain ones get 0.3 and reversed ones 0.7; if a reversed
        // member moves to 0.7, plain ones get 0.3 and other reversed ones 0.7.
        mManager->SetParamValueFromAnyThread(source, member.mId, ParamValue(member.mReverse == reverse ? v : 1.0f - v));
        if (gestures)
            mManager->EndParamEdit(kGestureSource, member.mId);
    }
}
} // namespace WrapperLib
