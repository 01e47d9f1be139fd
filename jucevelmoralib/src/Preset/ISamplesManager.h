#pragma once

#include "jucevelmoralib/src/Preset/FixedString.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// The same type as WrapperLib::ParamId.
using ParamId = uint32_t;

// Result codes of the sample operations.
enum SampleStatus : int32_t
{
    eSample_Success = 0,
    eSample_InternalError = 1,
    eSample_IndexerNotFound = 2,
    eSample_PathNotFoundInIndexer = 3,
    eSample_PathDoesNotExist = 4,
    eSample_InvalidFolderPathFormat = 5,
    eSample_FileNotFound = 6,
    eSample_InvalidFilenameFormat = 7,
    eSample_InvalidNodeDependency = 8,
    eSample_EmptySample = 9,
    eSample_PathTooLong = 10,
};

// The text of a status code; empty for a code that is not listed.
const char* SampleStatusText(int32_t status);

// The interface through which the GUI and the preset code reach the samples manager of an engine slot.
class ISamplesManager
{
public:
    // The record that names one sample file; its encoded form is the value of a sample parameter.
    struct AudioSample
    {
        AudioSample() = default;
        AudioSample(const std::string& path, int32_t kind);

        FixedString mPath;
        int32_t mKind = -1;
        int32_t mFolderIndex = -1;
    };

    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void SampleChanged(ParamId sampleParam, SampleStatus status, const std::string& path) = 0;
        virtual void SamplesManagerDeleted(ISamplesManager* manager) = 0;
        virtual void SamplesManagerReplaced(ISamplesManager* manager) = 0;
    };

    ISamplesManager() = default;
    ISamplesManager(const ISamplesManager&) = delete;
    ISamplesManager& operator=(const ISamplesManager&) = delete;
    // Tells every listener, in set order, that the manager goes away.
    virtual ~ISamplesManager();

    virtual bool IndexFolder(const std::string& folder, int* outIndex) = 0;
    virtual SampleStatus ResolveSample(const AudioSample& sample, std::string& outPath) = 0;
    virtual bool SetIndexedFolder(int index, const std::string& folder) = 0;
    virtual SampleStatus UpdateProcessorPath(const AudioSample& sample, ParamId sampleParam, bool store,
                                             std::string& outPath) = 0;
    virtual SampleStatus SetSamplePath(const std::string& path, ParamId sampleParam, bool setProcessorPath) = 0;
    virtual SampleStatus SetProcessorPath(const std::string& path, ParamId processorPathParam) = 0;
    virtual std::string GetSamplesRoot() = 0;
    virtual AudioSample GetAudioSample(ParamId sampleParam) = 0;
    virtual const std::vector<ParamId>& GetSampleParams() const = 0;
    virtual const std::vector<std::string>& GetExtensions() const = 0;

    // Registers a listener once; the manager does not own it.
    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);
    // Moves every listener to the successor: each forgets this manager (as if deleted) and is told of the
    // successor; this manager keeps none.
    void HandListenersTo(ISamplesManager& successor);

    // The record in the portable binary archive form (library version 10, flags 0).
    static std::string SerializeAudioSample(const AudioSample& sample);
    // The record read from such a text. Never throws: an empty text or one starting with a zero byte is
    // the default record; a text that does not hold exactly one valid record is refused whole with an
    // error line in category "parameters" and gives the default record.
    static AudioSample DeserializeAudioSample(const std::string& text);

    // The samples folder of an instrument: ProgramData/Velmora/Samples/<name>, or the development
    // folder <module's third parent>/data/sample/<name> when the standard one is missing or empty.
    static std::filesystem::path GetSamplesFolder(const std::string& instrumentName);
    // The same with the ProgramData folder and the module path given.
    static std::filesystem::path GetSamplesFolder(const std::string& instrumentName,
                                                  const std::string& programDataFolder, const std::string& modulePath);

protected:
    std::set<IListener*> mListeners;
};

// The file that a relative sample record names under root. Nothing when the record names no sample, and
// nothing with an error line in category "parameters" when its path is absolute or leads outside root.
std::optional<std::filesystem::path> ResolveSampleRecordPath(const std::filesystem::path& root,
                                                             const ISamplesManager::AudioSample& sample);
} // namespace JuceVelmoraLib
