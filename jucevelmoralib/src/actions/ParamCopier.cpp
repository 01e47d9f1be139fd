/*
 * Copies the parameters of selected slots into a flat buffer and writes that buffer to other
 * slots. Create expands a short XML declaration into one id list: the slot selectors, the
 * parameters of slot after slot, and finally the parameter that names the paste target. ParamOf
 * and TargetSlot depend on that order. The buffer is either mValues or mData, chosen once at
 * construction, and mCount says how many of its entries are filled. The work is started through
 * slots, which log exceptions, and signals report what was copied or pasted.
 */
#include "jucevelmoralib/src/actions/ParamCopier.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
std::string RawAttribute(const Node* node, const char* name)
{
    const auto* a = node->first_attribute(name);
    return a != nullptr ? std::string(a->value(), a->value_size()) : std::string();
}

bool IsOne(const Node* node, const char* name)
{
    return LeadingInteger(RawAttribute(node, name)) == 1;
}

// Replaces just the first '@': "Paste to @" with 3 gives "Paste to 3". A text without '@' is
// returned as it is.
std::string WithSlotNumber(std::string text, int number)
{
    const size_t at = text.find('@');
    if (at != std::string::npos)
        text.replace(at, 1, std::to_string(number));
    return text;
}
} // namespace

std::unique_ptr<ParamCopier> ParamCopier::Create(const Node* node, const std::string& name, SShared& context)
{
    const ParametersAttributes parameters(node, name, context);
    const std::int32_t k = LeadingInteger(RawAttribute(node, "selectors_count"));
    const std::int32_t jump = LeadingInteger(RawAttribute(node, "jump"));
    const auto declared = static_cast<std::int64_t>(parameters.mParamIds.size());
    // The declaration must hold k selectors, the first and last parameter of slot 0, and the
    // target parameter, hence k + 3 ids. The lookups below index the list without further checks
    // and depend on this.
    if (k < 0 || declared != static_cast<std::int64_t>(k) + 3)
        THROW_CEXCEPTION("[ParamCopier] invalid number of parameters :" + std::to_string(declared));
    Flags flags;
    flags.isData = IsOne(node, "is_data");
    flags.copyDefaults = IsOne(node, "reset");
    flags.pasteInSelected = IsOne(node, "paste-in-selected");
    flags.notEmpty = IsOne(node, "not-empty");
    const std::vector<std::int32_t>& declaredIds = parameters.mParamIds;
    const std::int32_t first = declaredIds[static_cast<size_t>(k)];
    const std::int32_t last = declaredIds[static_cast<size_t>(k) + 1];
    // Both ends are included, so 100 to 104 makes five parameters. If last lies before first, no
    // slot parameters are generated and the copier is built with zero per slot.
    const std::int32_t m = last - first + 1;
    std::vector<std::int32_t> ids(declaredIds.begin(), declaredIds.begin() + k);
    for (std::int32_t i = 0; i < k && m > 0; ++i)
        for (std::int32_t j = 0; j < m; ++j)
            ids.push_back(first + i * (m + jump) + j);
    ids.push_back(declaredIds.back());
    return std::make_unique<ParamCopier>(name, context.mParamControllerGenerator, ids, k, std::max(m, 0), flags,
                                         RawAttribute(node, "transaction_name"));
}

