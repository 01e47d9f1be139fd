/*
 * Stores parameter values of interface views as small XML preset files and applies such files
 * again, with factory presets listed apart from user ones. Create reads the layout into targets,
 * which are ordered lists of views or bare parameters. Loading and saving first flatten a target,
 * or all of them, into mCollected, and a file addresses a parameter by its position there, so the
 * order of collection is part of the file format. A preset index counts through the factory list
 * and then the user list. mLastError holds the code that GetErrorText turns into a message.
 */
#include "jucevelmoralib/src/widgets/curves/LocalPresetManager.h"

#include "basictools/AtomicFile.h"
#include "basictools/Base64.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/ScopeExit.h"
#include "basictools/XmlPrinter.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "platform/KnownFolders.h"
#include "generated/ProductInfo.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <system_error>

#include <unistd.h>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;
namespace fs = std::filesystem;

namespace
{
const char* const kCategory = "Local Preset Manager";

// Built from the pointer and the length, so the result does not depend on a zero byte after the
// name.
std::string NameOf(const Node* node)
{
    return std::string(node->name(), node->name_size());
}

// Null means the attribute is absent, while an empty string means it is there without text;
// callers treat the two differently.
const char* AttributeText(const Node* node, const char* name)
{
    const auto* a = node->first_attribute(name);
    return a != nullptr ? a->value() : nullptr;
}

bool IsDataParam(IParameterController& controller)
{
    return controller.HasDataDefault();
}

// A copy of the data the parameter holds now, empty when it is not a data parameter. Its size
// matters as much as its content: LoadSteps and SetTargetPresetName cut or pad new data to this
// length before they write it.
std::string CurrentBytes(IParameterController& controller)
{
    std::size_t length = 0;
    const void* data = controller.HasDataDefault() ? controller.GetData(length) : nullptr;
    return data != nullptr ? std::string(static_cast<const char*>(data), length) : std::string();
}

// The longest leading decimal number of the text; 0 when there is none. Locale-free.
double LeadingDouble(const std::string& text)
{
    // std::from_chars takes neither leading blanks nor a plus sign, so both are skipped by hand: "
    // +0.5" gives 0.5. On a text without a number, or one out of range, it leaves value untouched,
    // which is how the 0.0 comes back.
    double value = 0.0;
    const char* begin = text.data();
    while (begin < text.data() + text.size() && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin < text.data() + text.size() && *begin == '+')
        ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

// A path value that is absolute or climbs would reach outside the samples folder.
bool IsSafeRelativePath(const std::string& path)
{
    // An empty path passes, which SavePreset relies on: it writes an empty value for a sample that
    // lies outside the samples folder.
    if (!path.empty() && path.front() == '/')
        return false;
    // Only a whole piece equal to ".." refuses the path: "kit/../x.wav" is refused while
    // "kit/a..b.wav" passes. The split knows just the forward slash, so LoadSteps turns
    // backslashes round before it calls this.
    for (const std::string& piece : stlutils::Split(path, "/", false))
        if (piece == "..")
            return false;
    return true;
}

// The leading decimal integer of the text (white space and a sign allowed), held far beyond any list
// length instead of wrapping; 0 when the text has none.
long long LeadingIndex(const std::string& text)
{
    size_t i = text.find_first_not_of(" \t\n\r");
    if (i == std::string::npos)
        return 0;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    long long value = 0;
    // The limit is applied at each digit, so the next step multiplies at most 2^40 by ten and
    // stays far inside 64 bits. " -12x" gives -12, and a run of thirty nines stays at 2^40, which
    // no list position or parameter count will match.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1LL << 40);
    return negative ? -value : value;
}

// Decodes group by group: a bad group, or a text that ends inside one, stops the decoding and keeps the
// bytes of the complete groups before it.
bool DecodeGroups(const std::string& text, std::string& bytes)
{
    bytes.clear();
    // Four characters make one group of up to three bytes. "QUJDRA" yields "ABC" from its first
    // group, then finds two characters left and returns false with those three bytes kept. An
    // empty text succeeds with no bytes.
    for (size_t i = 0; i < text.size(); i += 4)
    {
        std::vector<uint8_t> group;
        if (text.size() - i < 4 || !Velmora::DecodeBase64(text.substr(i, 4), group))
            return false;
        bytes.append(group.begin(), group.end());
    }
    return true;
}

// Names with a leading dot are kept out of the lists, both as preset files and as subfolders.
bool IsHiddenTemporary(const std::string& name)
{
    return !name.empty() && name.front() == '.';
}
} // namespace

// Everything is gathered into local lists first, because the base class takes the complete list of
// parameter ids in its constructor. Targets and nameIds run in parallel: entry t of one belongs to
// entry t of the other. Layout mistakes such as an unknown parameter, or a "controlled" node with
// both or neither of its two attributes, throw before a manager exists.
std::unique_ptr<LocalPresetManager> LocalPresetManager::Create(const Node* element, const std::string& name,
                                                               SShared& context, IPresetManager* presets)
{
    std::vector<Target> targets;
    std::vector<std::int32_t> nameIds;
    std::vector<std::int32_t> allIds;
    auto resolve = [&](const std::string& parameter) {
        const std::int32_t id = ResolveParamId(name, context, parameter, false);
        // An unknown name would bind no parameter, and -1 addresses the current entry of a view.
        if (id == -1)
            THROW_CEXCEPTION(name + ": unknown parameter " + parameter);
        return id;
    };
    // The target keeps the view itself and not its ids, so a later save or load reads the entries
    // the view has at that moment. The ids it has now go to allIds, since InitParamIdsFromTarget
    // drops any parameter the manager does not hold.
    auto addView = [&](Target& target, IViewControlled* view) {
        target.push_back({view, -1});
        for (const ParamControllerEntry& entry : view->GetEntries())
            allIds.push_back(entry.mParamId);
    };
    // Walks the component first and then its children in their order. That walk fixes the
    // positions in mCollected, so reordering child components changes which parameter the ids in
    // existing preset files refer to. A std::function is used because the lambda calls itself.
    std::function<void(Target&, juce::Component*)> addTree = [&](Target& target, juce::Component* component) {
        if (auto* view = dynamic_cast<IViewControlled*>(component))
            addView(target, view);
        for (int i = 0; i < component->getNumChildComponents(); ++i)
            addTree(target, component->getChildComponent(i));
    };
    UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const Node* block) {
            if (NameOf(block) != "controlled-block")
                return;
            targets.emplace_back();
            // The reference stays valid through the inner pass because that pass adds entries to
            // this target but never a new target to the vector.
            Target& target = targets.back();
            const std::string nameParam = XMLUtils::GetOptionalStringAttribute(context, "preset-name-param", block,
                                                                               nullptr, "");
            if (!nameParam.empty())
            {
                nameIds.push_back(resolve(nameParam));
                allIds.push_back(nameIds.back());
            }
            else
                nameIds.push_back(-1);
            UIBuilderUtils::BuildArrayNode(
                block, context,
                [&](const Node* controlled) {
                    if (NameOf(controlled) != "controlled")
                        return;
                    const char* componentName = AttributeText(controlled, "name");
                    const char* param = AttributeText(controlled, "param");
                    if (componentName != nullptr && param != nullptr)
                        THROW_CEXCEPTION(name + ": " + "controlled" + " can't have both 'name' and 'param' attribute.");
                    if (componentName == nullptr && param == nullptr)
                        THROW_CEXCEPTION(name + ": " + "controlled" + " requires either 'name' or 'param' attribute.");
                    // A bare parameter is stored with a null view; CollectTargetParams tells the
                    // two kinds of entry apart by that.
                    if (param != nullptr)
                    {
                        const std::int32_t id = resolve(context.SubstituteConstants(param));
                        allIds.push_back(id);
                        target.push_back({nullptr, id});
                        return;
                    }
                    const std::string title = context.SubstituteConstants(componentName);
                    const bool recursive = XMLUtils::GetOptionalBoolAttribute("recursive", controlled, nullptr, false,
                                                                              context.mDoubleConstants);
                    // Components are looked up before actions, and a component of that title ends
                    // the search even when it is no controlled view. A title found in neither map
                    // adds nothing and raises no error.
                    if (const auto found = context.mComponents.find(title);
                        found != context.mComponents.end() && found->second != nullptr)
                    {
                        if (recursive)
                            addTree(target, found->second);
                        else if (auto* view = dynamic_cast<IViewControlled*>(found->second))
                            addView(target, view);
                    }
                    else if (const auto action = context.mActions.find(title);
                             action != context.mActions.end() && action->second != nullptr)
                    {
                        if (auto* view = dynamic_cast<IViewControlled*>(action->second))
                            addView(target, view);
                    }
                },
                0);
        },
        0);

    // Holds the ids of all targets together with the name parameters, so that GetParamController
    // can reach each of them later.
    auto manager = std::make_unique<LocalPresetManager>(name, context.mParamControllerGenerator, allIds, presets);
    manager->mTargets = std::move(targets);
    manager->mPresetNameParamIds = std::move(nameIds);
    manager->mTargetPresetNames.assign(manager->mTargets.size(), std::string());
    // Must be set before SetPresetFolder, which scans the folders at once and compares file
    // extensions with it.
    manager->mExtension = XMLUtils::GetRequiredStringAttribute(context, "extension", element, nullptr, name);
    const bool pathShared = XMLUtils::GetOptionalBoolAttribute("path_shared", element, nullptr, false);
    const std::string path = XMLUtils::GetRequiredStringAttribute(context, "path", element, nullptr, name);
    const std::string instrument = presets != nullptr
                                       ? presets->GetInstrumentDisplayName(static_cast<unsigned>(context.mBuilderIndex))
                                       : "";
    manager->SetPresetFolder(context.mResourcesFolder, path, pathShared, instrument);
    auto flag = [&](const char* attribute) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, element, nullptr, false, context.mDoubleConstants);
    };
    manager->mShowSubfolders = flag("show-subfolders");
    manager->mSaveOnlyShownTargets = flag("save-only-shown-targets");
    manager->mSaveAllTargets = flag("save-all-targets");
    manager->mHistoryDescription = XMLUtils::GetOptionalStringAttribute(context, "history-description", element,
                                                                        nullptr, "");
    manager->mReverseUndo = flag("reverse-undo");
    manager->mVerboseSave = flag("verbose-save");
    // The handler attribute may occur more than once, and each occurrence may list several
    // component names separated by commas. A component that is not a GuiHandler stops the build
    // with an exception.
    for (auto* a = element->first_attribute("handler"); a != nullptr; a = a->next_attribute("handler"))
    {
        for (const std::string& item :
             stlutils::Split(context.SubstituteConstants(std::string(a->value(), a->value_size())), ",", false))
        {
            SmartComponent* component = context.GetRequiredComponent(item, "Local Preset Manager",
                                                                     "Must be a GuiHandler.");
            auto* handler = dynamic_cast<GuiHandler*>(component);
            if (handler == nullptr)
                THROW_CEXCEPTION("[Local Preset Manager] Mandatory component " + item +
                                 " has wrong type. Must be a GuiHandler.");
            manager->AddHandler(handler);
        }
    }
    if (const char* prioritary = AttributeText(element, "prioritary-param"))
        manager->mPrioritaryParam = LeadingInteger(prioritary);
    // Empty without a samples manager.
    manager->mSamplesFolder = context.mSamplesFolder;
    return manager;
}

