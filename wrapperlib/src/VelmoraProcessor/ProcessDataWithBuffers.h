#pragma once
// The engine process data record together with the storage of every list it points to.
#include "processorsdk/ProcessorTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace WrapperLib
{
using ParameterPacket = Processor::ParameterChange;
using MidiPacket = Processor::MIDIPacket;
using DataMessage = Processor::DataParameterChange;

// The record's list pointers point into storage allocated and zeroed at construction; nothing is
// allocated afterwards. The storage is fresh zeroed pages of the system, so pages of a list that is never
// filled that far stay untouched and cost no resident memory. Channel pointers stay null until a
// user sets them.
class ProcessDataWithBuffers : public Processor::ProcessData
{
public:
    static constexpr uint32_t kDataMessageCapacity = 4096;
    static constexpr uint32_t kMidiInputCapacity = 1024;
    static constexpr uint32_t kMidiOutputCapacity = 1024;
    static constexpr uint32_t kSlotMidiOutputListCount = 4;
    static constexpr uint32_t kSlotMidiOutputCapacity = 1024;
    static constexpr uint32_t kParameterChangeCapacity = 16384;
    static constexpr uint32_t kOutputParameterChangeCapacity = 4096;

    ProcessDataWithBuffers();
    ~ProcessDataWithBuffers();
    ProcessDataWithBuffers(const ProcessDataWithBuffers&) = delete;
    ProcessDataWithBuffers& operator=(const ProcessDataWithBuffers&) = delete;

    // Sets the slot MIDI output list count (more than four is logged) and empties the MIDI output list
    // and the first min(count, 4) slot lists.
    void SetSlotMidiOutputCount(uint32_t count);
    // The list header of a slot MIDI output and its capacity; empty (and logged) for an index at or
    // above the record's slot list count or beyond the four lists.
    std::optional<std::pair<Processor::MidiPortOutput*, uint32_t>> GetSlotMidiOutputList(uint32_t index);
    uint32_t GetFreeParameterChangeCount() const;

    // Points the MIDI output list and the slot lists back at the own storage, all empty: a processor
    // may have replaced them by its own lists in its process call.
    void RestoreOutputLists();

    // The own storage of each list, for writers.
    ParameterPacket* ParameterChangeStorage();
    MidiPacket* MidiEventStorage();
    DataMessage* DataMessageStorage();
    MidiPacket* MidiOutputStorage();
    MidiPacket* SlotMidiOutputStorage(uint32_t index);
    ParameterPacket* OutputParameterChangeStorage();

private:
    struct Storage;
    struct FreeStorage
    {
        void operator()(Storage* storage) const;
    };
    static Storage* MakeStorage();
    std::unique_ptr<Storage, FreeStorage> mStorage;
};
} // namespace WrapperLib
