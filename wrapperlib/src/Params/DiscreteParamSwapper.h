#pragma once
// Action "discrete_param_swapper": a target parameter edited through one internal proxy per item of a
// selector; the selected proxy and the target mirror each other.
#include "wrapperlib/src/Params/IParamListener.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
struct BasicShared;
}

namespace WrapperLib
{
class IParamManager;

class DiscreteParamSwapper : public IParamAction
{
public:
    // Reads the element; every error throws CException. Without a manager nothing is checked against the
    // descriptors and nothing is registered.
    static std::unique_ptr<DiscreteParamSwapper> Create(const rapidxml::xml_node<char>& node,
                                                        const std::string& actionName, const ParamIdResolver& resolve,
                                                        IParamManager* manager, JuceVelmoraLib::BasicShared& context);

    DiscreteParamSwapper(ParamId selector, ParamId target, std::vector<ParamId> proxies, IParamManager* manager);

    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

    int GetCurrentIndex() const { return mCurrentIndex; }
    int GetChangeSource() const { return mChangeSource; }

private:
    int mCurrentIndex = 0;
    int mItemCount = 0;
    ParamId mSelector;
    ParamId mTarget;
    std::vector<ParamId> mProxies;
    IParamManager* mManager;
    int mChangeSource = -1;
};
} // namespace WrapperLib
