/*
 * Turns an XML description into a tree of SmartComponent widgets and the actions attached to them.
 * BuildUI checks the main file and registers resource folders; BuildUIFromXML then reads the
 * sections in a fixed order, since components use constants, styles and templates, and actions
 * refer to components. mContext holds the shared constants and the tables that find components and
 * actions by name, while parents and mOwnedActions own the objects. Containers marked
 * build-when-shown may get their children later, through BuildDeferredChildren or a FindComponent
 * lookup. Errors inside the main build are thrown and end as a false result with mLastError set.
 */
#include "jucevelmoralib/src/Builder/UIBuilder.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/DeclarativeUI/ColorSelector.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/UserPresets/TagsListComponent.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/ALookAndFeel.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayersManager.h"
#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnectorElements.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderTagKey.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/WaitingBuilds.h"
#include "jucevelmoralib/src/Samples/MultiSampleMemory.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/actions/Layout.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/MessageManager.h"
#include "jucevelmoralib/src/widgets/Tooltip.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"
#include "platform/KnownFolders.h"

#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
using xml_tools::NameOf;
using xml_tools::ValueOf;
using Performance::ScopedTimer;

// Accepts a null element, so lookups of optional sections need no check of their own.
const UIBuilder::Node* FirstChild(const UIBuilder::Node* element, const char* name)
{
    return element != nullptr ? element->first_node(name) : nullptr;
}

// Looks at the element alone: no predefined style is passed and no constants are substituted. A
// missing attribute gives the same result as an empty one.
std::string OwnText(const UIBuilder::Node* element, std::string_view name)
{
    const auto* attribute = XMLUtils::FindAttribute(name, element, nullptr);
    return attribute != nullptr ? std::string(ValueOf(*attribute)) : std::string();
}

// The system tick counter in 100 ns units.
std::int64_t Ticks()
{
    // steady_clock does not run backwards, so the difference of two readings is a valid duration,
    // while a single reading has no meaning as a time of day. 10 ticks are 1 microsecond and
    // 10,000 are 1 millisecond, which explains the divisors used below.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           100;
}

// Elements inside "components" that their parent widget reads.
bool IsReadByParent(std::string_view tag)
{
    // BuildComponentNode returns early for these tags and DeferChildren collects no titles from
    // them or below them, so a tag added here is no longer built as a component of its own.
    for (const std::string_view name : {"graphics", "multiple_params", "input-submenu", "output-submenu", "submenu",
                                        "signals", "point", "content", "lookandfeel", "project-save-popup"})
        if (tag == name)
            return true;
    return false;
}

// The generated files whose actions a slot builder does not build.
bool IsGeneratedFile(std::string_view file)
{
    // The exact text of the included file name is compared, so another spelling of the same path
    // does not match.
    for (const std::string_view name :
         {"gui_xml/gui-preset-info-generated.xml", "gui_xml/gui-side-panel-generated.xml",
          "gui_xml/gui-about-generated.xml", "gui_xml/KX7-tutorial-generated.xml", "gui_xml/gui-tuto-generated.xml",
          "gui_xml/gui-preset-browser-generated.xml", "gui_xml/gui-preset-browser-common-generated.xml",
          "gui_xml/gui-preset-browser-with-info-generated.xml", "gui_xml/gui-toolbar-generated.xml",
          "gui_xml/gui-bottom-toolbar-generated.xml", "gui_xml/gui-preset-browser-common-overriden.xml",
          "gui_xml/gui-preset-browser-with-info-overriden.xml", "gui_xml/gui-preset-info-overriden.xml"})
        if (file == name)
            return true;
    return false;
}

std::string Spaces(int depth)
{
    // Four spaces for each level, so depth 3 gives 12. A negative depth counts as 0, because its
    // cast to size_t would otherwise ask for a huge string.
    return std::string(static_cast<size_t>(std::max(depth, 0)) * 4, ' ');
}

// Gives the view component the named descendant of the root as its OpenGL background ("opengl-bg"): none
// when the component is missing or draws no background.
void SetOpenGLBackground(SmartComponent* root, SShared& context, const std::string& name)
{
    auto* view = dynamic_cast<ViewComp*>(root);
    // The root of a secondary builder need not be the view itself, so such a builder falls back to
    // the table entry.
    if (view == nullptr && context.mBuilderIndex != 0)
    {
        const auto entry = context.mComponents.find("View Component");
        if (entry != context.mComponents.end())
            view = dynamic_cast<ViewComp*>(entry->second);
    }
    // An empty name leaves the current delegate as it is, whereas a name that finds nothing sets
    // it to null on the next line.
    if (name.empty() || view == nullptr || root == nullptr)
        return;
    view->SetRenderDelegate(dynamic_cast<IOpenGLBackground*>(root->FindChild(name, true)));
}
} // namespace

// Fills mContext so that a build can start. The lambdas stored in it capture this, so the builder
// must stay at its address while the context is in use. A null MIDI manager is accepted, but one
// whose host disagrees about the table dimensions makes the constructor throw.
UIBuilder::UIBuilder(IPresetManager* presetManager, IMidiConfigManager* midiAssignmentManager, SmartComponent* root,
                     std::int32_t builderIndex)
    : mRoot(root), mPresetManager(presetManager), mMidiAssignmentManager(midiAssignmentManager),
      mAccessibilityLayers(std::make_unique<AccessibilityLayersManager>())
{
    ResetLayoutVariables();
    mContext.mRootComponent = root;
    mContext.mMidiConfigManager = midiAssignmentManager;
    mContext.mBuilderIndex = builderIndex;
    mContext.mParamControllerGenerator = this;
    mContext.mResourcesFolder = Velmora::Resources::GetInstance()->GetResourcesFolder();
    mContext.mParamIdLookup = [this](const std::string& context, const std::string& name, bool& flag) {
        return GetParamId(context, name, flag);
    };
    // "item_list(param)": the item names of the parameter that the lookup names.
    mContext.mParamItemNames = [this](const std::string& paramName) {
        bool flag = false;
        const auto paramId = static_cast<std::int32_t>(mContext.mParamIdLookup("with", paramName, flag));
        // This controller exists only to be asked for its items and is destroyed when the lambda
        // returns. Without a generator or a controller the list is empty.
        const std::unique_ptr<IParameterController> controller =
            mContext.mParamControllerGenerator != nullptr
                ? mContext.mParamControllerGenerator->CreateParamController(paramId, nullptr, nullptr)
                : nullptr;
        return controller != nullptr ? controller->GetItems() : std::vector<std::string>();
    };
    mContext.mStandaloneHost = juce::JUCEApplicationBase::isStandaloneApp();
    SetOptions(mOptions);
    // The plug-in side of the MIDI mapping must lay it out as 16 channels of 130 controllers.
    if (IMidiAssignmentManager* host = mMidiAssignmentManager != nullptr ? mMidiAssignmentManager->GetAssignmentHost()
                                                                         : nullptr;
        host != nullptr && !host->CheckMidiAssignmentSizes(kMidiConfigChannels, kMidiConfigControllersPerChannel))
        THROW_CEXCEPTION("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side");
    // Makes the root reachable by name like a built component. It also reserves the title, because
    // AddBuiltComponent refuses a name that is already in the table.
    mContext.mComponents["View Component"] = root;
    VelmoraImageManager::GetInstance()->InitSharedPath();
}

