/*
 * Translates a matrix shown to the user, whose rows select sources and whose columns select
 * destinations, into the engine's full table with one amount per source and destination pair.
 * Create reads the layout, and the constructor registers for the row, column and cell parameters.
 * A changed parameter then updates the affected pairs, while OnPresetLoaded rebuilds the entire
 * table. Several rows or columns may select the same entry, so an engine amount is the sum of all
 * cells that meet on its pair. The value 0.5 stands for a sum of zero.
 */
#include "wrapperlib/src/actions/ModMatrixManager.h"

#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace WrapperLib
{
namespace
{
constexpr int kProgrammaticSource = 2;

// The attribute is required. Fractions are cut off, so 2.9 gives 2, and a value that is not finite
// counts as 0.
uint32_t ReadCount(const ActionNode& node, const char* name, JuceVelmoraLib::BasicShared& context)
{
    const double value = XMLUtils::GetRequiredAttributeWithMax<double>(name, &node, nullptr, context.mDoubleConstants,
                                                                       "", std::numeric_limits<double>::max());
    return std::isfinite(value) ? static_cast<uint32_t>(static_cast<int64_t>(value)) : 0;
}
} // namespace

std::unique_ptr<ModMatrixManager> ModMatrixManager::Create(const ActionNode& node, const std::string&,
                                                           ParamIdResolver resolve, IParamManager* manager,
                                                           ActionPeers* peers, JuceVelmoraLib::BasicShared& context)
{
    Layout layout;
    layout.mRows = ReadCount(node, "nb-rows", context);
    layout.mCols = ReadCount(node, "nb-cols", context);
    layout.mSources = ReadCount(node, "engine-src", context);
    layout.mDestinations = ReadCount(node, "engine-dest", context);
    const ActionNode* amount = node.first_node("first_amount");
    const ActionNode* destination = node.first_node("first_gui_dest");
    const ActionNode* source = node.first_node("first_gui_src");
    if (amount == nullptr)
        THROW_CEXCEPTION("[ModMatrixManager] node first_amount missing");
    if (source == nullptr)
        THROW_CEXCEPTION("[ModMatrixManager] node first_gui_src missing");
    if (destination == nullptr)
        THROW_CEXCEPTION("[ModMatrixManager] node first_gui_dest missing");
    layout.mFirstAmount = resolve(xml_tools::GetRequiredAttribute(amount, "param"));
    layout.mFirstSource = resolve(xml_tools::GetRequiredAttribute(source, "param"));
    layout.mFirstDestination = resolve(xml_tools::GetRequiredAttribute(destination, "param"));

    const ActionNode* run = node.first_node("gui_amounts");
    if (run == nullptr)
        THROW_CEXCEPTION("[ModMatrixManager] must declare at least one gui_amounts node");
    // This cursor lives across the runs, so a run without source_index or dest_index takes that
    // coordinate from where the previous run left it.
    uint32_t row = 0;
    uint32_t column = 0;
    for (; run != nullptr; run = run->next_sibling("gui_amounts"))
    {
        const uint32_t count = ReadCount(*run, "nb_amounts", context);
        const ParamId first = resolve(xml_tools::GetRequiredAttribute(run, "param"));
        if (run->first_attribute("source_index") != nullptr)
            row = ReadCount(*run, "source_index", context);
        if (run->first_attribute("dest_index") != nullptr)
            column = ReadCount(*run, "dest_index", context);
        // The parameters of a run have consecutive ids, and the cells fill a row from left to
        // right before moving to the next.
        for (uint32_t m = 0; m < count; ++m)
        {
            // A cell outside the matrix would index past the selections.
            if (row >= layout.mRows || column >= layout.mCols)
                THROW_CEXCEPTION("[ModMatrixManager] gui_amounts outside the matrix");
            // Two opposite lookups: mCellOf finds the cell for a changed parameter, mParamOf the
            // parameter for a cell. The key of a cell is its row times the column count plus its
            // column, so with 4 columns cell (2, 1) has key 9. UpdateCell must compute the key in
            // the same way.
            layout.mCellOf.emplace(first + m, std::make_pair(row, column));
            layout.mParamOf.emplace(row * layout.mCols + column, first + m);
            if (++column == layout.mCols)
            {
                column = 0;
                ++row;
            }
        }
        ++row;
    }
    return std::make_unique<ModMatrixManager>(manager, peers, std::move(layout));
}

// mRows and mColumns are sized from mLayout, not from the moved argument, so mLayout has to be
// declared before them in the class. They start with nothing selected.
ModMatrixManager::ModMatrixManager(IParamManager* manager, ActionPeers* peers, Layout layout)
    : mManager(manager), mPeers(peers), mLayout(std::move(layout)), mRows(mLayout.mRows), mColumns(mLayout.mCols)
{
    // Checked first, so that a refused matrix leaves no registration behind.
    const uint64_t amounts = uint64_t {mLayout.mSources} * mLayout.mDestinations;
    for (uint64_t k = 0; k < amounts; ++k)
    {
        const ParamDescriptor* descriptor = FindDescriptor(*mManager, mLayout.mFirstAmount + static_cast<ParamId>(k));
        // The engine amounts are derived from the selections and cells and rewritten after a
        // preset load, so a preset must not carry its own copies. An id without a descriptor is
        // passed over.
        if (descriptor != nullptr && (descriptor->mFlags & ParamFlags::SavedInPreset) != 0)
            THROW_CEXCEPTION("[ModMatrixManager] engine amounts parameter must not be saved in preset. Use "
                             "notsedmodified=1");
    }
    for (uint32_t i = 0; i < mLayout.mRows; ++i)
        mManager->RegisterController(mLayout.mFirstSource + i, this);
    for (uint32_t j = 0; j < mLayout.mCols; ++j)
        mManager->RegisterController(mLayout.mFirstDestination + j, this);
    for (const auto& entry : mLayout.mCellOf)
        mManager->RegisterController(entry.first, this);
    mPresets = JoinPresetManager(mPeers, *this, mPresets);
    // Set last: ParamChangedNotification ignores what arrives before this, including anything sent
    // during the registrations above.
    mConstructed = true;
}

ModMatrixManager::~ModMatrixManager()
{
    if (mPresets != nullptr)
        mPresets->RemoveListener(this);
}

// The table is stored destination by destination, with all sources of one destination side by
// side. With 10 sources, source 3 and destination 2 lie 23 ids after the first amount.
ParamId ModMatrixManager::GetEngineAmountParamId(uint32_t source, uint32_t destination) const
{
    if (source >= mLayout.mSources)
        THROW_CEXCEPTION("[ModMatrixManager] out of range src index.");
    if (destination >= mLayout.mDestinations)
        THROW_CEXCEPTION("[ModMatrixManager] out of range dest index.");
    return mLayout.mFirstAmount + destination * mLayout.mSources + source;
}

// The range 0 to 1 is split into choices + 1 steps, the first meaning no selection. With 4
// choices, 0.5 scales to 2.5, is cut to 2 and gives index 1; 1.0 scales to 5, is limited to 4 and
// gives index 3. NaN selects nothing, and an index is always below choices.
MatrixSelection ModMatrixManager::Decode(float value, uint32_t choices) const
{
    const double scaled = std::isnan(value) ? 0.0 : std::trunc((choices + 1.0) * value);
    const auto x = static_cast<uint32_t>(std::clamp(scaled, 0.0, static_cast<double>(choices)));
    return x == 0 ? MatrixSelection {} : MatrixSelection {static_cast<int32_t>(x - 1), true};
}

void ModMatrixManager::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    // Bulk changes are dropped because working pair by pair on half-updated parameters would be
    // wasted; OnPresetLoaded computes everything from the final values.
    if (!mConstructed || (mPeers != nullptr && IsBulkChange(*mPeers, source)))
        return;
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    // The comparison is unsigned, so one test covers both ends: with first id 100 and 8 rows, id
    // 99 wraps to a huge number and fails. The check for kNoParamId keeps an unresolved first id
    // from matching.
    if (mLayout.mFirstSource != kNoParamId && id - mLayout.mFirstSource < mLayout.mRows)
        RowChanged(id - mLayout.mFirstSource, v);
    else if (mLayout.mFirstDestination != kNoParamId && id - mLayout.mFirstDestination < mLayout.mCols)
        ColumnChanged(id - mLayout.mFirstDestination, v);
    else if (const auto it = mLayout.mCellOf.find(id); it != mLayout.mCellOf.end())
        UpdateCell(it->second.first, it->second.second);
}

