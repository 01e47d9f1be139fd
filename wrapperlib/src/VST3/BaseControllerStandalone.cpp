// The controller's side of the link with the maker's standalone host application: the MIDI port set-up it
// sends when the host attaches, and the host's messages.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include <cstring>

namespace WrapperLib
{
namespace
{
// Texts go as their bytes and one zero byte; an empty text as no data.
void SendText(JuceVelmoraLib::StandaloneHostNotifier& link, int32_t type, const std::string& text)
{
    if (text.empty())
    {
        link.Send(type, nullptr, 0);
        return;
    }
    link.Send(type, text.c_str(), text.size() + 1);
}

// A text read up to its size and its first zero byte.
std::string ReadText(const void* data, std::size_t size)
{
    if (data == nullptr)
        return {};
    const auto* bytes = static_cast<const char*>(data);
    const void* end = std::memchr(bytes, 0, size);
    return std::string(bytes, end != nullptr ? static_cast<const char*>(end) - bytes : size);
}
} // namespace

void BaseController::OnStandaloneHostAttached(JuceVelmoraLib::StandaloneHostNotifier& link)
{
    if (const auto* midi = dynamic_cast<const OutputMidiManager*>(mOutputMidiManager))
    {
        const OutputMidiManager::StandaloneOptions options = midi->GetStandaloneOptions();
        for (const std::string& name : options.mExcludedInputs)
            SendText(link, 5, name);
        for (const std::string& name : options.mExcludedOutputs)
            SendText(link, 6, name);
        if (options.mMidiOutputEnabled)
        {
            const uint8_t on = 1;
            link.Send(4, &on, 1);
        }
        if (options.mOpenAllInputs || options.mOpenAllOutputs)
        {
            const uint8_t all[2] = {static_cast<uint8_t>(options.mOpenAllInputs ? 1 : 0),
                                    static_cast<uint8_t>(options.mOpenAllOutputs ? 1 : 0)};
            link.Send(8, all, 2);
        }
        if (!options.mOpenAllInputs)
        {
            if (options.mInputs.empty())
            {
                const auto [first, second] = midi->GetCurrentPortNames();
                if (!first.empty())
                    SendText(link, 1, first);
                if (!second.empty() && second != first)
                    SendText(link, 1, second);
            }
            else
            {
                for (const std::string& name : options.mInputs)
                    SendText(link, 1, name);
            }
        }
        if (!options.mOpenAllOutputs)
            for (const std::string& name : options.mOutputs)
                SendText(link, 2, name);
    }
    link.SendPendingValues();
    link.NotifySampleRateRange(static_cast<int32_t>(mMinSampleRate), static_cast<int32_t>(mMaxSampleRate));
}

void BaseController::Deliver(std::int32_t type, const void* data, std::size_t length)
{
    try
    {
        switch (type)
        {
        case 0:
        case 1:
        {
            const std::string name = ReadText(data, length);
            if (!name.empty())
                OnStandaloneHostMessage(type, name);
            break;
        }
        case 2:
            HandleStandaloneHostMessage(2);
            break;
        case 3:
            ApplyStandaloneTempo(data, length);
            break;
        case 4:
            FocusFirstStartMessage();
            break;
        default:
            break;
        }
    }
    catch (const std::exception& error)
    {
        CLOG("internal", LogLevel::Error, "exception caught in standalone host message ", type, " :", error.what());
    }
}

void BaseController::ApplyStandaloneTempo(const void* data, std::size_t length)
{
    // A 32-bit tempo and the external-sync byte.
    if (data == nullptr || length < 5)
    {
        CLOG("midi", LogLevel::Warning, "standalone tempo message of ", length, " bytes ignored");
        return;
    }
    float tempo = 0.0f;
    std::memcpy(&tempo, data, sizeof(tempo));
    const bool externalSync = static_cast<const uint8_t*>(data)[4] != 0;
    if (const auto id = GetReservedParamId(ReservedIndex::StandaloneTempo, 0);
        id && FindParameter(*id, GetSlotView(*id)) != nullptr)
    {
        const float value = LiveDescriptor(*id).mMapping.ValueToNormalized(tempo);
        if (value != GetParamFloatValue(*id))
            SetParamValue(ChangeSource::Host, *id, ParamValue(value));
    }
    if (const auto id = GetReservedParamId(ReservedIndex::StandaloneTempoExternalSync, 0);
        id && FindParameter(*id, GetSlotView(*id)) != nullptr)
    {
        const float value = externalSync ? 1.0f : 0.0f;
        if (value != GetParamFloatValue(*id))
            SetParamValue(ChangeSource::Host, *id, ParamValue(value));
    }
}

void BaseController::FocusFirstStartMessage()
{
    if (mPlugView == nullptr)
        return;
    JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = GetUIBuilder();
    auto* popup = builder != nullptr ? builder->FindComponent("First Start MessagePopup") : nullptr;
    if (popup != nullptr && popup->isShowing())
        popup->grabKeyboardFocus();
}
} // namespace WrapperLib
