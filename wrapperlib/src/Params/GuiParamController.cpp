/*
 * Filters parameter notifications for a GUI binding: one passes only when it concerns the bound id
 * and its source is not the ignored one. The source number then decides which of the two virtual
 * hooks receives the value.
 */
#include "wrapperlib/src/Params/GuiParamController.h"

#include "wrapperlib/src/Params/IParamManager.h"

namespace WrapperLib
{
namespace
{
constexpr int kNotificationOnlySource = 6;
}

GuiParamController::GuiParamController(IParamManager* manager, ParamId id, int ignoredSource)
    : mManager(manager), mParamId(id), mIgnoredSource(ignoredSource)
{
}

GuiParamController::~GuiParamController()
{
    if (mManager != nullptr)
    {
        // An exception leaving a destructor would end the program, so a failed unregistration is
        // swallowed.
        try
        {
            mManager->UnregisterController(mParamId, this);
        }
        catch (...)
        {
        }
    }
}

void GuiParamController::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    if (source == mIgnoredSource || id != mParamId)
        return;
    if (source == kNotificationOnlySource)
        OnParamNotified(value, source);
    else
        OnParamChanged(value, source);
}
} // namespace WrapperLib