// Updates the pairs of the source the row has left, then those of the source it now selects.
// Columns without a destination have no engine amount and are skipped.
void ModMatrixManager::RowChanged(uint32_t row, float value)
{
    const MatrixSelection old = mRows[row];
    mRows[row] = Decode(value, mLayout.mSources);
    // Counted after the new selection is stored, so the row itself no longer counts under its old
    // source. If rows 0 and 2 both used source 5 and row 0 leaves, 1 remains and row 2's cells are
    // summed again. If none remains, the pair has no contributor and goes back to 0.5.
    const auto remaining = std::count(mRows.begin(), mRows.end(), old);
    for (uint32_t j = 0; j < mLayout.mCols; ++j)
    {
        if (!mColumns[j].mSelected)
            continue;
        if (old.mSelected)
        {
            if (remaining > 0)
            {
                for (uint32_t k = 0; k < mLayout.mRows; ++k)
                    if (mRows[k] == old)
                        UpdateCell(k, j);
            }
            else
                Write(static_cast<uint32_t>(old.mIndex), static_cast<uint32_t>(mColumns[j].mIndex), 0.5f);
        }
        if (mRows[row].mSelected)
            UpdateCell(row, j);
    }
}

// Mirrors RowChanged with rows and columns exchanged: the destination left behind is summed again
// from the columns still on it, or set to 0.5.
void ModMatrixManager::ColumnChanged(uint32_t column, float value)
{
    const MatrixSelection old = mColumns[column];
    mColumns[column] = Decode(value, mLayout.mDestinations);
    const auto remaining = std::count(mColumns.begin(), mColumns.end(), old);
    for (uint32_t i = 0; i < mLayout.mRows; ++i)
    {
        if (!mRows[i].mSelected)
            continue;
        if (old.mSelected)
        {
            if (remaining > 0)
            {
                for (uint32_t k = 0; k < mLayout.mCols; ++k)
                    if (mColumns[k] == old)
                        UpdateCell(i, k);
            }
            else
                Write(static_cast<uint32_t>(mRows[i].mIndex), static_cast<uint32_t>(old.mIndex), 0.5f);
        }
        if (mColumns[column].mSelected)
            UpdateCell(i, column);
    }
}

