#pragma once
// Actions "param_reseter" (a discrete source resets parameters to values chosen per item) and
// "param_reseter_onload" (one parameter back to its default after each preset load).
#include "wrapperlib/src/actions/ActionCommon.h"
#include "wrapperlib/src/actions/ActionHost.h"
#include "wrapperlib/src/Params/HostEditFollowUps.h"

#include <memory>
#include <vector>

namespace WrapperLib
{
struct FloatReset
{
    ParamId mId = kNoParamId;
    float mValue = 0.0f;
};
struct DataReset
{
    ParamId mId = kNoParamId;
    std::vector<uint8_t> mBytes;
};
struct ItemResets
{
    std::string mName;
    std::vector<FloatReset> mFloats;
    std::vector<DataReset> mData;
};

class ParamReseter : public IParamAction
{
public:
    static std::unique_ptr<ParamReseter> Create(const ActionNode& node, const std::string& name,
                                                ParamIdResolver resolve, IParamManager* manager, ActionPeers* peers,
                                                JuceVelmoraLib::BasicShared& context);
    ParamReseter(ParamId source, ParamId bypass, ItemResets common, std::vector<ItemResets> items,
                 IParamManager* manager, ActionPeers* peers);
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;
    void SetBypassOnUndoRedo(bool bypass) { mBypassOnUndoRedo = bypass; }
    // Hands what the action writes in answer to a host edit to the engine side, which applies it where it applies
    // the host's edit and tells the host: adds its float resets to the table; the action's own writes then keep the
    // change's source. False, with nothing added, for an action that writes data: what it writes in answer to an
    // outside edit stays the plug-in's own edit.
    bool HandHostEditsTo(HostEditFollowUps& followUps);

private:
    void Reset(float value, int source);

    std::vector<FloatReset> mCommonFloats;
    std::vector<DataReset> mCommonData;
    ParamId mSource;
    float mLastValue = -1.0f;
    std::vector<ItemResets> mItems;
    bool mBypassOnUndoRedo = false;
    IParamManager* mManager;
    ActionPeers* mPeers;
    ParamId mBypass;
    bool mBypassed = false;
    bool mHostEditsHandedOver = false;
};

class ParamReseterOnLoad : public IParamAction, public IActionPresetManager::IListener
{
public:
    static std::unique_ptr<ParamReseterOnLoad> Create(const ActionNode& node, const std::string& name,
                                                      ParamIdResolver resolve, IParamManager* manager,
                                                      ActionPeers* peers, JuceVelmoraLib::BasicShared& context);
    ParamReseterOnLoad(ParamId id, IParamManager* manager, ActionPeers* peers);
    ~ParamReseterOnLoad() override;
    void ParamChangedNotification(ParamId, const ParamValue&, int) override {}
    void OnPresetLoaded() override;
    void OnPresetManagerAttached() override { mPresets = JoinPresetManager(mPeers, *this, mPresets); }

private:
    ParamId mId;
    IParamManager* mManager;
    ActionPeers* mPeers;
    // The preset face this action listens to; it outlives the action.
    IActionPresetManager* mPresets = nullptr;
};
} // namespace WrapperLib
