#pragma once

// The callable an adapted connection puts between a signal and a slot of other signatures: each slot argument
// is one of the signal's arguments or a constant fixed when the connection was made.

#include "jucevelmoralib/src/DeclarativeUI/SignalSlotEntry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace JuceVelmoraLib::DeclarativeUI
{
template <typename SignalSignature, typename SlotSignature>
class AdapterCallable;

template <typename... SignalArgs, typename... SlotArgs>
class AdapterCallable<void(SignalArgs...), void(SlotArgs...)>
{
public:
    using SlotFunction = std::function<void(SlotArgs...)>;
    using Constants = std::tuple<std::decay_t<SlotArgs>...>;
    // Per slot argument: 1 to 3 passes the signal's argument of that number, anything else the constant.
    using SourcePositions = std::array<int32_t, sizeof...(SlotArgs)>;

    AdapterCallable(SlotFunction slot, Constants constants, const SourcePositions& sourcePositions)
        : mSlot(std::move(slot)), mConstants(std::move(constants)), mSourcePositions(sourcePositions)
    {
    }

    // Allocates nothing and copies no text: a text reaches the slot as a reference to the signal's own
    // argument or to the stored constant.
    void operator()(SignalArgs... args) const
    {
        CallSlot(std::forward_as_tuple(args...), std::index_sequence_for<SlotArgs...> {});
    }

private:
    using SignalValues = std::tuple<std::decay_t<SignalArgs>...>;

    template <typename Arguments, size_t... I>
    void CallSlot(const Arguments& arguments, std::index_sequence<I...>) const
    {
        mSlot(
            Select<std::tuple_element_t<I, Constants>, 0>(arguments, mSourcePositions[I], std::get<I>(mConstants))...);
    }

    // The signal argument at the position when it is one of exactly that type, else the constant.
    template <typename T, size_t K, typename Arguments>
    static const T& Select(const Arguments& arguments, int32_t position, const T& constant)
    {
        if constexpr (K == sizeof...(SignalArgs))
            return constant;
        else
        {
            if constexpr (std::is_same_v<std::tuple_element_t<K, SignalValues>, T>)
                if (position == static_cast<int32_t>(K + 1))
                    return std::get<K>(arguments);
            return Select<T, K + 1>(arguments, position, constant);
        }
    }

    SlotFunction mSlot;
    Constants mConstants;
    SourcePositions mSourcePositions;
};
} // namespace JuceVelmoraLib::DeclarativeUI
