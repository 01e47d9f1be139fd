#pragma once
// Action "param_info_modifier": each item of a discrete source gives the destination parameter its display
// name and optionally a mapping, a unit and a default value.
#include "basictools/PotardMapper.h"
#include "wrapperlib/src/actions/ActionCommon.h"

#include <memory>
#include <optional>
#include <vector>

namespace WrapperLib
{
struct ParamInfoItem
{
    std::string mName;
    bool mReset = false;
    std::optional<float> mDefault;
    std::optional<MappingTools::PotardMapper> mMapping;
    std::optional<std::string> mUnit;
};

class ParamInfoModifier : public IParamAction
{
public:
    static std::unique_ptr<ParamInfoModifier> Create(const ActionNode& node, const std::string& name,
                                                     ParamIdResolver resolve, IParamManager* manager,
                                                     JuceVelmoraLib::BasicShared& context);
    ParamInfoModifier(std::vector<ParamInfoItem> items, IParamManager* manager, ParamId source, ParamId destination);
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

private:
    std::vector<ParamInfoItem> mItems;
    IParamManager* mManager;
    std::vector<ParamId> mIds;
};
} // namespace WrapperLib
