#pragma once

// The "localpresetmanager" action: small XML presets of one group of parameters (a target), kept in a
// "Factory" and a "User" folder apart from the instrument's presets. It lists both folders, loads a file
// into a target as one undo step, saves a target under a name, removes user presets, remembers the preset
// each target holds and reports errors as short texts. Widgets that front it are its GuiHandlers.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;

namespace DeclarativeUI
{
class SShared;
}

class LocalPresetManager : public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::ISmartComponentListener,
                           public DeclarativeUI::Slots,
                           public DeclarativeUI::Signals
{
public:
    class GuiHandler
    {
    public:
        virtual ~GuiHandler() = default;
        virtual void OnTargetPresetNameChanged(size_t /*target*/, const std::string& /*name*/) {}
        LocalPresetManager* mManager = nullptr;
    };

    struct TargetEntry
    {
        DeclarativeUI::IViewControlled* mView = nullptr;
        std::int32_t mParamId = -1;
    };
    using Target = std::vector<TargetEntry>;

    struct CollectedParam
    {
        std::int32_t mParamId = -1;
        bool mShown = true;
    };

    enum Error
    {
        kNoError = 0,
        kLoadSave = 1,
        kFileNotFound = 2,
        kCannotOpen = 3,
        kCorrupted = 4,
        kCannotRead = 5,
        kAlreadyExisting = 6,
        kCannotCreate = 7,
        kInvalidName = 8,
        kCannotWrite = 9,
        kFactoryRemoval = 10
    };

    static std::unique_ptr<LocalPresetManager> Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                      DeclarativeUI::SShared& context, IPresetManager* presets);
    LocalPresetManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::int32_t>& paramIds, IPresetManager* presets);
    ~LocalPresetManager() override;

    void UpdateViewFromModel(std::int32_t paramId) override;

    // The folder holding "Factory" and "User"; a bundle folder that cannot hold "User" puts "User" under the
    // ProgramData stand-in. Throws CException for an empty path.
    void SetPresetFolder(const std::string& resourcesFolder, const std::string& path, bool pathShared,
                         const std::string& instrumentName);
    void RefreshPresetLists();
    std::string GetPresetPathFromIdx(size_t index);
    std::string GetPresetNameFromIdx(size_t index);
    bool LoadPreset(size_t presetIndex, size_t targetIndex);
    bool SavePreset(const std::string& name, size_t targetIndex, bool refuseExisting);
    bool RemovePreset(size_t presetIndex);
    std::string GetErrorText() const;
    static std::string ErrorText(int code);
    void SetTargetPresetName(size_t targetIndex, const std::string& name);
    bool InitParamIdsFromTarget(size_t targetIndex);

    // The file's "rootnode"; null (lastError 3) when it is missing, empty, malformed or has none.
    rapidxml::xml_node<char>* OpenPreset(const std::string& path, rapidxml::xml_document<char>& document,
                                         std::string& buffer);
    bool IsPresetValid(const rapidxml::xml_node<char>* root, int& count);
    bool IsFactory(const rapidxml::xml_node<char>* root);

    size_t GetPresetCount() const { return mFactoryPresets.size() + mUserPresets.size(); }
    const std::vector<std::string>& GetFactoryPresets() const { return mFactoryPresets; }
    const std::vector<std::string>& GetUserPresets() const { return mUserPresets; }
    const std::vector<std::string>& GetTargetPresetNames() const { return mTargetPresetNames; }
    const std::filesystem::path& GetUserFolder() const { return mUserFolder; }
    int GetLastError() const { return mLastError; }
    bool IsBusy() const { return mBusy; }
    size_t GetCurrentTarget() const { return mCurrentTarget; }
    size_t GetCurrentPreset() const { return mCurrentPreset; }
    void AddHandler(GuiHandler* handler);

    std::vector<Target> mTargets;
    std::vector<std::int32_t> mPresetNameParamIds;
    std::string mExtension;
    std::string mHistoryDescription;
    bool mShowSubfolders = false;
    bool mSaveOnlyShownTargets = false;
    bool mSaveAllTargets = false;
    bool mReverseUndo = false;
    bool mVerboseSave = false;
    int mPrioritaryParam = -1;
    // The base of path values; empty without a samples manager.
    std::string mSamplesFolder;
    // Replaces the file with the bytes (atomically by default); false when it could not.
    std::function<bool(const std::string& path, const std::string& bytes)> mWriteFile;
    // Deletes the file; false when it is still there.
    std::function<bool(const std::string& path)> mRemoveFile;

private:
    void CollectTargetParams(const TargetEntry& entry);
    void ScanPresetFolder(const std::filesystem::path& folder, std::vector<std::string>& list,
                          const std::string& prefix) const;
    void FillList(const std::filesystem::path& folder, std::vector<std::string>& list, bool moveDefault) const;
    // The user file of a name, or empty (lastError 8) when the name would leave the User folder.
    std::filesystem::path UserFileOf(const std::string& name);
    bool LoadSteps(size_t presetIndex, size_t targetIndex);

    IPresetManager* mPresetManager = nullptr;
    std::filesystem::path mPresetFolder;
    std::filesystem::path mFactoryFolder;
    std::filesystem::path mUserFolder;
    std::vector<std::string> mTargetPresetNames;
    bool mBusy = false;
    std::vector<CollectedParam> mCollected;
    std::vector<std::string> mFactoryPresets;
    std::vector<std::string> mUserPresets;
    int mLastError = kNoError;
    std::vector<GuiHandler*> mHandlers;
    size_t mCurrentTarget = 0;
    size_t mCurrentPreset = 0;
    DeclarativeUI::Signal<void(std::int32_t)> mLoadingSignal;
};
} // namespace JuceVelmoraLib