UIBuilder::~UIBuilder()
{
    // A waiting build must not outlive the builder it runs in.
    for (const juce::Component::SafePointer<SmartComponent>& container : mWaitingContainers)
        if (container != nullptr)
            WaitingBuilds::Set(*container, nullptr);
    // Actions first, while the tables that name them still exist.
    mAccessibilityLayers->ReleaseLayers(mContext);
    // The raw pointers go first: mLayouts and mContext.mActions refer to objects that
    // mOwnedActions destroys.
    mLayouts.clear();
    mContext.mActions.clear();
    mOwnedActions.clear();
}

// The options are bit flags: 2 turns on mStrictParamIds and 4 turns on mRecordUsedComponents, so 6
// turns on both. Both are derived anew on each call, so a bit that is left out switches its flag
// off. The whole value stays in mOptions.
void UIBuilder::SetOptions(std::int32_t options)
{
    mOptions = options;
    mContext.mStrictParamIds = (options & 2) != 0;
    mContext.mRecordUsedComponents = (options & 4) != 0;
}

// Returns false with mLastError set when the main file is missing or the build throws. If
// alternativeFile is given, it is built in place of mainFile, which still supplies the resource
// folders and the name of the component list. componentsElement replaces the document's own
// components section and is not used with an alternative file.
bool UIBuilder::BuildUI(const std::string& mainFile, const std::string& instrumentFolderName,
                        const std::string& alternativeFile, bool addResourceFolders, const Node* componentsElement)
{
    bool result = false;
    {
        ScopedTimer timer("UIBuilder::BuildUI", mTimingListener, LogLevel::Notice);
        mMainFile = mainFile;
        mInstrumentFolder = instrumentFolderName;
        std::error_code missing;
        // The overload with an error_code returns false for a path that cannot be examined and
        // does not throw. That matters here, outside the try block of BuildUIFromXML.
        if (!std::filesystem::is_regular_file(mainFile, missing))
        {
            mLastError = "[XML] File not existing " + mainFile;
            CLOG_AT("gui", LogLevel::Error, mLastError);
        }
        else
        {
            CLOG("gui", LogLevel::Notice, "[XML] Parse file ", mainFile);
            if (addResourceFolders)
            {
                auto* resources = Velmora::Resources::GetInstance();
                if (instrumentFolderName.empty())
                    resources->AddNewResourcesPath(stlutils::GetParentFolder(mainFile));
                else
                {
                    // Three levels up from the file: /a/b/c/main.xml gives the base /a, and the
                    // instrument folder Bass then gives /a/Bass/resources as the first path.
                    const std::string base = stlutils::GetParentFolder(
                        stlutils::GetParentFolder(stlutils::GetParentFolder(mainFile)));
                    const std::string first = base + "/" + instrumentFolderName + "/resources";
                    std::string dataParent;
                    const bool isData = Velmora::Resources::FindDataFolderParent(base, dataParent);
                    const std::string second = isData ? first
                                                      : stlutils::GetParentFolder(dataParent) + "/" +
                                                            instrumentFolderName + "/resources";
                    CLOG("init", LogLevel::Notice, "[BuildUI Slot] Tonarium : instrument_resources_path : ", second);
                    resources->AddNewResourcesPath(second);
                    resources->AddNewResourcesPath(first);
                }
            }
            // The resource folders are registered by now, so files that the build looks up through
            // Resources can be found in them.
            BeforeBuild();
            result = alternativeFile.empty() ? BuildUIFromXML(mainFile, componentsElement)
                                             : UIBuilder::BuildUIFromXML(alternativeFile, nullptr);
        }
        // These two steps also run after a failed build, so the list then holds the tags reached
        // before the error.
        WriteUsedComponents();
        ClearBuildDocuments();
    }
    return result;
}

// Containers may still be waiting for their children when this runs at the end of BuildUI. That is
// why ReadsOnlyLastingParts refuses children that use styles or templates: their nodes are gone by
// the time the children are built.
void UIBuilder::ClearBuildDocuments()
{
    // The style table points into these documents: it empties with them.
    mContext.mPredefinedStyles.clear();
    mStyleDocuments.clear();
    mMergedStyleDocuments.clear();
    mTemplateDocuments.clear();
}

