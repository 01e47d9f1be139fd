#pragma once

// The "mini_preset_manager" action: saves the current values of a chosen subset of parameters into a small
// XML file and loads such a file back into them. Which parameters are saved can depend on the current items of
// discrete parameters (save conditions). A data parameter can hold the path of the file to load, so that the
// plug-in's preset carries it and a change of it loads the file; a load can be one undo step.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace DeclarativeUI
class MessagePopup;

class MiniPresetManager : public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Slots
{
public:
    struct SaveCondition
    {
        std::int32_t paramId = -1;
        std::vector<std::string> values;
    };
    struct MiniPresetParam
    {
        std::string key;
        std::int32_t paramId = -1;
        std::vector<SaveCondition> conditions;
    };
    enum class MiniPresetLocation
    {
        Absolute = 0,
        SamplesFolder = 1,
        ResourcesFolder = 2
    };
    enum MiniPresetResult
    {
        kOk = 0,
        kFileNotFound = 1,
        kFileNotOpened = 2,
        kContentCorrupted = 3,
        kContentNotCreated = 4,
        kFileNotWritten = 5
    };

    static std::unique_ptr<MiniPresetManager> Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                     DeclarativeUI::SShared& context);
    // The managed parameters of the element's children and the ids to bind; throws CException.
    static void CreateImpl(std::int32_t loadParam, std::int32_t presetLoadingParam,
                           std::vector<MiniPresetParam>& params, std::vector<std::int32_t>& paramIds,
                           const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context);
    // A name that the resolver does not know fails: an unbound key would save another parameter's value.
    static std::int32_t ResolveParam(const std::string& parameterName, const std::string& action,
                                     DeclarativeUI::SShared& context);

    MiniPresetManager(const std::string& name, std::int32_t loadParam, std::int32_t presetLoadingParam,
                      std::vector<MiniPresetParam> params, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<std::int32_t>& paramIds, DeclarativeUI::SmartComponent* root);
    ~MiniPresetManager() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    void OnLoadParamChanged(std::int32_t paramId);

    void Load(const std::string& text, MiniPresetLocation location);
    MiniPresetResult LoadFile(std::string path);
    // A discrete value whose text is no item name takes the item nearest the normalised value written beside it
    // when there is one (a parameter that gained its item names keeps what its older files meant).
    MiniPresetResult ReadAndNotifyValue(const std::string& key, const std::string& text,
                                        const char* normalized = nullptr);
    std::string GetValueText(IParameterController& controller) const;
    bool IsSaveAllowed(const MiniPresetParam& param);
    // Written whole under a temporary name and renamed; a failure leaves the old file.
    MiniPresetResult SaveInternal(const std::string& path);
    void ShowError(int code, const std::string& path);

    // Whether the parameter holds data: its default is no float. Its bytes alone do not tell, since a float
    // value answers its four bytes too.
    static bool IsDataParameter(const IParameterController& controller);

    // The text shown for a code: prefix, path, suffix; empty for 0 and unknown codes.
    static std::string ErrorText(int code, const std::string& path);

    const std::vector<MiniPresetParam>& GetParams() const { return mParams; }
    const std::string& GetLastLoadedPath() const { return mLastLoadedPath; }

    std::int32_t mLoadParam = -1;
    std::int32_t mPresetLoadingParam = -1;
    std::vector<MiniPresetParam> mParams;
    std::string mResourcesFolder;
    std::string mSamplesFolder;
    std::string mLastLoadedPath;
    bool mDontReload = false;
    bool mResetBeforeLoad = true;
    bool mUndoRedoTransaction = false;
    bool mReversedUndo = true;
    DeclarativeUI::SmartComponent* mRootComponent = nullptr;
    MessagePopup* mMessagePopup = nullptr;

protected:
    // The values a recorded load step restores when undone, as (key, value text) in application order before
    // any reversal: by default the current values of the parameters that would be saved.
    virtual std::vector<std::pair<std::string, std::string>> UndoSnapshot();
    void SetPresetLoading(float value);
    // The path the parameter holds now, taken for what the GUI was built with: its first notice loads nothing.
    void KeepBuiltPath(std::int32_t paramId);
    // Whether the parameter's first notice is yet to come and it still holds the path the GUI was built with.
    bool HoldsBuiltPath(std::int32_t paramId);
    const MiniPresetParam* FindParam(const std::string& key) const;
    bool IsPresetLoading();

private:
    // Undo steps outlive the GUI; they act only while this token lives and pass doing nothing after it.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    std::map<std::int32_t, std::string> mBuiltPaths;
    // The load step: "preset-loading" raised around the file, always lowered again.
    void LoadStep(const std::string& path);
};
} // namespace JuceVelmoraLib
