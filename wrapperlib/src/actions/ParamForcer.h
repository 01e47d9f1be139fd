/*
 * Declares two actions that answer a change notification with writes of their own, marked with a
 * change source taken from the manager so that the action can recognise and ignore the echo.
 */
#pragma once
// Actions "param_forcer" (a watched parameter is always put back to one value) and "proxy_param" (a group of
// parameters that mirror each other).
#include "wrapperlib/src/actions/ActionCommon.h"

#include <memory>
#include <vector>

namespace WrapperLib
{
class ParamForcer : public IParamAction
{
public:
    static std::unique_ptr<ParamForcer> Create(const ActionNode& node, const std::string& name, ParamIdResolver resolve,
                                               IParamManager* manager, JuceVelmoraLib::BasicShared& context);
    ParamForcer(float value, std::vector<ParamId> params, IParamManager* manager);
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;
    int GetChangeSource() const { return mChangeSource; }

private:
    // Normalized, from 0 to 1: Create refuses anything else, while the constructor takes the value
    // as given.
    float mValue;
    std::vector<ParamId> mParams;
    IParamManager* mManager;
    // Stays -1 until the constructor has registered the parameters and taken a source.
    int mChangeSource = -1;
};

class ProxyParam : public IParamAction
{
public:
    static std::unique_ptr<ProxyParam> Create(const ActionNode& node, const std::string& name, ParamIdResolver resolve,
                                              IParamManager* manager, JuceVelmoraLib::BasicShared& context);
    ProxyParam(IParamManager* manager, std::vector<ParamId> params);
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;
    int GetChangeSource() const { return mChangeSource; }

private:
    IParamManager* mManager;
    // Holds at most one non-internal id; the constructor throws on a second.
    std::vector<ParamId> mParams;
    int mChangeSource = -1;
};
} // namespace WrapperLib
