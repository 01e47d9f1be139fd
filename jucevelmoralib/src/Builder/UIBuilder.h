#pragma once

// The UI builder: reads a GUI description (an XML file with its included files) and builds the view under a
// root component that its owner gives it. Sections are read in a fixed order whatever their order in the
// file: constants and built-in macros, look and feel, resolutions, predefined styles, shared components,
// templates, components, actions. The first error ends the build and becomes the last error. GUI thread only.

#include "jucevelmoralib/src/DeclarativeUI/DeveloperModes.h"
#include "jucevelmoralib/src/DeclarativeUI/IGuiBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace juce
{
class Component;
}

namespace xml_tools
{
struct XmlDocument;
}

namespace JuceVelmoraLib
{
class AccessibilityLayersManager;
class BrowserToolbarPreset;
class Button;
class ColorSelector;
class Layout;
class TutorialAction;
class IPresetManager;
class ParamTooltipManager;
class TextTooltipManager;
class Tooltip;
class IMidiConfigManager;
class MultiSampleMemory;
class SampleMissingPopup;
class SmartSearchBarPresetBrowser;
class TagsListComponent;
class TutoZoneSelection;
namespace Performance
{
class IPerformanceManager;
}
namespace Debug
{
class DebugController;
class DebugWindow;
} // namespace Debug
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::DeclarativeUI
{
class UIBuilder : public IParameterControllerGenerator, public IGuiBuilder
{
public:
    using Node = rapidxml::xml_node<char>;
    using Document = xml_tools::XmlDocument;

    UIBuilder(IPresetManager* presetManager, IMidiConfigManager* midiAssignmentManager, SmartComponent* root,
              std::int32_t builderIndex);
    virtual ~UIBuilder();
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    // Stores the option word; bit value 2 makes parameter names strict, 4 records the used components.
    void SetOptions(std::int32_t options);
    std::int32_t GetOptions() const { return mOptions; }
    void SetTimingListener(Performance::IPerformanceManager* listener) { mTimingListener = listener; }

    IPresetManager* GetPresetManager() override { return mPresetManager; }

    // Builds the view from the main file (or the alternative file when not empty); true when every section
    // succeeded. A components element, when given, replaces the file's "components" section.
    virtual bool BuildUI(const std::string& mainFile, const std::string& instrumentFolderName,
                         const std::string& alternativeFile, bool addResourceFolders, const Node* componentsElement);
    virtual bool BuildUIFromXML(const std::string& file, const Node* componentsElement);

    // Resolutions.
    virtual void UpdateRootCompSize();
    void SetResolution(const std::string& name) override;
    virtual void SelectImageSetForResolution();
    // The next resolution only when it fits the size limit: false, with no change, otherwise.
    bool SetNextResolution();
    bool SetPreviousResolution();
    void FitResolutionToScreen(int screenWidth, int screenHeight, float factor);
    // The largest root size (width, height) the screen takes, asked afresh at each use; none: any size fits.
    using SizeLimit = std::optional<std::pair<int, int>>;
    void SetSizeLimitQuery(std::function<SizeLimit()> query) { mSizeLimitQuery = std::move(query); }
    // Whether the named resolution fits the size limit (an unknown name does not).
    bool FitsSizeLimit(const std::string& name) const override;
    // A current resolution larger than the limit gives way to the largest one that fits (else the first);
    // true when the resolution changed.
    bool FitResolutionToLimit();
    // As FitResolutionToLimit, under a limit given for this once.
    bool FitResolutionWithin(int width, int height);
    bool BuildResolutionsNode(const Node* element);

    // Skins.
    virtual std::string GetSkinsFolder() { return "gui_xml/skins/"; }
    void PrepareSkins();
    const std::vector<SkinRecord>& GetSkins() const override { return mSkins; }

    // Product hooks.
    virtual bool BuildCustomSharedComponent(const Node* element);
    virtual SmartComponent* CreateCustomComponentWithChildren(const Node* element, const std::string& title,
                                                              bool& buildChildren);
    virtual SmartComponent* CreateCustomComponent(const Node* element, const std::string& title);
    // The slider shortcut of the fallback: true when the tag is a slider tag, with its widget (may be null).
    // The library's builder knows no slider tag.
    virtual bool CreateSlider(SmartComponent*& out, const Node* element, const std::string& tag,
                              const std::string& title);
    virtual std::uint32_t GetParamId(const std::string& context, const std::string& name, bool& flag);
    // Logs the parameters the builder binds to; the library's builder knows none.
    virtual void DumpParameters() {}
    virtual void BeforeBuild() {}
    virtual std::string GetProductName(std::string& out);

    // Components. The tag factory answers null for a tag it does not know; tags without a case of their own
    // go to the slider shortcut and the product hooks.
    virtual bool BuildComponentsNode(const Node* element, SmartComponent* parent, int depth);
    virtual void BuildComponentNode(const Node* element, SmartComponent* parent, int depth);
    virtual SmartComponent* CreateComponent(const Node* element, const std::string& tag, const std::string& title,
                                            bool& buildChildren);
    // The tag of a generic "component" element: its "component" attribute (else its style's; absent:
    // "smartcomponent"). An empty one throws.
    void ResolveGenericTag(const Node* element, std::string& tag);
    // A component whose content is another description file ("xmlfile_component").
    virtual void BuildXMLFileComponentNode(SmartComponent* parent, int depth, const Node* element);
    // What an XML-file component reads of its file's root.
    void BuildXMLFileComponentContent(const Node* root, SmartComponent* parent, int depth, const std::string& title,
                                      const std::string& file);
    // Attaches a made component to its parent (which owns it) and enters it in the component table.
    void AddBuiltComponent(SmartComponent* parent, SmartComponent* component, const Node* element);

    // Actions and connections. Each actions section starts the list of layouts anew.
    bool BuildActionsNode(const Node* element);
    // The "layout" and "animated-layout" actions of the last actions section read, in document order; the
    // builder owns them, so they live as long as the built GUI.
    const std::vector<Layout*>& GetLayouts() const { return mLayouts; }
    virtual void Connect(const Node* element);
    virtual void MultiConnect(const Node* element);

    // Constants.
    bool BuildConstantsAndMacrosNode(const Node* element, bool withMacros);
    void BuildConstant(const Node* element);
    void ReadIncludedResolutionsFile(const Node* element);
    void ResetLayoutVariables();

    // Predefined styles.
    bool BuildPredefinedStylesNode(const Node* node);
    void AddPredefinedStyle(const Node* node);
    void BuildPredefinedStylesArray(const Node* node);
    void RemovePredefinedStyle(const Node* node);
    // Removes the styles a "predefined-styles" element declared (loops and arrays expanded again).
    void RemovePredefinedStyles(const Node* stylesElement);
    // A new element called name under parent, in the document, copying source with constants substituted.
    static Node* CopyNodeWithConstants(rapidxml::xml_document<char>& document, const std::string& name, Node* parent,
                                       const Node* source, const BasicShared& constants, bool dollarSyntax);

    // Shared components.
    bool BuildSharedComponentsNode(const Node* element);
    void BuildSharedComponent(const Node* element);
    void ResetTooltips();
    // The shared sample memory whose index is the element's required "memory-index" (else its style's); null
    // when none has it.
    MultiSampleMemory* GetSampleMemory(const Node* element);

    // Included files.
    std::unique_ptr<Document> ReadGUIFile(const std::string& fullPath, std::int32_t& syntaxVersion);
    std::unique_ptr<Document> OpenFileWithSyntaxCheck(const std::string& fullPath);
    std::unique_ptr<Document> OpenIncludedFile(const std::string& name);
    // The full path of an included file found through the resource lookup; throws when none is found.
    std::string FindIncludedFile(const std::string& name);
    void ParseIncludedFile(const std::string& name, const std::function<void(const Node*)>& callback);
    void BuildPredefXmlFileNode(const Node* node);
    void BuildTemplateXmlFileNode(const Node* node);

    void WriteUsedComponents();

    // The named component; one whose build waits until its container is shown is built first.
    SmartComponent* FindComponent(const std::string& name) const;
    // Builds every part still waiting to be shown (the whole GUI, as a build without waits makes it).
    void BuildWaitingParts();
    bool HasWaitingParts() const { return !mWaitingNames.empty(); }
    ISmartComponentListener* FindAction(const std::string& name) const;
    // Looks up the toolbar components still missing by their names; one of another class counts as missing.
    void FindToolbarComponents();
    BrowserToolbarPreset* GetToolbarPreset() const { return mToolbarPreset; }
    SmartSearchBarPresetBrowser* GetSearchBar() const { return mSearchBar; }
    Button* GetAllSoundsButton() const { return mAllSoundsButton; }
    Button* GetLibraryButton() const { return mLibraryButton; }
    TagsListComponent* GetTagsList() const { return mTagsList; }
    // The component the attribute names (constants applied); an unknown name throws "Widget (<name>) not found
    // on node <label>", a missing attribute throws when required and answers null otherwise.
    SmartComponent* GetWidgetFromAttribute(const rapidxml::xml_attribute<char>* attribute,
                                           const std::string& attributeName, const std::string& label, bool required);
    AccessibilityLayersManager& GetAccessibilityLayers() { return *mAccessibilityLayers; }
    // The developer colour selector window of "color_selector", or null.
    ColorSelector* GetColorSelector() const { return mColorSelector.get(); }
    // The tooltip managers and the bubble of "sharedcomponents", or null.
    TextTooltipManager* GetTextTooltipManager() const { return mTextTooltipManager.get(); }
    ParamTooltipManager* GetParamTooltipManager() const { return mParamTooltipManager.get(); }
    Tooltip* GetTooltip() const { return mTooltip.get(); }
    SShared& GetContext() override { return mContext; }
    const SShared& GetContext() const { return mContext; }
    const std::string& GetLastError() const { return mLastError; }
    // The owner's own verdict on a finished build (a resources version that does not match).
    void SetLastError(const std::string& error) { mLastError = error; }
    const std::string& GetCurrentDescriptionFile() const { return mCurrentFile; }
    // The tutorial engine of the GUI ("tuto_action"); none when the description declares none or its
    // catalogue could not be read.
    TutorialAction* GetTutorialAction() const override { return mTutorialAction; }
    // The widgets of "sample-missing-popup" and "tuto_zones_selection", the last one built; null without one.
    SampleMissingPopup* GetSampleMissingPopup() const { return mSampleMissingPopup; }
    TutoZoneSelection* GetTutorialZoneSelection() const override { return mTutorialZoneSelection; }

    // The display scale under the root component (2 on a high-density display); empty without a display.
    // Replaceable for tests; by default the toolkit's display list.
    std::function<std::optional<float>(const juce::Component&)> mDisplayScaleQuery;
    // Receives the image set of the chosen resolution in place of the image manager's "__SIZE__".
    std::function<void(const std::string&)> mImageSizeListener;
    // Resolution listeners, told after every completed change.
    std::vector<std::function<void()>> mResolutionListeners;
    bool mFollowResolutionImages = true;
    std::function<SizeLimit()> mSizeLimitQuery;

    // Set by the owner before building.
    bool mHosted = false;

    // The controllers of the widgets' parameters. The library's builder knows no parameter and makes none;
    // the plug-in's builder overrides both.
    std::unique_ptr<IParameterController> CreateParamController(std::int32_t paramId, SmartComponent* component,
                                                                IViewControlled* view) override;
    void RebindParamController(IParameterController& controller, std::int32_t paramId, IViewControlled* view) override;
    UIBuilder* GetUIBuilder() override { return this; }
    IGuiBuilder* GetGuiBuilder() override { return this; }
    // The id of the parameter named by the element's attribute; -1 for an unknown name.
    std::int32_t ReadParamAttribute(const Node* element, const std::string& attributeName);

    // The developer's debug tool window, at most one: opening it installs its listener on every built
    // component; its close button removes the listener and deletes it.
    void OpenDebugToolWindow(bool openWidgetEditor) override;
    void CloseDebugToolWindow();
    Debug::DebugWindow* GetDebugWindow() const { return mDebugWindow.get(); }
    // The open debug tool window's bounds, none without one; SetDebugToolBounds moves an open one. The
    // debug tool's part of the builder is debug/UIBuilderDebugTool.cpp, beside the tool.
    std::optional<juce::Rectangle<int>> GetDebugToolBounds() const;
    void SetDebugToolBounds(juce::Rectangle<int> bounds);
    // Moves the debug listener (or none) onto every built component and hands it the root's host view; the
    // listener already in place changes nothing.
    void SetDebugToolListener(Debug::DebugController* listener);
    // Adds the debug listener in place, if any, to a component built after it was installed.
    void AttachDebugTool(SmartComponent& component);

protected:
    // The look-and-feel section (builder index 0 only); the look and feel is told even without one.
    virtual bool BuildLookAndFeelNode(const Node* element, bool mainFile);
    // The action factory; null for an unknown tag. The builder owns what it answers. Tags without a case of
    // their own go to the product's hook, which the library's builder answers with null.
    virtual ISmartComponentListener* CreateAction(const Node* element, const std::string& tag,
                                                  const std::string& title);
    virtual ISmartComponentListener* CreateCustomAction(const Node* element, const std::string& title);

private:
    // The steps of the tag factory, one a family of tags: each answers false for a tag not of its family, else
    // true with the made component (which may be null) in out.
    bool CreateFrameComponent(const Node* element, std::uint64_t key, const std::string& title, bool& buildChildren,
                              SmartComponent*& out);
    bool CreateControlComponent(const Node* element, std::uint64_t key, const std::string& title, bool& buildChildren,
                                SmartComponent*& out);
    bool CreateCurveComponent(const Node* element, std::uint64_t key, const std::string& title, bool& buildChildren,
                              SmartComponent*& out);
    bool CreateDisplayComponent(const Node* element, std::uint64_t key, const std::string& title, bool& buildChildren,
                                SmartComponent*& out);
    bool CreateSampleComponent(const Node* element, std::uint64_t key, const std::string& title, bool& buildChildren,
                               SmartComponent*& out);
    bool CreateModuleComponent(const Node* element, std::uint64_t key, const std::string& title, bool& buildChildren,
                               SmartComponent*& out);
    bool CreateDialogComponent(const Node* element, std::uint64_t key, const std::string& title, SmartComponent*& out);
    bool CreatePresetComponent(const Node* element, std::uint64_t key, const std::string& title, bool& buildChildren,
                               SmartComponent*& out);
    SmartComponent* SlotPlaceholder(const std::string& title, bool& buildChildren);
    SmartComponent* CreatePresetViewer(const Node* element, const std::string& title, bool& buildChildren);
    // Appends the window resizer to the resolution listeners and answers it.
    template <class Resizer>
    Resizer* ListenToResolutions(Resizer* resizer);
    void DefineMacros();
    void BuildStringConstant(const Node* element, const std::string& name, bool ignoreIfExists);
    // A controller of the parameter the element's "param" names; throws when the builder makes none.
    std::unique_ptr<IParameterController> RequireParam(const Node* element, std::int32_t& paramId);
    // The controller of the resolution parameter, made when missing; null when the builder makes none.
    IParameterController* SizeParamController();
    double ReadParamDependentDouble(const Node* element, const std::string& constantName);
    std::string ReadParamDependentString(const Node* element, const std::string& constantName);
    // Enters a made action in the action table under its title; the builder owns it from then on.
    void AddAction(std::unique_ptr<ISmartComponentListener> action, const std::string& tag, const std::string& title);
    void ReportTimings();
    // A plain container marked "build-when-shown" that is hidden at its making: its children wait until it is
    // first shown, unless their description leans on what lives only while the build runs (styles, templates,
    // loops, included files). True when they wait.
    struct WaitingConstants;
    // The components of the table, in its order.
    std::vector<SmartComponent*> BuiltComponents() const;
    bool DeferChildren(const Node* element, SmartComponent* component, int depth);
    void BuildDeferredChildren(const Node* element, SmartComponent* component, int depth,
                               const WaitingConstants& constants);
    std::string RelativeToResources(const std::string& path) const;
    void AddComponentTime(const std::string& tag, std::int64_t ticks);
    void ClearBuildDocuments();
    // The image set of the resolution: the image manager's "__SIZE__", or the listener when one is set.
    void SetImageSize(const std::string& size);
    // Reads an included file kept until the build ends: its constants with the macros, then read(root).
    void IncludeKeptFile(const Node* node, std::vector<std::unique_ptr<Document>>& documents,
                         const std::function<void(const Node*)>& read);

    // The descriptions that waiting parts read when shown; the names of the components they will make.
    std::vector<std::unique_ptr<Document>> mWaitingDocuments;
    NameTable<SmartComponent*> mWaitingNames;
    std::vector<juce::Component::SafePointer<SmartComponent>> mWaitingContainers;
    std::size_t mDeferredCount = 0;
    bool mBuildingDeferred = false;
    std::vector<SmartComponent*>* mBuiltNow = nullptr;
    std::int32_t mOptions = 0;
    std::string mMainFile;
    std::string mInstrumentFolder;
    std::string mLastError;
    std::string mCurrentFile;
    SmartComponent* mRoot = nullptr;
    SampleMissingPopup* mSampleMissingPopup = nullptr;
    BrowserToolbarPreset* mToolbarPreset = nullptr;
    SmartSearchBarPresetBrowser* mSearchBar = nullptr;
    Button* mAllSoundsButton = nullptr;
    Button* mLibraryButton = nullptr;
    TagsListComponent* mTagsList = nullptr;
    TutoZoneSelection* mTutorialZoneSelection = nullptr;
    SShared mContext;
    std::map<std::string, std::int32_t> mComponentTimes;
    std::map<std::string, std::int32_t> mSharedComponentTimes;
    std::int64_t mConstantsTime = 0;
    Performance::IPerformanceManager* mTimingListener = nullptr;
    // Copies made for loops and arrays of predefined styles; freed with the builder.
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> mClonedElements;
    // Predefined-style files, documents made for style inheritance and component-template files; kept until
    // BuildUI returns.
    std::vector<std::unique_ptr<Document>> mStyleDocuments;
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> mMergedStyleDocuments;
    std::vector<std::unique_ptr<Document>> mTemplateDocuments;
    bool mResolutionChangeRunning = false;
    IPresetManager* mPresetManager = nullptr;
    IMidiConfigManager* mMidiAssignmentManager = nullptr;
    std::vector<SkinRecord> mSkins;
    bool mHasMessageManager = false;
    std::string mMessageManagerParent;
    // The message bar made by "messagemanager", held until the components are built and it joins its parent.
    std::unique_ptr<SmartComponent> mOwnedMessageManager;
    // The section result that an unknown constant element clears.
    bool mConstantsResult = true;
    // The value text of the size parameter once "__SIZE__" was read.
    std::optional<std::string> mSizeParamText;
    std::unique_ptr<IParameterController> mSizeParamController;
    // Every action of the action table.
    std::vector<std::unique_ptr<ISmartComponentListener>> mOwnedActions;
    // Layouts among them, not owned; entered only once the builder owns the action.
    std::vector<Layout*> mLayouts;
    // The last "tuto_action" the builder took, not owned.
    TutorialAction* mTutorialAction = nullptr;
    // The keyboard-navigation layers the actions declare, built once the whole GUI exists.
    std::unique_ptr<AccessibilityLayersManager> mAccessibilityLayers;
    // Components built without a parent component (a builder without root).
    std::vector<std::unique_ptr<SmartComponent>> mUnparented;
    std::unique_ptr<ColorSelector> mColorSelector;
    // The bubble of "text_tooltip"; the managers go before it and before the message bar.
    std::unique_ptr<Tooltip> mTooltip;
    std::unique_ptr<TextTooltipManager> mTextTooltipManager;
    std::unique_ptr<ParamTooltipManager> mParamTooltipManager;
    Debug::DebugController* mDebugListener = nullptr;
    // Last, so that it goes first: its listener leaves the components it watches.
    std::shared_ptr<Debug::DebugWindow> mDebugWindow;
};

// Reads the "template" and "template-xml-file" children of a "templates" element into the context's
// template table (a repeated id keeps the first definition).
void ReadComponentTemplates(const rapidxml::xml_node<char>* templates, UIBuilder& builder);
} // namespace JuceVelmoraLib::DeclarativeUI
