#pragma once
// Action "preset_parameters_lock": while the lock parameter is on, the protected parameters keep across a
// preset load the values they had before it.
#include "wrapperlib/src/actions/ActionCommon.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace WrapperLib
{
class PresetParametersLock : public IParamAction
{
public:
    static std::unique_ptr<PresetParametersLock> Create(const ActionNode& node, const std::string& name,
                                                        ParamIdResolver resolve, IParamManager* manager,
                                                        ActionPeers* peers, JuceVelmoraLib::BasicShared& context);
    PresetParametersLock(ParamId lock, std::unordered_map<ParamId, float> floats,
                         std::unordered_map<ParamId, std::vector<uint8_t>> data, IParamManager* manager,
                         ActionPeers* peers);

    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;
    // Puts the kept values back when the lock is on; true when something was written.
    bool RestoreLockedValues();

    const std::unordered_map<ParamId, float>& GetKeptFloats() const { return mFloats; }
    const std::unordered_map<ParamId, std::vector<uint8_t>>& GetKeptData() const { return mData; }

private:
    ParamId mLock;
    std::unordered_map<ParamId, float> mFloats;
    std::unordered_map<ParamId, std::vector<uint8_t>> mData;
    IParamManager* mManager;
    ActionPeers* mPeers;
};
} // namespace WrapperLib
