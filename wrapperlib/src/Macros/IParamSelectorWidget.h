#pragma once
// What the mapping manager uses of a parameter selector registered for a source: its text, its mapping index,
// its flags and the signals it raises.
#include <string>

namespace WrapperLib
{
class IParamSelectorWidget
{
public:
    // The signals the manager raises on the widget, each with one integer.
    enum Signal
    {
        SetParamDefined,
        SetAssociatedMacroDefined,
        SetNbDiscretizationSteps,
        SetBipolar,
        EnableClick,
    };

    virtual ~IParamSelectorWidget() = default;

    // Sets the text and repaints.
    virtual void SetSelectorText(const std::string& text) = 0;
    // -1 addresses the only mapping of a source, or the macro itself.
    virtual int GetMappingIndex() const = 0;
    virtual bool ShowsPrefix() const = 0;
    virtual bool IsDefined() const = 0;
    virtual void SetDefined(bool defined) = 0;
    virtual bool IsClickable() const = 0;
    // Whether the widget and its children take mouse clicks.
    virtual void SetInterceptsClicks(bool intercepts) = 0;
    virtual void Emit(Signal signal, int value) = 0;
};
} // namespace WrapperLib