// Builds one document from its constants to its actions, then runs the initialisation passes over
// the whole component table. Exceptions from the steps are caught here, logged and turned into
// false plus mLastError, so callers see no throw from them. What was built before the error is not
// rolled back.
bool UIBuilder::BuildUIFromXML(const std::string& file, const Node* componentsElement)
{
    bool result = true;
    mCurrentFile = file;
    try
    {
        std::unique_ptr<Document> parsed;
        std::string text = xml_tools::ReadWholeFile(std::filesystem::path(file));
        // With an empty text parsed stays null, and the build ends in the missing root error
        // below.
        if (!text.empty())
        {
            std::string sourceName = file;
            std::replace(sourceName.begin(), sourceName.end(), '\\', '/');
            parsed = std::make_unique<Document>(std::move(text), false, sourceName);
        }
        const Node* root = parsed != nullptr ? parsed->mRoot : nullptr;
        // A count that has changed means that a container still points at nodes of this document.
        // The ScopeExit then moves the document into mWaitingDocuments, also when an exception
        // leaves the block. Moving the unique_ptr does not move the nodes. The guard is declared
        // after parsed, so it runs before parsed is destroyed.
        const std::size_t deferredBefore = mDeferredCount;
        const Velmora::ScopeExit keepDocument([&] {
            if (mDeferredCount != deferredBefore && parsed != nullptr)
                mWaitingDocuments.push_back(std::move(parsed));
        });
        if (root != nullptr && root->type() != rapidxml::node_element)
            root = nullptr;
        if (root == nullptr)
        {
            CLOG_AT("gui", LogLevel::Error, " Error on opening XML document ", mMainFile);
            THROW_CEXCEPTION("Node (rootnode) required not defined ");
        }

        // Has to come before PrepareSkins, which skips skin files of another syntax version. A
        // root without the attribute counts as version 1, which leaves mDollarSyntax off; version
        // 2 and above turn it on.
        mContext.mSyntaxVersion = XMLUtils::GetOptionalAttributeWithMax<int>("syntax_version", root, nullptr, 1,
                                                                             INT_MAX);
        mContext.mDollarSyntax = mContext.mSyntaxVersion >= 2;

        PrepareSkins();
        // The &= operator evaluates its right side even after an earlier false, so a failed step
        // is remembered but the later ones still run. Only an exception ends the sequence.
        result &= BuildConstantsAndMacrosNode(FirstChild(root, "constants"), true);
        // The look and feel is a single shared instance, so secondary builders leave it as the
        // first one set it up.
        if (mContext.mBuilderIndex == 0)
            result &= BuildLookAndFeelNode(FirstChild(root, "lookandfeel"), true);
        result &= BuildResolutionsNode(FirstChild(root, "resolutions"));
        result &= BuildPredefinedStylesNode(FirstChild(root, "predefined-styles"));
        result &= BuildSharedComponentsNode(FirstChild(root, "sharedcomponents"));
        if (const Node* templates = FirstChild(root, "templates"))
            ReadComponentTemplates(templates, *this);

        {
            ScopedTimer timer("BuildComponentsNode", mTimingListener, LogLevel::Info);
            const Node* components = componentsElement != nullptr ? componentsElement : FirstChild(root, "components");
            if (components == nullptr)
                THROW_CEXCEPTION("Node (components) required not defined ");
            // Gives the attributes of the components element itself a PW and PH to refer to. A
            // size of zero is not written, so an earlier value stays. BuildComponentsNode sets
            // both again for the children.
            if (mRoot != nullptr && mRoot->getParentComponent() == nullptr)
            {
                if (mRoot->getWidth() != 0)
                    mContext.mDoubleConstants["PW"] = mRoot->getWidth();
                if (mRoot->getHeight() != 0)
                    mContext.mDoubleConstants["PH"] = mRoot->getHeight();
            }
            if (mRoot != nullptr && components->first_attribute() != nullptr)
                SmartComponent::GetSmartComponentAttribute(components, *mRoot, mContext);
            const std::string openGLBackground = XMLUtils::GetOptionalStringAttribute(
                mContext, "opengl-bg", components, mContext.GetPredefinedStyleNode(components), "");
            result &= BuildComponentsNode(components, mRoot, 0);
            // The background is looked up by name among the descendants, so this has to follow the
            // building of the children.
            SetOpenGLBackground(mRoot, mContext, openGLBackground);
        }
        // A caller that passes its own components element gets components only: the actions and
        // the placing of the message bar are both skipped.
        if (componentsElement == nullptr)
            if (const Node* actions = FirstChild(root, "actions"))
                result &= BuildActionsNode(actions);
        // Templates hold for one build only, which is another reason why children that use them
        // are not deferred.
        mContext.mComponentTemplates.clear();

        if (mHasMessageManager && componentsElement == nullptr)
        {
            // Without a "parent" attribute the bar goes under the root. A named parent has to
            // exist by now, so the bar is placed after the components are built.
            SmartComponent* parent = mMessageManagerParent.empty() ? mRoot : FindComponent(mMessageManagerParent);
            if (!mMessageManagerParent.empty() && parent == nullptr)
                THROW_CEXCEPTION("Couldn't find component " + mMessageManagerParent + " (parent of messagemanager)");
            if (parent != nullptr && mOwnedMessageManager != nullptr)
            {
                // From here the component tree owns the bar. mOwnedMessageManager is empty
                // afterwards, which tells the next BuildSharedComponentsNode that there is no
                // unplaced bar to destroy.
                SmartComponent* bar = mOwnedMessageManager.release();
                bar->setVisible(true);
                parent->addAndMakeVisible(bar);
                parent->AddNamedChild(bar);
                bar->UpdateAfterChildrenLoading();
            }
        }

        {
            ScopedTimer timer("InitAfterAllGUILoaded", mTimingListener, LogLevel::Info);
            // From a list: a part shown meanwhile adds components (and initialises its own).
            for (SmartComponent* component : BuiltComponents())
                component->InitAfterAllGUILoaded(mContext);
            // Actions are notified after the components, so their callbacks run when the
            // InitAfterAllGUILoaded pass is over.
            for (const auto& entry : mContext.mActions)
                if (entry.second != nullptr)
                    entry.second->onAllGUILoaded();
            // BuildActionsNode only read the layers; they are built here, when the components and
            // actions are in the tables.
            mAccessibilityLayers->BuildLayers(mContext);
            const auto* resources = Velmora::Resources::GetInstance();
            if (!resources->IsUiLibTestHost() && !resources->IsWrapperLibTestHost())
                FindToolbarComponents();
        }
        {
            ScopedTimer timer("InitAsynchronouslyAtTheEnd (not asynchronous for now)", mTimingListener, LogLevel::Info);
            for (SmartComponent* component : BuiltComponents())
                component->InitAsynchronouslyAtTheEnd();
        }
        ReportTimings();
    }
    catch (const std::exception& e)
    {
        // rapidxml reports this text when no name follows an opening bracket, as happens with one
        // closing tag too many. The hint is logged in addition to the general error below.
        if (std::string_view(e.what()) == "expected element name")
            CLOG_AT("gui", LogLevel::Error,
                    " Error parsing the XML document, you might have too many closing brackets ", mMainFile);
        mLastError = "[XML] Error on parse file " + RelativeToResources(mCurrentFile) + " : " + e.what();
        CLOG_AT("gui", LogLevel::Error, mLastError);
        result = false;
    }
    catch (...)
    {
        mLastError = "[XML] Error on parse file " + RelativeToResources(mCurrentFile);
        CLOG_AT("gui", LogLevel::Error, mLastError);
        result = false;
    }
    mCurrentFile.clear();
    return result;
}

// Shortens a path for messages. With the resources folder /res, /res/gui_xml/main.xml becomes
// gui_xml/main.xml, and /data/a.xml becomes ../data/a.xml. Backslashes are turned into slashes
// first so that both spellings compare equal.
std::string UIBuilder::RelativeToResources(const std::string& path) const
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string folder = mContext.mResourcesFolder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty())
        return text;
    // The comparison is purely textual: the disk is not read and links are not followed. The
    // result is empty when no relative form exists, for example between an absolute and a relative
    // path, and the full path is then returned.
    const std::filesystem::path relative = std::filesystem::path(text).lexically_normal().lexically_relative(
        std::filesystem::path(folder).lexically_normal());
    if (relative.empty())
        return text;
    return relative.generic_string();
}

