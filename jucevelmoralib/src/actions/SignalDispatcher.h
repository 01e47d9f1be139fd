#pragma once

// An action that fans one incoming signal out to a list of targets, each reached through one of its named
// slots. The mode ("slot_transfered") says what happens to the incoming call: passed to one child by index,
// to every child (the last value kept for "Reemit"), to the single child with an index appended, dropped to
// an argument-less call, reindexed through a table of constants, or combined with other boolean inputs by
// And or Or. Every dispatcher also has the slot "Enable", which mutes or unmutes its output.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
// One target of a dispatcher: a placeholder when it has no target.
struct SignalDispatcherChild
{
    DeclarativeUI::Slots* mTarget = nullptr;
    std::string mTitle {};
    std::string mSlot {};
    // The signal that feeds the target's slot, of the children's signature; null while unconnected.
    std::shared_ptr<void> mSignal {};
    DeclarativeUI::SignalType mSignalType = DeclarativeUI::SignalType::e_void_void;

    template <class Signature>
    DeclarativeUI::Signal<Signature>* GetSignal() const
    {
        if (mSignal == nullptr || mSignalType != DeclarativeUI::SignatureType<Signature>::kType)
            return nullptr;
        return static_cast<DeclarativeUI::Signal<Signature>*>(mSignal.get());
    }
};

class SignalDispatcher : public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::Slots,
                         public DeclarativeUI::Signals
{
public:
    // Reads the element, its "target" children and its optional source connection; every configuration
    // error throws CException.
    static std::unique_ptr<SignalDispatcher> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                    DeclarativeUI::SShared& context);

    SignalDispatcher(const std::string& name, const std::string& mode, int generatedSlotCount,
                     std::vector<std::string> arguments);
    ~SignalDispatcher() override;

    // Checks the mode against the children and attributes, connects the children and registers the mode's
    // slots. Called once, after every child is present.
    void GenerateSlots();

    // Calls every child's signal of that signature while enabled; stores nothing.
    void EmitToAll();
    void EmitToAll(std::int32_t value);
    void EmitToAll(const std::string& text);
    void EmitToAll(const std::string& text, std::int32_t value);
    void EmitToAll(double a, double b);
    void EmitToAll(double value);

    std::vector<SignalDispatcherChild> mChildren;
    bool mAlwaysEvaluateAndSignal = false;

    const std::string& GetMode() const { return mMode; }
    bool IsEnabled() const { return mEnabled; }

    // The last result of the And and Or modes before any was emitted.
    static constexpr std::int32_t kNeverEmitted = INT_MIN;

private:
    template <class Signature>
    void ConnectChildren();
    template <class Signature, class... Args>
    void EmitChild(size_t index, const Args&... args);
    template <class Signature, class... Args>
    void EmitEvery(const Args&... args);

    void CheckNoArguments() const;
    void CheckAtMostOneChild() const;
    void RegisterTransfert();
    void RegisterSignalAll();
    void RegisterAddIdx();
    void RegisterLogic(bool isAnd, bool isVoid);
    void RegisterReindex();
    void RegisterDrop();
    void SetLogicInput(size_t input, std::int32_t value, bool isAnd, bool isVoid);
    // The table entry of the index: false (after the log line) outside the table or without a child; empty
    // for "_".
    bool Reindexed(std::int32_t index, bool idxFirst, std::int32_t& value, bool& silent) const;

    std::string mMode;
    int mGeneratedSlotCount;
    bool mEnabled = true;
    std::vector<std::string> mArguments;
    std::vector<std::int32_t> mLogicState;

    std::int32_t mLastInt = 0;
    std::string mLastString;
    std::string mLastStringIntText;
    std::int32_t mLastStringIntValue = 0;
    double mLastDoublePair[2] = {0.0, 0.0};
    double mLastDouble = 0.0;
    bool mHasLastValue = false;
};
} // namespace JuceVelmoraLib
