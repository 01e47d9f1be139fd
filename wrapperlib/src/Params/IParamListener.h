#pragma once
// Base of every parameter listener and parameter action; keeps its own registrations so that it can
// unregister itself when destroyed.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace WrapperLib
{
class ParameterNotifier;

class IParamListener
{
public:
    IParamListener();
    IParamListener(const IParamListener&) = delete;
    IParamListener& operator=(const IParamListener&) = delete;
    // Removes every registration from its notifier.
    virtual ~IParamListener();

    virtual void ParamChangedNotification(ParamId id, const ParamValue& value, int source) = 0;

    // Unless dying, drops every registration that points to the notifier (the notifier is going away).
    void ForgetNotifier(const ParameterNotifier* notifier);
    // Removes the registration for id from the notifier it was made with; an unknown id is ignored.
    void Unregister(ParamId id);
    bool IsRegistered(ParamId id) const { return mRegistrations.count(id) != 0; }

private:
    friend class ParameterNotifier;
    std::unordered_map<ParamId, ParameterNotifier*> mRegistrations;
    bool mDying = false;
};

// The type under which the controller owns the actions of the actions file.
class IParamAction : public IParamListener
{
public:
    // The controller's preset manager has come after the action was made: an action that listens to it
    // joins now (once).
    virtual void OnPresetManagerAttached() {}
};

// A parameter name to its id in the action's slot; kNoParamId when unknown.
using ParamIdResolver = std::function<ParamId(const std::string&)>;
} // namespace WrapperLib
