#pragma once
// Which preset values of an instrument hold samples, as the development tree's "SamplesParameters.xml" says.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
struct SampleDescription
{
    // (string-value name, preview flag) in file order.
    std::vector<std::pair<std::string, int>> mParameters;
    std::string mSamplesFolder;
    std::vector<std::string> mExportSubfolders;
    bool mExportAll = false;
};

// The folder four levels above the plug-in module file.
std::string DevelopmentRoot(const std::string& modulePath);

// True when the file under the development root describes the instrument with at least one sample. A missing
// file is logged; an unreadable one throws.
bool GetSampleHelper(const int32_t& instrumentId, SampleDescription& description, const std::string& developmentRoot);
} // namespace JuceVelmoraLib
