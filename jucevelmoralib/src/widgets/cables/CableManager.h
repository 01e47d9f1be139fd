#pragma once

// A patch bay over discrete parameters: input sockets bound to one parameter each, whose value index names the
// output they are connected to, output sockets named by those values, and a simulated rope from every connected
// input to its output. Cables are dragged from socket to socket in one undo step, edited through socket menus,
// follow the parameters, and swing under a 25 ms physics timer.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/cables/CableRope.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class CableInput;
class CableOutput;
class IUndoSystem;

// The simulation constants of one cable manager, read by its cables.
struct CablePhysicsParameters
{
    double mGravity = 500.0;
    double mSpringDamping = 2.0;
    double mAirDamping = 0.04;
    double mSpringStrength = 15.0;
    double mDeltaTime = 0.01;
    double mMass = 0.01;
    bool mFingerActive = true;
    double mFingerX = -40.0;
    double mFingerY = -40.0;
    double mFingerStrength = 50.0;
    double mFingerSize = 20.0;
    double mCableTension = 1.3;
    double mReserved[3] = {0.0, 0.0, 0.0};

    // The rope's settings, field by field (air damping and tension are not used by the rope).
    void CopyTo(CablePhysicsSettings& settings) const;
};

struct CableMenuItem
{
    int mIndex = 0;
    bool mEnabled = true;
};

struct CableSubMenu
{
    std::string mTitle;
    std::vector<CableMenuItem> mItems;
    bool mEnabled = true;
};

class CableManager : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     public juce::Timer
{
public:
    static constexpr int kTimerMs = 25;
    enum DragState : int
    {
        kIdle = 0,
        kFromFreeInput = 1,
        kFromConnectedInput = 2,
        kFromOutput = 3
    };

    CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& paramIds, int nbInputs, int nbOutputs, int noneIndex,
                 const CablePhysicsParameters& physics);
    ~CableManager() override;

    static CableManager* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context);
    void AddInputSubMenu(const std::string& title, const std::string& displayOrder);
    void AddOutputSubMenu(const std::string& title, const std::string& displayOrder);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onShowingChanged(DeclarativeUI::SmartComponent* component, bool showing) override;

    // The value index of input k's parameter.
    int GetValueIndex(int input);
    // Writes value index v to input k's parameter.
    void SetInput(int input, int valueIndex);
    void UpdateCable(int input);

    const std::vector<std::unique_ptr<PatchCable>>& GetCables() const { return mCables; }
    PatchCable& GetCurrentCable() { return *mCurrentCable; }
    int GetDragState() const { return mDragState; }
    const CablePhysicsParameters& GetPhysics() const { return mPhysics; }
    const std::vector<CableSubMenu>& GetInputSubMenus() const { return mInputSubMenus; }
    const std::vector<CableSubMenu>& GetOutputSubMenus() const { return mOutputSubMenus; }

    // Seams: a steady clock in milliseconds, whether a mouse button is down, the mouse in screen coordinates.
    std::function<std::int64_t()> mClock;
    std::function<bool()> mAnyButtonDown;
    std::function<juce::Point<float>()> mMousePosition;

private:
    // The showing socket under the point (manager coordinates), inputs first; null when none.
    DeclarativeUI::SmartComponent* SocketAt(juce::Point<int> p) const;
    int InputIndexOf(const DeclarativeUI::SmartComponent* component) const;
    int OutputIndexOf(const DeclarativeUI::SmartComponent* component) const;
    CableOutput* OutputAt(int valueIndex) const;
    juce::Point<int> CentreOf(const juce::Component& socket) const;
    juce::Colour ColourOf(int valueIndex) const;
    void SetBorders(bool inputs, bool outputs);
    IUndoSystem* GetUndo() const;
    void CloseUndoGroup();
    void ShowOutputMenu(int valueIndex, DeclarativeUI::SmartComponent& socket);
    void ShowInputMenu(int input, DeclarativeUI::SmartComponent& socket);
    void StepCable(PatchCable& cable, std::int32_t now);
    CableSubMenu ParseSubMenu(const std::string& title, const std::string& displayOrder, bool inputs);

    int mNbInputs = 0;
    int mNbOutputs = 0;
    int mNoneIndex = 0;
    int mDragOutputIndex = 0;
    int mDragSource = -1;
    CablePhysicsParameters mPhysics;
    CablePhysicsSettings mRopeSettings;
    std::vector<std::unique_ptr<PatchCable>> mCables;
    std::unique_ptr<PatchCable> mCurrentCable;
    std::vector<CableInput*> mInputs;
    std::vector<CableOutput*> mOutputs;
    int mDragState = kIdle;
    bool mUndoGroupOpen = false;
    std::vector<CableSubMenu> mInputSubMenus;
    std::vector<CableSubMenu> mOutputSubMenus;
};
} // namespace JuceVelmoraLib