void UIBuilder::ReportTimings()
{
    // Adds up microseconds and divides only for display, so rounding does not pile up: two tags of
    // 1,600 microseconds each are logged as 1 ms, but their sum as 3 ms.
    std::int64_t sum = 0;
    for (const auto* times : {&mComponentTimes, &mSharedComponentTimes})
        for (const auto& [name, micros] : *times)
        {
            CLOG("timing", LogLevel::Debug, "[", name, "] BuildUI Loading time : ", micros / 1000, " ms.");
            sum += micros;
        }
    CLOG("timing", LogLevel::Info, "[CONSTANTS] BuildUI Loading time : ", mConstantsTime / 1000, " ms.");
    CLOG("timing", LogLevel::Info, "[COMPONENTS+ACTIONS] BuildUI Loading time : ", sum / 1000, " ms.");
    CLOG("timing", LogLevel::Info,
         "[IMAGES] BuildUI Loading time : ", VelmoraImageManager::GetInstance()->GetLoadTime() / 1000, " ms.");
    CLOG("timing", LogLevel::Info, "[XML] Parse file OK. (", mContext.mComponents.size(), " Components)");
}

void UIBuilder::AddComponentTime(const std::string& tag, std::int64_t ticks)
{
    // Converts 100 ns ticks to microseconds, so 25,000 ticks add 2,500. Times of the same tag
    // accumulate over the components that use it.
    mComponentTimes[tag] += static_cast<std::int32_t>(ticks / 10);
}

void UIBuilder::WriteUsedComponents()
{
    // The list is written next to the main file: main.xml gives usedcomponents_main.csv in the
    // same folder. Each name is followed by a comma, the last one included. A failed write is only
    // logged and does not change the result of the build.
    if (!mContext.mRecordUsedComponents)
        return;
    const std::string path = stlutils::GetParentFolder(mMainFile) + "/usedcomponents_" +
                             stlutils::RemoveExtension(stlutils::GetFileName(mMainFile)) + ".csv";
    CLOG("description", LogLevel::Notice, "Record all used components on file ", path);
    std::string text;
    for (const std::string& name : mContext.mUsedComponentNames)
        text += name + ',';
    if (!WriteFileAtomically(path, text))
        CLOG("description", LogLevel::Error, "The used components are not written to ", path);
}

// May build parts of the UI in spite of being a lookup: a name that belongs to a deferred
// container makes that container build its children first. Returns nullptr when the name is
// unknown to both tables.
SmartComponent* UIBuilder::FindComponent(const std::string& name) const
{
    auto found = mContext.mComponents.find(name);
    if (found == mContext.mComponents.end())
    {
        const auto waiting = mWaitingNames.find(name);
        if (waiting == mWaitingNames.end())
            return nullptr;
        // The container that will make it builds what waits in it (and above it) now.
        for (juce::Component* c = waiting->second; c != nullptr; c = c->getParentComponent())
            if (WaitingBuilds::Has(*c))
                WaitingBuilds::Run(*c, false);
        // The build has added its components to mContext.mComponents, so the search is repeated.
        // The name can still be missing if that build failed, and the result is then nullptr.
        found = mContext.mComponents.find(name);
    }
    return found != mContext.mComponents.end() ? found->second : nullptr;
}

// Returns a copy of the table's pointers, so components may be added to the table while a caller
// walks the list. Null entries are left out; a builder made without a root has one under "View
// Component". The pointers own nothing, so the components must outlive the walk.
std::vector<SmartComponent*> UIBuilder::BuiltComponents() const
{
    std::vector<SmartComponent*> components;
    components.reserve(mContext.mComponents.size());
    for (const auto& entry : mContext.mComponents)
        if (entry.second != nullptr)
            components.push_back(entry.second);
    return components;
}

// Runs the builds of the containers that still exist, without waiting for them to be shown. The
// SafePointer reads as null once its container has been deleted, so those entries are skipped.
void UIBuilder::BuildWaitingParts()
{
    const auto containers = mWaitingContainers;
    for (const juce::Component::SafePointer<SmartComponent>& container : containers)
        if (container != nullptr)
            WaitingBuilds::Run(*container, false);
    mWaitingContainers.clear();
}

// A snapshot of what the description of a deferred container may refer to. The live constants
// change as the build moves on, PW and PH with each parent for instance, so the values have to be
// copied where the container stands.
struct UIBuilder::WaitingConstants
{
    StringConstants mStrings;
    ColourConstants mColours;
    DoubleConstants mDoubles;
    std::string mFile;
};

namespace
{
// Whether the children read only what outlives the build: no styles, templates, loops or included files.
bool ReadsOnlyLastingParts(const rapidxml::xml_node<char>* element)
{
    // Only the descendants are checked. The element's own attributes were already applied by
    // AddBuiltComponent, so they may use a predefined style.
    for (const auto* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(*child);
        if (tag == "for" || tag == "if" || tag == "array" || tag == "component" || tag == "xmlfile_component" ||
            tag == "template" || tag.find("template") != std::string_view::npos)
            return false;
        for (const auto* attribute = child->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute())
        {
            const std::string_view name = NameOf(*attribute);
            if (name == "predefined-style" || name == "template" || name == "component")
                return false;
        }
        // One unsuitable descendant, however deep, is enough for the container to be built at
        // once.
        if (!ReadsOnlyLastingParts(child))
            return false;
    }
    return true;
}
} // namespace

// Returns true when the children are left for later, and BuildComponentNode then skips them. A
// container is built at once if it is already visible, lacks build-when-shown="1" or needs parts
// that end with the build. Secondary builders do not defer, recording needs the tags to be
// visited, and mBuildingDeferred keeps a deferred build from deferring again inside itself.
bool UIBuilder::DeferChildren(const Node* element, SmartComponent* component, int depth)
{
    if (mBuildingDeferred || mContext.mRecordUsedComponents || mContext.mBuilderIndex != 0 ||
        OwnText(element, "build-when-shown") != "1" || WaitingBuilds::IsVisibleBelowTop(*component) ||
        !ReadsOnlyLastingParts(element))
        return false;
    // The names its children will take, so that a lookup of one builds them.
    std::vector<std::string> names;
    // A std::function, because a lambda held in auto could not call itself by name. Titles are
    // substituted with the constants as they stand now, and elements that their parent reads are
    // left out, since they do not become components.
    std::function<void(const Node*)> collect = [&](const Node* parent) {
        for (const Node* child = parent->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() != rapidxml::node_element || IsReadByParent(NameOf(*child)))
                continue;
            const std::string title = OwnText(child, "title");
            if (!title.empty())
                names.push_back(mContext.SubstituteConstants(title));
            // Goes on below children without a title too, such as a nested "components" group.
            // Names from all levels lead to the same container, because one run builds the whole
            // subtree.
            collect(child);
        }
    };
    collect(element);
    auto constants = std::make_shared<WaitingConstants>();
    constants->mStrings = mContext.mStringConstants;
    constants->mColours = mContext.mColourConstants;
    constants->mDoubles = mContext.mDoubleConstants;
    constants->mFile = mCurrentFile;
    for (std::string& name : names)
        mWaitingNames.emplace(std::move(name), component);
    // Tells BuildUIFromXML to keep the parsed document, because the callback below holds a pointer
    // to one of its nodes.
    ++mDeferredCount;
    // The callback holds plain pointers to the builder, the node and the container. The builder's
    // destructor removes pending callbacks, and the shared_ptr keeps the snapshot alive for as
    // long as the callback exists.
    WaitingBuilds::Set(*component, [this, element, component, depth, constants] {
        BuildDeferredChildren(element, component, depth, *constants);
    });
    mWaitingContainers.emplace_back(component);
    return true;
}

