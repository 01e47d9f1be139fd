#pragma once

// The "param_copier" action: copies runs of slot parameters (values or data blobs) into a buffer and pastes
// them into other slots, or resets slots from their defaults. "PasteFirst" ... "PasteLast" form one undo step;
// a transaction the copier opened is closed by the copier, at the latest when it goes away.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IUndoSystem;

namespace DeclarativeUI
{
class SShared;
}

class ParamCopier : public DeclarativeUI::IViewControlled,
                    public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots
{
public:
    static constexpr std::size_t kDataCapacity = 5120;
    static constexpr std::size_t kMaxDataLength = 1280;

    struct Flags
    {
        bool isData = false;
        bool copyDefaults = false;
        bool pasteInSelected = false;
        bool notEmpty = false;
    };

    static std::unique_ptr<ParamCopier> Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                               DeclarativeUI::SShared& context);
    ParamCopier(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<std::int32_t>& paramIds, std::int32_t slotCount, std::int32_t paramsPerSlot,
                Flags flags, std::string transactionName);
    ~ParamCopier() override;

    void UpdateViewFromModel(std::int32_t) override {}

    // Appends one slot to the buffer; false (the count back where it was) when a parameter does not fit.
    bool CopySlot(int slot, bool defaults, bool emitVoid);
    void Copy(bool defaults);
    void CopyAtIndex(int slot, bool defaults);
    void PasteAt(int start, bool emitVoid);
    void Paste();
    void PasteFirst();
    void PasteLast();

    std::int32_t GetCount() const { return mCount; }
    const std::vector<std::int32_t>& GetParamIds() const { return mParamIds; }

private:
    struct DataEntry
    {
        std::vector<std::uint8_t> bytes;
        std::int32_t length = 0;
    };
    std::int32_t ParamOf(int slot, int j) const;
    int TargetSlot();
    IUndoSystem* Undo();
    void CloseOwnTransaction();

    bool mIsData = false;
    bool mCopyDefaults = false;
    bool mPasteInSelected = false;
    bool mNotEmpty = false;
    std::int32_t mSlotCount = 0;
    std::int32_t mParamsPerSlot = 0;
    std::string mTransactionName;
    std::vector<std::int32_t> mParamIds;
    std::vector<float> mValues;
    std::vector<DataEntry> mData;
    std::int32_t mCount = 0;
    bool mTransactionOpen = false;
    DeclarativeUI::Signal<void(std::int32_t)> mCopySignal;
    DeclarativeUI::Signal<void(std::int32_t)> mPasteSignal;
    DeclarativeUI::Signal<void()> mCopySignalVoid;
    DeclarativeUI::Signal<void()> mPasteSignalVoid;
};
} // namespace JuceVelmoraLib
