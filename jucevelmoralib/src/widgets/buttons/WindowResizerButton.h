#pragma once

// Toggle buttons that enlarge the plug-in window by a fixed amount while on and shrink it back when switched
// off, to show or hide an extra panel. The plain form follows its clicks, the bound form its parameter. A
// resize asked before the GUI's root view exists is retried every 50 ms.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"

#include <juce_events/juce_events.h>

#include <cstdint>

namespace JuceVelmoraLib
{
struct ScaleContext;

// Unscaled amounts the window grows by when the button is on.
struct ResizerAttributes
{
    std::int32_t mWidthResize = 0;
    std::int32_t mHeightResize = 0;
};

class IWindowResizer : public ResizerAttributes, public juce::Timer
{
public:
    static constexpr int kRetryMs = 50;

    ~IWindowResizer() override;
    void timerCallback() override;
    virtual void ResizeIfToggled();
    // Grows (or shrinks) the GUI's root view by the scaled amounts; without a root view yet, retries later.
    void Resize(ScaleContext* context, bool grow);

    virtual bool IsResizerOn() const = 0;
    bool IsResizePending() const { return mPending; }

protected:
    // The scale context of the button; null before it is in a tree that has one.
    virtual ScaleContext* GetResizerScaleContext() const = 0;

    bool mPending = false;
};

class WindowResizerButton : public Button, public DeclarativeUI::ISmartComponentListener, public IWindowResizer
{
public:
    WindowResizerButton(const std::string& name, bool isToggle);
    ~WindowResizerButton() override;

    static WindowResizerButton* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);
    static ResizerAttributes ReadResizerAttributes(const Node* element, DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
    bool IsResizerOn() const override { return GetToggleState(); }

protected:
    ScaleContext* GetResizerScaleContext() const override { return FindScaleContext(); }
};

class WindowResizerButtonControlled : public ButtonControlled,
                                      public DeclarativeUI::ISmartComponentListener,
                                      public IWindowResizer
{
public:
    WindowResizerButtonControlled(const std::string& name, bool isToggle,
                                  DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    ~WindowResizerButtonControlled() override;

    static WindowResizerButtonControlled* Create(const Node* element, const std::string& title,
                                                 DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
    bool IsResizerOn() const override { return GetToggleState(); }

protected:
    ScaleContext* GetResizerScaleContext() const override { return FindScaleContext(); }
};
} // namespace JuceVelmoraLib