ParamCopier::ParamCopier(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds, std::int32_t slotCount, std::int32_t paramsPerSlot,
                         Flags flags, std::string transactionName)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name), mIsData(flags.isData),
      mCopyDefaults(flags.copyDefaults), mPasteInSelected(flags.pasteInSelected), mNotEmpty(flags.notEmpty),
      mSlotCount(slotCount), mParamsPerSlot(paramsPerSlot), mParamIds(paramIds)
{
    // There is room for every slot at once, which is the most Copy can collect.
    const auto entries = static_cast<size_t>(slotCount) * static_cast<size_t>(paramsPerSlot);
    // One buffer is sized and the other stays empty. CopySlot derives its capacity from the same
    // flag. Data entries get their full byte capacity now, so copying a blob does not reallocate.
    if (mIsData)
        mData.assign(entries, DataEntry {std::vector<std::uint8_t>(kDataCapacity, 0), 0});
    else
        mValues.assign(entries, 0.0f);
    RegisterSignal<void(std::int32_t)>("CopySignal", &mCopySignal);
    RegisterSignal<void(std::int32_t)>("PasteSignal", &mPasteSignal);
    RegisterSignal<void()>("CopySignalVoid", &mCopySignalVoid);
    RegisterSignal<void()>("PasteSignalVoid", &mPasteSignalVoid);
    // Wraps a slot body so that an exception is logged instead of travelling back through the
    // signal that triggered it. The generic argument list serves slots with and without an index.
    auto guarded = [this](auto body) {
        return [this, body](auto... args) {
            try
            {
                body(args...);
            }
            catch (const std::exception& e)
            {
                CLOG("gui", LogLevel::Error, "[Param Copier] ", GetListenerName(), ": ", e.what());
            }
        };
    };
    RegisterSlot<void()>("Copy", guarded([this] { Copy(mCopyDefaults); }));
    RegisterSlot<void()>("CopyAsReset", guarded([this] { Copy(true); }));
    RegisterSlot<void()>("Paste", guarded([this] { Paste(); }));
    RegisterSlot<void()>("PasteFirst", guarded([this] { PasteFirst(); }));
    RegisterSlot<void()>("PasteLast", guarded([this] { PasteLast(); }));
    RegisterSlot<void(std::int32_t)>("CopyAtIndex", guarded([this](std::int32_t i) { CopyAtIndex(i, mCopyDefaults); }));
    RegisterSlot<void(std::int32_t)>("CopyAtIndexAsReset", guarded([this](std::int32_t i) { CopyAtIndex(i, true); }));
    RegisterSlot<void(std::int32_t)>("PasteAtIndex", guarded([this](std::int32_t i) { PasteAt(i, true); }));
    mTransactionName = std::move(transactionName);
}

ParamCopier::~ParamCopier()
{
    // An exception leaving a destructor would end the program, so a failure to close the
    // transaction is logged.
    try
    {
        CloseOwnTransaction();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[Param Copier] ", e.what());
    }
    DisconnectAll();
}

IUndoSystem* ParamCopier::Undo()
{
    return GetGenerator() != nullptr ? GetGenerator()->GetUndoSystem() : nullptr;
}

// Ends a transaction that PasteFirst opened and does nothing otherwise. The flag is cleared first,
// so an EndTransaction that throws is not tried again by a later call.
void ParamCopier::CloseOwnTransaction()
{
    if (!mTransactionOpen)
        return;
    mTransactionOpen = false;
    if (IUndoSystem* undo = Undo())
        undo->EndTransaction(false);
}

std::int32_t ParamCopier::ParamOf(int slot, int j) const
{
    // Skips the selectors, then whole slots. With 2 slots of 5 parameters, slot 1 and j 2 give
    // index 2 + 5 + 2 = 9.
    return mParamIds[static_cast<size_t>(mSlotCount + slot * mParamsPerSlot + j)];
}

bool ParamCopier::CopySlot(int slot, bool defaults, bool emitVoid)
{
    if (slot < 0 || slot >= mSlotCount)
    {
        CLOG("gui", LogLevel::Error, "[Param Copier] ", GetListenerName(), ": no slot ", slot);
        return false;
    }
    // A failed slot takes back its entries: kept, they would shift every later slot of the buffer.
    const std::int32_t before = mCount;
    const auto capacity = static_cast<std::int32_t>(mIsData ? mData.size() : mValues.size());
    for (int j = 0; j < mParamsPerSlot; ++j)
    {
        IParameterController& p = GetParamController(ParamOf(slot, j));
        std::size_t length = 0;
        const void* data = p.GetData(length);
        // The kind of the parameter must match the kind of the buffer: a data parameter cannot go
        // into the float buffer, nor a value into the data buffer.
        if (mCount >= capacity || mIsData != p.HasDataDefault())
        {
            mCount = before;
            return false;
        }
        if (mIsData)
        {
            if (length > kMaxDataLength)
            {
                CLOG_AT("parameters", LogLevel::Error,
                        "[Param Copier] : param data is bigger than max allowed : ", length);
                mCount = before;
                return false;
            }
            DataEntry& entry = mData[static_cast<size_t>(mCount)];
            std::memcpy(entry.bytes.data(), data, length);
            entry.length = static_cast<std::int32_t>(length);
        }
        else
            mValues[static_cast<size_t>(mCount)] = defaults && p.IsResetable() ? p.GetDefaultValue() : p.GetValue();
        ++mCount;
    }
    mCopySignal(slot);
    if (emitVoid)
        mCopySignalVoid();
    return true;
}