LocalPresetManager::LocalPresetManager(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<std::int32_t>& paramIds, IPresetManager* presets)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name), mPresetManager(presets)
{
    // Writing and removing go through these two function members, so the file access can be
    // exchanged without touching SavePreset or RemovePreset.
    mWriteFile = [](const std::string& path, const std::string& bytes) { return WriteFileAtomically(path, bytes); };
    mRemoveFile = [](const std::string& path) {
        std::error_code error;
        // fs::remove returns false without an error when there was no file, so true here means
        // that a file really went away.
        return fs::remove(path, error) && !error;
    };
    RegisterSignal<void(std::int32_t)>("LocalPresetLoading", &mLoadingSignal);
    // Steps back through factory and user presets as one ring: with five presets, index 0 goes to
    // 4.
    RegisterSlot<void()>("LoadPrevious", [this] {
        const size_t count = GetPresetCount();
        LoadPreset(mCurrentPreset == 0 ? count - 1 : mCurrentPreset - 1, mCurrentTarget);
    });
    RegisterSlot<void()>("LoadNext", [this] {
        const size_t count = GetPresetCount();
        // Guards the modulo below against a division by zero when both lists are empty. With five
        // presets, index 4 goes to 0.
        if (count > 0)
            LoadPreset((mCurrentPreset + 1) % count, mCurrentTarget);
    });
    RegisterSlot<void(std::int32_t)>("LoadIdx", [this](std::int32_t n) {
        // An index outside the list is ignored, and mLastError stays as it was.
        if (n >= 0 && static_cast<size_t>(n) < GetPresetCount())
            LoadPreset(static_cast<size_t>(n), mCurrentTarget);
    });
}

