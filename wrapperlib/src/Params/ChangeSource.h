#pragma once
// The change source passed with every edit and every listener notification, and the edit's source as the
// edit path reads it.
#include <cstdint>

namespace WrapperLib
{
namespace ChangeSource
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
} // namespace ChangeSource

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
        case ChangeSource::Host: return {EditKind::Host};
        case ChangeSource::Silent: return {EditKind::Silent};
        case ChangeSource::Internal: return {EditKind::Internal};
        case ChangeSource::Engine: return {EditKind::Engine};
        case ChangeSource::PresetLoad: return {EditKind::PresetLoad};
        case ChangeSource::Midi: return {EditKind::Midi};
        case ChangeSource::NotifyOnly: return {EditKind::NotifyOnly};
        case ChangeSource::Bookkeeping: return {EditKind::Bookkeeping};
        case ChangeSource::Mapping: return {EditKind::Mapping};
        case ChangeSource::OneShot: return {EditKind::OneShot};
        case ChangeSource::Gui: return {EditKind::Gui};
        case ChangeSource::Rpn: return {EditKind::Rpn};
        case 7: return {EditKind::Other};
        default: return source < 0 ? EditSource {EditKind::Unnamed, source} : EditSource {EditKind::Taken, source};
        }
    }

    // The number the edit's listeners and the hand-offs receive.
    constexpr int Number() const
    {
        switch (kind)
        {
        case EditKind::Host: return ChangeSource::Host;
        case EditKind::Silent: return ChangeSource::Silent;
        case EditKind::Internal: return ChangeSource::Internal;
        case EditKind::Engine: return ChangeSource::Engine;
        case EditKind::PresetLoad: return ChangeSource::PresetLoad;
        case EditKind::Midi: return ChangeSource::Midi;
        case EditKind::NotifyOnly: return ChangeSource::NotifyOnly;
        case EditKind::Bookkeeping: return ChangeSource::Bookkeeping;
        case EditKind::Mapping: return ChangeSource::Mapping;
        case EditKind::OneShot: return ChangeSource::OneShot;
        case EditKind::Gui: return ChangeSource::Gui;
        case EditKind::Rpn: return ChangeSource::Rpn;
        case EditKind::Other: return 7;
        case EditKind::Taken:
        case EditKind::Unnamed: return skip;
        }
        return ChangeSource::Internal;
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
