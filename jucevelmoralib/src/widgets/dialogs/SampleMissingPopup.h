#pragma once

// Lists the sample files that presets refer to and that cannot be found: one row per sample slot with the
// missing path and a button to point to the file again. It shows itself when a samples manager reports a
// missing sample and hides when nothing is missing any more. "Locate" relinks the slot to the chosen file;
// "Reimport" first copies the chosen file into the expected folder, when that folder lies inside the
// manager's samples root and no other file of that name is there.

#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ButtonBase;
class IButton;
class TextBox;

struct MissingSampleRow
{
    ParamId mSampleId = 0;
    std::string mPath;
};

struct SampleMissingStyle
{
    juce::Colour mTextColour {0x00000000u};
    juce::Colour mBackgroundColour {0x00000000u};
    juce::Font mTextBoxFont;
    juce::Colour mButtonTextColour {0x00000000u};
    juce::Colour mButtonBackgroundColour {0x00000000u};
    juce::Colour mButtonHoverColour {0x00000000u};
    juce::Font mButtonFont;
};

// Asks the popup to open the chooser for a row, outside the click that asked for it.
class LocateMessage : public juce::Message
{
public:
    LocateMessage(ParamId sampleId, std::string path) : mSampleId(sampleId), mPath(std::move(path)) {}
    ParamId mSampleId;
    std::string mPath;
};

class SampleMissingPopup : public ATopLevelComponent, public ISamplesManager::IListener, public juce::MessageListener
{
public:
    static constexpr const char* kName = "SampleMissingPopup";
    // Rows are this high at the designed width.
    static constexpr float kRowHeight = 100.0f;

    SampleMissingPopup(const std::string& name, bool reimportMode, const SampleMissingStyle& style);
    ~SampleMissingPopup() override;

    // The "sample-missing-popup" element; throws CException on a wrong title or a missing font size.
    static SampleMissingPopup* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                      DeclarativeUI::SShared& context);
    static SampleMissingStyle ReadSampleMissingStyle(const rapidxml::xml_node<char>* element,
                                                     DeclarativeUI::SShared& context);

    void AddSamplesManager(ISamplesManager* manager);

    void SampleChanged(ParamId sampleId, SampleStatus status, const std::string& path) override;
    void SamplesManagerDeleted(ISamplesManager* manager) override;
    void SamplesManagerReplaced(ISamplesManager* manager) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void handleMessage(const juce::Message& message) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;

    // Opens the chooser for the slot; the chosen file relinks every row of the same missing path.
    void Locate(ParamId sampleId, const std::string& missingPath);
    // The path a chosen file is relinked under: in Reimport mode its copy in the expected folder when that
    // folder is inside the samples root and holds no other file of that name, else the chosen file itself.
    std::string ReimportTarget(ISamplesManager& manager, const std::string& missingPath, const std::string& chosen);

    const std::vector<MissingSampleRow>& GetRows() const { return mRows; }
    IButton* GetRowButton(size_t index) const;
    TextBox* GetRowTextBox(size_t index) const;

private:
    struct ManagerEntry
    {
        ISamplesManager* mManager = nullptr;
        std::vector<ParamId> mSampleIds;
    };

    void AddOrUpdateRow(ParamId sampleId, const std::string& path);
    void RemoveRow(ParamId sampleId);
    void UnregisterSamplesManager(ISamplesManager* manager);
    ISamplesManager* OwnerOf(ParamId sampleId) const;
    int RowsHeight(int width) const;
    void Relink(const std::string& missingPath, const std::string& newPath);

    bool mReimportMode = false;
    std::vector<MissingSampleRow> mRows;
    std::vector<std::unique_ptr<IButton>> mRowButtons;
    std::vector<std::unique_ptr<TextBox>> mRowTextBoxes;
    std::vector<ManagerEntry> mManagers;
    float mTopRatio = 0.0f;
    float mBottomRatio = 0.0f;
    float mRowRatio = 0.0f;
    float mTextBoxFontRatio = 1.0f;
    float mButtonFontRatio = 1.0f;
    DeclarativeUI::SmartComponent* mTop = nullptr;
    DeclarativeUI::SmartComponent* mBottom = nullptr;
    ButtonBase* mOkButton = nullptr;
    bool mResizing = false;
    SampleMissingStyle mStyle;
    bool mNotified = false;
};
} // namespace JuceVelmoraLib