LocalPresetManager::~LocalPresetManager()
{
    DisconnectAll();
}

// Links both ways: the handler can reach the manager, and the manager can report name changes. The
// manager keeps a plain pointer and does not own the handler, and a handler added to a second
// manager points to that one from then on.
void LocalPresetManager::AddHandler(GuiHandler* handler)
{
    handler->mManager = this;
    mHandlers.push_back(handler);
}

// Settles the "Factory" and "User" folders and fills the lists. With pathShared the base is the
// shared folder plus the instrument name, so instruments with different names keep separate
// presets; otherwise it is the "resources" folder beside or above the given one's last part. Needs
// mExtension to be set.
void LocalPresetManager::SetPresetFolder(const std::string& resourcesFolder, const std::string& path, bool pathShared,
                                         const std::string& instrumentName)
{
    if (path.empty())
        THROW_CEXCEPTION("Local Preset Manager : The preset path is empty.");
    if (pathShared)
        mPresetFolder = fs::path(Velmora::Resources::GetInstance()->GetSharedFolder()) / instrumentName / path;
    else
        mPresetFolder = fs::path(stlutils::GetParentFolder(resourcesFolder)) / "resources" / path;
    // Failures to create a folder are not examined here; what counts is whether the user folder
    // exists and takes files, which is tested once below.
    std::error_code error;
    fs::create_directories(mPresetFolder, error);
    mFactoryFolder = mPresetFolder / "Factory";
    fs::create_directory(mFactoryFolder, error);
    mUserFolder = mPresetFolder / "User";
    fs::create_directory(mUserFolder, error);
    if (!fs::is_directory(mUserFolder, error) || ::access(mUserFolder.c_str(), W_OK) != 0)
    {
        // A bundle installed for every user cannot hold the user's presets.
        const fs::path fallback = fs::path(platform::ProgramDataFolder()) / "Velmora" / ProductInfo::kProductName /
                                  path / "User";
        CLOG(kCategory, LogLevel::Warning, " The preset folder ", mUserFolder.string(),
             " is not writable, user presets go to ", fallback.string());
        // From here on mUserFolder is the fallback, so scanning, saving and removing all follow
        // it. The factory folder stays where it was.
        mUserFolder = fallback;
        fs::create_directories(mUserFolder, error);
    }
    RefreshPresetLists();
}

