/*
 * Passes the parameter actions' preset calls on to the attached manager and the manager's
 * notifications back to the actions' listeners. The listener list has its own mutex and outlasts
 * any attached manager; without one, queries give false or an empty string and edits are dropped.
 */
#include "wrapperlib/src/VST3/ControllerActionPresets.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/PresetPeers.h"

#include <algorithm>
#include <exception>

namespace WrapperLib
{
ControllerActionPresets::~ControllerActionPresets()
{
    // Leaves the manager's listener list, so that it keeps no pointer to a destroyed object. The
    // manager therefore has to be alive still, or be detached earlier.
    Detach();
}

void ControllerActionPresets::Attach(IPluginPresetManager* presets)
{
    // Attaching the same manager again must not join its listeners twice.
    if (presets == mPresets)
        return;
    // This calls into the earlier manager, so Attach or Detach must come before that manager is
    // destroyed.
    if (mNotifier != nullptr)
        mNotifier->RemoveListener(this);
    mPresets = presets;
    // A manager without the notifier face still takes edits and answers IsPresetLoading, but sends
    // no notifications and gives empty instrument names.
    mNotifier = dynamic_cast<JuceVelmoraLib::IPresetManager*>(presets);
    if (mNotifier != nullptr)
        mNotifier->AddListener(this);
}

void ControllerActionPresets::AddListener(IActionPresetManager::IListener* listener)
{
    const std::lock_guard<std::mutex> guard(mListenersMutex);
    // Null and repeated listeners are ignored, so one RemoveListener undoes any number of adds.
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void ControllerActionPresets::RemoveListener(IActionPresetManager::IListener* listener)
{
    const std::lock_guard<std::mutex> guard(mListenersMutex);
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

bool ControllerActionPresets::IsPresetLoading() const
{
    return mPresets != nullptr && mPresets->IsPresetLoading();
}

void ControllerActionPresets::SetParamEdited(ParamId id, uint32_t slot, int32_t partIndex)
{
    if (mPresets != nullptr)
        mPresets->MarkPresetModified(id, slot, partIndex);
}

std::string ControllerActionPresets::GetInstrumentDisplayName(uint32_t slot) const
{
    return mNotifier != nullptr ? mNotifier->GetInstrumentDisplayName(slot) : std::string();
}

template <typename Call>
void ControllerActionPresets::Deliver(const char* what, Call call)
{
    // A listener may remove another (or itself) while the notification runs: only those still here are called.
    const auto isListening = [this](IActionPresetManager::IListener* listener) {
        const std::lock_guard<std::mutex> guard(mListenersMutex);
        return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
    };
    std::vector<IActionPresetManager::IListener*> listeners;
    {
        const std::lock_guard<std::mutex> guard(mListenersMutex);
        // The calls go through a copy, with the mutex free, because a listener may add or remove
        // listeners and the mutex is not recursive. With A and B listed, if A removes B during its
        // call, B is skipped; a listener added meanwhile first hears the next notification.
        listeners = mListeners;
    }
    for (IActionPresetManager::IListener* listener : listeners)
    {
        if (!isListening(listener))
            continue;
        // Each call has its own try, so a listener that throws is logged and the remaining ones
        // are still told.
        try
        {
            call(*listener);
        }
        catch (const std::exception& error)
        {
            CLOG("preset", LogLevel::Error, "a parameter action failed in ", what, " : ", error.what());
        }
        catch (...)
        {
            CLOG("preset", LogLevel::Error, "a parameter action failed in ", what);
        }
    }
}

void ControllerActionPresets::OnPresetListChanged()
{
    Deliver("OnPresetListChanged", [](IActionPresetManager::IListener& l) { l.OnPresetListChanged(); });
}

void ControllerActionPresets::OnPresetLoaded()
{
    Deliver("OnPresetLoaded", [](IActionPresetManager::IListener& l) { l.OnPresetLoaded(); });
}
} // namespace WrapperLib
