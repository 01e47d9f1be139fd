/*
 * Applies a list of values from an XML file to a fixed list of float parameters when a preset has
 * been loaded. Create resolves the parameters, the file path and the enabling parameter once,
 * while the file itself is read again at each application. The constructor joins the preset
 * manager as a listener, OnPresetLoaded decides whether to act, and LoadLocalPreset reads and
 * writes. Values and parameters are paired by position alone, so the order in the actions file
 * must match that in the preset file.
 */
#include "wrapperlib/src/actions/LocalPresetReseter.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace WrapperLib
{
namespace
{
constexpr int kProgrammaticSource = 2;
constexpr const char* kElement = "local_preset_reseter";
} // namespace

// Needs a valid manager as soon as one parameter is listed, since the descriptors are checked
// here. A target that is unknown or not a float throws, so the action never exists with a gap in
// its list.
std::unique_ptr<LocalPresetReseter> LocalPresetReseter::Create(const ActionNode& node, const std::string&,
                                                               ParamIdResolver resolve, IParamManager* manager,
                                                               ActionPeers* peers, JuceVelmoraLib::BasicShared& context)
{
    std::vector<ParamId> targets;
    ForEachActionElement(node, context, "param", [&](const ActionNode& child) {
        const std::string name = XMLUtils::GetRequiredStringAttribute(context, "name", &child, nullptr, "");
        const ParamId id = resolve(name);
        if (id == kNoParamId)
            THROW_CEXCEPTION("[LocalPresetReseter] preset parameter not found: " + name);
        if (!HasFloatDefault(manager->GetParamDescriptor(id)))
            THROW_CEXCEPTION("[LocalPresetReseter] preset parameters must be floats: " + name);
        targets.push_back(id);
    });
    const bool shared = XMLUtils::GetOptionalBoolAttribute("path-shared", &node, nullptr, false,
                                                           context.mDoubleConstants);
    const std::string file = XMLUtils::GetRequiredStringAttribute(context, "path", &node, nullptr, kElement);

    // A context of another type gives null, and then slot 0 and the global resources folder are
    // used.
    const auto* actions = dynamic_cast<const ActionsContext*>(&context);
    const uint32_t slot = actions == nullptr ? 0 : actions->mSlot;
    std::filesystem::path path;
    if (shared)
    {
        // The preset manager's name for the instrument comes first, then the catalogue's. Without
        // peers the name stays empty and the path becomes the shared folder followed directly by
        // the file.
        std::string instrument;
        if (peers != nullptr && GetPresetManager(*peers) != nullptr)
            instrument = GetPresetManager(*peers)->GetInstrumentDisplayName(slot);
        else if (peers != nullptr)
            instrument = JuceVelmoraLib::PresetCatalog::GetDisplayName(GetSlotInstrumentId(*peers, slot), true);
        path = std::filesystem::path(Velmora::Resources::GetInstance()->GetSharedFolder()) / instrument / file;
    }
    else
    {
        const std::string resources = actions != nullptr && !actions->mResourcesFolder.empty()
                                          ? actions->mResourcesFolder
                                          : Velmora::Resources::GetInstance()->GetResourcesFolder();
        // The file is looked for in a folder literally named "resources" beside the configured
        // one, whatever the configured folder itself is called.
        path = std::filesystem::path(stlutils::GetParentFolder(resources)) / "resources" / file;
    }
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '\\', '/');

    // Unlike the targets, this id may remain kNoParamId; OnPresetLoaded then treats the action as
    // enabled.
    const ParamId enable = resolve(
        XMLUtils::GetRequiredStringAttribute(context, "reset-enable-param", &node, nullptr, kElement));
    return std::make_unique<LocalPresetReseter>(manager, peers, std::move(targets), std::move(text), enable);
}

LocalPresetReseter::LocalPresetReseter(IParamManager* manager, ActionPeers* peers, std::vector<ParamId> targets,
                                       std::string path, ParamId enable)
    : mManager(manager), mPeers(peers), mTargets(std::move(targets)), mPath(std::move(path)), mEnable(enable)
{
    // The result can still be null at this point; OnPresetManagerAttached repeats the call and
    // passes the current pointer along.
    mPresets = JoinPresetManager(mPeers, *this, mPresets);
}

// The manager holds a plain pointer to this listener, which would dangle after destruction if it
// were not removed.
LocalPresetReseter::~LocalPresetReseter()
{
    if (mPresets != nullptr)
        mPresets->RemoveListener(this);
}

// While state is being restored, the enabling parameter is not consulted: the file is applied
// before the controller is initialised and ignored afterwards. In a normal preset load a value of
// 0.5 or more enables the action, so 0.49 does nothing.
void LocalPresetReseter::OnPresetLoaded()
{
    if (mPeers == nullptr || mManager == nullptr)
        return;
    if (IsRestoringState(*mPeers))
    {
        // Only the default preset that initialisation applies, not a host state.
        if (!mPeers->mController.IsInitialized())
            LoadLocalPreset();
        return;
    }
    if (mEnable == kNoParamId || GetParamFloatValue(*mManager, mEnable) >= 0.5f)
        LoadLocalPreset();
}

// Collects all values before writing the first one, so a file that turns out to be unusable leaves
// the parameters as the preset set them.
void LocalPresetReseter::LoadLocalPreset()
{
    if (mPath.empty())
    {
        CLOG_AT("LocalPresetReseter", LogLevel::Error, " specified path is empty.");
        return;
    }
    std::vector<float> values;
    try
    {
        xml_tools::Document document;
        std::string buffer;
        const xml_tools::Node* root = xml_tools::LoadRootNode(mPath, document, buffer);
        if (root == nullptr)
        {
            CLOG_AT("LocalPresetReseter", LogLevel::Error, " Error on opening XML file (", mPath, ")");
            return;
        }
        // Only the order of the param nodes and their value attributes count; names in the file
        // are not compared with the targets.
        for (const auto* param = root->first_node("param"); param != nullptr; param = param->next_sibling("param"))
        {
            const auto* value = param->first_attribute("value");
            if (value == nullptr)
                return;
            values.push_back(static_cast<float>(JuceVelmoraLib::ReadLeadingDouble(value->value())));
        }
    }
    catch (const std::exception& error)
    {
        // A malformed file must not abort the preset load that notified us.
        CLOG_AT("LocalPresetReseter", LogLevel::Error, " Error on opening XML file (", mPath, ") ", error.what());
        return;
    }
    // With four targets and three values nothing is written, since a missing entry would shift the
    // pairing. The equal sizes also keep mTargets[i] in range in the loop below.
    if (values.size() != mTargets.size())
    {
        CLOG_AT("LocalPresetReseter", LogLevel::Error,
                "Error, the number of params declared does not correspond to the number of parameters in the preset "
                "file");
        return;
    }
    for (size_t i = 0; i < values.size(); ++i)
        mManager->SetParamValue(kProgrammaticSource, mTargets[i], ParamValue(values[i]));
}
} // namespace WrapperLib
