/*
 * Gives the remote console its access to the plug-in through an adapter that turns each console
 * request into calls on the controller. The console holds a plain pointer to the adapter and the
 * adapter a reference to the controller, so the controller must outlive both. Most requests look
 * up the controller's current managers again and answer with null, an empty list or no value when
 * one is absent. Parameter names go through the shared descriptor table, by the instrument id the
 * controller reports for the slot.
 */
#include "wrapperlib/src/VST3/ControllerConsole.h"

#include "basictools/Resources.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "platform/KnownFolders.h"
#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Remote/PlayedNoteSet.h"
#include "wrapperlib/src/Remote/RemoteController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <filesystem>

namespace WrapperLib
{
namespace
{
// Strips every trailing slash, so "/a/b//" becomes "/a/b", but keeps a lone "/" and leaves an
// empty string empty. Callers append "/tmp" or take the parent folder, and both need the bare
// form.
std::string WithoutTrailingSeparator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

class ControllerConsoleHost : public IConsoleHost
{
public:
    explicit ControllerConsoleHost(BaseController& controller) : mController(controller) {}

    // An unknown name gives no value for every slot but 0, where the descriptor table's own answer
    // is passed on unchanged.
    std::optional<ParamId> ResolveParamName(uint32_t slot, const std::string& name) override
    {
        const int32_t instrument = mController.GetSlotInstrumentId(slot);
        if (slot == 0)
            return InstrumentParamDescArray::GetInstance()->ResolveParamName(instrument, name);
        const auto index = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(instrument, name);
        if (!index)
            return std::nullopt;
        // Slots above 0 put their number in the millions: index 5 in slot 2 becomes id 2000005.
        // The ids of two slots stay apart only while an index is below 1000000.
        return static_cast<ParamId>(slot * 1000000u + *index);
    }
    // Unlike ResolveParamName, this adds no slot offset: the slot only picks the instrument, and
    // the id comes back in the form slot 0 uses.
    std::optional<ParamId> ResolveSlotFormName(uint32_t instrumentSlot, const std::string& name) override
    {
        return InstrumentParamDescArray::GetInstance()->ResolveParamName(
            mController.GetSlotInstrumentId(instrumentSlot), name);
    }
    // The result is an index into the product's own parameters, not a ParamId.
    std::optional<uint32_t> FindProductParamIndex(const std::string& name) override
    {
        return InstrumentParamDescArray::GetInstance()->FindParamIndexByName(kProductInstrumentId, name);
    }
    std::vector<std::string> GetParamKeyNames(uint32_t slot) override
    {
        std::vector<std::string> names;
        auto* table = InstrumentParamDescArray::GetInstance();
        const int32_t instrument = mController.GetSlotInstrumentId(slot);
        InstrumentParamDesc* desc = table->FindInstrumentParamDesc(instrument);
        // A slot whose instrument has no descriptors yields an empty list.
        if (desc == nullptr)
            return names;
        const size_t vst = table->GetVstParamCount(instrument);
        const size_t internal = table->GetInternalParamCount(instrument);
        for (size_t i = 0; i < vst; ++i)
            names.push_back(desc->GetDescriptor(static_cast<uint32_t>(i)).mName);
        // Internal parameters are addressed by their index with the top bit set, so internal index
        // 3 is asked for as 0x80000003. Their names follow all the VST ones, so a name's position
        // in the list is not its descriptor index once the internal part begins.
        for (size_t i = 0; i < internal; ++i)
            names.push_back(desc->GetDescriptor(static_cast<uint32_t>(i) | 0x80000000u).mName);
        return names;
    }
    const ParamDescriptor& GetParamDescriptor(ParamId id) override
    {
        return mController.GetParamManager().GetParamDescriptor(id);
    }
    float GetParamFloatValue(ParamId id) override { return mController.GetParamFloatValue(id); }
    ParamValue GetParamValue(ParamId id) override
    {
        return mController.GetParamManager().GetParamInterface(id).GetValue();
    }
    void SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        mController.GetParamManager().SetParamValue(source, id, value);
    }
    bool GetParamMappingEntry(ParamId source, ParamId& target, uint64_t entry) override
    {
        // The cast gives null both for an absent manager and for one of another type; either way
        // the answer is false and the target stays as the caller left it.
        auto* manager = dynamic_cast<ParamMappingMgr*>(mController.GetParamMappingMgr());
        return manager != nullptr && manager->GetParamMappingEntry(source, target, entry);
    }
    std::vector<ParamId> GetMappedParamIds() override
    {
        std::vector<ParamId> ids;
        auto* manager = dynamic_cast<ParamMappingMgr*>(mController.GetParamMappingMgr());
        if (manager == nullptr)
            return ids;
        // Walks the tables of slots 0 to 2, adding each slot's macros and then the keys of its
        // sources. Nothing is sorted or merged, so an id present in both appears twice.
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            const SlotMapping& tables = manager->CurrentTables(slot);
            ids.insert(ids.end(), tables.mMacros.begin(), tables.mMacros.end());
            for (const auto& source : tables.mSources)
                ids.push_back(source.first);
        }
        return ids;
    }
    bool HasStandaloneHostLink() override
    {
        // A link nobody listens to counts as no link, the same test SendStandaloneHostMessage
        // makes before sending.
        JuceVelmoraLib::StandaloneHostNotifier* link = mController.GetStandaloneHostLink();
        return link != nullptr && link->GetListener() != nullptr;
    }
    void SendStandaloneHostMessage(int32_t kind, const void* data) override
    {
        // Only delivered, never queued: the message points at bytes of this request.
        JuceVelmoraLib::StandaloneHostNotifier* link = mController.GetStandaloneHostLink();
        // Only a MIDI message carries its size; every other kind is sent with size 0, so its
        // receiver must know from the kind what the data points at.
        if (link != nullptr && link->GetListener() != nullptr)
            link->Send(kind, data,
                       kind == JuceVelmoraLib::StandaloneHostNotifier::kMidiMessage ? sizeof(StandaloneMidiMessage)
                                                                                    : 0);
    }
    // No value means there is no preset manager link to ask, which differs from false, where a
    // link exists and nothing is under way.
    std::optional<bool> IsLoadingPreset() override
    {
        const IPresetManagerLink* presets = mController.GetPresetManagerLink();
        if (presets == nullptr)
            return std::nullopt;
        // A request still queued for the loader is a load under way.
        const JuceVelmoraLib::IPresetManager* manager = GetPresetManager();
        const JuceVelmoraLib::PresetLoader* loader = manager != nullptr ? manager->GetPresetLoader() : nullptr;
        // Any one of these is enough. A pending engine swap counts too, so a caller waiting for
        // false also waits for the swap.
        return (loader != nullptr && loader->HasPendingWork()) || presets->IsAsyncLoading() ||
               presets->IsPresetLoading() || mController.IsEngineSwapPending();
    }
    JuceVelmoraLib::IPresetManager* GetPresetManager() override
    {
        // A link that does not also implement the preset manager interface gives null here, though
        // GetPlaylistController can still use it.
        return dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController.GetPresetManagerLink());
    }
    JuceVelmoraLib::PresetBrowserController* GetPresetBrowser() override
    {
        JuceVelmoraLib::IPresetManager* manager = GetPresetManager();
        return manager != nullptr
                   ? dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(manager->FindPresetBrowserController())
                   : nullptr;
    }
    JuceVelmoraLib::PlaylistController* GetPlaylistController() override
    {
        const IPresetManagerLink* presets = mController.GetPresetManagerLink();
        return presets != nullptr ? presets->GetPlaylistController() : nullptr;
    }
    JuceVelmoraLib::DeclarativeUI::SShared* GetGuiRegistry() override
    {
        JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = mController.GetUIBuilder();
        return builder != nullptr ? &builder->GetContext() : nullptr;
    }
    JuceVelmoraLib::DeclarativeUI::ViewComp* GetRootView() override { return mController.GetRootView(); }
    void SetSmoothPresetTransition(bool on) override { mController.SetSmoothPresetTransition(on); }
    JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() override
    {
        return mController.GetPerformanceManager();
    }
    std::string GetTemporaryFolder() override
    {
        const std::string resources = WithoutTrailingSeparator(
            CSingleton<Velmora::Resources>::GetInstance()->GetResourcesFolder());
        std::error_code error;
        // The resources' own tmp folder is used only if it already exists; it is never created
        // here. With the error code passed in, a failed lookup reads as "not a directory" and
        // leads to the fallback instead of throwing.
        if (!resources.empty() && std::filesystem::is_directory(resources + "/tmp", error))
            return resources + "/tmp";
        const std::string fallback = platform::ProgramDataFolder() + "/" + ProductInfo::kVendor + "/tmp";
        std::filesystem::create_directories(fallback, error);
        return fallback;
    }
    std::vector<std::string> GetProtectedFolders() override
    {
        std::vector<std::string> folders;
        const std::string resources = WithoutTrailingSeparator(
            CSingleton<Velmora::Resources>::GetInstance()->GetResourcesFolder());
        if (!resources.empty())
        {
            folders.push_back(resources);
            // For "/a/b/Res" this adds "/a/b". With a trailing slash left on, parent_path would
            // return the folder itself.
            folders.push_back(std::filesystem::path(resources).parent_path().string());
        }
        // Added even when no resources folder is known. The fallback of GetTemporaryFolder lies
        // inside this folder.
        folders.push_back(platform::ProgramDataFolder() + "/" + ProductInfo::kVendor);
        return folders;
    }
    std::shared_ptr<PlayedNoteSet> GetPlayedNotes() override { return mController.GetConsolePlayedNotes(); }
    std::shared_ptr<StaleParamNames> GetStaleParamNames() override { return mController.GetConsoleStaleNames(); }

private:
    BaseController& mController;
};
} // namespace

// The console's initializer reads mHost, so mHost must be declared before mConsole in the class,
// whatever the order written here.
ControllerConsole::ControllerConsole(BaseController& controller, const std::string& name)
    : mHost(std::make_unique<ControllerConsoleHost>(controller)),
      mConsole(std::make_unique<RemoteController>(mHost.get(), name.c_str()))
{
}

ControllerConsole::~ControllerConsole()
{
    // The console goes first, while the host it points to is still alive.
    mConsole.reset();
}
} // namespace WrapperLib
