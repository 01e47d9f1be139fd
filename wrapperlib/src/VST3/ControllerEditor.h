#pragma once
// The controller's editor: the host's editor views, the main GUI built for them and kept across views, the GUIs of the part slots built from a part
// instrument's own GUI file into the main GUI's "Slot n View" (their toolbars and settings panel moved into the
// main GUI's holders, and moved back and deleted again), and the editor's answers of the GUI side (the
// IEditorGuiHost face the editor view and EditorControllerGui read). It reaches its peers through the faces
// below (tests fake them).
#include "wrapperlib/src/GUI/EditorControllerGui.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IGuiSettings.h"
#include "wrapperlib/src/VST3/ISlotGuis.h"
#include "wrapperlib/src/VST3/IGuiTaskQueue.h"
#include "wrapperlib/src/VST3/ParamManagerFaces.h"
#include "wrapperlib/src/VST3/StandaloneLinkFaces.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Steinberg
{
class FUnknown;
class IPlugView;
namespace Vst
{
class EditController;
}
} // namespace Steinberg

namespace JuceVelmoraLib
{
class IPresetBrowserController;
class IUndoSystem;
class SampleMissingPopup;
namespace DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
namespace Performance
{
class IPerformanceManager;
}
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class EditorGui;
class IControllerCore;
class IControllerPeripherals;
class IControllerViews;
class IHardwareScreens;
class INksKeys;
class IParamManager;
class ISlotTables;
class IPresetManagerLink;
class IControllerGui;
class IParamMappingMgr;
class JucedBaseView;
class JucedViewComp;

// The faces the editor part is given: the object the host holds (kept alive while a part rebuild runs the
// toolkit's messages) and the controller its views hold a reference on, the controller's own face and its
// editor operations, the registry's slot tables, the parameter manager, MIDI learn, the peripherals, the NKS
// keys, the keyboard's screens, the undo history and the slots' GUI visibility the processing side reads.
struct EditorPeers
{
    Steinberg::FUnknown& mIdentity;
    Steinberg::Vst::EditController& mController;
    IControllerCore& mCore;
    IControllerViews& mViews;
    ISlotTables& mTables;
    IParamManager& mParams;
    IMidiLearnSelection& mLearn;
    IControllerPeripherals& mPeripherals;
    INksKeys& mNks;
    IHardwareScreens& mScreens;
    JuceVelmoraLib::IUndoSystem& mUndo;
    std::array<std::atomic<bool>, kControllerSlotCount>& mSlotGuiVisible;
};

class ControllerEditor : public IEditorGuiHost,
                         public IViewHooks,
                         public IFirstStartFocus,
                         public IGuiSettings,
                         public ISlotGuis,
                         public IGuiTaskQueue
{
public:
    explicit ControllerEditor(const EditorPeers& peers);
    // The preset link (the browser, the parts of the preset, the GUI's usage events and rebuild mark), the
    // timings' recorder, the controller's GUI answers and the parameter mappings a new view is given, each null
    // while it does not exist.
    void SetManagers(const ControllerManagers& managers)
    {
        TakeManager(mPresets, managers.mPresets);
        TakeManager(mMappings, managers.mMapping);
        TakeManager(mPerformance, managers.mPerformance);
        TakeManager(mSharedGui, managers.mGui);
    }
    ~ControllerEditor() override;
    ControllerEditor(const ControllerEditor&) = delete;
    ControllerEditor& operator=(const ControllerEditor&) = delete;

    // ---- the editor views ----
    // A view over the main GUI for the editor name (null for another name or when it cannot be made). A GUI
    // that exists already (another view holds it) goes into the new view at once; otherwise the view builds
    // it when a host first attaches it.
    Steinberg::IPlugView* CreateView(const char* name);
    // The live view; null without one.
    Steinberg::IPlugView* GetView() const { return mView; }
    // A view went: with the last one the main GUI goes too (not while terminating), and the next opening
    // builds it again.
    void OnViewDestroyed(Steinberg::IPlugView* view, bool terminating);
    // The controller ends (the caller holds the toolkit's lock): the live view is released for good, the main
    // GUI goes and the editor's own answers are withdrawn.
    void Close();
    // Rebuilds the whole GUI of the live view with the GUI-build flag raised (lowered again on every way out);
    // false without a view, a preset manager or a browser controller (the last one logged).
    bool RebuildGui();
    // Shows the live view's about box; false without a view or a built GUI.
    bool OpenAboutBox();
    // The open view's hook 1, 2 or 3 gets the arguments; false without a view.
    bool ForwardViewHook(int hook, int source, ParamId id, void* data) override;
    // Slot 0's first-start message takes the keyboard focus when it shows; nothing without a view.
    void FocusFirstStartMessage() override;
    // Registers the slots' samples managers with the main GUI's sample-missing popup, when both exist.
    void AttachSamplesManagers() override;
    // Work that runs once the main GUI is built (at once after the next build).
    void QueueGuiTask(std::function<void()> task) override;

    // The main GUI, null before the first build and after the editor closed for good.
    std::unique_ptr<EditorGui>& Gui() { return mGui; }
    const std::unique_ptr<EditorGui>& Gui() const { return mGui; }
    // The main GUI was replaced or released: a part rebuild waiting for its splash uses nothing of before.
    void MarkGuiReplaced() { ++mGuiGeneration; }
    // The editor closed for good: the part GUIs and the main GUI go, and with the last GUI of the process the
    // shared images, the look and feel, its colour table and the loaded fonts (the next build reads them again).
    void ReleaseGui();
    // The main GUI takes the named resolution; with a view open its root lays the view out again.
    void ApplyResolution(const std::string& name, bool viewOpen);
    void SetGuiSize(const std::string& name) override { ApplyResolution(name, mView != nullptr); }
    void SetAntiAliasing(bool on) override;
    void SetFrameLimit(int framesPerSecond) override;

    // ---- IEditorGuiHost ----
    JucedViewComp* GetEditorRoot() const override;
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetSlotGuiBuilder(uint32_t slot) const override;
    void ClearSlotEditors() override;
    bool OnUnsupportedSampleRateOk() override;
    void OnStandaloneHostAttached(JuceVelmoraLib::StandaloneHostNotifier& link) override;
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentHost() override
    {
        return mPeers.mLearn.GetMidiAssignmentManager();
    }

    // ---- part slot GUIs (slots 1 and 2) ----
    // Builds the part's GUI from the file guiName + "_gui.xml" into the main GUI's "Slot n View" and moves
    // its toolbars and settings panel into the main GUI's holders. False when the file, the root or the
    // holder view is missing (nothing touched), or when the build, a toolbar or a holder's width fails (the
    // GUI stays in place).
    bool BuildSlotGui(uint32_t slot, const std::string& guiName);
    // Moves the part GUI's pieces back and deletes it with its builder (the builder stays when the holder
    // view is gone); with lowerVisibility the slot's "GUI Visible" falls to 0.
    void UnloadSlotGui(uint32_t slot, bool lowerVisibility) override;
    // The instrument GUI built in the slot; empty when none.
    const std::string& GetSlotGuiName(uint32_t slot) const;
    // When the part's instrument changed, builds that instrument's GUI in the slot behind its splash (the
    // toolkit's messages run for a moment so that it shows); a rebuild asked for meanwhile runs after this
    // one. Throws std::runtime_error without a browser controller.
    void RebuildSlotGui(uint32_t slot) override;

    // With a main GUI: fills and shows its "MessagePopup" (throws std::runtime_error when the GUI lacks it)
    // and answers true; false without a GUI. Its "Ok" asks a standalone host for its audio settings, telling it
    // the supported rates first.
    bool ShowUnsupportedSampleRatePopup(const std::string& title, const std::string& text);

    // Runs the toolkit's messages for the time (the splash's wait); replaceable for tests.
    std::function<void(int)> mNestedLoopRunner;
    static constexpr int kSlotSplashMs = 100;

private:
    void RunMessagesFor(int milliseconds);
    void RunQueuedSlotRebuilds();
    // The view's rebuild: the GUI built again from its description into the view.
    bool ReloadGuiInto(JucedBaseView& view);
    // Builds the GUI on first use and puts it into the view: the stored or fitted size, the current values,
    // the queued GUI tasks and the sample-rate check.
    void BuildGuiInto(JucedBaseView& view);
    static std::map<std::string, int> ShownTabPages(JuceVelmoraLib::DeclarativeUI::UIBuilder* builder);
    static void ShowTabPages(JuceVelmoraLib::DeclarativeUI::UIBuilder* builder,
                             const std::map<std::string, int>& pages);
    // Points the controller's GUI answers at the editor's own while a view is open, unless another was set.
    void InstallControllerGui(bool install);
    std::string GuiFile() const;
    // The file the main GUI is built from (looked up again at each build).
    std::string BuildFile();
    // Builds mGui (made and not built yet); a build that succeeds clears the rebuild mark.
    void BuildMainGui();
    // The file a build reads: the description file when it exists, else its name looked up in the resources;
    // empty, with an error line, when neither is found.
    std::string FindGuiFile() const;
    // The product's builder of the slot over the root; slot 0's also learns where the GUI runs.
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeSlotBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root);
    // The slot's GUI-build flag, raised while its GUI is built.
    bool& SlotGuiBuilding(uint32_t slot);
    // The slot's GUI-visible flags; with setParameter also its "GUI Visible" parameter.
    void SetSlotGuiShown(uint32_t slot, bool shown, bool setParameter);
    // Slot 0's "GUI Size" now (none without the parameter or a float value), the size kept in slot 0's
    // preferences, and a new value (false without the parameter).
    std::optional<float> GetGuiSize() const;
    std::optional<float> GetStoredGuiSize();
    bool SetGuiSize(float value);
    // Sets slot 0's reserved internal parameter of the index, when it exists.
    void SetReservedInternalValue(int index, float value);
    // The slots' samples managers join the popup, which learns the state of every sample.
    void AddSamplesManagers(JuceVelmoraLib::SampleMissingPopup& popup);

