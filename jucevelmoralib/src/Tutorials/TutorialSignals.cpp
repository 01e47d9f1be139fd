// The screens' signal settings: each is sent to its slot through a pre-signal of the slot's signature, connected
// for one emission only.

#include "jucevelmoralib/src/Tutorials/TutorialAction.h"

#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/Tutorials/TutoNumbers.h"

#include <array>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace JuceVelmoraLib
{
using DeclarativeUI::SignalType;

namespace
{
constexpr std::string_view kPreSignalPrefix = "__Internal_PreAction";

// The supported signatures by name, in the order the pre-signals are looked for.
constexpr std::array<std::pair<std::string_view, SignalType>, 11> kPreSignalTypes = {{
    {"void", SignalType::e_void_void},
    {"int", SignalType::e_void_int},
    {"int_int", SignalType::e_void_int_int},
    {"int_float", SignalType::e_void_int_float},
    {"string", SignalType::e_void_string},
    {"string_string", SignalType::e_void_string_string},
    {"string_int", SignalType::e_void_string_int},
    {"string_int_int", SignalType::e_void_string_int_int},
    {"double", SignalType::e_void_double},
    {"double_double", SignalType::e_void_double_double},
    {"double_int", SignalType::e_void_double_int},
}};

std::string NameOf(SignalType type)
{
    for (const auto& [name, value] : kPreSignalTypes)
        if (value == type)
            return std::string(name);
    return {};
}

template <class T>
T Convert(const std::string& piece)
{
    TutoNumbers::ReadResult<T> read;
    if constexpr (std::is_floating_point_v<T>)
        read = TutoNumbers::ReadFloating<T>(piece);
    else
        read = TutoNumbers::ReadInteger<T>(piece);
    if (read.status == TutoNumbers::ReadStatus::kNoNumber)
        throw std::invalid_argument("not a number: " + piece);
    if (read.status == TutoNumbers::ReadStatus::kOutOfRange)
        throw std::out_of_range("number out of range: " + piece);
    return read.value;
}

std::int32_t Int(const std::string& piece)
{
    return Convert<std::int32_t>(piece);
}
float Float(const std::string& piece)
{
    return Convert<float>(piece);
}
double Double(const std::string& piece)
{
    return Convert<double>(piece);
}
} // namespace

bool TutorialAction::CreateSignal(const std::string& name)
{
    if (name.compare(0, kPreSignalPrefix.size(), kPreSignalPrefix) != 0)
        return false;
    const std::string_view signature = std::string_view(name).substr(kPreSignalPrefix.size());
    bool made = false;
    const auto make = [&](auto& pointer, auto tag) {
        using Signature = typename decltype(tag)::type;
        made = MakeSignal<Signature>(name, pointer);
    };
    using S = std::string;
    auto& [pVoid, pInt, pIntInt, pIntFloat, pStr, pStrStr, pStrInt, pStrIntInt, pDbl, pDblDbl, pDblInt] = mPreSignals;
    if (signature == "void")
        make(pVoid, std::type_identity<void()> {});
    else if (signature == "int")
        make(pInt, std::type_identity<void(std::int32_t)> {});
    else if (signature == "int_int")
        make(pIntInt, std::type_identity<void(std::int32_t, std::int32_t)> {});
    else if (signature == "int_float")
        make(pIntFloat, std::type_identity<void(std::int32_t, float)> {});
    else if (signature == "string")
        make(pStr, std::type_identity<void(const S&)> {});
    else if (signature == "string_string")
        make(pStrStr, std::type_identity<void(const S&, const S&)> {});
    else if (signature == "string_int")
        make(pStrInt, std::type_identity<void(const S&, std::int32_t)> {});
    else if (signature == "string_int_int")
        make(pStrIntInt, std::type_identity<void(const S&, std::int32_t, std::int32_t)> {});
    else if (signature == "double")
        make(pDbl, std::type_identity<void(double)> {});
    else if (signature == "double_double")
        make(pDblDbl, std::type_identity<void(double, double)> {});
    else if (signature == "double_int")
        make(pDblInt, std::type_identity<void(double, std::int32_t)> {});
    return made;
}

template <class Signature, class... Args>
bool TutorialAction::EmitPreSignal(const std::string& signatureName, DeclarativeUI::Slots& target,
                                   const std::string& slot, Args... args)
{
    const std::string signalName = std::string(kPreSignalPrefix) + signatureName;
    DeclarativeUI::SignalConnector connector(*this, target);
    if (!connector.Connect(signalName, slot))
    {
        CLOG_AT("gui", LogLevel::Error, "Tutorials - [SendPreSignal] Couldn't connect signal ", signalName);
        return false;
    }
    // Disconnected however the slot ends, so that nothing stays connected between two settings.
    struct Disconnect
    {
        DeclarativeUI::SignalConnector& connector;
        const std::string& signal;
        const std::string& slot;
        ~Disconnect() { connector.Disconnect(signal, slot); }
    } disconnect {connector, signalName, slot};
    if (auto& signal = std::get<PreSignalPtr<Signature>>(mPreSignals))
        (*signal)(args...);
    return true;
}

bool TutorialAction::SendPreSignal(const TutoSignalSetting& setting)
{
    try
    {
        DeclarativeUI::Slots* target = mContext.GetSlotsOf(setting.dest);
        if (target == nullptr)
            throw std::runtime_error("'" + setting.dest + "' has no slots.");
        std::vector<std::string> pieces;
        stlutils::Split(setting.value, pieces, "|", false);
        DeclarativeUI::SignalSlotEntry entry;
        if (!target->GetSlot(setting.slot, entry))
        {
            CLOG_AT("gui", LogLevel::Error, "Tutorials - [SendPreSignal] slot doesn't exist : ", setting.slot);
            return false;
        }
        const auto need = [&](size_t count, bool atLeast) {
            return atLeast ? pieces.size() >= count : pieces.size() == count;
        };
        using S = std::string;
        const std::string name = NameOf(entry.mType);
        bool sent = false;
        bool counted = true;
        switch (entry.mType)
        {
        case SignalType::e_void_void: sent = EmitPreSignal<void()>(name, *target, setting.slot); break;
        case SignalType::e_void_int:
            if ((counted = need(1, true)))
                sent = EmitPreSignal<void(std::int32_t)>(name, *target, setting.slot, Int(pieces[0]));
            break;
        case SignalType::e_void_int_int:
            if ((counted = need(2, false)))
                sent = EmitPreSignal<void(std::int32_t, std::int32_t)>(name, *target, setting.slot, Int(pieces[0]),
                                                                       Int(pieces[1]));
            break;
        case SignalType::e_void_int_float:
            if ((counted = need(2, false)))
                sent = EmitPreSignal<void(std::int32_t, float)>(name, *target, setting.slot, Int(pieces[0]),
                                                                Float(pieces[1]));
            break;
        case SignalType::e_void_string:
            sent = EmitPreSignal<void(const S&)>(name, *target, setting.slot, setting.value);
            break;
        case SignalType::e_void_string_string:
            if ((counted = need(2, false)))
                sent = EmitPreSignal<void(const S&, const S&)>(name, *target, setting.slot, pieces[0], pieces[1]);
            break;
        case SignalType::e_void_string_int:
            if ((counted = need(2, false)))
                sent = EmitPreSignal<void(const S&, std::int32_t)>(name, *target, setting.slot, pieces[0],
                                                                   Int(pieces[1]));
            break;
        case SignalType::e_void_string_int_int:
            if ((counted = need(3, false)))
                sent = EmitPreSignal<void(const S&, std::int32_t, std::int32_t)>(name, *target, setting.slot, pieces[0],
                                                                                 Int(pieces[1]), Int(pieces[2]));
            break;
        case SignalType::e_void_double:
            if ((counted = need(1, true)))
                sent = EmitPreSignal<void(double)>(name, *target, setting.slot, Double(pieces[0]));
            break;
        case SignalType::e_void_double_double:
            if ((counted = need(2, false)))
                sent = EmitPreSignal<void(double, double)>(name, *target, setting.slot, Double(pieces[0]),
                                                           Double(pieces[1]));
            break;
        case SignalType::e_void_double_int:
            if ((counted = need(2, false)))
                sent = EmitPreSignal<void(double, std::int32_t)>(name, *target, setting.slot, Double(pieces[0]),
                                                                 Int(pieces[1]));
            break;
        default:
            // Three integers, a text and a double: not sent, and the screen goes on.
            return true;
        }
        if (!counted)
        {
            CLOG_AT("gui", LogLevel::Error, "Tutorials - [SendPreSignal] Couldn't send signal to", setting.dest);
            return false;
        }
        if (!sent)
        {
            if (entry.mType == SignalType::e_void_void)
                CLOG_AT("gui", LogLevel::Error, "Tutorials - [SendPreSignal] Couldn't send signal to : ", setting.dest);
            else
                CLOG_AT("gui", LogLevel::Error, "Tutorials - [SendPreSignal] Couldn't send signal to", setting.dest);
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        CLOG_AT("gui", LogLevel::Error, "Tutorials - [SendPreSignal] Slot destination doesn't exist ", e.what());
        return false;
    }
}
} // namespace JuceVelmoraLib
