#pragma once
// The controller's parts that live from the start of the engines to terminate: made once the managers they
// read exist, each given its peers' faces when made, and dropped after the engines that call them. The
// managers reach them through SetManagers while they exist.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VelmoraProcessor/EngineHostingPeers.h"

namespace WrapperLib
{
class ControllerParts
{
public:
    ControllerParts(EngineHostingPeers engineHosting, const ControllerManagers& managers);
    ControllerParts(const ControllerParts&) = delete;
    ControllerParts& operator=(const ControllerParts&) = delete;

    void SetManagers(const ControllerManagers& managers);

    // The faces the engine hosting reads and calls.
    const EngineHostingPeers& EngineHosting() const { return mEngineHosting; }

private:
    const EngineHostingPeers mEngineHosting;
};
} // namespace WrapperLib