// Adds up the whole pair afresh instead of applying a difference, so repeated calls and any order
// of calls give the same amount.
void ModMatrixManager::UpdateCell(uint32_t row, uint32_t column)
{
    if (!mRows[row].mSelected || !mColumns[column].mSelected)
        return;
    double sum = 0.0;
    for (uint32_t r = 0; r < mLayout.mRows; ++r)
    {
        if (!(mRows[r] == mRows[row]))
            continue;
        for (uint32_t c = 0; c < mLayout.mCols; ++c)
        {
            if (!(mColumns[c] == mColumns[column]))
                continue;
            // Positions that no gui_amounts run covers have no parameter and add nothing.
            const auto it = mLayout.mParamOf.find(r * mLayout.mCols + c);
            if (it == mLayout.mParamOf.end())
                continue;
            const ParamDescriptor* descriptor = FindDescriptor(*mManager, it->second);
            const float normalized = GetParamFloatValue(*mManager, it->second);
            // The mapped value is summed, not the normalized one; the latter serves only when no
            // descriptor is found.
            sum += descriptor == nullptr ? normalized : descriptor->mMapping.NormalizedToMapped(normalized);
        }
    }
    // Maps a sum from -1 to 1 onto 0 to 1. Two cells of 0.3 and 0.2 on the same pair give 0.75,
    // while two of 0.8 give 1.3, which is limited to 1. NaN is tested separately because clamp
    // would let it through.
    double amount = (sum + 1.0) * 0.5;
    amount = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
    Write(static_cast<uint32_t>(mRows[row].mIndex), static_cast<uint32_t>(mColumns[column].mIndex),
          static_cast<float>(amount));
}

void ModMatrixManager::Write(uint32_t source, uint32_t destination, float amount)
{
    mManager->SetParamValue(kProgrammaticSource, GetEngineAmountParamId(source, destination), ParamValue(amount));
}

// The order matters. UpdateCell writes only selected pairs, so the table is first set to 0.5 to
// clear amounts of the previous preset. All rows and columns are decoded before the first cell is
// computed, because each sum compares against all selections.
void ModMatrixManager::OnPresetLoaded()
{
    for (uint32_t s = 0; s < mLayout.mSources; ++s)
        for (uint32_t d = 0; d < mLayout.mDestinations; ++d)
            Write(s, d, 0.5f);
    for (uint32_t i = 0; i < mLayout.mRows; ++i)
        mRows[i] = Decode(GetParamFloatValue(*mManager, mLayout.mFirstSource + i) < 0.0f
                              ? 0.0f
                              : GetParamFloatValue(*mManager, mLayout.mFirstSource + i),
                          mLayout.mSources);
    for (uint32_t j = 0; j < mLayout.mCols; ++j)
        mColumns[j] = Decode(GetParamFloatValue(*mManager, mLayout.mFirstDestination + j) < 0.0f
                                 ? 0.0f
                                 : GetParamFloatValue(*mManager, mLayout.mFirstDestination + j),
                             mLayout.mDestinations);
    // Cells that share a pair each write the same complete sum, so the order of the map has no
    // effect on the result.
    for (const auto& entry : mLayout.mCellOf)
        UpdateCell(entry.second.first, entry.second.second);
}
} // namespace WrapperLib