// Refills the buffer from the slots whose selector is exactly 1. They are packed without gaps:
// with slots 0 and 2 selected, slot 2 becomes the second run of the buffer. The void signal is
// sent once at the end, even if nothing was selected.
void ParamCopier::Copy(bool defaults)
{
    mCount = 0;
    for (int i = 0; i < mSlotCount; ++i)
        if (GetParamController(mParamIds[static_cast<size_t>(i)]).GetValue() == 1.0f)
            CopySlot(i, defaults, false);
    mCopySignalVoid();
}

void ParamCopier::CopyAtIndex(int slot, bool defaults)
{
    // The old content is dropped before the slot is checked, so after a failed copy the buffer is
    // empty and a paste writes nothing.
    mCount = 0;
    CopySlot(slot, defaults, true);
}

void ParamCopier::PasteAt(int start, bool emitVoid)
{
    // mCount counts parameters, so this gives the number of buffered slots; the test avoids a
    // division by zero when slots have no parameters.
    const int buffered = mParamsPerSlot > 0 ? mCount / mParamsPerSlot : 0;
    // An empty buffer holds nothing to write; a negative start names no slot where slots are pasted in order.
    if (buffered == 0 || (!mPasteInSelected && start < 0))
    {
        if (emitVoid)
            mPasteSignalVoid();
        return;
    }
    for (int i = 0; i < mSlotCount; ++i)
    {
        int source = 0;
        if (mPasteInSelected)
        {
            // In this mode start is not used: the first buffered slot is written to each slot
            // whose selector is not 0, so one source can fill several targets.
            if (GetParamController(mParamIds[static_cast<size_t>(i)]).GetValue() == 0.0f)
                continue;
        }
        else
        {
            if (i < start)
                continue;
            // Buffered slots go to consecutive targets, and those past the last slot are dropped.
            // With 2 buffered, start 3 and 4 slots, slot 3 receives the first one and the second
            // has no target.
            if (i >= start + buffered)
                break;
            source = i - start;
        }
        for (int j = 0; j < mParamsPerSlot; ++j)
        {
            const std::int32_t id = ParamOf(i, j);
            const auto entry = static_cast<size_t>(source * mParamsPerSlot + j);
            if (mIsData)
                GetParamController(id).SetData(mData[entry].bytes.data(), static_cast<size_t>(mData[entry].length),
                                               true);
            else
                SetValueOf(id, mValues[entry], true);
        }
        mPasteSignal(i);
    }
    if (emitVoid)
        mPasteSignalVoid();
}

// Without mNotEmpty, item 0 means that no slot is chosen and gives -1, which PasteAt refuses when
// it pastes in order. Item 3 then means slot 2, while with mNotEmpty item 0 is already slot 0.
int ParamCopier::TargetSlot()
{
    const int k = GetParamController(mParamIds.back()).GetItemIndex();
    return mNotEmpty ? k : k - 1;
}

void ParamCopier::Paste()
{
    // Returns without a signal if less than one full slot is buffered.
    if (mCount < mParamsPerSlot || mParamsPerSlot == 0)
        return;
    // The void signal is suppressed in PasteAt and sent below, so listeners get it once per paste.
    PasteAt(TargetSlot(), false);
    mPasteSignalVoid();
}

void ParamCopier::PasteFirst()
{
    IUndoSystem* undo = Undo();
    // An outer transaction stays the caller's: this copier only ever closes its own.
    if (undo != nullptr && !mTransactionOpen && !undo->IsInTransaction())
    {
        const int k = GetParamController(mParamIds.back()).GetItemIndex();
        // The number put into the name is one-based in both modes. Slot 2 is item 2 with mNotEmpty
        // and item 3 without it, and both give 3.
        undo->BeginTransaction(mTransactionName.empty() ? GetListenerName()
                                                        : WithSlotNumber(mTransactionName, mNotEmpty ? k + 1 : k),
                               false);
        mTransactionOpen = true;
    }
    Paste();
}

// The last paste still belongs to the transaction, so closing comes after it. If PasteFirst opened
// none, this is an ordinary paste.
void ParamCopier::PasteLast()
{
    Paste();
    CloseOwnTransaction();
}
} // namespace JuceVelmoraLib
