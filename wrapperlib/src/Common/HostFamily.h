#pragma once
// The host family the controller derives from the detected host code once in initialize.
#include <cstdint>

namespace WrapperLib
{
enum class HostFamily : int32_t
{
    Unknown = 0,
    Live = 1,
    Logic = 2,
    FlStudio = 3,
    Cubase = 4,
    Sonar = 5,
    StudioOne = 6,
    ProTools = 7,
    MainStage = 8,
    GarageBand = 9,
    Reaper = 10,
    DigitalPerformer = 11,
};
} // namespace WrapperLib
