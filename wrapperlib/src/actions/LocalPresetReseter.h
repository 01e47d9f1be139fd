#pragma once
// Action "local_preset_reseter": after each preset load, a group of float parameters takes the values of a
// small XML file (a local preset), unless its enable parameter is off.
#include "wrapperlib/src/actions/ActionCommon.h"
#include "wrapperlib/src/actions/ActionHost.h"

#include <memory>
#include <vector>

namespace WrapperLib
{
class LocalPresetReseter : public IParamAction, public IActionPresetManager::IListener
{
public:
    static std::unique_ptr<LocalPresetReseter> Create(const ActionNode& node, const std::string& name,
                                                      ParamIdResolver resolve, IParamManager* manager,
                                                      ActionPeers* peers, JuceVelmoraLib::BasicShared& context);
    LocalPresetReseter(IParamManager* manager, ActionPeers* peers, std::vector<ParamId> targets, std::string path,
                       ParamId enable);
    ~LocalPresetReseter() override;

    void ParamChangedNotification(ParamId, const ParamValue&, int) override {}
    void OnPresetLoaded() override;
    void OnPresetManagerAttached() override { mPresets = JoinPresetManager(mPeers, *this, mPresets); }
    // Reads the file and writes the targets; every problem is logged and writes nothing.
    void LoadLocalPreset();
    const std::string& GetPath() const { return mPath; }

private:
    IParamManager* mManager;
    ActionPeers* mPeers;
    std::vector<ParamId> mTargets;
    std::string mPath;
    ParamId mEnable;
    // The preset face this action listens to; it outlives the action.
    IActionPresetManager* mPresets = nullptr;
};
} // namespace WrapperLib
