#pragma once
// The faces of the one VST3 object, taken from it once: the object a host holds (its edit controller, whose
// references the parts' own faces count), its own face and the narrow faces of its own operations. Every part
// is given the faces it uses from here.
namespace Steinberg::Vst
{
class EditController;
class IEditController;
} // namespace Steinberg::Vst

namespace WrapperLib
{
class IControllerCore;
class IControllerHardware;
class IControllerSlotSteps;
class IControllerViews;

struct ControllerFaces
{
    template <class Controller>
    explicit ControllerFaces(Controller& controller)
        : mEditController(controller), mIdentity(static_cast<Steinberg::Vst::IEditController&>(controller)),
          mCore(controller), mSlotSteps(controller), mViews(controller), mHardware(controller)
    {
    }

    Steinberg::Vst::EditController& mEditController;
    Steinberg::Vst::IEditController& mIdentity;
    IControllerCore& mCore;
    IControllerSlotSteps& mSlotSteps;
    IControllerViews& mViews;
    IControllerHardware& mHardware;
};
} // namespace WrapperLib
