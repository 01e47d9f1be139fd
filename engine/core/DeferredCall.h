#pragma once

// The two task kinds the engine posts between its rendering thread and its resource worker. Each takes the
// discard flag: invoked with true it does nothing.

#include <memory>
#include <utility>

namespace dsp
{
// Calls receiver->*member with a new shared reference to the resource. Copies add a reference, a move
// takes it over, destruction releases it.
template <typename Receiver, typename T>
auto MakeDeferredCall(void (Receiver::*member)(std::shared_ptr<T>), std::shared_ptr<T> resource, Receiver* receiver)
{
    return [member, resource = std::move(resource), receiver](bool discard) {
        if (!discard)
            (receiver->*member)(resource);
    };
}

// Calls receiver->*member with a number.
template <typename Receiver>
auto MakeDeferredCall(void (Receiver::*member)(float), float value, Receiver* receiver)
{
    return [member, value, receiver](bool discard) {
        if (!discard)
            (receiver->*member)(value);
    };
}
} // namespace dsp
