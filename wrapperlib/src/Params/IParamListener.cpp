/*
 * Holds the notifier behind each registered id, so that the listener can withdraw itself and a
 * departing notifier can be dropped from the map.
 */
#include "wrapperlib/src/Params/IParamListener.h"

#include "wrapperlib/src/Params/ParameterNotifier.h"

#include <utility>

namespace WrapperLib
{
IParamListener::IParamListener()
{
    mRegistrations.max_load_factor(1.0f);
    mRegistrations.reserve(8);
}

IParamListener::~IParamListener()
{
    mDying = true;
    // Iterating over a moved-out map keeps the loop valid whatever RemoveListener does to
    // mRegistrations.
    const auto registrations = std::move(mRegistrations);
    for (const auto& [id, notifier] : registrations)
    {
        try
        {
            notifier->RemoveListener(id, this);
        }
        catch (...)
        {
        }
    }
}

void IParamListener::ForgetNotifier(const ParameterNotifier* notifier)
{
    if (mDying)
        return;
    // Erasing invalidates the iterator, so the loop continues from the one erase returns.
    for (auto it = mRegistrations.begin(); it != mRegistrations.end();)
        it = (it->second == notifier) ? mRegistrations.erase(it) : std::next(it);
}

void IParamListener::Unregister(ParamId id)
{
    const auto it = mRegistrations.find(id);
    if (it != mRegistrations.end())
        it->second->RemoveListener(id, this);
}
} // namespace WrapperLib
