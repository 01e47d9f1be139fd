#pragma once
// Action "samplesmanager": keeps each sample parameter (an encoded sample record) and its engine path
// parameter (the file the engine reads) consistent, resolving records against a small index of folders.
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "wrapperlib/src/actions/ActionCommon.h"

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

namespace WrapperLib
{
struct ActionPeers;

// UTF-8 text to a path (the wide text of the platform).
std::filesystem::path Utf8ToWide(const std::string& text);
// The path as UTF-8 with forward slashes.
std::string ToGenericPathString(const std::filesystem::path& path);
// The lexical normal form: "." dropped, ".." folded, leading ".." kept; an empty result is ".".
std::filesystem::path NormalizePath(const std::filesystem::path& path);
// The longest existing leading part made canonical, the rest normalised and appended.
std::filesystem::path WeaklyCanonical(const std::filesystem::path& path);

// The sample settings that exports and imports of presets need.
struct SampleSettings
{
    std::vector<std::string> mSampleParamNames;
    std::vector<std::string> mProcessorParamNames;
    std::vector<std::string> mIgnoreExportExtensions;
    std::vector<std::string> mIgnoreExportFolders;
    std::vector<std::string> mExportSubfolders;
    std::string mSamplesRoot;
    bool mFullInAppExport = false;
    // The accepted extensions (exports copy only such files).
    std::vector<std::string> mExtensions;
};

// Up to 16 root folders in generic form; an index is the position of a folder.
class FilePathIndexer
{
public:
    static constexpr int kCapacity = 16;
    virtual ~FilePathIndexer() = default;
    bool Add(const std::string& folder, int& outIndex);
    bool Set(int index, const std::string& folder);
    // 0 and the folder, or 3 for an index outside the slots or a free slot.
    int Get(int index, std::string& outFolder) const;
    int GetUsedCount() const { return mUsed; }

private:
    int mUsed = 0;
    std::array<std::string, kCapacity> mSlots;
};

class SamplesManager : public JuceVelmoraLib::ISamplesManager, public IParamAction
{
public:
    using SampleStatus = JuceVelmoraLib::SampleStatus;

    // The attributes and "sample" children of the element, names kept as names.
    static void GetAllParametersAndExtensions(const ActionNode& node, JuceVelmoraLib::BasicShared& context,
                                              SampleSettings& settings);
    static std::unique_ptr<SamplesManager> Create(const ActionNode* node, ParamIdResolver resolve,
                                                  IParamManager* manager, ActionPeers* peers,
                                                  JuceVelmoraLib::BasicShared& context, int instrumentId);
    // The samples root is given (an empty root indexes nothing).
    SamplesManager(std::vector<ParamId> sampleParams, std::vector<ParamId> processorParams, std::string samplesRoot,
                   IParamManager* manager, ActionPeers* peers, int instrumentId);
    ~SamplesManager() override;

    bool IndexFolder(const std::string& folder, int* outIndex) override;
    SampleStatus ResolveSample(const AudioSample& sample, std::string& outPath) override;
    bool SetIndexedFolder(int index, const std::string& folder) override;
    SampleStatus UpdateProcessorPath(const AudioSample& sample, ParamId sampleParam, bool store,
                                     std::string& outPath) override;
    SampleStatus SetSamplePath(const std::string& path, ParamId sampleParam, bool setProcessorPath) override;
    SampleStatus SetProcessorPath(const std::string& path, ParamId processorPathParam) override;
    std::string GetSamplesRoot() override { return mSamplesRoot; }
    AudioSample GetAudioSample(ParamId sampleParam) override;
    const std::vector<ParamId>& GetSampleParams() const override { return mSampleParams; }
    const std::vector<std::string>& GetExtensions() const override { return mExtensions; }

    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

    void SetUserSamplesFolder(const std::filesystem::path& folder);
    void RefreshAllSamples();
    SampleSettings GetSettings();
    int GetIndexedFolder(int index, std::string& outFolder) const { return mIndexer->Get(index, outFolder); }
    int GetChangeSource() const { return mChangeSource; }

    void SetExtensions(std::vector<std::string> extensions);
    void SetExportSettings(std::vector<std::string> ignoreExtensions, std::vector<std::string> ignoreFolders,
                           std::vector<std::string> subfolders, bool fullInAppExport);

private:
    void SetParamData(ParamId id, const void* bytes, size_t length);
    void WritePath(ParamId id, const std::string& path);
    void SampleParamChanged(ParamId id);
    void ProcessorParamChanged(size_t n);
    bool IsAcceptedFile(const std::filesystem::path& file) const;
    // The folder index and the rest of a canonical path under one of the indexed folders; -1 when none.
    int MakeRelativeToIndexedFolder(const std::string& path, std::string& outRest) const;

    IParamManager* mManager;
    ActionPeers* mPeers;
    int mChangeSource = -1;
    std::unique_ptr<FilePathIndexer> mIndexer;
    std::vector<ParamId> mSampleParams;
    std::vector<ParamId> mProcessorParams;
    std::vector<std::string> mExtensions {".wav"};
    std::vector<std::string> mExportSubfolders;
    std::vector<std::string> mIgnoreExportExtensions;
    std::vector<std::string> mIgnoreExportFolders;
    bool mFullInAppExport = false;
    std::string mSamplesRoot;
    int mUserFolderIndex = -1;
    int mInstrumentId = 0;
    bool mBusy = false;
};

// Whether the instrument plays sample files.
bool UsesSamples(int instrumentId);
} // namespace WrapperLib
