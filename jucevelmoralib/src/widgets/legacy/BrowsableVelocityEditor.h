#pragma once

// The browsable velocity editor ("browsablevelocityeditor"): an older velocity curve editor (child " Editor")
// and a list button (child " List Button") whose menu lists the ".vel" curves of a factory and a user folder,
// loads one into the editor, saves the current curve under a new name and deletes user curves.
//
// A ".vel" file is XML: "rootnode" holding one "velocity-curve-point" per point with "x" and "y" (0..1, y from
// the bottom) written with six decimals.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class Button;
class DeprecatedVelocityCurveEditor;
class OkCancelDialog;
class VelmoraDialog;
class VelocityCurvePresetMenu;

namespace DeclarativeUI
{
class SShared;
}

// The ".vel" text of a list of points; the points of a ".vel" text (false, with the reason, when a point lacks
// "x" or "y"; non-numeric or out-of-range numbers throw std::invalid_argument or std::out_of_range).
std::string WriteVelocityCurve(const std::vector<std::pair<float, float>>& points);
bool ReadVelocityCurve(const rapidxml::xml_node<char>* root, std::vector<std::pair<float, float>>& points);
// The longest numeric prefix of the text as a float, after leading white space; throws as std::stof does.
float ParseCurveNumber(const std::string& text);

// One curve entry of the menu: its name and, for a user curve, a delete mark in its right-hand part.
class VelocityCurvePopupItem : public DeclarativeUI::SmartComponent
{
public:
    VelocityCurvePopupItem(const std::string& name, VelocityCurvePresetMenu* menu, bool deletable, bool isCurrent);

    void mouseDown(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;

    juce::Font mIconFont;
    juce::Font mFont;
    bool mDeletable = false;
    bool mIsCurrent = false;
    juce::Colour mTextColour;
    juce::Colour mHighlightTextColour;
    juce::Colour mHoverColour;
    juce::Colour mBackgroundColour;
    bool mHasHoverColour = false;
    VelocityCurvePresetMenu* mMenu = nullptr;
};

class VelocityCurvePresetMenu
{
public:
    void AddPresetItem(int id, const std::string& name, bool deletable, bool isCurrent);
    // Deletes the user curve of the item from the user folder and drops the item; nothing for a factory item
    // or a missing file.
    void DeleteItem(int id);
    // The header, the items with ids 1, 2, ..., a separator and "Save As".
    void Rebuild();
    int GetSaveAsId() const { return static_cast<int>(mItems.size()) + 1; }

    juce::PopupMenu mMenu;
    std::filesystem::path mUserFolder;
    std::vector<std::unique_ptr<VelocityCurvePopupItem>> mItems;
    bool mDeleteRequested = false;
    juce::Font mFont;
    juce::Colour mHoverColour;
    juce::Colour mTextColour;
    juce::Colour mHighlightTextColour;
    int mItemHeight = 52;
    int mItemWidth = 200;
};

class BrowsableVelocityEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kUserFolder = "resources/vel_profiles/User";

    static BrowsableVelocityEditor* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                           DeclarativeUI::SShared& context);
    explicit BrowsableVelocityEditor(const std::string& name);
    ~BrowsableVelocityEditor() override;

    // Throws CException when a child is missing or of another class.
    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void RefreshPresetList();
    void OpenMenu();
    void LoadProfile(const std::string& name, bool isUser, int index);
    // The save dialog's "Ok": false (nothing written) for a name that cannot be a file name or a failed write.
    bool SaveVelocityCurveFile(VelmoraDialog* dialog);
    // The folder holding "Factory" and "User"; by default "resources/vel_profiles" beside the resources folder.
    void SetBaseFolder(const std::filesystem::path& folder) { mBaseFolder = folder; }
    // Where user curves are listed, loaded, saved and deleted: "vel_profiles/User" under the ProgramData
    // stand-in, whatever the bundle allows; empty when the stand-in is unknown.
    std::filesystem::path GetUserFolder() const;
    OkCancelDialog* GetSaveDialog() const { return mSaveDialog.get(); }

    DeprecatedVelocityCurveEditor* mEditor = nullptr;
    Button* mListButton = nullptr;
    std::vector<std::string> mPresetNames;
    std::vector<bool> mPresetIsUser;
    std::string mCurrentPresetName;
    int mCurrentPresetIndex = -1;
    std::string mExtension = "vel";
    float mItemHeightRatio = 1.0f;
    juce::Colour mTextColour;
    juce::Colour mHoverColour;

private:
    void ShowMenu(std::shared_ptr<VelocityCurvePresetMenu> menu);
    void OnMenuResult(std::shared_ptr<VelocityCurvePresetMenu> menu, int result);
    void OpenSaveDialog();

    // Curves an older version saved in the base folder's "User" move to the user folder when it is made.
    void MoveBundledUserCurves();

    std::filesystem::path mBaseFolder;
    std::unique_ptr<OkCancelDialog> mSaveDialog;
};
} // namespace JuceVelmoraLib
