#pragma once
// What an edit does on its way through the controller, by its change source: one named path per source.
#include "wrapperlib/src/Params/ChangeSource.h"

namespace WrapperLib
{
struct EditPath
{
    enum class Modified
    {
        Never,
        Always,
        // Only a parameter whose description asks for it (engine read-backs).
        WhenDescriptorAsks,
    };

    // Whether the edit may make an undo step of its own, and which of the descriptor's history flags keeps it out.
    enum class UndoStep
    {
        Never,
        Always,
        UnlessIgnoredFromEngine,
        UnlessIgnoredFromGui,
    };

    const char* mName = "";
    // Wraps itself in a host gesture (begin and end edit).
    bool mOwnGesture = false;
    // May write a stream parameter (the engine's buffer address).
    bool mWritesStreams = false;
    bool mRecordsUndo = true;
    UndoStep mUndoStep = UndoStep::Never;
    // The engine's read-back of a value.
    bool mIsEngineReadBack = false;
    // The host's automation: tracked as the automated parameter while it runs.
    bool mIsHostAutomation = false;
    Modified mMarksModified = Modified::Always;
    // Marks the preset modified even when the value is unchanged.
    bool mMarksUnchanged = false;
    // The listeners hear the value and the edit ends there, before the mappings.
    bool mNotifyOnly = false;
    // The value is set with its listeners notified.
    bool mNotifiesListeners = true;
    bool mIsGuiEdit = false;
    bool mPropagatesMappings = true;
    // The host and the engine learn of the edit.
    bool mForwards = false;
    // Under FL Studio the host learns of it as well.
    bool mForwardsUnderFlStudio = false;
    // Stored in the slot's preference file even when not forwarded.
    bool mStoresPreferences = false;
    // A program-change parameter stops here under Pro Tools.
    bool mStopsAtProToolsProgramChange = false;

    // What the reactions to an edit read of its source.
    // The controller's own edit (its follow-ups, stored settings).
    bool mIsInternal = false;
    // A hardware keyboard's message.
    bool mIsKeyboard = false;
    // May move the hardware's preset navigation: the host, the keyboard and the GUI's own buttons, not a
    // widget's edit nor an RPN value.
    bool mNavigatesHardware = false;
    // A preset's values: a slot's notification covers only what a preset holds, and ends the slot's load.
    bool mIsPresetLoad = false;
    // A slot's notification leaves out the optimised parameters that hold no pending change.
    bool mSkipsUnchangedOptimized = false;
    // One value of a whole set stored at once (a silent store, a preset's values): the parameter actions do
    // not react to it.
    bool mIsBulkStore = false;