// Appends names without their extension, so "Bass.xyz" in a folder "Lead" becomes "Lead/Bass" when
// the extension is "xyz" and the prefix "Lead". GetPresetPathFromIdx rebuilds the path from
// exactly this form. The error code overloads make an unreadable folder end the scan instead of
// throwing.
void LocalPresetManager::ScanPresetFolder(const fs::path& folder, std::vector<std::string>& list,
                                          const std::string& prefix) const
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const fs::path& file = it->path();
        const std::string fileName = file.filename().string();
        if (IsHiddenTemporary(fileName) || !it->is_regular_file(error) || file.extension().string() != "." + mExtension)
            continue;
        list.push_back(prefix.empty() ? file.stem().string() : prefix + "/" + file.stem().string());
    }
}

// Presets of the folder itself come first, then those of its direct subfolders, sorted apart from
// them. The order is that of std::string, so capitals come before small letters: "Zed" stands
// ahead of "bass".
void LocalPresetManager::FillList(const fs::path& folder, std::vector<std::string>& list, bool moveDefault) const
{
    ScanPresetFolder(folder, list, "");
    std::sort(list.begin(), list.end());
    if (moveDefault)
    {
        const auto found = std::find(list.begin(), list.end(), "Default");
        if (found != list.end())
        {
            // The erase invalidates the iterator, so the name is inserted again as a fresh string
            // and not moved through it.
            list.erase(found);
            list.insert(list.begin(), "Default");
        }
    }
    if (!mShowSubfolders)
        return;
    // Remembers where the subfolder entries start, so that the second sort leaves the first part
    // and a leading "Default" in place. Names from one subfolder share a prefix and therefore end
    // up next to each other.
    const size_t first = list.size();
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error) && !IsHiddenTemporary(it->path().filename().string()))
            ScanPresetFolder(it->path(), list, it->path().filename().string());
    std::sort(list.begin() + static_cast<std::ptrdiff_t>(first), list.end());
}

// Rebuilds both lists from the disk, so preset indices taken before this call may afterwards mean
// another preset. Without a factory folder both lists stay empty, the user list included.
void LocalPresetManager::RefreshPresetLists()
{
    mFactoryPresets.clear();
    mUserPresets.clear();
    std::error_code error;
    if (!fs::exists(mFactoryFolder, error))
        return;
    FillList(mFactoryFolder, mFactoryPresets, true);
    if (fs::exists(mUserFolder, error))
        FillList(mUserFolder, mUserPresets, false);
}

// Gives the display name. With three factory presets, index 4 is the second user preset, and when
// subfolders are shown "Lead/Bass" is returned as "Bass". The folder part is therefore lost, and
// the result is not enough to find the file again.
std::string LocalPresetManager::GetPresetNameFromIdx(size_t index)
{
    if (index >= GetPresetCount())
    {
        CLOG(kCategory, LogLevel::Error, " Preset idx out of bounds.");
        mLastError = kFileNotFound;
        return {};
    }
    const std::string& name = index < mFactoryPresets.size() ? mFactoryPresets[index]
                                                             : mUserPresets[index - mFactoryPresets.size()];
    const size_t slash = name.find('/');
    return mShowSubfolders && slash != std::string::npos ? name.substr(slash + 1) : name;
}

std::string LocalPresetManager::GetPresetPathFromIdx(size_t index)
{
    if (index >= GetPresetCount())
    {
        CLOG(kCategory, LogLevel::Error, " Preset idx out of bounds.");
        mLastError = kFileNotFound;
        return {};
    }
    const bool factory = index < mFactoryPresets.size();
    const std::string& name = factory ? mFactoryPresets[index] : mUserPresets[index - mFactoryPresets.size()];
    const fs::path path = (factory ? mFactoryFolder : mUserFolder) / (name + "." + mExtension);
    std::error_code error;
    // The lists may be older than the disk. A listed file that has since vanished gives an empty
    // path and kCorrupted, not a path that fails later.
    if (!fs::is_regular_file(path, error))
    {
        mLastError = kCorrupted;
        return {};
    }
    return path.string();
}

// Fills mCollected, the list whose positions serve as parameter ids in the files. Loading and
// saving must both come through here, since only the same collection and the same filter give the
// same positions. The target index must be valid even when mSaveAllTargets makes the list span all
// targets.
bool LocalPresetManager::InitParamIdsFromTarget(size_t targetIndex)
{
    if (targetIndex >= mTargets.size())
    {
        CLOG(kCategory, LogLevel::Error, " Trying to set param ids from an out of bounds target");
        mLastError = kLoadSave;
        return false;
    }
    mCollected.clear();
    for (size_t t = 0; t < mTargets.size(); ++t)
        if (mSaveAllTargets || t == targetIndex)
            for (const TargetEntry& entry : mTargets[t])
                CollectTargetParams(entry);
    // Filtering happens after the collection, so positions count only the parameters that remain:
    // if the second of three is dropped, the third gets position 1.
    std::erase_if(mCollected, [this](const CollectedParam& p) {
        // A view rebound since the build may show a parameter this manager does not hold.
        const auto& held = GetEntries();
        if (p.mParamId == -1 || std::none_of(held.begin(), held.end(), [&](const ParamControllerEntry& e) {
                return e.mParamId == p.mParamId && e.mController != nullptr;
            }))
            return true;
        IParameterController& controller = GetParamController(p.mParamId);
        return !(controller.AffectsPreset() || controller.IsAudioSamplePath());
    });
    return true;
}

