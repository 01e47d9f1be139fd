#pragma once

// The sequence presets: a mini preset manager with a preview that can be reverted, a modified mark on the
// displayed name, and saving under a name typed into the GUI's text-input popup, with unique file names
// confined to the sequence folder.

#include "jucevelmoralib/src/actions/MiniPresetManager.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace JuceVelmoraLib
{
class TextInputPopup;
}

namespace Zorvek3
{
class RevertibleMiniPresetManager : public JuceVelmoraLib::MiniPresetManager
{
public:
    struct SavedValue
    {
        std::int32_t paramId = -1;
        // A float, or a data parameter's raw bytes as Base64.
        std::variant<float, std::string> value = 0.0f;
    };

    static constexpr const char* kDefaultName = "User Sequence";
    static constexpr const char* kAllowedCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr int kMaxNameLength = 32;

    static std::unique_ptr<RevertibleMiniPresetManager> Create(const rapidxml::xml_node<char>* element,
                                                               const std::string& name,
                                                               JuceVelmoraLib::DeclarativeUI::SShared& context);
    RevertibleMiniPresetManager(const std::string& name, std::int32_t loadParam, std::int32_t presetLoadingParam,
                                std::vector<MiniPresetParam> params,
                                JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                const std::vector<std::int32_t>& paramIds,
                                JuceVelmoraLib::DeclarativeUI::SmartComponent* root);
    ~RevertibleMiniPresetManager() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    // Finds the "TextInputPopup"; throws CException without one.
    void onAllGUILoaded() override;

    void SaveState();
    void ResetState();
    void SetValidation();
    void OpenSavePopup();
    bool SaveAs(const std::string& name);
    // The first free "<root>/<save path>/<name>.xml" or "... (n).xml"; "" for a name that is not valid, or not
    // a path component as it stands, or without a root folder.
    std::string MakeUniqueFilePath(const std::string& name) const;

    void SetRootFolder(const std::string& folder) { mRootFolder = folder; }

    std::int32_t mLoadPreviewParam = -1;
    std::int32_t mModifiedParam = -1;
    std::int32_t mDisplayNameParam = -1;
    std::int32_t mSequenceLoadingParam = -1;

protected:
    // A load made the loaded one while a preview was pending is undone to the values from before the preview.
    std::vector<std::pair<std::string, std::string>> UndoSnapshot() override;

private:
    // Runs without undo steps: previews and reverts are no edits of their own.
    template <class F>
    void WithoutUndo(F&& f);
    // Writes skip parameters that are not bound.
    void SetValue(std::int32_t paramId, float value);
    void SetSequenceLoading(float value);
    void RestoreSavedState();

    std::vector<SavedValue> mSavedState;
    // The saved state as the load step's undo restores it.
    std::vector<std::pair<std::string, std::string>> mSavedTexts;
    bool mUndoToSavedState = false;
    bool mValidated = true;
    bool mHasSavedState = true;
    bool mPresetLoading = false;
    bool mLoading = false;
    JuceVelmoraLib::TextInputPopup* mPopup = nullptr;
    std::string mRootFolder;
    std::string mSavePath;
};
} // namespace Zorvek3