// Does for one container what BuildUIFromXML does for the whole document: build the children, lay
// them out and run both initialisation passes. A std::exception during building is logged and not
// passed on, since the caller may be a plain name lookup.
void UIBuilder::BuildDeferredChildren(const Node* element, SmartComponent* component, int depth,
                                      const WaitingConstants& constants)
{
    // The constants as they stood where the children are described, and the container at its described size,
    // as the build places children; then laid out at its own size again.
    StringConstants strings = constants.mStrings;
    ColourConstants colours = constants.mColours;
    DoubleConstants doubles = constants.mDoubles;
    std::string file = constants.mFile;
    // After these swaps the context holds the snapshot and the locals hold the live values. The
    // second set of swaps puts the live values back, so changes that the children make to the
    // constants are dropped with the locals. The swaps work on copies because the snapshot is
    // const.
    std::swap(strings, mContext.mStringConstants);
    std::swap(colours, mContext.mColourConstants);
    std::swap(doubles, mContext.mDoubleConstants);
    std::swap(file, mCurrentFile);
    const juce::Rectangle<int> shown = component->getBounds();
    const juce::Component::SafePointer<SmartComponent> container(component);
    std::vector<SmartComponent*> built;
    // AddBuiltComponent appends each new component to this list, so that the passes below reach
    // the new ones only. The pointer refers to a local variable and must be null again before the
    // function returns.
    mBuiltNow = &built;
    mBuildingDeferred = true;
    const std::int64_t start = Ticks();
    try
    {
        component->setSize(component->mDescriptionBounds.getWidth(), component->mDescriptionBounds.getHeight());
        ResetLayoutVariables();
        BuildComponentsNode(element, component, depth + 1);
    }
    catch (const std::exception& e)
    {
        // Children made before the failure stay in the tree and in built, so they are still
        // initialised below.
        CLOG_AT("gui", LogLevel::Error, "[XML] The children of ", component->GetNameUtf8(),
                " could not be built: ", e.what());
    }
    mBuildingDeferred = false;
    mBuiltNow = nullptr;
    std::swap(strings, mContext.mStringConstants);
    std::swap(colours, mContext.mColourConstants);
    std::swap(doubles, mContext.mDoubleConstants);
    std::swap(file, mCurrentFile);
    // These names are now answered by mContext.mComponents. Dropping the entries also keeps
    // FindComponent from coming back to this container for them.
    for (auto entry = mWaitingNames.begin(); entry != mWaitingNames.end();)
        entry = entry->second == component ? mWaitingNames.erase(entry) : std::next(entry);
    // Building may have deleted the container, in which case nothing below may touch it.
    if (container == nullptr)
        return;
    // JUCE calls resized() only when the size really changes. If the bounds are already right, it
    // is called directly so that the new children are still laid out.
    if (component->getBounds() != shown)
        component->setBounds(shown);
    else
        component->resized();
    // Two separate loops, as in the main build: the second pass starts only when the first is over
    // for all the new components.
    for (SmartComponent* made : built)
        made->InitAfterAllGUILoaded(mContext);
    for (SmartComponent* made : built)
        made->InitAsynchronouslyAtTheEnd();
    // The values the host set while they waited.
    for (SmartComponent* made : built)
        if (auto* view = dynamic_cast<IViewControlled*>(made))
        {
            // Updates a view once for each parameter, however many entries share it: the ids 7,
            // -1, 3, 7 become 3 and 7. unique removes only neighbouring duplicates, so the list is
            // sorted first.
            std::vector<std::int32_t> ids;
            for (const ParamControllerEntry& entry : view->GetEntries())
                if (entry.mParamId != -1)
                    ids.push_back(entry.mParamId);
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            for (const std::int32_t id : ids)
                view->UpdateViewFromModel(id);
        }
    for (SmartComponent* made : built)
        AttachDebugTool(*made);
    // Dividing ticks by 10,000 gives milliseconds, so 35,000 ticks are logged as 3 ms.
    CLOG("timing", LogLevel::Info, "[", component->GetNameUtf8(), "] built when shown: ", (Ticks() - start) / 10000,
         " ms.");
    component->repaint();
}

ISmartComponentListener* UIBuilder::FindAction(const std::string& name) const
{
    const auto found = mContext.mActions.find(name);
    return found != mContext.mActions.end() ? found->second : nullptr;
}

void UIBuilder::FindToolbarComponents()
{
    // The generic lambda takes the wanted type from the member passed in, so one body serves
    // members of different types. A member already set is kept, and a component of another type
    // leaves it null. The lookup goes through FindComponent and can therefore build a waiting
    // container.
    const auto find = [this](auto*& pointer, const char* name) {
        if (pointer == nullptr)
            pointer = dynamic_cast<std::remove_reference_t<decltype(*pointer)>*>(FindComponent(name));
    };
    find(mToolbarPreset, "ToolbarPreset");
    find(mSearchBar, "searchbar");
    find(mAllSoundsButton, "All Sounds Button");
    find(mLibraryButton, "Toolbar_Preset_Lib");
    find(mTagsList, "Tags List");
}

bool UIBuilder::BuildCustomSharedComponent(const Node*)
{
    // Accepts whatever element it is given, so with this version an unknown shared component does
    // not reach the "Node not existing" error in BuildSharedComponent.
    return true;
}

SmartComponent* UIBuilder::CreateCustomComponentWithChildren(const Node*, const std::string&, bool& buildChildren)
{
    // The flag is an output and is set even though no component is made, so the caller does not
    // read a stale value.
    buildChildren = true;
    return nullptr;
}

SmartComponent* UIBuilder::CreateCustomComponent(const Node*, const std::string&)
{
    return nullptr;
}

// The name must begin with a decimal number: "12" gives 12, and text without a leading number
// makes std::stoi throw. "-1" becomes 4294967295, which the cast in the constructor's item lambda
// turns back into -1.
std::uint32_t UIBuilder::GetParamId(const std::string&, const std::string& name, bool&)
{
    return static_cast<std::uint32_t>(std::stoi(name));
}

// Hands the text back twice, in out and as the return value.
std::string UIBuilder::GetProductName(std::string& out)
{
    out = std::string(ProductInfo::kProductName) + " " + ProductInfo::kVersion;
    return out;
}

