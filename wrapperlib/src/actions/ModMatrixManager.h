#pragma once
// Action "modmatrixmanager": turns the GUI modulation matrix (row source selectors, column destination
// selectors, one amount per cell) into the engine's amount per (source, destination) pair.
#include "wrapperlib/src/actions/ActionCommon.h"
#include "wrapperlib/src/actions/ActionHost.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace WrapperLib
{
struct MatrixSelection
{
    int32_t mIndex = 0;
    bool mSelected = false;
    friend bool operator==(const MatrixSelection& a, const MatrixSelection& b)
    {
        return a.mSelected == b.mSelected && (!a.mSelected || a.mIndex == b.mIndex);
    }
};

class ModMatrixManager : public IParamAction, public IActionPresetManager::IListener
{
public:
    struct Layout
    {
        uint32_t mCols = 0;
        uint32_t mRows = 0;
        uint32_t mSources = 0;
        uint32_t mDestinations = 0;
        ParamId mFirstAmount = kNoParamId;
        ParamId mFirstSource = kNoParamId;
        ParamId mFirstDestination = kNoParamId;
        // GUI amount parameter -> (row, column), and cell key row x cols + column -> parameter.
        std::unordered_map<ParamId, std::pair<uint32_t, uint32_t>> mCellOf;
        std::unordered_map<uint32_t, ParamId> mParamOf;
    };

    static std::unique_ptr<ModMatrixManager> Create(const ActionNode& node, const std::string& name,
                                                    ParamIdResolver resolve, IParamManager* manager, ActionPeers* peers,
                                                    JuceVelmoraLib::BasicShared& context);
    ModMatrixManager(IParamManager* manager, ActionPeers* peers, Layout layout);
    ~ModMatrixManager() override;

    // Throws CException for an index out of range.
    ParamId GetEngineAmountParamId(uint32_t source, uint32_t destination) const;
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;
    void OnPresetLoaded() override;
    void OnPresetManagerAttached() override { mPresets = JoinPresetManager(mPeers, *this, mPresets); }

private:
    MatrixSelection Decode(float value, uint32_t choices) const;
    void RowChanged(uint32_t row, float value);
    void ColumnChanged(uint32_t column, float value);
    void UpdateCell(uint32_t row, uint32_t column);
    void Write(uint32_t source, uint32_t destination, float amount);

    IParamManager* mManager;
    ActionPeers* mPeers;
    Layout mLayout;
    std::vector<MatrixSelection> mRows;
    std::vector<MatrixSelection> mColumns;
    bool mConstructed = false;
    // The preset face this action listens to; it outlives the action.
    IActionPresetManager* mPresets = nullptr;
};
} // namespace WrapperLib
