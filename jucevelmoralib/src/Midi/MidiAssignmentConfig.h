#pragma once
// One named MIDI configuration: its controller slots (CC, channel aftertouch, pitch bend, RPN and NRPN on 16
// channels), the by-parameter index and the rules that keep a parameter on at most one exclusive controller.
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace JuceVelmoraLib
{
// How an incoming controller value reaches its parameter.
enum MidiTakeOverMode : int32_t
{
    None = 0,
    Hook = 1,
    Scale = 2,
    LegacyRelative = 3,
    Knob = 4,
    Global = 5,
};

// Identity of a configuration: a factory and a user configuration may share a name.
struct MidiConfigId
{
    std::string mName;
    bool mFactory = false;

    bool operator==(const MidiConfigId& other) const { return mFactory == other.mFactory && mName == other.mName; }
};

struct MidiCCAssignment
{
    int32_t mParamId = 0;
    uint8_t mRelative = 0;
    // Bounds as value × 127.
    uint8_t mMin = 0;
    uint8_t mMax = 0;
    int32_t mTakeOverMode = 0;
    bool mIgnore = false;
    bool mEditable = false;
    bool mOnlyIfChanged = false;
    bool mNonExclusive = false;
};

struct MidiRPNAssignment
{
    bool mSendByAction = false;
    int32_t mParamId = 0;
    // Bounds as value × 16383.
    uint16_t mMin = 0;
    uint16_t mMax = 0;
    bool mEditable = false;
    bool mNonExclusive = false;
};

// One entry of the by-parameter index; kind 0 CC, 1 RPN, 2 NRPN.
struct MidiParamAssignment
{
    int32_t mNumber = -1;
    int32_t mChannel = -1;
    int32_t mKind = 0;
};

// The longest name kept, in bytes; longer names are cut at the last whole UTF-8 sequence that fits.
inline constexpr size_t kMidiConfigNameMax = 127;
std::string CutMidiConfigName(std::string_view name);

// A bound in 0..1 as the nearest step of 1/127 (or 1/16383); NaN counts as fallback, other values are clamped.
uint8_t BoundToByte(float value, float fallback);
uint16_t BoundToWord(float value, float fallback);

class MidiAssignmentConfig
{
public:
    static constexpr int32_t kNbChannels = kMidiConfigChannels;
    static constexpr int32_t kNbControllersPerChannel = kMidiConfigControllersPerChannel;
    static constexpr int32_t kNbAssignableControllers = kNbChannels * kNbControllersPerChannel;
    static constexpr int32_t kNbRpnNumbers = 16384;

    // Whether (cc, channel) names one of the 2080 CC slots.
    static bool IsValidSlot(int32_t cc, int32_t channel)
    {
        return cc >= 0 && cc < kNbControllersPerChannel && channel >= 0 && channel < kNbChannels;
    }
    static bool IsValidRpnSlot(int32_t number, int32_t channel)
    {
        return number >= 0 && number < kNbRpnNumbers && channel >= 0 && channel < kNbChannels;
    }
    static uint32_t SlotKey(int32_t cc, int32_t channel)
    {
        return static_cast<uint32_t>(cc + channel * kNbControllersPerChannel);
    }
    static uint32_t RpnKey(int32_t number, int32_t channel)
    {
        return static_cast<uint32_t>(number + channel * kNbRpnNumbers);
    }

    void SetName(std::string_view name, bool factory);
    const std::string& GetName() const { return mName; }

    bool IsAssigned(int32_t cc, int32_t channel) const;
    int32_t GetAssignedParamId(int32_t cc, int32_t channel) const;
    float GetMin(int32_t cc, int32_t channel) const;
    float GetMax(int32_t cc, int32_t channel) const;
    void SetMinMax(int32_t cc, int32_t channel, float min, float max);
    bool IsRelative(int32_t cc, int32_t channel) const;
    void SetRelative(int32_t cc, int32_t channel, int32_t value);
    int32_t GetTakeOverMode(int32_t cc, int32_t channel) const;
    void SetTakeOverMode(int32_t cc, int32_t channel, int32_t code);
    bool IsEditable(int32_t cc, int32_t channel) const;
    bool SetEditable(int32_t cc, int32_t channel, bool editable);
    bool IsNonExclusive(int32_t cc, int32_t channel) const;
    void SetNonExclusive(int32_t cc, int32_t channel, bool nonExclusive);
    MidiAssignment GetAssignment(int32_t cc, int32_t channel) const;

    // False (nothing changes) for a slot outside the 2080. With editableOnly, slots that are not editable keep
    // their parameter (a controller-side configuration).
    bool Assign(int32_t cc, int32_t channel, int32_t paramId, bool ignore, bool onlyIfChanged,
                bool editableOnly = false);
    void Unassign(int32_t cc, int32_t channel);
    bool AssignRPN(int32_t number, int32_t channel, int32_t paramId, bool sendByAction, bool isNRPN);
    void UnassignRPN(int32_t number, int32_t channel, bool isNRPN);
    void RemoveConflictingAssignments(int32_t paramId, const MidiParamAssignment& newSlot, bool editableOnly = false);
    void MergeEditableAssignments(const MidiAssignmentConfig& source);

    std::pair<float, float> GetRPNMinMax(int32_t number, int32_t channel, bool isNRPN) const;
    void SetRPNMinMax(int32_t number, int32_t channel, float min, float max, bool isNRPN);
    bool SetRPNEditable(int32_t number, int32_t channel, bool editable, bool isNRPN);
    bool IsRPNNonExclusive(int32_t number, int32_t channel, bool isNRPN) const;
    void SetRPNNonExclusive(int32_t number, int32_t channel, bool nonExclusive, bool isNRPN);
    bool GetRPNParamId(int32_t number, int32_t channel, int32_t& outParamId) const;
    bool GetNRPNParamId(int32_t number, int32_t channel, int32_t& outParamId) const;

    // The parameter's CC slots as (cc, channel), in index order; only the non-exclusive ones when asked.
    std::vector<std::pair<int, int>> GetControllersForParam(int32_t paramId, bool nonExclusiveOnly) const;

    // Whether both hold the same CC slots with equal parameter, relative flag, bounds, take-over code, ignore,
    // editable and non-exclusive flags.
    bool SameCCSlots(const MidiAssignmentConfig& other) const;

    std::unordered_map<uint32_t, MidiCCAssignment> mCCAssignments;
    std::map<uint32_t, MidiRPNAssignment> mRPNAssignments;
    std::map<uint32_t, MidiRPNAssignment> mNRPNAssignments;
    std::multimap<int32_t, MidiParamAssignment> mParamAssignments;
    bool mModified = false;
    bool mReadOnly = false;
    bool mFactory = false;

private:
    std::map<uint32_t, MidiRPNAssignment>& RpnMap(bool isNRPN) { return isNRPN ? mNRPNAssignments : mRPNAssignments; }
    const std::map<uint32_t, MidiRPNAssignment>& RpnMap(bool isNRPN) const
    {
        return isNRPN ? mNRPNAssignments : mRPNAssignments;
    }
    const MidiCCAssignment* FindCC(int32_t cc, int32_t channel) const;
    MidiCCAssignment* FindCC(int32_t cc, int32_t channel);
    void RemoveParamEntry(int32_t paramId, int32_t kind, int32_t number, int32_t channel);

    std::string mName;
};

// The 16 controller models in their fixed order, and the 3 layouts a factory plugin-side configuration names.
inline constexpr size_t kMidiControllerModelCount = 16;
extern const std::array<const char*, kMidiControllerModelCount> kMidiControllerModels;
extern const std::array<const char*, 3> kMidiConfigLayouts;
// The model's row; 0 for an unknown name (logged unless empty).
int GetMidiControllerModelIndex(std::string_view name);
// The first layout whose text occurs in the name; 0 when none.
int GetMidiControllerLayout(std::string_view name);
} // namespace JuceVelmoraLib
