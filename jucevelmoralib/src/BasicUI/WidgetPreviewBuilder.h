#pragma once

// Shows what a piece of GUI description looks like when the plug-in's builder builds it: the XML text of one
// component and the texts of the predefined styles it uses become a small complete components description
// (styles inlined as plain attributes, constants substituted), built by a new parameter-bound builder of the
// plug-in into the preview component, with the plug-in's own GUI description ("<module>_gui.xml" in the
// resources folder) as the main description, so that its constants, styles and shared components apply.
// Errors are shown as the preview component's text. GUI thread only.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xml_tools
{
struct XmlDocument;
}

namespace JuceVelmoraLib
{
class IPresetManager;
namespace DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

class WidgetPreviewBuilder
{
public:
    using Constants = std::map<std::string, std::string>;

    // Style chains deeper than this (or looping) throw CException "[WidgetPreview] style chain too deep at <name>".
    static constexpr int kMaxStyleDepth = 16;
    // Shown when the build of a parsed preview fails.
    static constexpr const char* kNotAvailableText = "Preview not available";

    // The preset manager reaches the plug-in's builder and makes the preview builders; neither is owned.
    WidgetPreviewBuilder(IPresetManager* presetManager, DeclarativeUI::SmartComponent* preview);
    ~WidgetPreviewBuilder();
    WidgetPreviewBuilder(const WidgetPreviewBuilder&) = delete;
    WidgetPreviewBuilder& operator=(const WidgetPreviewBuilder&) = delete;

    // Rebuilds the preview from the texts; an empty component text leaves the previous preview as it was.
    void Update(const std::string& componentText, const std::vector<std::string>& styleTexts,
                const Constants& constants);
    // The framed components description of the texts: check-bounds="0" in the first tag, styles inlined,
    // the plug-in GUI's numeric constants and then the given constants substituted.
    std::string GenerateXml(const std::string& componentText, const std::vector<std::string>& styleTexts,
                            const Constants& constants);
    // The attributes of the style of that name followed by those of its parents.
    static std::string ExpandStyle(const std::string& name, const std::vector<std::string>& styleTexts);
    // A predefined-style element's attributes other than its title.
    static std::string StripStyle(const std::string& styleText);
    // The parsed description, or none with the error shown in the preview component.
    std::unique_ptr<xml_tools::XmlDocument>
    ParseXml(const std::string& componentText, const std::vector<std::string>& styleTexts, const Constants& constants);
    // In the components wrapper, the first "x" and "y" after its first attribute become center-x="PW/2" and
    // center-y="PH/2".
    static void CentreComponent(xml_tools::XmlDocument& document);

    // The builder of the current preview; none before the first successful parse.
    DeclarativeUI::UIBuilder* GetPreviewBuilder() const { return mPreviewBuilder.get(); }
    // The module stem ("zorvek3_vst3" for the plug-in) that names the main description; settable for tests.
    void SetModuleStem(const std::string& stem) { mModuleStem = stem; }

private:
    static std::string ExpandStyleAt(const std::string& name, const std::vector<std::string>& styleTexts, int depth);
    void ShowError(const std::string& text);

    std::string mModuleStem;
    IPresetManager* mPresetManager = nullptr;
    // The parsed description of the current preview, kept as long as its builder.
    std::unique_ptr<xml_tools::XmlDocument> mDocument;
    std::unique_ptr<DeclarativeUI::UIBuilder> mPreviewBuilder;
    DeclarativeUI::SmartComponent* mPreview = nullptr;
};
} // namespace JuceVelmoraLib
