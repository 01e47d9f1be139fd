#pragma once
// Listener base of a GUI binding: hears one parameter and ignores the changes it made itself.
#include "wrapperlib/src/Params/IParamListener.h"

namespace WrapperLib
{
class IParamManager;

class GuiParamController : public IParamListener
{
public:
    GuiParamController(IParamManager* manager, ParamId id, int ignoredSource);
    // Unregisters from the parameter manager first.
    ~GuiParamController() override;

    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;
    virtual void OnParamChanged(const ParamValue& value, int source) = 0;
    virtual void OnParamNotified(const ParamValue&, int) {}

    ParamId GetParamId() const { return mParamId; }

protected:
    IParamManager* mManager = nullptr;
    ParamId mParamId = kNoParamId;
    int mIgnoredSource = -1;
};
} // namespace WrapperLib