bool UIBuilder::BuildLookAndFeelNode(const Node* element, bool)
{
    // The element is null when the document has no such section, and the call is made all the
    // same.
    return ALookAndFeel::GetInstance()->InitFromXMLWithDefaults(element, mContext);
}

ISmartComponentListener* UIBuilder::CreateCustomAction(const Node*, const std::string&)
{
    return nullptr;
}

// ---- Shared components ----

void UIBuilder::ResetTooltips()
{
    // The borrowed pointers in the context are cleared before their objects go. The text manager
    // was given a raw pointer to mTooltip, so the tooltip is destroyed last.
    mContext.mTextTooltipManager = nullptr;
    mContext.mParamTooltipManager = nullptr;
    mTextTooltipManager.reset();
    mParamTooltipManager.reset();
    mTooltip.reset();
}

bool UIBuilder::BuildSharedComponentsNode(const Node* element)
{
    // The clean-up below runs even when the document has no shared components, so nothing from an
    // earlier build remains in these members. It has to come before the elements are read, because
    // they fill the same members again.
    ScopedTimer timer("UIBuilder::BuildSharedComponentsNode", mTimingListener, LogLevel::Info);
    mHasMessageManager = false;
    mMessageManagerParent.clear();
    mColorSelector.reset();
    // The memories of an earlier build go; their listeners are told.
    mContext.mSampleMemories.clear();
    ResetTooltips();
    // The toolbar components of an earlier build are looked up again.
    mToolbarPreset = nullptr;
    mSearchBar = nullptr;
    mAllSoundsButton = nullptr;
    mLibraryButton = nullptr;
    mTagsList = nullptr;
    // A bar never placed goes with its entry; a placed one belongs to the component tree.
    if (mOwnedMessageManager != nullptr)
    {
        // The entry is erased only if it still points to this bar. The table would otherwise keep
        // a pointer to the object destroyed below.
        const auto entry = mContext.mComponents.find(MessageManager::kName);
        if (entry != mContext.mComponents.end() && entry->second == mOwnedMessageManager.get())
            mContext.mComponents.erase(entry);
        if (mContext.mMessageManager == mOwnedMessageManager.get())
            mContext.mMessageManager = nullptr;
        mOwnedMessageManager.reset();
    }
    if (element != nullptr)
        UIBuilderUtils::BuildArrayNode(
            element, mContext, [this](const Node* child) { BuildSharedComponent(child); }, 0);
    return true;
}

void UIBuilder::BuildSharedComponent(const Node* element)
{
    const std::string name(NameOf(*element));
    if (mContext.mRecordUsedComponents)
        mContext.mUsedComponentNames.insert(name);
    const std::int64_t start = Ticks();
    if (name == "text_tooltip")
    {
        // Replaces the text manager of an earlier "messagemanager"; its bubble goes after it.
        mTextTooltipManager.reset();
        mTooltip = std::make_unique<Tooltip>();
        mTextTooltipManager = std::make_unique<TextTooltipManager>(mTooltip.get());
        mContext.mTextTooltipManager = mTextTooltipManager.get();
    }
    else if (name == "messagemanager")
    {
        // A second "messagemanager" ends here too, because the first one creates a text tooltip
        // manager.
        if (mTextTooltipManager != nullptr)
            THROW_CEXCEPTION("Can't have both \"text_tooltip\" and \"messagemanager\".");
        mHasMessageManager = true;
        std::unique_ptr<MessageManager> bar(MessageManager::Create(element, MessageManager::kName, mContext));
        // The bar draws at the GUI's scale before it joins the tree.
        if (mRoot != nullptr)
            if (ScaleContext* scale = mRoot->FindScaleContext())
                bar->SetScaleContext(scale);
        bar->mSlotView = mContext.mSlotView;
        // The context and both tooltip managers borrow the bar through raw pointers.
        // mOwnedMessageManager owns it until BuildUIFromXML places it in the tree.
        mContext.mMessageManager = bar.get();
        // The newest bar answers the name, never one an earlier build made.
        mContext.mComponents[MessageManager::kName] = bar.get();
        mOwnedMessageManager = std::move(bar);
        if (XMLUtils::FindAttribute("parent", element, nullptr) != nullptr)
            mMessageManagerParent = OwnText(element, "parent");
        mParamTooltipManager = std::make_unique<ParamTooltipManager>(mContext.mMessageManager);
        mContext.mParamTooltipManager = mParamTooltipManager.get();
        mTextTooltipManager = std::make_unique<TextTooltipManager>(mContext.mMessageManager);
        mContext.mTextTooltipManager = mTextTooltipManager.get();
    }
    else if (name == "predef-xml-file")
        BuildPredefXmlFileNode(element);
    else if (name == "predefined-style")
        AddPredefinedStyle(element);
    else if (name == "template-xml-file")
        BuildTemplateXmlFileNode(element);
    else if (name == "color_selector")
    {
        mColorSelector = std::make_unique<ColorSelector>();
        mColorSelector->AddColour(0xFFFF0000u, "MyColor");
        mColorSelector->SetCurrentIndex(0);
        mColorSelector->Open();
    }
    else if (name == "multi_sample_memory")
        mContext.mSampleMemories.push_back(MultiSampleMemory::Create(element, mContext));
    else if (name == "swappable_sample_memory")
        mContext.mSampleMemories.push_back(SwappableSampleMemory::Create(element, mContext));
    else if (name == "dialog_midi_assign")
    {
        // Accepted; its object joins with the widgets that make it.
    }
    else if (!BuildCustomSharedComponent(element))
        THROW_CEXCEPTION("sharedcomponent - Node not existing " + name);
    // Kept in microseconds, like the times that AddComponentTime collects, so that ReportTimings
    // can add both tables together.
    mSharedComponentTimes[name] += static_cast<std::int32_t>((Ticks() - start) / 10);
}

MultiSampleMemory* UIBuilder::GetSampleMemory(const Node* element)
{
    // The index may come from the element or from its predefined style and is required in one of
    // them. The memories belong to the current build, as BuildSharedComponentsNode empties their
    // list, so the pointer should not be kept across a rebuild.
    const Node* style = mContext.GetPredefinedStyleNode(element);
    const int index = XMLUtils::GetRequiredAttributeWithMax<int>("memory-index", element, style,
                                                                 mContext.mDoubleConstants, "", INT_MAX);
    return mContext.FindSampleMemory(index);
}

// ---- Components ----