// Adds the parameters of one entry in order. A hidden view's parameters are still added, merely
// marked as not shown, so that hiding a view does not shift the positions of the others.
void LocalPresetManager::CollectTargetParams(const TargetEntry& entry)
{
    if (entry.mView == nullptr)
    {
        mCollected.push_back({entry.mParamId, true});
        return;
    }
    bool shown = true;
    if (mSaveOnlyShownTargets)
    {
        SmartComponent* owner = entry.mView->GetOwner();
        // A view without an owner component counts as hidden when only shown targets are saved.
        shown = owner != nullptr && owner->isShowing();
    }
    const auto& entries = entry.mView->GetEntries();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The index is counted within each view, so several views can each send one entry to the
        // front, the later view ahead. With index 1 and the views (a0, a1) and (b0, b1), the list
        // becomes b1, a1, a0, b0.
        if (static_cast<int>(i) == mPrioritaryParam)
            mCollected.insert(mCollected.begin(), {entries[i].mParamId, shown});
        else
            mCollected.push_back({entries[i].mParamId, shown});
    }
}

// The nodes of rapidxml point into the text they were parsed from, so the caller supplies document
// and buffer and must keep both while it reads the returned root.
Node* LocalPresetManager::OpenPreset(const std::string& path, rapidxml::xml_document<char>& document,
                                     std::string& buffer)
{
    // mLastError is left alone here, so the reason GetPresetPathFromIdx recorded for its empty
    // path reaches the user.
    if (path.empty())
    {
        CLOG(kCategory, LogLevel::Error, " OpenPreset : specified path is empty.");
        return nullptr;
    }
    Node* root = nullptr;
    try
    {
        root = xml_tools::LoadRootNode(path, document, buffer);
    }
    catch (const std::exception& e)
    {
        // A parse or read failure arrives as an exception and is turned into the same null result
        // as a missing root.
        CLOG(kCategory, LogLevel::Error, " ", e.what());
        root = nullptr;
    }
    if (root == nullptr)
    {
        CLOG(kCategory, LogLevel::Error, " Error on opening XML file (", path, ")");
        mLastError = kCannotOpen;
    }
    return root;
}

// Compares the announced number with the param nodes present, which catches a file that lost or
// gained some. nb-params="3" with two param nodes is refused as corrupted. A number that cannot be
// read counts as 0 and matches only a file without param nodes.
bool LocalPresetManager::IsPresetValid(const Node* root, int& count)
{
    const Node* size = root->first_node("size");
    if (size == nullptr)
    {
        CLOG(kCategory, LogLevel::Error, " Invalid preset : no size node found.");
        mLastError = kCorrupted;
        return false;
    }
    const char* text = AttributeText(size, "nb-params");
    if (text == nullptr)
    {
        CLOG(kCategory, LogLevel::Error, " Invalid preset : invalid size node format.");
        mLastError = kCorrupted;
        return false;
    }
    const long long announced = LeadingIndex(text);
    int params = 0;
    for (const Node* p = root->first_node("param"); p != nullptr; p = p->next_sibling("param"))
        ++params;
    count = params;
    if (params != announced)
    {
        CLOG(kCategory, LogLevel::Error,
             " Invalid preset : inconsistent nb of param between size node and param nodes.");
        mLastError = kCorrupted;
        return false;
    }
    return true;
}

// The answer comes from the flag inside the file, not from the folder it lies in. A file without
// the flag counts as a user preset, and so does one with an unknown flag, which is also logged.
bool LocalPresetManager::IsFactory(const Node* root)
{
    const Node* protection = root->first_node("protection");
    const char* flag = protection != nullptr ? AttributeText(protection, "flag") : nullptr;
    if (flag == nullptr)
        return false;
    const std::string text(flag);
    if (text == "Factory")
        return true;
    if (text != "User")
        CLOG(kCategory, LogLevel::Error, " Unkonwn protection flag. Set to User by default");
    return false;
}

// Wraps LoadSteps with the busy mark, the loading signal (1 at the start, 0 at the end) and the
// error code, and turns exceptions into a false result. A call that arrives while a load is
// running is refused at once and leaves mLastError unchanged.
bool LocalPresetManager::LoadPreset(size_t presetIndex, size_t targetIndex)
{
    if (mBusy)
        return false;
    if (mPresetManager != nullptr)
        mPresetManager->SetSpareFlag(true); // the preset manager's local-preset-loading flag
    mBusy = true;
    bool loaded = false;
    // Every end of the load, an exception included: signal 0, not busy, the flag lowered.
    const Velmora::ScopeExit end([this, &loaded] {
        mCollected.clear();
        try
        {
            // After a failed load the busy mark falls before signal 0, so a listener may start
            // another load from that signal. After a successful one it is still up, and such a
            // load would be refused.
            if (!loaded)
                mBusy = false;
            mLoadingSignal(0);
        }
        catch (const std::exception& e)
        {
            CLOG(kCategory, LogLevel::Error, " ", e.what());
        }
        mBusy = false;
        if (mPresetManager != nullptr)
            mPresetManager->SetSpareFlag(false);
    });
    try
    {
        mLoadingSignal(1);
        mLastError = kNoError;
        loaded = LoadSteps(presetIndex, targetIndex);
    }
    catch (const std::exception& e)
    {
        CLOG(kCategory, LogLevel::Error, " Error while loading preset: ", e.what());
        // A code set by the step that failed is more exact than the general one and is kept.
        if (mLastError == kNoError)
            mLastError = kLoadSave;
        loaded = false;
    }
    return loaded;
}

