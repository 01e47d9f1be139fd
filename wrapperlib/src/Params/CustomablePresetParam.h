#pragma once
// Action "customablepresetparam": a discrete selector whose items set a group of parameters to fixed values;
// its last item stands for the user's own values, and touching the group moves the selector there.
#include "wrapperlib/src/Params/IParamListener.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <vector>

namespace JuceVelmoraLib
{
struct BasicShared;
}

namespace WrapperLib
{
class IParamManager;

class CustomablePresetParam : public IParamAction
{
public:
    // Reads the element; every error throws CException.
    static std::unique_ptr<CustomablePresetParam> Create(const rapidxml::xml_node<char>& node,
                                                         const ParamIdResolver& resolve, IParamManager* manager,
                                                         JuceVelmoraLib::BasicShared& context);

    // Registers on the group, the selector and the lock; the selector must be discrete with items.
    CustomablePresetParam(ParamId presetParam, std::vector<ParamId> group, IParamManager* manager,
                          std::vector<std::vector<float>> presets, bool noRecall, ParamId lockParam);
    ~CustomablePresetParam() override;

    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

    void SetClearRecallValuesOnPresetLoading(bool clear) { mClearRecallOnLoad = clear; }
    const std::vector<float>& GetUserValues() const { return mUserValues; }
    int GetItemCount() const { return mItemCount; }
    bool IsLocked() const { return mLocked; }

private:
    float CurrentFloat(ParamId id) const;
    void CaptureUserValues();

    ParamId mPresetParam;
    std::vector<ParamId> mGroup;
    int mItemCount = 1;
    IParamManager* mManager;
    std::vector<float> mUserValues;
    std::vector<std::vector<float>> mPresets;
    bool mNoRecall = false;
    ParamId mLockParam = kNoParamId;
    bool mLocked = false;
    bool mClearRecallOnLoad = false;
    bool mApplying = false;
};
} // namespace WrapperLib
