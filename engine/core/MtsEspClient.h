#pragma once

#include "engine/core/MicrotuningClient.h"
#include "platform/SharedLibrary.h"

#include <functional>
#include <string>
#include <vector>

namespace Processor
{
// What our client expects of the MTS-ESP library: a shared library named "libMTS.so" that exports these
// functions with C linkage. These are our own declarations of the calls we make. Notes are 0..127,
// channels 0..15.
namespace mtsesp
{
constexpr const char* kLibraryFileName = "libMTS.so";

// Registers one tuning client with the library (required).
using RegisterClientFn = void (*)();
constexpr const char* kRegisterClient = "MTS_RegisterClient";
// Deregisters one client (optional: without it nothing is called on destruction).
using DeregisterClientFn = void (*)();
constexpr const char* kDeregisterClient = "MTS_DeregisterClient";
// True while a tuning master is connected (required).
using HasMasterFn = bool (*)();
constexpr const char* kHasMaster = "MTS_HasMaster";
// True when the master wants the note-on of `note` on `channel` ignored (required).
using ShouldFilterNoteFn = bool (*)(char note, char channel);
constexpr const char* kShouldFilterNote = "MTS_ShouldFilterNote";
// Frequency of `note` on `channel` divided by its twelve-tone equal-tempered frequency (required).
using RetuningAsRatioFn = double (*)(char note, char channel);
constexpr const char* kRetuningAsRatio = "MTS_RetuningAsRatio";

// The absolute paths tried for the library, in order: "libMTS.so" in each folder. Empty and relative
// folders are left out.
std::vector<std::string> LibraryCandidates(const std::vector<std::string>& folders);
} // namespace mtsesp

// The MTS-ESP client: loads the library from the given folders on construction and registers with it;
// deregisters on destruction. Without the library, or when a required entry point is missing, it answers
// as twelve-tone equal temperament and logs one line. The queries are plain calls, safe on the audio thread.
class MtsEspClient final : public IMicrotuningClient
{
public:
    // Receives the one line logged at construction: level (LogLevel) and message.
    using LogSink = std::function<void(int level, const std::string& message)>;

    // Searches the Common Files stand-ins and logs through the process's logger.
    MtsEspClient();
    MtsEspClient(const std::vector<std::string>& folders, LogSink log);
    ~MtsEspClient() override;
    MtsEspClient(const MtsEspClient&) = delete;
    MtsEspClient& operator=(const MtsEspClient&) = delete;

    bool HasMaster() const override;
    bool ShouldFilterNote(uint8_t note, uint8_t channel) const override;
    double GetNoteRatio(uint8_t note, uint8_t channel) const override;

    // True when a library with every required entry point is loaded and this client is registered.
    bool IsConnected() const { return mHasMaster != nullptr; }
    // The path of the connected library; empty when not connected.
    const std::string& LibraryPath() const { return mPath; }

private:
    void Load(const std::vector<std::string>& folders, const LogSink& log);

    platform::SharedLibrary mLibrary;
    std::string mPath;
    mtsesp::DeregisterClientFn mDeregister = nullptr;
    mtsesp::HasMasterFn mHasMaster = nullptr;
    mtsesp::ShouldFilterNoteFn mShouldFilter = nullptr;
    mtsesp::RetuningAsRatioFn mRatio = nullptr;
};
} // namespace Processor