bool UIBuilder::BuildComponentsNode(const Node* element, SmartComponent* parent, int depth)
{
    auto& constants = mContext.mDoubleConstants;
    const auto setParentSize = [&constants, parent] {
        if (parent == nullptr)
            return;
        // PW and PH are the width and height of the parent, for use in the size expressions of its
        // children. Without a parent they keep their previous values.
        constants["PW"] = parent->getWidth();
        constants["PH"] = parent->getHeight();
    };
    setParentSize();
    UIBuilderUtils::BuildArrayNode(
        element, mContext,
        [&](const Node* child) {
            const std::string_view name = NameOf(*child);
            // A nested "components" element only groups: its children go to the same parent at the
            // same depth.
            if (name == "components")
                BuildComponentsNode(child, parent, depth);
            else if (name != "params")
                BuildComponentNode(child, parent, depth);
            // The child has set PW and PH to its own size while building its children, so they are
            // put back before the next sibling is read.
            setParentSize();
            if (parent == nullptr || parent->GetLastNamedChild().empty())
                return;
            if (const SmartComponent* previous = parent->FindChild(parent->GetLastNamedChild(), false))
            {
                const juce::Rectangle<int> bounds = previous->getBounds();
                // Lets the next sibling be placed relative to the one before it. A previous
                // component at x = 10 with a width of 100 gives PXB = 10, PXE = 110 and PXC = 60;
                // the PY names do the same vertically. Set after the child is finished, because
                // its own children write the same names.
                constants["PXB"] = bounds.getX();
                constants["PXE"] = bounds.getRight();
                constants["PXC"] = bounds.getCentreX();
                constants["PYB"] = bounds.getY();
                constants["PYE"] = bounds.getBottom();
                constants["PYC"] = bounds.getCentreY();
            }
        },
        UIBuilderUtils::kDefineDoubles | UIBuilderUtils::kTimeTitled);
    return true;
}

void UIBuilder::BuildComponentNode(const Node* element, SmartComponent* parent, int depth)
{
    std::string tag(NameOf(*element));
    // Resolved before the checks below, so that a generic element is recorded and treated under
    // its real tag.
    ResolveGenericTag(element, tag);
    if (mContext.mRecordUsedComponents)
        mContext.mUsedComponentNames.insert(tag);
    if (IsReadByParent(tag))
        return;
    if (tag == "xmlfile_component")
    {
        BuildXMLFileComponentNode(parent, depth, element);
        return;
    }

    const std::int64_t start = Ticks();
    const auto* titleAttribute = XMLUtils::FindAttribute("title", element, nullptr);
    if (titleAttribute == nullptr)
        THROW_CEXCEPTION(tag + ": Attribute (title) required not defined. Parent: " +
                         (parent != nullptr ? parent->GetNameUtf8() : std::string()));
    // Substituted before the component is created, so elements repeated with different constants
    // can get different names.
    const std::string title = mContext.SubstituteConstants(std::string(ValueOf(*titleAttribute)));
    // CreateComponent may turn this off, and the children are then not built here.
    bool buildChildren = true;
    SmartComponent* component = CreateComponent(element, tag, title, buildChildren);
    if (component == nullptr)
        THROW_CEXCEPTION("[XML] " + Spaces(depth) + "(" + std::to_string(depth) + ") Node not existing " + tag +
                         " title = " + title);
    // Attached and given its attributes before the children are built, because they read their
    // parent's size through PW and PH.
    AddBuiltComponent(parent, component, element);
    // The clock stops here and starts again after the children, so the time booked for a tag does
    // not include that of its descendants.
    AddComponentTime(tag, Ticks() - start);
    // Only plain smartcomponent containers can wait. That includes generic elements that were
    // resolved to this tag.
    const bool waits = buildChildren && tag == "smartcomponent" && DeferChildren(element, component, depth);
    if (buildChildren && !waits && !BuildComponentsNode(element, component, depth + 1))
        THROW_CEXCEPTION("[XML] Error to build children of node " + tag + " title = " + title);
    const std::int64_t beforeUpdate = Ticks();
    component->UpdateAfterChildrenLoading();
    AddComponentTime(tag, Ticks() - beforeUpdate);
}

void UIBuilder::ResolveGenericTag(const Node* element, std::string& tag)
{
    if (tag != "component")
        return;
    // The real tag may come from the element or from its predefined style. component="knob" gives
    // the tag knob, a missing attribute gives smartcomponent, and an empty one is refused.
    const Node* style = mContext.GetPredefinedStyleNode(element);
    tag = XMLUtils::GetOptionalStringAttribute(mContext, "component", element, style, "smartcomponent");
    if (tag.empty())
        THROW_CEXCEPTION("Use of generic component tag <component/> but \" component\" attribute is left empty.");
}

void UIBuilder::AddBuiltComponent(SmartComponent* parent, SmartComponent* component, const Node* element)
{
    // Takes ownership at once, so the component is freed if something throws before it is handed
    // to the parent. The caller must not delete it, whatever happens.
    std::unique_ptr<SmartComponent> owned(component);
    const std::string name = component->GetNameUtf8();
    if (parent != nullptr)
    {
        component->setVisible(true);
        parent->addAndMakeVisible(component);
        // The scale is taken from the parent before the attributes are applied, so the component
        // must already be in the tree.
        component->SetScaleContextFromParent();
    }
    ResetLayoutVariables();
    SmartComponent::GetSmartComponentAttribute(element, *component, mContext);
    if (parent != nullptr)
    {
        // From here the parent owns the component, and the pointer is read back through the
        // parent's own lookup by name.
        parent->AddNamedChild(owned.release());
        component = parent->FindChild(name, false);
    }
    // Names are unique across the whole UI and not just within one parent, because FindComponent
    // and the actions use this single table. emplace leaves the earlier entry untouched when the
    // name is taken.
    if (!mContext.mComponents.emplace(name, component).second)
        THROW_CEXCEPTION("Component " + name + " already found.");
    if (mBuiltNow != nullptr)
        mBuiltNow->push_back(component);
    if (mTextTooltipManager != nullptr && !component->mTooltipText.empty())
        mTextTooltipManager->Watch(*component, component);
    // Without a parent nothing owns the component; the table keeps it for the build only.
    if (owned != nullptr)
        mUnparented.push_back(std::move(owned));
}

void UIBuilder::BuildXMLFileComponentNode(SmartComponent* parent, int depth, const Node* element)
{
    const std::string title = XMLUtils::GetRequiredStringAttribute(mContext, "title", element, nullptr, "");
    // Text and comments inside the element are tolerated; only child elements are refused.
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            THROW_CEXCEPTION("XML File component " + title + " Should not have children");
    const std::string timerName = "XML File component " + title;
    ScopedTimer timer(timerName.c_str(), mTimingListener, LogLevel::Info);
    const std::string file = XMLUtils::GetRequiredStringAttribute(mContext, "filename", element, nullptr, "");
    // A secondary builder does not read these two files. It puts an empty component with the same
    // title under the parent, which is not entered in mContext.mComponents and so cannot be found
    // through FindComponent.
    if (mContext.mBuilderIndex != 0 &&
        (file == "gui_xml/gui-tuto-instrument-view-generated.xml" || file == "gui_xml/gui-macro-generated.xml"))
    {
        if (parent != nullptr)
            parent->AddNamedChild(new SmartComponent(title));
        return;
    }
    CLOG("gui", LogLevel::Info, "Read xmlfilecomponent ", file);
    ParseIncludedFile(file, [&](const Node* root) { BuildXMLFileComponentContent(root, parent, depth, title, file); });
}

