#pragma once
// The change source passed with every edit and every listener notification, and the edit's source as the
// edit path reads it.
#include <cstdint>

namespace WrapperLib
{
namespace ParamChangeSource
{
enum Value : int
{
    Host = 0,
    Silent = 1,
    Internal = 2,
    Engine = 3,
    PresetLoad = 4,
    Midi = 5,
    NotifyOnly = 6,
    Bookkeeping = 8,
    Mapping = 9,
    OneShot = 10,
    Gui = 11,
    Rpn = 12,
};

// The first number an action takes for its own edits, and the first token a widget's listener gets: the
// two counters never meet, and neither meets a fixed source.
inline constexpr int kFirstActionSource = 13;
inline constexpr int kFirstListenerToken = 1 << 16;
} // namespace ParamChangeSource

// The number a listener or an action took for its own edits; the notifications of those edits carry it.
using ListenerToken = int32_t;
inline constexpr ListenerToken kNoListenerToken = -1;

enum class EditKind
{
    Host,
    Silent,
    Internal,
    Engine,
    PresetLoad,
    Midi,
    NotifyOnly,
    Bookkeeping,
    Mapping,
    OneShot,
    Gui,
    Rpn,
    // A number some listener or action took for its own edits (a widget's, a forcer's).
    Taken,
    // A number without a name of its own (7).
    Other,
    // A negative number.
    Unnamed,
};

// An edit's source, read once from the number that travels with the edit.
struct EditSource
{
    EditKind kind = EditKind::Internal;
    // For a taken or unnamed number: the number itself, which the taker's listener skips.
    ListenerToken skip = kNoListenerToken;

    static constexpr EditSource Of(int source)
    {
        switch (source)
        {
        case ParamChangeSource::Host: return {EditKind::Host};
        case ParamChangeSource::Silent: return {EditKind::Silent};
        case ParamChangeSource::Internal: return {EditKind::Internal};
        case ParamChangeSource::Engine: return {EditKind::Engine};
        case ParamChangeSource::PresetLoad: return {EditKind::PresetLoad};
        case ParamChangeSource::Midi: return {EditKind::Midi};
        case ParamChangeSource::NotifyOnly: return {EditKind::NotifyOnly};
        case ParamChangeSource::Bookkeeping: return {EditKind::Bookkeeping};
        case ParamChangeSource::Mapping: return {EditKind::Mapping};
        case ParamChangeSource::OneShot: return {EditKind::OneShot};
        case ParamChangeSource::Gui: return {EditKind::Gui};
        case ParamChangeSource::Rpn: return {EditKind::Rpn};
        case 7: return {EditKind::Other};
        default: return source < 0 ? EditSource {EditKind::Unnamed, source} : EditSource {EditKind::Taken, source};
        }
    }

    // The number the edit's listeners and the hand-offs receive.
    constexpr int Number() const
    {
        switch (kind)
        {
        case EditKind::Host: return ParamChangeSource::Host;
        case EditKind::Silent: return ParamChangeSource::Silent;
        case EditKind::Internal: return ParamChangeSource::Internal;
        case EditKind::Engine: return ParamChangeSource::Engine;
        case EditKind::PresetLoad: return ParamChangeSource::PresetLoad;
        case EditKind::Midi: return ParamChangeSource::Midi;
        case EditKind::NotifyOnly: return ParamChangeSource::NotifyOnly;
        case EditKind::Bookkeeping: return ParamChangeSource::Bookkeeping;
        case EditKind::Mapping: return ParamChangeSource::Mapping;
        case EditKind::OneShot: return ParamChangeSource::OneShot;
        case EditKind::Gui: return ParamChangeSource::Gui;
        case EditKind::Rpn: return ParamChangeSource::Rpn;
        case EditKind::Other: return 7;
        case EditKind::Taken:
        case EditKind::Unnamed: return skip;
        }
        return ParamChangeSource::Internal;
    }

    // Host automation, silent stores and unnamed sources set a VST parameter's normalised value directly;
    // the others go through the SDK's setter.
    constexpr bool SetsNormalizedDirectly() const
    {
        return kind == EditKind::Host || kind == EditKind::Silent || kind == EditKind::Unnamed;
    }

    // A GUI edit: the GUI's own, an RPN or NRPN value, or a taker's edit (a widget's among them).
    constexpr bool IsGuiEdit() const
    {
        return kind == EditKind::Gui || kind == EditKind::Rpn || kind == EditKind::Taken;
    }

    friend constexpr bool operator==(const EditSource&, const EditSource&) = default;
};
} // namespace WrapperLib
