/*
 * Turns an actions XML file into live action objects for one slot. LoadActionsFile prepares a
 * Loader with name lookups and a constants context, loads the root node, reads the constants, and
 * walks the elements. Parse hands each element to Dispatch, which creates the matching action; an
 * include element goes through Include back into Parse, one level deeper. All levels share the
 * same Loader, so constants, base folder and results accumulate across files. Constants are read
 * before the elements of their file, because the actions evaluate attributes against that context.
 */
#include "wrapperlib/src/actions/ActionsLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/ActionFileConstants.h"
#include "wrapperlib/src/Params/CustomablePresetParam.h"
#include "wrapperlib/src/Params/DiscreteParamSwapper.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/actions/LocalPresetReseter.h"
#include "wrapperlib/src/actions/ModMatrixManager.h"
#include "wrapperlib/src/actions/ParamForcer.h"
#include "wrapperlib/src/actions/ParamInfoModifier.h"
#include "wrapperlib/src/actions/ParamReseter.h"
#include "wrapperlib/src/actions/ParamSplitter.h"
#include "wrapperlib/src/actions/XMLDataLoader.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace WrapperLib
{
namespace
{
// The structural errors of an actions file name the controller's source position, as they always have.
constexpr int kMissingFilenameLine = 3031;
constexpr int kIncludeRootLine = 3043;
constexpr int kUnknownActionLine = 3053;
constexpr int kFileRootLine = 3088;

// Passes a fixed class name and line to the exception instead of the place of the throw. Because
// it is marked noreturn, callers can use a pointer right after their null check without a further
// return.
[[noreturn]] void ThrowAtControllerLine(const std::string& message, int line)
{
    throw Velmora::CException(message, "BaseController", line);
}

// Working state of one load, shared by the top-level file and its includes. It is filled by
// aggregate initialisation in LoadActionsFile, so the order of the fields must match the list
// there. The reference members are borrowed and must outlive the load.
struct Loader
{
    uint32_t mSlot;
    IParamManager& mManager;
    ActionPeers& mPeers;
    const ActionsLoadOptions& mOptions;
    ParamIdResolver mResolve;
    SlotParamResolver mSlotResolve;
    ActionsContext mContext;
    std::string mBaseFolder;
    LoadedActions mResult;

    // line: the fixed source position the error names, one for the top-level file and one for an include.
    const ActionNode& LoadRoot(const std::string& path, xml_tools::Document& document, std::string& buffer, int line)
    {
        // The node returned belongs to the caller's document, and the buffer is the caller's too,
        // so both must stay alive until the last action has been created from the tree.
        const ActionNode* root = xml_tools::LoadRootNode(path, document, buffer);
        if (root == nullptr)
            ThrowAtControllerLine("Node (rootnode) required not defined ", line);
        return *root;
    }

    void Parse(const ActionNode& root, int depth)
    {
        ForEachActionElement(root, mContext, "", [&](const ActionNode& node) { Dispatch(node, depth); });
    }

    // The Create functions return pointers to different action types; the template lets each
    // convert to the common base while ownership moves into the list.
    template <class T>
    void Keep(std::unique_ptr<T> action)
    {
        mResult.mActions.push_back(std::move(action));
    }

    // Matches the exact, case-sensitive element name. Elements are taken in document order and an
    // include is expanded on the spot, so its general actions land in mActions between those
    // before and after the include element.
    void Dispatch(const ActionNode& node, int depth)
    {
        const std::string name = NodeName(node);
        IParamManager* manager = &mManager;
        ActionPeers* peers = &mPeers;
        // ParseActionConstants has already been run on the whole root by this point, so the
        // element is passed over here rather than reported as unknown.
        if (name == "constants")
            return;
        if (name == "param_info_modifier")
            Keep(ParamInfoModifier::Create(node, name, mResolve, manager, mContext));
        else if (name == "param_reseter")
            Keep(ParamReseter::Create(node, name, mResolve, manager, peers, mContext));
        else if (name == "local_preset_reseter")
            Keep(LocalPresetReseter::Create(node, name, mResolve, manager, peers, mContext));
        else if (name == "param_linked")
        {
            // Create may answer null here, and then nothing is stored.
            if (auto linked = ParamLinked::Create(node, name, mResolve, manager, peers, mContext))
                mResult.mLinked.push_back(std::move(linked));
        }
        else if (name == "preset_parameters_lock")
            mResult.mLocks.push_back(PresetParametersLock::Create(node, name, mResolve, manager, peers, mContext));
        else if (name == "samplesmanager")
        {
            const int32_t instrument = mOptions.mInstrumentId.value_or(GetSlotInstrumentId(mPeers, mSlot));
            // The earlier manager is destroyed before its successor is built, so the two never
            // exist side by side. A plain assignment would construct the new one first.
            mResult.mSamplesManager.reset();
            mResult.mSamplesManager = SamplesManager::Create(&node, mResolve, manager, peers, mContext, instrument);
        }
        else if (name == "modmatrixmanager")
            Keep(ModMatrixManager::Create(node, name, mResolve, manager, peers, mContext));
        else if (name == "xml_data_loader")
            Keep(XMLDataLoader::Create(node, name, mResolve, manager, mContext));
        else if (name == "param_forcer")
            Keep(ParamForcer::Create(node, name, mResolve, manager, mContext));
        else if (name == "proxy_param")
            Keep(ProxyParam::Create(node, name, mResolve, manager, mContext));
        else if (name == "discrete_param_swapper")
            Keep(DiscreteParamSwapper::Create(node, name, mResolve, manager, mContext));
        else if (name == "poly_limiter")
        {
            // Later limiters are still created, so an error in one of them still fails the load,
            // but they are destroyed at the end of this branch.
            auto limiter = PolyLimiter::Create(node, mSlot, manager, mSlotResolve, mContext);
            if (!mResult.mPolyLimiter)
                mResult.mPolyLimiter = std::move(limiter);
        }
        else if (name == "engine_cache")
            mResult.mEngineCache = EngineCache::Create(node, manager, mContext);
        else if (name == "param_splitter")
            Keep(ParamSplitter::Create(node, name, mResolve, manager, mContext));
        else if (name == "customablepresetparam")
            Keep(CustomablePresetParam::Create(node, mResolve, manager, mContext));
        else if (name == "xmlfile_actions")
            Include(node, depth);
        else if (name == "param_reseter_onload")
            Keep(ParamReseterOnLoad::Create(node, name, mResolve, manager, peers, mContext));
        else
        {
            // The factory is asked last, so it can add element names but cannot replace a built-in
            // one. Having no factory and getting null from it both end in the unknown action
            // error.
            std::unique_ptr<IParamAction> custom;
            if (mOptions.mCustomAction)
                custom = mOptions.mCustomAction(node, mSlot, mContext, mResolve);
            if (!custom)
                ThrowAtControllerLine("Unknown action: " + name, kUnknownActionLine);
            mResult.mActions.push_back(std::move(custom));
        }
    }

    // A refused or absent file is logged and skipped, and the remaining elements still load. A
    // missing filename attribute, a missing root node or too deep nesting throws and ends the
    // whole load.
    void Include(const ActionNode& node, int depth)
    {
        const auto* fileAttribute = node.first_attribute("filename");
        if (fileAttribute == nullptr)
            ThrowAtControllerLine("Attribute (filename) required not defined", kMissingFilenameLine);
        const std::string file(fileAttribute->value(), fileAttribute->value_size());
        // mBaseFolder stays that of the top-level file at every depth: if "sub/a.xml" includes
        // "b.xml", the file sought is the one beside the top-level file, not the one in "sub". An
        // empty folder means the working directory.
        const std::filesystem::path base = mBaseFolder.empty() ? std::filesystem::path(".")
                                                               : std::filesystem::path(mBaseFolder);
        const std::string path = (base / file).string();
        // Includes stay inside the top-level file's folder tree: "..", absolute names and links out are refused.
        if (!Velmora::PathLiesInside(path, base, Velmora::RootItself::Outside))
        {
            CLOG("description", LogLevel::Error, "[XML] Include outside the actions folder refused: ", file);
            return;
        }
        // With an error code, exists does not throw: a path that cannot be examined counts as
        // absent and takes the same branch.
        std::error_code error;
        if (!std::filesystem::exists(path, error))
        {
            CLOG("description", LogLevel::Error, "[XML] Could not get file: ", file);
            return;
        }
        // A file that includes itself (or its includer) would recurse for ever.
        if (depth + 1 > kMaxActionsIncludeDepth)
            THROW_CEXCEPTION("xmlfile_actions nested too deeply: " + file);
        xml_tools::Document document;
        std::string buffer;
        const ActionNode& root = LoadRoot(path, document, buffer, kIncludeRootLine);
        // The include works on the same context as its includer. Its own syntax version is not
        // read, so the setting taken from the top-level root stays in force.
        ActionFileParsingHelper::ParseActionConstants(root, mContext, mBaseFolder);
        Parse(root, depth + 1);
    }
};
} // namespace

LoadedActions LoadActionsFile(const std::string& path, uint32_t slot, IParamManager& manager, ActionPeers& peers,
                              const ActionsLoadOptions& options)
{
    std::string filePath = path;
    // Only the Windows platform treats a backslash as a separator; without this, parent_path would
    // find no folder in such a path elsewhere.
    std::replace(filePath.begin(), filePath.end(), '\\', '/');
    ActionPeers* peersPointer = &peers;
    Loader loader {slot, manager, peers, options, options.mResolve, options.mSlotResolve, {}, {}, {}};
    // The lambdas capture by value and hold a pointer to the peers, not to the local loader. A
    // resolver that an action keeps therefore still works after the return, as long as the peers
    // live.
    if (!loader.mSlotResolve)
        loader.mSlotResolve = [peersPointer](uint32_t targetSlot, const std::string& name) {
            return InstrumentParamDescArray::GetInstance()
                ->FindParamIdByName(GetSlotInstrumentId(*peersPointer, targetSlot), targetSlot, name)
                .value_or(kNoParamId);
        };
    // Must follow the default for mSlotResolve, since the function is copied into the capture
    // here; copied earlier it could be empty and would throw when called.
    if (!loader.mResolve)
        loader.mResolve = [resolve = loader.mSlotResolve, slot](const std::string& name) {
            return resolve(slot, name);
        };
    loader.mContext.mSlot = slot;
    loader.mContext.mResourcesFolder = options.mResourcesFolder;
    loader.mContext.mParamControllerGenerator = options.mParamControllerGenerator;
    loader.mBaseFolder = std::filesystem::path(filePath).parent_path().string();
    try
    {
        xml_tools::Document document;
        std::string buffer;
        const ActionNode& root = loader.LoadRoot(filePath, document, buffer, kFileRootLine);
        // Without the attribute the version is 1, which leaves the dollar syntax off; 2 or more
        // turns it on. Both fields are set before the constants are parsed, because the parser
        // receives this context.
        loader.mContext.mSyntaxVersion = XMLUtils::GetOptionalAttributeWithMax<int>("syntax_version", &root, nullptr, 1,
                                                                                    INT_MAX);
        loader.mContext.mDollarSyntax = loader.mContext.mSyntaxVersion > 1;
        ActionFileParsingHelper::ParseActionConstants(root, loader.mContext, loader.mBaseFolder);
        loader.Parse(root, 0);
    }
    catch (const std::exception& error)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on parse file ", filePath, " : ", error.what());
        // Rethrows the same exception object, so its type and text reach the caller. The loader
        // goes out of scope and takes the actions created so far with it.
        throw;
    }
    catch (...)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on parse file ", filePath);
        throw;
    }
    // The explicit move is needed because a member of a local object is not moved implicitly, and
    // the unique pointers inside cannot be copied.
    return std::move(loader.mResult);
}
} // namespace WrapperLib
