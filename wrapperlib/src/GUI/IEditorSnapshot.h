#pragma once

// The editor view's picture for tools: the whole GUI, or one named component of it, written as a PNG file
// without a window or a display. Reached through the view's queryInterface.

#include <pluginterfaces/base/funknown.h>

namespace WrapperLib
{
class IEditorSnapshot : public Steinberg::FUnknown
{
public:
    // Writes the picture at the scale (1 to 4); page names a component, null or empty for the whole GUI.
    // kResultOk: written; kResultFalse: written, but the GUI failed to build and the picture is its error
    // screen; kInvalidArgument: no such page or a bad scale; kInternalError: the file could not be written.
    virtual Steinberg::tresult PLUGIN_API WritePng(const char* path, float scale, const char* page) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IEditorSnapshot, 0x5A6F7276, 0x656B4544, 0x49544F52, 0x504E4701)
} // namespace WrapperLib
