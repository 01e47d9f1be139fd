#pragma once

// The plug-in's UI builder: widget parameter names resolve to the parameters of its engine slot, every bound
// widget gets a JucedGuiParamController, a widget switching parameter is rebound in place, and the list of
// all parameters can be written to "param.txt" on the desktop for those who map MIDI controllers.

#include "jucevelmoralib/src/Builder/UIBuilder.h"

#include <cstdint>
#include <functional>
#include <string>

namespace WrapperLib
{
class IParamManager;
class IParamMappingMgr;

class JucedUIBuilder : public JuceVelmoraLib::DeclarativeUI::UIBuilder
{
public:
    // Option bit that makes unknown parameter names errors.
    static constexpr std::int32_t kStrictNames = 2;
    static constexpr std::uint32_t kSlotIdStride = 1000000;
    static constexpr std::uint32_t kInternalBit = 0x80000000u;

    // instrumentOfSlot answers the instrument of the builder's slot in the controller's current slot view.
    JucedUIBuilder(IParamManager* manager, IParamMappingMgr* mappings, JuceVelmoraLib::IPresetManager* presets,
                   JuceVelmoraLib::IMidiConfigManager* midiConfig, JuceVelmoraLib::DeclarativeUI::SmartComponent* root,
                   std::uint32_t slot, std::function<std::int32_t()> instrumentOfSlot);
    ~JucedUIBuilder() override;

    std::unique_ptr<JuceVelmoraLib::IParameterController>
    CreateParamController(std::int32_t paramId, JuceVelmoraLib::DeclarativeUI::SmartComponent* component,
                          JuceVelmoraLib::DeclarativeUI::IViewControlled* view) override;
    void RebindParamController(JuceVelmoraLib::IParameterController& controller, std::int32_t paramId,
                               JuceVelmoraLib::DeclarativeUI::IViewControlled* view) override;
    // The slot's parameter of that name; in strict mode an unknown name throws, else it answers -1.
    std::uint32_t GetParamId(const std::string& component, const std::string& name, bool& internal) override;
    // "macro-content-panel" and "param-selector" with the controller's mapping manager; else the base's.
    JuceVelmoraLib::DeclarativeUI::SmartComponent* CreateCustomComponent(const Node* element,
                                                                         const std::string& title) override;
    // Writes the parameter list file; the MIDI CC helper parameters only when asked for.
    void DumpParameterInfo(bool includeHelpers) override;
    // The list file's text, as DumpParameterInfo writes it.
    std::string FormatParameterInfo(bool includeHelpers);
    // "param.txt" in the desktop folder.
    static std::string GetParameterInfoPath();

    // The controller's undo history, through which widgets group their writes into one step; none until set.
    void SetUndoSystem(JuceVelmoraLib::IUndoSystem* undo) { mUndo = undo; }
    JuceVelmoraLib::IUndoSystem* GetUndoSystem() override { return mUndo; }

    std::uint32_t GetSlot() const { return mSlot; }
    IParamManager* GetParamManager() const { return mManager; }
    IParamMappingMgr* GetParamMappingMgr() const { return mMappings; }

private:
    IParamManager* mManager = nullptr;
    IParamMappingMgr* mMappings = nullptr;
    std::uint32_t mSlot = 0;
    std::function<std::int32_t()> mInstrumentOfSlot;
    JuceVelmoraLib::IUndoSystem* mUndo = nullptr;
};
} // namespace WrapperLib
