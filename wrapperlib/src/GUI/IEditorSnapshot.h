#pragma once

// The editor view's picture for tools: the whole GUI, or one named component of it, written as a PNG file
// without a window or a display; and the text a named component shows (a label, the message bar) and whether
// it takes input; and the waits for another program's lock on the preset library since the view was made.
// Reached through the view's queryInterface.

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

class IEditorText : public Steinberg::FUnknown
{
public:
    // Copies the text the named component shows, as UTF-8 ending in a zero, cut to fit size bytes; a component
    // that is not showing (hidden, or on a page not shown) shows an empty text.
    // kResultOk: copied; kInvalidArgument: no such component, or no room; kResultFalse: no GUI is built.
    virtual Steinberg::tresult PLUGIN_API ReadText(const char* component, char* text, Steinberg::int32 size) = 0;
    // Whether the named component is showing and takes input (a button the undo history greys out does not).
    // kResultTrue: it does; kResultFalse: it is disabled or not showing; kInvalidArgument: no such component;
    // kNotInitialized: no GUI is built.
    virtual Steinberg::tresult PLUGIN_API ReadEnabled(const char* component) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IEditorText, 0x5A6F7276, 0x656B4544, 0x49544F52, 0x54585402)

class IEditorLockWaits : public Steinberg::FUnknown
{
public:
    // How long the plug-in's statements, on any thread, have waited for another program's lock on the preset
    // library since this view was made, in microseconds.
    virtual Steinberg::int64 PLUGIN_API LibraryLockWaitSinceMade() = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IEditorLockWaits, 0x5A6F7276, 0x656B4544, 0x49544F52, 0x57414903)
} // namespace WrapperLib
