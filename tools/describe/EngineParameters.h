#pragma once
// The parameter list a DSP library reports, read through its processor factory.
#include <cstdint>
#include <string>
#include <vector>

namespace describe
{
struct EngineParameter
{
    uint32_t mIndex = 0;
    std::string mName;
    bool mIsData = false;
    uint64_t mDataSize = 0;
    // The normalised value right after Init (value parameters only); for the distortion section's, after
    // its first update, which applies its start preset.
    float mDefaultValue = 0.0f;
    // False when two fresh processors start with different values (the engine randomises it).
    bool mDefaultStable = true;
};

// Loads the library at the absolute path, creates and initialises two processors and reads every parameter's
// information from the first, in engine order; the second tells which defaults are stable. Throws CException naming the library when any step fails.
std::vector<EngineParameter> ReadEngineParameters(const std::string& libraryPath);
} // namespace describe
