#pragma once

// The widget editor's template catalogue: template files ("<component XML>,<style XML>,...") in category
// folders under "gui_xml/widgetEditorTemplatesGenerated" of the resources folder, shown as tiles with a live
// preview: one tile per category on the overview, then eight templates per page.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/debug/WidgetEditorPanel.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::Debug
{
class WidgetTemplateComponent;

// The component text and the style texts of a template file: split at every ">," (the ">" stays, the next
// piece starts at its next "<"). An unreadable file gives an empty component text.
struct TemplateTexts
{
    std::string mComponent;
    std::vector<std::string> mStyles;
};
TemplateTexts ReadTemplateFile(const std::filesystem::path& path);
TemplateTexts SplitTemplateText(const std::string& text);

struct TemplateRecord
{
    // 0 for the overview's entries.
    int mCategory = 0;
    std::string mName;
    std::string mComponentText;
    std::vector<std::string> mStyleTexts;
    // Overview entry: its category minus one; template: its place in the whole list.
    int mPosition = 0;
    std::unique_ptr<WidgetTemplateComponent> mTile;
};

struct TemplateCatalog
{
    // Overview entries first, then the templates of category 1, 2, ...
    std::vector<TemplateRecord> mRecords;
    // Records per category; index 0 the overview.
    std::vector<int> mCounts;
};

// Reads the catalogue of the folder; a missing folder gives an empty catalogue.
std::unique_ptr<TemplateCatalog> ReadTemplateCatalog(const std::filesystem::path& folder);

class WidgetTemplateComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit WidgetTemplateComponent(const TemplateRecord& record);
    ~WidgetTemplateComponent() override;

    void BuildChildren();
    // Readies the entry for the catalogue: the preview and the title take no clicks, the preview gets a fresh
    // preview maker from the widget editor and the title its fixed look.
    void SetUpCatalogEntry(IPresetManager* presetManager, WidgetEditor& editor);
    void UpdatePreview();
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    const TemplateRecord& GetRecord() const { return mRecord; }
    DeclarativeUI::SmartComponent* GetTitle() const { return mTitle.get(); }
    // Each channel c becomes 255 - (255 - c) / 1.4; alpha unchanged.
    static juce::Colour Brightened(juce::Colour colour);

private:
    void ApplyColours(bool hovered);

    juce::Colour mBackground;
    juce::Colour mFill;
    juce::Colour mBorder;
    const TemplateRecord& mRecord;
    std::unique_ptr<DeclarativeUI::SmartComponent> mTitle;
    std::unique_ptr<DeclarativeUI::SmartComponent> mPreview;
    PreviewUpdate mPreviewUpdate;
};

class WidgetEditorCatalogPanel : public WidgetEditorPanel
{
public:
    static constexpr int kColumns = 4;
    static constexpr int kTemplatesPerPage = 8;
    static constexpr int kSpacing = 20;

    WidgetEditorCatalogPanel(WidgetEditor& editor, DeclarativeUI::SmartComponent& container,
                             IPresetManager* presetManager);
    ~WidgetEditorCatalogPanel() override;

    void Init() override;
    void SetShown(bool show) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void LoadCatalog();
    void ShowPage();

    // "gui_xml/widgetEditorTemplatesGenerated" of the resources folder.
    static std::filesystem::path TemplateFolder();
    int GetCategory() const { return mCategory; }
    int GetPage() const { return mPage; }
    int GetPageCount() const { return mPageCount; }
    DeclarativeUI::SmartComponent* GetTemplates() const { return mTemplates; }

private:
    void HandleClick(DeclarativeUI::SmartComponent* component);

    int mCategory = 0;
    int mPage = 0;
    int mPageCount = 0;
    int mCategoryCount = 0;
    std::unique_ptr<TemplateCatalog> mCatalog;
    DeclarativeUI::SmartComponent* mTemplates = nullptr;
    DeclarativeUI::SmartComponent* mPreviousButton = nullptr;
    DeclarativeUI::SmartComponent* mNextButton = nullptr;
    DeclarativeUI::SmartComponent* mBackButton = nullptr;
};
} // namespace JuceVelmoraLib::Debug