    // What the mapping manager reads of the source.
    // From outside the plug-in's own writes: the host or a keyboard.
    bool mIsOutsideEdit = false;
    // An edit of a mapping source that the manager carries on to the source's targets.
    bool mMovesMappings = false;
    // A target's base moved by it: the manager marks the preset edited and writes the effective value back.
    bool mRewritesMappedTarget = false;
    // Through a controller proxy: an undo step of what the proxy reaches.
    bool mRecordsProxyUndo = false;
    // Through a proxy that drives a macro: the macro's preset is marked edited and its value written back.
    bool mMarksProxyTarget = false;
    // A plain mapping's source takes the clamped value of its target back: not for the plug-in's own writes.
    bool mMirrorsToSource = false;
};

namespace EditPaths
{
using M = EditPath::Modified;
using U = EditPath::UndoStep;
inline constexpr EditPath kHost {.mName = "host",
                                 .mIsHostAutomation = true,
                                 .mMarksUnchanged = true,
                                 .mNavigatesHardware = true,
                                 .mIsOutsideEdit = true,
                                 .mMovesMappings = true,
                                 .mRewritesMappedTarget = true,
                                 .mMirrorsToSource = true};
inline constexpr EditPath kSilent {.mName = "silent",
                                   .mRecordsUndo = false,
                                   .mMarksModified = M::Never,
                                   .mNotifiesListeners = false,
                                   .mPropagatesMappings = false,
                                   .mSkipsUnchangedOptimized = true,
                                   .mIsBulkStore = true};
inline constexpr EditPath kInternal {
    .mName = "internal", .mForwards = true, .mForwardsUnderFlStudio = true, .mIsInternal = true};
inline constexpr EditPath kEngine {.mName = "engine",
                                   .mWritesStreams = true,
                                   .mUndoStep = U::UnlessIgnoredFromEngine,
                                   .mIsEngineReadBack = true,
                                   .mMarksModified = M::WhenDescriptorAsks,
                                   .mStoresPreferences = true,
                                   .mStopsAtProToolsProgramChange = true,
                                   .mMovesMappings = true};
inline constexpr EditPath kPresetLoad {.mName = "preset load",
                                       .mRecordsUndo = false,
                                       .mMarksModified = M::Never,
                                       .mNotifiesListeners = false,
                                       .mPropagatesMappings = false,
                                       .mIsPresetLoad = true,
                                       .mSkipsUnchangedOptimized = true,
                                       .mIsBulkStore = true};
inline constexpr EditPath kMidi {.mName = "MIDI",
                                 .mUndoStep = U::Always,
                                 .mForwardsUnderFlStudio = true,
                                 .mIsKeyboard = true,
                                 .mNavigatesHardware = true,
                                 .mIsOutsideEdit = true,
                                 .mMovesMappings = true,
                                 .mRecordsProxyUndo = true,
                                 .mMarksProxyTarget = true};
inline constexpr EditPath kNotifyOnly {.mName = "notification", .mNotifyOnly = true};
inline constexpr EditPath kBookkeeping {
    .mName = "bookkeeping", .mRecordsUndo = false, .mMarksModified = M::Never, .mPropagatesMappings = false};
inline constexpr EditPath kMapping {
    .mName = "mapping", .mPropagatesMappings = false, .mForwards = true, .mForwardsUnderFlStudio = true};
inline constexpr EditPath kOneShot {.mName = "one-shot",
                                    .mOwnGesture = true,
                                    .mUndoStep = U::Always,
                                    .mForwards = true,
                                    .mForwardsUnderFlStudio = true,
                                    .mMovesMappings = true,
                                    .mMarksProxyTarget = true};
inline constexpr EditPath kGui {.mName = "GUI",
                                .mUndoStep = U::UnlessIgnoredFromGui,
                                .mIsGuiEdit = true,
                                .mForwards = true,
                                .mForwardsUnderFlStudio = true,
                                .mNavigatesHardware = true,
                                .mMovesMappings = true,
                                .mRewritesMappedTarget = true,
                                .mRecordsProxyUndo = true,
                                .mMarksProxyTarget = true,
                                .mMirrorsToSource = true};
// A widget's edit (its listener token) or an RPN value: a GUI edit that does not navigate the hardware.
inline constexpr EditPath kGuiValue {.mName = "GUI value",
                                     .mUndoStep = U::UnlessIgnoredFromGui,
                                     .mIsGuiEdit = true,
                                     .mForwards = true,
                                     .mForwardsUnderFlStudio = true,
                                     .mMovesMappings = true,
                                     .mRewritesMappedTarget = true,
                                     .mRecordsProxyUndo = true,
                                     .mMarksProxyTarget = true,
                                     .mMirrorsToSource = true};
// A source without a name of its own (7), and a negative one (that mirrors back to a mapping's source).
inline constexpr EditPath kOther {.mName = "other"};
inline constexpr EditPath kUnnamed {.mName = "unnamed", .mMirrorsToSource = true};
} // namespace EditPaths

// The path of an edit from the source: one per kind.
constexpr const EditPath& EditPathOf(EditSource source)
{
    switch (source.kind)
    {
    case EditKind::Host: return EditPaths::kHost;
    case EditKind::Silent: return EditPaths::kSilent;
    case EditKind::Internal: return EditPaths::kInternal;
    case EditKind::Engine: return EditPaths::kEngine;
    case EditKind::PresetLoad: return EditPaths::kPresetLoad;
    case EditKind::Midi: return EditPaths::kMidi;
    case EditKind::NotifyOnly: return EditPaths::kNotifyOnly;
    case EditKind::Bookkeeping: return EditPaths::kBookkeeping;
    case EditKind::Mapping: return EditPaths::kMapping;
    case EditKind::OneShot: return EditPaths::kOneShot;
    case EditKind::Gui: return EditPaths::kGui;
    case EditKind::Rpn:
    case EditKind::Taken: return EditPaths::kGuiValue;
    case EditKind::Other: return EditPaths::kOther;
    case EditKind::Unnamed: return EditPaths::kUnnamed;
    }
    return EditPaths::kOther;
}

// The path of an edit whose source is still the number it travels as.
constexpr const EditPath& EditPathOf(int source)
{
    return EditPathOf(EditSource::Of(source));
}
} // namespace WrapperLib
