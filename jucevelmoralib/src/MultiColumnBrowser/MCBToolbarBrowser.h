#pragma once

// "MCBToolbarPresetBrowser": the browser the preset toolbar opens to pick a preset of the current instrument.
// Its first column lists "All", "Filter" (what the main preset browser shows, only while it is filtered) and one
// folder per preset type, or per subtype for the types its "show-subtypes-for-types" attribute names; the
// second lists the presets of the chosen category. A pick keeps the main browser's filters in step with the
// category and makes the preset the browser model's current one, which the main preset toolbar shows; loading
// is left to what the GUI connects to the browser's parameters and signals.

#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowser.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
class PresetBrowserController;

// A leaf standing for one preset. It holds its own copy of the identity: the lists it was made from are
// replaced by every query.
class MCBPresetTreeNode : public MCBTreeNode
{
public:
    explicit MCBPresetTreeNode(const PresetDataId& preset) : MCBTreeNode(preset.mName, true), mPreset(preset) {}

    const PresetDataId mPreset;
};

class MCBToolbarBrowser : public IMCBBrowser
{
public:
    static constexpr const char* kAll = "All";
    static constexpr const char* kFilter = "Filter";
    // Any instrument, and any mode, in the preset queries.
    static constexpr int kAnyInstrument = 105;
    static constexpr int kAnyMode = 2;

    MCBToolbarBrowser(const std::string& name, const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context,
                      IPresetManager* presetManager);

    static MCBToolbarBrowser* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context, IPresetManager* presetManager);

    // ---- Browser overrides ----
    // Nothing is deleted from here.
    bool DeleteItemData(MCBTreeNode*) override { return false; }
    void SelectItem(MCBTreeNode* node, bool isPreSelection) override;
    void Save() override {}
    // The order of the build stays.
    void SortTree() override {}
    MCBTreeNode* FindSelectedNode() override;
    void CreateDataTree() override;

    // Throws std::runtime_error "The preset Browser Controller hasn't been created yet" without one.
    PresetBrowserController& Controller() const;
    // The category folders' names, in order, for the current instrument.
    std::vector<std::string> CategoryNames(PresetBrowserController& controller) const;

    IPresetManager* mPresetManager = nullptr;
    int mInstrumentId = 0;
    int mMode = kAnyMode;
    std::vector<std::string> mShowSubtypesForTypes;
    std::string mLastCategory;
    std::vector<PresetDataId> mPresets;
    std::vector<std::string> mFixedCategories;

private:
    bool IsFiltered(PresetBrowserController& controller) const;
    std::unique_ptr<MCBTreeNode> MakeFolder(const std::string& name) const;
    void FillFromResultList(MCBTreeNode& folder, PresetBrowserController& controller) const;
};
} // namespace JuceVelmoraLib
