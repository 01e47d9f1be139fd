#pragma once
// Action "poly_limiter": per instrument and mode a voice budget; keeps the polyphony and unison selections of
// the slot within the maximum voice count and shows the effective voice count on a display parameter.
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/actions/ActionCommon.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

namespace WrapperLib
{
// A parameter name to its id in the given slot; kNoParamId when unknown.
using SlotParamResolver = std::function<ParamId(uint32_t slot, const std::string& name)>;

class PolyLimiter : public IParamAction
{
public:
    struct Setting
    {
        std::string mPoly;
        std::string mPolyOn;
        std::string mUnison;
        std::string mUnisonOn;
        std::string mOutput;
        bool mPolyOff = false;
        int mMaxVoices = 0;
        int mBudget = 0;
        float mMaxCpu = 0.0f;
        std::vector<std::pair<std::string, float>> mParams;
    };
    // Instrument table index -> settings of the single (0) and multi (1) modes.
    using Settings = std::map<int, std::array<Setting, 2>>;

    static constexpr int kReservedPolyLimiter = ReservedInternalIndex::PolyLimiter;
    static constexpr int kReservedPolyBudget = ReservedInternalIndex::PolyBudget;
    static constexpr int kReservedPolyMaxCpu = ReservedInternalIndex::PolyMaxAllowedCpu;

    static std::unique_ptr<PolyLimiter> Create(const ActionNode& node, uint32_t slot, IParamManager* manager,
                                               SlotParamResolver resolve, JuceVelmoraLib::BasicShared& context);
    PolyLimiter(uint32_t slot, Settings settings, const std::string& displayName, IParamManager* manager,
                SlotParamResolver resolve);

    // Activates the budget of the instrument (0: none) in mode 0 single or 1 multi.
    void SetInstrument(int instrument, int mode);
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

    uint32_t GetSlot() const { return mSlot; }
    int GetChangeSource() const { return mChangeSource; }
    const Settings& GetSettings() const { return mSettings; }
    float GetLimitedPolySelection() const { return mCachedPoly; }

    // Values the engine gets in place of a parameter's own: up to three, each used while enabled.
    struct EngineOverride
    {
        bool mEnabled = false;
        ParamId mId = kNoParamId;
        float mValue = 0.0f;
    };
    std::array<EngineOverride, 3> mEngineOverrides;
    // The value of the first enabled override of the id; none without one.
    std::optional<float> FindEngineOverride(ParamId id) const
    {
        for (const EngineOverride& entry : mEngineOverrides)
            if (entry.mEnabled && entry.mId == id)
                return entry.mValue;
        return std::nullopt;
    }

private:
    struct Role
    {
        ParamId mId = kNoParamId;
        bool mValid = false;
        std::vector<int> mVoices;
    };

    void ResolveRole(Role& role, uint32_t slot, const std::string& name, bool internalOnly, bool registerIt);
    void Recompute();
    void UpdateDisplay(int voices);
    void Resend(ParamId id);
    void SetReserved(int index, float value);
    int Selection(const Role& role, float value) const;

    uint32_t mSlot;
    int mChangeSource = -1;
    IParamManager* mManager;
    SlotParamResolver mResolve;
    Settings mSettings;
    int mInstrument = 0;
    Role mDisplay;
    Role mPoly;
    Role mPolyOn;
    Role mUnison;
    Role mUnisonOn;
    Role mOutput;
    int mMaxVoices = 0;
    bool mPolyOff = false;
    float mCachedPoly = -1.0f;
    float mCachedUnison = -1.0f;
    int mCachedUnisonOn = 1;
};
} // namespace WrapperLib
