/*
 * Implements ISamplesManager without touching a disk or a processor: status calls return
 * eSample_InternalError and boolean ones false. Output arguments are left unwritten, so a caller
 * must look at the result before reading them.
 */
#pragma once

// A samples manager for tests that answers only its root: every lookup and write fails, no sample is known.

#include "jucevelmoralib/src/Preset/ISamplesManager.h"

#include <string>
#include <vector>

namespace testfixtures
{
class RootOnlySamples : public JuceVelmoraLib::ISamplesManager
{
public:
    explicit RootOnlySamples(std::string root) : mRoot(std::move(root)) {}
    bool IndexFolder(const std::string&, int*) override { return false; }
    JuceVelmoraLib::SampleStatus ResolveSample(const AudioSample&, std::string&) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    bool SetIndexedFolder(int, const std::string&) override { return false; }
    JuceVelmoraLib::SampleStatus UpdateProcessorPath(const AudioSample&, JuceVelmoraLib::ParamId, bool,
                                                     std::string&) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    JuceVelmoraLib::SampleStatus SetSamplePath(const std::string&, JuceVelmoraLib::ParamId, bool) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    JuceVelmoraLib::SampleStatus SetProcessorPath(const std::string&, JuceVelmoraLib::ParamId) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    std::string GetSamplesRoot() override { return mRoot; }
    // A value-initialised sample, the same for any parameter.
    AudioSample GetAudioSample(JuceVelmoraLib::ParamId) override { return {}; }
    // Hands out a reference to a member, so the fake must outlive its use. The list stays empty
    // unless a test fills the public mIds.
    const std::vector<JuceVelmoraLib::ParamId>& GetSampleParams() const override { return mIds; }
    const std::vector<std::string>& GetExtensions() const override { return mExtensions; }

    std::string mRoot;
    std::vector<JuceVelmoraLib::ParamId> mIds;
    // Written with the dot and in lower case, and public as well, so a test can replace it.
    std::vector<std::string> mExtensions {".wav"};
};
} // namespace testfixtures