// Reads and checks the whole file first and writes parameters only afterwards, so a refused file
// changes nothing. mCollected must be filled before the values are examined, because their ids are
// positions in it.
bool LocalPresetManager::LoadSteps(size_t presetIndex, size_t targetIndex)
{
    if (!InitParamIdsFromTarget(targetIndex))
        return false;
    const std::string path = GetPresetPathFromIdx(presetIndex);
    rapidxml::xml_document<char> document;
    std::string buffer;
    const Node* root = OpenPreset(path, document, buffer);
    int count = 0;
    if (root == nullptr || !IsPresetValid(root, count))
        return false;

    struct Value
    {
        // Position in mCollected: the "id" attribute, or the place of the node in the file when
        // there is none.
        long long index;
        std::string text;
    };
    std::vector<Value> values;
    int position = 0;
    for (const Node* p = root->first_node("param"); p != nullptr && position < count;
         p = p->next_sibling("param"), ++position)
    {
        const char* value = AttributeText(p, "value");
        if (value == nullptr)
            return false;
        long long index = position;
        if (const char* id = AttributeText(p, "id"))
            index = LeadingIndex(id);
        values.push_back({index, value});
    }
    // Path values are checked before anything is written: one that leaves the samples folder refuses the file.
    for (size_t i = 0; i < values.size(); ++i)
    {
        const long long index = values[i].index;
        // Ids beyond the collected list are skipped rather than refused, so a file with more
        // parameters than the target has still loads the ones that fit.
        if (index < 0 || static_cast<size_t>(index) >= mCollected.size())
            continue;
        IParameterController& controller = GetParamController(mCollected[static_cast<size_t>(index)].mParamId);
        if (!IsDataParam(controller) || !controller.IsAudioSamplePath())
            continue;
        std::string text = values[i].text;
        // Makes "kit\kick.wav" the same as "kit/kick.wav", and lets the check below see a ".."
        // that was written with backslashes.
        std::replace(text.begin(), text.end(), '\\', '/');
        values[i].text = text;
        if (!IsSafeRelativePath(text))
        {
            CLOG(kCategory, LogLevel::Error, " Error while reading preset (bad path for param index ", i, ")");
            mLastError = kCorrupted;
            return false;
        }
    }

    // The undo system of the preset manager is preferred; the generator's is the substitute.
    IUndoSystem* undo = mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
    if (undo == nullptr && GetGenerator() != nullptr)
        undo = GetGenerator()->GetUndoSystem();
    // Opened only after all checks, so a refused file starts no transaction. With no history
    // description, loading the preset "Bass" is labelled "Load Bass".
    const ScopedUndoTransaction transaction(undo,
                                            (mHistoryDescription.empty() ? std::string("Load") : mHistoryDescription) +
                                                " " + GetPresetNameFromIdx(presetIndex),
                                            mReverseUndo, false);
    // Written in file order: if two nodes carry the same id, the later value is the one that
    // stays.
    for (size_t i = 0; i < values.size(); ++i)
    {
        const long long index = values[i].index;
        if (index < 0 || static_cast<size_t>(index) >= mCollected.size())
            continue;
        const std::int32_t id = mCollected[static_cast<size_t>(index)].mParamId;
        IParameterController& controller = GetParamController(id);
        const std::string& text = values[i].text;
        if (!IsDataParam(controller))
        {
            SetValueOf(id, static_cast<float>(LeadingDouble(text)), true);
            continue;
        }
        if (controller.IsAudioSamplePath())
        {
            // Puts back the folder that SavePreset stripped. An empty text stays empty, as
            // otherwise the parameter would hold the bare samples folder.
            std::string path = text.empty() ? text : mSamplesFolder + text;
            if (path.size() > 256)
                path.resize(256);
            SetDataOf(id, path.data(), path.size(), true);
            continue;
        }
        std::string bytes;
        // Damaged data is logged but does not stop the load; the bytes decoded so far are used.
        if (!DecodeGroups(text, bytes))
            CLOG(kCategory, LogLevel::Error, " Error while reading preset (bad data for param index ", i, " - name ",
                 controller.GetName(), ")");
        // Keeps the size the parameter already has: three decoded bytes for an eight-byte
        // parameter are followed by five zeros, and longer data is cut.
        bytes.resize(CurrentBytes(controller).size(), '\0');
        SetDataOf(id, bytes.data(), bytes.size(), true);
    }
    for (size_t k = std::min(values.size(), mCollected.size()); k < mCollected.size(); ++k)
    {
        IParameterController& controller = GetParamController(mCollected[k].mParamId);
        if (!IsDataParam(controller))
            SetValueOf(mCollected[k].mParamId, controller.GetDefaultValue(), true);
    }
    mCollected.clear();
    SetTargetPresetName(targetIndex, GetPresetNameFromIdx(presetIndex));
    mCurrentTarget = targetIndex;
    mCurrentPreset = presetIndex;
    return true;
}

