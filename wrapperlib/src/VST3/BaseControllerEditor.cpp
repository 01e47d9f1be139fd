// The controller's side of the editor part (ControllerEditor): the builders of the GUIs, their root view and
// the versions they show, the virtual keyboard's notes, the mapping manager's slot reloads and macro queries.

#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "generated/ProductInfo.h"
#include "wrapperlib/src/GUI/JucedUIBuilder.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <filesystem>

namespace WrapperLib
{
using namespace Steinberg;

// MakeSlotUIBuilder gets its builder through this method and tolerates a null result from it,
// although MakeUIBuilder, used here, never returns null.
std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
BaseController::CreateUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    return MakeUIBuilder(slot, root);
}

std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
BaseController::MakeUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    // The preset manager gives the GUI its preset browser (none of another kind).
    auto* presets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(GetPluginPresetManager());
    // The builder gets the address of the parameters, and its callback captures this, so the
    // controller must outlive it. The callback looks up the slot's instrument id on each call
    // instead of fixing it at construction.
    auto builder = std::make_unique<JucedUIBuilder>(&mParts.mParams, GetParamMappingMgr(), presets, mMidiConfig, &root,
                                                    slot, [this, slot] { return GetSlotInstrumentId(slot); });
    LinkUIBuilder(*builder, slot);
    return builder;
}

void BaseController::LinkUIBuilder(JucedUIBuilder& builder, uint32_t slot)
{
    builder.SetUndoSystem(&mParts.mUndo.GetHistory());
    // The slot's sample loaders store their files through its samples manager.
    auto& slots = mParts.mRegistry.Slots();
    // A slot index past the registry, or a slot with no samples manager, leaves the context's
    // pointer as it was. The pointer handed over is non-owning: the slot keeps ownership, so its
    // manager must live as long as the builder uses it.
    if (slot < slots.size() && slots[slot].mSamplesManager)
        builder.GetContext().mSamplesManager = slots[slot].mSamplesManager.get();
}

// Takes the linked builder from CreateUIBuilder and then fills in the two folders its context
// needs for this slot.
std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
BaseController::MakeSlotUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder> builder = CreateUIBuilder(slot, root);
    if (builder == nullptr)
        return builder;
    JuceVelmoraLib::DeclarativeUI::SShared& context = builder->GetContext();
    const std::string presets = JuceVelmoraLib::GetPresetsFolder();
    // An empty presets folder has to stay empty: joining it with "Sequences" would give a path
    // relative to the working directory. A folder of /data/presets gives /data/presets/Sequences.
    context.mMiniPresetRootFolder = presets.empty() ? std::string()
                                                    : (std::filesystem::path(presets) / "Sequences").string();
    // Cleared first, so a slot that is out of range or has no samples manager ends with an empty
    // folder.
    context.mSamplesFolder.clear();
    if (slot < mParts.mRegistry.Slots().size())
        if (const auto& samples = mParts.mRegistry.Slots()[slot].mSamplesManager)
        {
            std::string folder = samples->GetSamplesRoot();
            if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
                folder += '/';
            context.mSamplesFolder = folder;
        }
    return builder;
}

std::unique_ptr<JucedViewComp> BaseController::CreateViewComp()
{
    // The timer needs a name to live until the return, so that it spans both the construction and
    // the handover of the performance manager.
    const JuceVelmoraLib::Performance::ScopedTimer timer("BaseController::CreateViewComp", mPerformance,
                                                         LogLevel::Info);
    auto root = std::make_unique<JucedViewComp>(JucedViewComp::kName);
    root->SetPerformanceManager(mPerformance);
    return root;
}

// Throws std::runtime_error when the slot has no builder, which keeps that case apart from any
// text a builder returns.
std::string BaseController::GetSlotBuildError(uint32_t slot) const
{
    const JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = GetSlotGuiBuilder(slot);
    if (builder == nullptr)
        throw std::runtime_error("No UI builder available for this slot idx: " + std::to_string(slot));
    return builder->GetLastError();
}

std::string BaseController::GetPluginVersion() const
{
    return ProductInfo::kVersion;
}

// Looks only at slot 0, so the registry must hold at least one slot. The result can be null, which
// GetResourcesVersion turns into an empty string.
InstrumentParamDesc* BaseController::GetInstrumentDescriptors() const
{
    return InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(mParts.mRegistry.Slots()[0].mInstrumentId);
}

std::string BaseController::GetResourcesVersion() const
{
    const InstrumentParamDesc* description = GetInstrumentDescriptors();
    return description != nullptr ? description->mInstrumentVersionGenerated : std::string();
}

// Plays or releases one key of the virtual keyboard by editing its parameter. Offsets outside 0 to
// 127 are ignored, as is the call when slot 0's instrument has no "KeyboardNote1".
void BaseController::SetNoteKeyState(int offset, bool pressed, bool force)
{
    constexpr int kNoteCount = 128;
    constexpr float kVelocity = 100.0f / 127.0f;
    if (offset < 0 || offset >= kNoteCount)
        return;
    const std::optional<uint32_t> first = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(
        GetSlotInstrumentId(0), "KeyboardNote1");
    if (!first)
        return;
    // Relies on the note parameters having consecutive ids: if the first is 500, offset 60
    // addresses 560.
    const auto id = static_cast<ParamId>(*first + static_cast<uint32_t>(offset));
    try
    {
        // A release of a key already at zero is dropped unless forced. A press always goes
        // through, even when the key is already down.
        const ParamValue& current = mParts.mParams.GetParamInterface(id).GetValue();
        if (current.IsFloat() && current.GetFloat() == 0.0f && !pressed && !force)
            return;
    }
    catch (const std::out_of_range&)
    {
        // Leaving here, before BeginParamEdit, means no edit is left open for an id that cannot be
        // looked up.
        return;
    }
    // Begin, set and end form one complete edit, so each key change is closed before the next. A
    // press writes about 0.787, a release 0.
    mParts.mParams.BeginParamEdit(ParamChangeSource::Internal, id);
    mParts.mParams.SetParamValue(ParamChangeSource::Internal, id, ParamValue(pressed ? kVelocity : 0.0f));
    mParts.mParams.EndParamEdit(ParamChangeSource::Internal, id);
}

// Does nothing without a mapping manager. An empty macro is passed on as it is, and the slot is
// converted to the signed type the manager takes.
void BaseController::ReloadSlotMappings(uint32_t slot, bool defaults, bool macros, bool hardwareDefaults,
                                        std::optional<int32_t> macro)
{
    if (IParamMappingMgr* mapping = GetParamMappingMgr())
        mapping->LoadCurrentSlot(ParamChangeSource::Internal, defaults, macros, hardwareDefaults,
                                 static_cast<int32_t>(slot), macro);
}

// False means either that there is no mapping manager or that the manager itself returned false;
// callers cannot tell the two apart.
bool BaseController::GenerateMacro(uint32_t slot, std::optional<int32_t> macro)
{
    IParamMappingMgr* mapping = GetParamMappingMgr();
    return mapping != nullptr && mapping->GenerateMacro(static_cast<int32_t>(slot), macro);
}

bool BaseController::HasAssignedMacro() const
{
    return mParts.mParams.GetMappingManager() != nullptr && mParts.mParams.GetMappingManager()->HasAssignedMacro();
}

// The answer comes from the manager's check for macros mapped to an internal parameter; without a
// manager it is false.
bool BaseController::HasMacroWithNegativeTarget() const
{
    return mParts.mParams.GetMappingManager() != nullptr &&
           mParts.mParams.GetMappingManager()->HasMacroMappedToInternalParam();
}
} // namespace WrapperLib