    EditorPeers mPeers;
    IControllerViews& mViews;
    IPresetManagerLink* mPresets = nullptr;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    IControllerGui* mSharedGui = nullptr;
    IParamMappingMgr* mMappings = nullptr;
    Steinberg::IPlugView* mView = nullptr;
    // Editor views made and not yet destroyed; the main GUI goes with the last of them.
    int mLiveViews = 0;
    // The editor's own answers of the GUI side.
    std::unique_ptr<EditorControllerGui> mControllerGui;
    std::deque<std::function<void()>> mGuiTasks;
    // The pages the tab groups showed when the last view closed, shown again by the next build.
    std::map<std::string, int> mKeptTabPages;
    std::unique_ptr<EditorGui> mGui;
    // Counts the main GUIs built: a rebuild of the whole GUI changes it.
    uint64_t mGuiGeneration = 0;
    // A part slot's GUI: the instrument GUI built there and the builder that built it.
    struct SlotGui
    {
        std::string mGuiName;
        std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder> mBuilder;
    };
    std::array<SlotGui, kControllerSlotCount> mSlotGuis;
    // A part rebuild waits for its splash; the rebuilds asked for meanwhile.
    bool mSlotGuiRebuilding = false;
    std::deque<uint32_t> mQueuedSlotRebuilds;
};
} // namespace WrapperLib
