#pragma once
// Action "param_linked": a group of parameters kept equal (or complementary for reversed members), switched by
// an optional link parameter; a one-way group is driven by its masters only.
#include "wrapperlib/src/actions/ActionCommon.h"

#include <memory>
#include <vector>

namespace WrapperLib
{
struct LinkedParam
{
    ParamId mId = kNoParamId;
    bool mReverse = false;
    bool mMaster = false;
};

class ParamLinked : public IParamAction
{
public:
    // Null for an element marked "tonarium".
    static std::unique_ptr<ParamLinked> Create(const ActionNode& node, const std::string& name, ParamIdResolver resolve,
                                               IParamManager* manager, ActionPeers* peers,
                                               JuceVelmoraLib::BasicShared& context);
    ParamLinked(ParamId link, std::vector<LinkedParam> members, IParamManager* manager, ActionPeers* peers,
                bool oneWay);
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

    const std::vector<LinkedParam>& GetMembers() const { return mMembers; }
    bool IsLinked() const { return mLinked; }

private:
    ParamId mLink;
    std::vector<LinkedParam> mMembers;
    IParamManager* mManager;
    ActionPeers* mPeers;
    bool mLinked = false;
    // The id whose change is being propagated; none outside a propagation (0 is a real id).
    ParamId mPropagating = kNoParamId;
    bool mOneWay = false;
};
} // namespace WrapperLib