void UIBuilder::BuildXMLFileComponentContent(const Node* root, SmartComponent* parent, int depth,
                                             const std::string& title, const std::string& file)
{
    BuildConstantsAndMacrosNode(root->first_node("constants"), false);
    const Node* styles = root->first_node("predefined-styles");
    BuildPredefinedStylesNode(styles);
    const Node* templates = root->first_node("templates");
    if (templates != nullptr)
        ReadComponentTemplates(templates, *this);
    if (const Node* components = root->first_node("components"))
    {
        // With attributes, the components element becomes a container of its own, named after the
        // title, and carries those attributes. Without them, the children go directly into the
        // parent and the title names no component.
        if (components->first_attribute() != nullptr)
        {
            auto* wrapper = new SmartComponent(title);
            // AddBuiltComponent takes over the ownership of the wrapper, so the raw new needs no
            // matching delete.
            AddBuiltComponent(parent, wrapper, components);
            BuildComponentsNode(components, wrapper, depth);
            wrapper->UpdateAfterChildrenLoading();
        }
        else
            BuildComponentsNode(components, parent, depth);
    }
    // The styles of an included file hold only for its own components, so they are taken out again
    // when these are built.
    if (styles != nullptr)
        RemovePredefinedStyles(styles);
    if (const Node* actions = root->first_node("actions"))
    {
        // In a secondary builder the components of a generated file are built, but its actions are
        // not.
        if (mContext.mBuilderIndex != 0 && IsGeneratedFile(file))
        {
            if (parent != nullptr)
                parent->AddNamedChild(new SmartComponent(title));
            return;
        }
        BuildActionsNode(actions);
    }
    if (templates != nullptr)
        for (const Node* child = templates->first_node("template"); child != nullptr;
             child = child->next_sibling("template"))
        {
            // Templates are stored under the part of the id before the first colon, so "knob:base"
            // is erased as "knob". Without a colon, find returns npos and substr keeps the whole
            // id.
            const std::string id = XMLUtils::GetRequiredStringAttribute(mContext, "id", child, nullptr, "");
            mContext.mComponentTemplates.erase(id.substr(0, id.find(':')));
        }
}

SmartComponent* UIBuilder::GetWidgetFromAttribute(const rapidxml::xml_attribute<char>* attribute,
                                                  const std::string& attributeName, const std::string& label,
                                                  bool required)
{
    if (attribute == nullptr)
    {
        // A missing attribute is an error only when required is set. An attribute that names an
        // unknown widget throws in both cases.
        if (required)
            THROW_CEXCEPTION("Attribute (" + attributeName + ") required not defined");
        return nullptr;
    }
    const std::string name = mContext.SubstituteConstants(std::string(ValueOf(*attribute)));
    // This lookup can build a waiting container, so actions may refer to widgets whose children
    // have been deferred.
    SmartComponent* component = FindComponent(name);
    if (component == nullptr)
        THROW_CEXCEPTION("Widget (" + name + ") not found on node " + label);
    return component;
}

// ---- Actions ----

bool UIBuilder::BuildActionsNode(const Node* element)
{
    mLayouts.clear();
    UIBuilderUtils::BuildArrayNode(
        element, mContext,
        [this](const Node* child) {
            const std::string name(NameOf(*child));
            if (name == "actions")
            {
                // A nested group is read in place and booked under the tags inside it, not under
                // its own.
                BuildActionsNode(child);
                return;
            }
            if (mContext.mRecordUsedComponents)
                mContext.mUsedComponentNames.insert(name);
            const std::int64_t start = Ticks();
            if (name == "connect")
                Connect(child);
            else if (name == "multi_connect")
                MultiConnect(child);
            else
            {
                const std::string title = XMLUtils::GetOptionalStringAttribute(mContext, "title", child, nullptr,
                                                                               std::string());
                CLOG("gui", LogLevel::Notice, "[XML] Add actions ", name, " (", title, ")");
                if (TagKey(name) == TagKey("accessibilitylayer"))
                {
                    // Only reads the layer; BuildUIFromXML has the layers built once the
                    // components are initialised.
                    mAccessibilityLayers->ReadLayer(child, title, mContext, std::string(), 0);
                    return;
                }
                // Held until the builder owns it, so a refused title frees it.
                std::unique_ptr<ISmartComponentListener> action(CreateAction(child, name, title));
                if (action == nullptr && name != "tuto_action")
                    THROW_CEXCEPTION("Actions - Node not existing " + name + " title = " + title);
                // A "tuto_action" that makes nothing is skipped.
                if (action != nullptr)
                    AddAction(std::move(action), name, title);
            }
            AddComponentTime(name, Ticks() - start);
        },
        UIBuilderUtils::kDefineDoubles);
    return true;
}

void UIBuilder::AddAction(std::unique_ptr<ISmartComponentListener> action, const std::string& tag,
                          const std::string& title)
{
    // Actions and components share one set of names, although they live in two tables. A second
    // action with the same title is refused as well, and that includes a second action without
    // one.
    if (mContext.mComponents.count(title) != 0)
        THROW_CEXCEPTION("Name already used for component " + title + ".");
    if (!mContext.mActions.emplace(title, action.get()).second)
        THROW_CEXCEPTION("ComponentListener " + title + " already found.");
    // Both checks throw while the local pointer still owns the action, so a refused action is
    // freed and leaves no entry behind. From here mOwnedActions owns it, and the other tables only
    // point to it.
    mOwnedActions.push_back(std::move(action));
    // Layouts are also collected in a list of their own. The pointers in it are borrowed and valid
    // only as long as mOwnedActions holds the actions.
    if (TagKey(tag) == TagKey("layout") || TagKey(tag) == TagKey("animated-layout"))
        if (auto* layout = dynamic_cast<Layout*>(mOwnedActions.back().get()))
            mLayouts.push_back(layout);
    if (tag == "tuto_action")
        if (auto* tutorials = dynamic_cast<TutorialAction*>(mOwnedActions.back().get()))
            mTutorialAction = tutorials;
}

void UIBuilder::Connect(const Node* element)
{
    // The targets object gives the connecting code access to this build's context and lives only
    // for this one element.
    BuildContextTargets targets(mContext);
    ConnectElement(targets, element);
}

void UIBuilder::MultiConnect(const Node* element)
{
    BuildContextTargets targets(mContext);
    MultiConnectElement(targets, element);
}
} // namespace JuceVelmoraLib::DeclarativeUI
