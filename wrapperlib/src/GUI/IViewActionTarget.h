#pragma once
// What the named actions of the plug-in's root view component reach: the root view itself, its base view
// and, when the base view is the plug-in view, that view's UI builder, mapping manager and key handler.
#include "wrapperlib/src/Macros/IParamMappingMgr.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>

namespace WrapperLib
{
class IViewActionTarget
{
public:
    // Messages to the maker's standalone host application.
    class IHostNotifier
    {
    public:
        virtual ~IHostNotifier() = default;
        // Delivered at once when the host listens, else kept for it; data may be null with length 0.
        virtual void SendStandaloneNotification(int32_t type, const void* data, size_t length) = 0;
    };

    // The plug-in view's UI builder.
    class IUIBuilder
    {
    public:
        virtual ~IUIBuilder() = default;
        // Shows the "AboutPanel" component.
        virtual void OpenAboutBox() = 0;
        // Switch to the next (previous) entry of the resolution list; false, unchanged, at the last (first).
        virtual bool SetNextResolution() = 0;
        virtual bool SetPreviousResolution() = 0;
    };

    // The plug-in's editor view.
    class IPluginView
    {
    public:
        virtual ~IPluginView() = default;
        // Null when the view has none.
        virtual IUIBuilder* GetUIBuilder() = 0;
        // The mapping manager of the view's controller; null without a controller.
        virtual IParamMappingMgr* GetParamMappingMgr() = 0;
        // The view's key handler (Ctrl+F focuses the preset browser's search field).
        virtual bool keyPressed(const juce::KeyPress& key) = 0;
    };

    virtual ~IViewActionTarget() = default;

    // The next size update sets the height to the screen's limit.
    virtual void SetOptimizeSizePending() = 0;
    virtual void UpdateSize() = 0;
    // The base view when it is a standalone-host notifier; null otherwise.
    virtual IHostNotifier* GetBaseViewNotifier() = 0;
    // The base view when it is the plug-in view; null when it is another view or there is none.
    virtual IPluginView* GetPluginView() = 0;
};
} // namespace WrapperLib