// Turns a name such as "Bass" or "Lead/Bass" into a file path below the user folder, or returns an
// empty path with kInvalidName. The name must not be empty, which SavePreset checks beforehand.
fs::path LocalPresetManager::UserFileOf(const std::string& name)
{
    const std::vector<std::string> pieces = stlutils::Split(name, "/", true);
    bool valid = !pieces.empty() && pieces.size() <= 2 && name.front() != '/';
    // A piece that sanitizing would alter is refused, not silently renamed, so the preset is
    // stored under the name the user typed or not at all.
    for (const std::string& piece : pieces)
        valid = valid && !piece.empty() && SanitizePathComponent(piece) == piece;
    std::error_code error;
    if (valid && pieces.size() == 2)
    {
        const fs::path folder = mUserFolder / pieces[0];
        // The subfolder must already exist. symlink_status does not follow links, so a link to a
        // folder is refused as well.
        valid = fs::is_directory(fs::symlink_status(folder, error)) && !error;
    }
    if (!valid)
    {
        CLOG(kCategory, LogLevel::Error, " Invalid preset name ", name);
        mLastError = kInvalidName;
        return {};
    }
    fs::path file = mUserFolder;
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        file /= pieces[i];
    return file / (pieces.back() + "." + mExtension);
}

// Runs through name checks, building the XML in memory, and only then the write, so a failure
// while reading parameters leaves an existing file untouched. With refuseExisting false, a preset
// of the same name is replaced.
bool LocalPresetManager::SavePreset(const std::string& name, size_t targetIndex, bool refuseExisting)
{
    mLastError = kNoError;
    if (name.empty())
    {
        mLastError = kInvalidName;
        return false;
    }
    if (!InitParamIdsFromTarget(targetIndex))
    {
        // Replaces the general code that InitParamIdsFromTarget has just set.
        mLastError = kCannotCreate;
        return false;
    }
    std::error_code error;
    // Comes before UserFileOf, which looks for a subfolder inside the user folder.
    fs::create_directories(mUserFolder, error);
    const fs::path file = UserFileOf(name);
    if (file.empty())
    {
        mCollected.clear();
        return false;
    }
    if (refuseExisting && fs::exists(file, error))
    {
        mCollected.clear();
        mLastError = kAlreadyExisting;
        return false;
    }
    const std::string path = file.string();
    std::string bytes;
    try
    {
        xml_tools::Document document;
        Node* root = xml_tools::CreateRootNode(&document);
        Node* protection = xml_tools::AppendNode(document, "protection", root);
        xml_tools::AppendAttribute(document, protection, "flag", "User");
        // Counts with the same test the loop below uses to skip entries; IsPresetValid refuses a
        // file in which the two differ.
        const auto shown = std::count_if(mCollected.begin(), mCollected.end(),
                                         [](const CollectedParam& p) { return p.mShown; });
        Node* size = xml_tools::AppendNode(document, "size", root);
        xml_tools::AppendAttribute(document, size, "nb-params", std::to_string(shown));
        for (size_t i = 0; i < mCollected.size(); ++i)
        {
            if (!mCollected[i].mShown)
                continue;
            IParameterController& controller = GetParamController(mCollected[i].mParamId);
            Node* element = xml_tools::AppendNode(document, "param", root);
            const bool data = IsDataParam(controller);
            // These extra attributes are for people reading the file: loading takes only "id" and
            // "value" from a param node.
            if (mVerboseSave)
            {
                xml_tools::AppendAttribute(document, element, "param-name", controller.GetName());
                if (!data)
                {
                    std::string mapped;
                    if (controller.IsDiscrete())
                    {
                        const std::vector<std::string> items = controller.GetItems();
                        const int index = controller.GetItemIndex();
                        if (index >= 0 && static_cast<size_t>(index) < items.size())
                            mapped = items[static_cast<size_t>(index)];
                    }
                    else
                        mapped = XMLUtils::FixedText(controller.GetMapper().NormalizedToMapped(controller.GetValue()));
                    xml_tools::AppendAttribute(document, element, "mapped-value", mapped);
                }
            }
            // The id is the position in mCollected, not the number of nodes written. With three
            // parameters of which the second is hidden, the file holds the ids 0 and 2 and
            // announces two.
            xml_tools::AppendAttribute(document, element, "id", std::to_string(i));
            std::string value;
            if (data && controller.IsAudioSamplePath())
            {
                const std::string text = controller.GetDataAsText();
                // Stores sample paths relative to the samples folder: with "/smp/" as the folder,
                // "/smp/kit/kick.wav" becomes "kit/kick.wav". A path outside the folder, or an
                // unknown folder, leaves the value empty.
                if (!mSamplesFolder.empty() && text.size() >= mSamplesFolder.size() &&
                    text.compare(0, mSamplesFolder.size(), mSamplesFolder) == 0)
                    value = text.substr(mSamplesFolder.size());
            }
            else if (data)
            {
                const std::string current = CurrentBytes(controller);
                value = juce::Base64::toBase64(current.data(), current.size()).toStdString();
            }
            else
                value = XMLUtils::FixedText(controller.GetValue());
            xml_tools::AppendAttribute(document, element, "value", value);
        }
        xml_tools::PrintNode(bytes, document, 0);
    }
    catch (const std::exception& e)
    {
        mCollected.clear();
        const std::string what = e.what();
        CLOG(kCategory, LogLevel::Error, "[XML] Error on write preset file ", path, what.empty() ? "" : " : ", what);
        mLastError = kCannotWrite;
        return false;
    }
    mCollected.clear();
    // A folder in the file's place, or a folder that takes no file, cannot be opened for writing.
    const bool inTheWay = fs::exists(file, error) && !fs::is_regular_file(file, error);
    // Tested apart from the write so that the user gets kCannotCreate for a place that takes no
    // file and kCannotWrite for a write that fails.
    if (inTheWay || !fs::is_directory(file.parent_path(), error) || ::access(file.parent_path().c_str(), W_OK) != 0)
    {
        CLOG_AT(kCategory, LogLevel::Error, " Failed to save preset ", path);
        mLastError = kCannotCreate;
        return false;
    }
    if (!mWriteFile(path, bytes))
    {
        CLOG(kCategory, LogLevel::Error, "[XML] Error on write preset file ", path);
        mLastError = kCannotWrite;
        return false;
    }
    // The lists are read again before the name is announced, so a handler told of the new name
    // finds the preset in them.
    RefreshPresetLists();
    SetTargetPresetName(targetIndex, name);
    return true;
}

