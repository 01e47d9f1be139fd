#pragma once
// The controller's lifecycle flags and its shadow rule, as the parts below the controller read them: the
// controller's own face (IControllerCore) extends this one.

namespace WrapperLib
{
class IControllerLifecycle
{
public:
    virtual ~IControllerLifecycle() = default;

    // Whether lookups go to the shadow set (the preset loader's thread).
    virtual bool UseShadowSet() const = 0;
    virtual bool IsInitialized() const = 0;
    // A preset being applied, and a state or preset record being applied to the parameters.
    virtual bool IsPresetApplying() const = 0;
    virtual bool IsApplyingPresetData() const = 0;
};
} // namespace WrapperLib
