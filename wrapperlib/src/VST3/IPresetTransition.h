#pragma once
// How the engines pass from one preset to the next.
#include <cstdint>

namespace WrapperLib
{
class IPresetTransition
{
public:
    virtual ~IPresetTransition() = default;

    // The engines take the transition kind and whether a load waits for the engines' asynchronous load;
    // false (nothing done) while there are no engines.
    virtual bool SetPresetTransition(int32_t kind, bool waitForAsyncLoad) = 0;
};
} // namespace WrapperLib