// Opens the file before deleting it, because the protection flag is stored inside. A file that
// cannot be parsed is therefore not removed.
bool LocalPresetManager::RemovePreset(size_t presetIndex)
{
    mLastError = kNoError;
    const std::string path = GetPresetPathFromIdx(presetIndex);
    rapidxml::xml_document<char> document;
    std::string buffer;
    const Node* root = OpenPreset(path, document, buffer);
    if (root == nullptr)
        return false;
    if (IsFactory(root))
    {
        mLastError = kFactoryRemoval;
        return false;
    }
    // The file as the resource lookup finds it; an absolute path stays as it is.
    std::string folder;
    if (!Velmora::Resources::GetInstance()->FindFile(path, folder, false))
        return false;
    const std::string located = folder.empty() ? path : (fs::path(folder) / path).string();
    const bool removed = mRemoveFile(located);
    // Done whether or not the removal worked, so the lists match the disk in both cases.
    RefreshPresetLists();
    // A file that could not be deleted is reported, not answered as removed: the user would take the preset
    // for gone while it stays listed.
    if (!removed)
    {
        CLOG(kCategory, LogLevel::Error, " Failed to remove preset ", path);
        mLastError = kCannotWrite;
        return false;
    }
    return true;
}

// An unknown code gives an empty text.
std::string LocalPresetManager::ErrorText(int code)
{
    switch (code)
    {
    case kNoError: return "No error.";
    case kLoadSave: return "Could not load/save parameters.";
    case kFileNotFound: return "File not found.";
    case kCannotOpen: return "Could not open file.";
    case kCorrupted: return "Corrupted file.";
    case kCannotRead: return "Could not read file.";
    case kAlreadyExisting: return "Preset already existing. Please choose another name.";
    case kCannotCreate: return "Could not create file.";
    case kInvalidName: return "Invalid file name.";
    case kCannotWrite: return "Could not write in file.";
    case kFactoryRemoval: return "Removing factory presets is not allowed.";
    default: return {};
    }
}

std::string LocalPresetManager::GetErrorText() const
{
    return ErrorText(mLastError);
}

// Records the name for the target and, if the target has a name parameter, writes it there too. An
// index out of range is ignored.
void LocalPresetManager::SetTargetPresetName(size_t targetIndex, const std::string& name)
{
    if (targetIndex >= mTargets.size())
        return;
    mTargetPresetNames[targetIndex] = name;
    const std::int32_t id = targetIndex < mPresetNameParamIds.size() ? mPresetNameParamIds[targetIndex] : -1;
    if (id == -1)
        return;
    std::string bytes = name;
    // The parameter's data keeps its length: a shorter name is filled up with zero bytes and a
    // longer one is cut. UpdateViewFromModel drops the zeros when it reads the name back.
    bytes.resize(CurrentBytes(GetParamController(id)).size(), '\0');
    SetDataOf(id, bytes.data(), bytes.size(), false);
}

// Follows changes of a name parameter made from elsewhere: takes the name out of the model, stores
// it for the target and passes it to the handlers.
void LocalPresetManager::UpdateViewFromModel(std::int32_t paramId)
{
    // -1 also marks a target without a name parameter in mPresetNameParamIds, so letting it
    // through would match such a target and look up a parameter that does not exist.
    if (mHandlers.empty() || paramId == -1)
        return;
    try
    {
        for (size_t t = 0; t < mPresetNameParamIds.size(); ++t)
        {
            if (mPresetNameParamIds[t] != paramId)
                continue;
            IParameterController& controller = GetParamController(paramId);
            // A data parameter's bytes, up to the first zero byte.
            std::string name = IsDataParam(controller) ? controller.GetDataAsText() : controller.GetValueText();
            // When there is no zero byte, find returns npos and substr keeps the whole text.
            name = name.substr(0, name.find('\0'));
            if (t < mTargetPresetNames.size())
                mTargetPresetNames[t] = name;
            for (GuiHandler* handler : mHandlers)
                handler->OnTargetPresetNameChanged(t, name);
            return;
        }
    }
    catch (const std::exception& e)
    {
        CLOG(kCategory, LogLevel::Error, " ", e.what());
    }
}
} // namespace JuceVelmoraLib
