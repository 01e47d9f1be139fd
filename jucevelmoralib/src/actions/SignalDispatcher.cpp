/*
 * Turns calls on one set of named slots into signals sent to a list of child targets, with the
 * mode text choosing the translation: pick a child by index, broadcast, add an index, combine
 * logic inputs, remap an index or drop arguments. Create reads the XML and fills the child list,
 * then GenerateSlots picks the Register method for the mode, which connects one signal per titled
 * child and registers the matching input slots. At run time a slot call goes through EmitChild,
 * directly or by way of EmitEvery, and the flag set by the "Enable" slot gates it there. The
 * children must therefore be in place before GenerateSlots, and the source is connected last.
 */
#include "jucevelmoralib/src/actions/SignalDispatcher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <charconv>
#include <limits>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
using Text = const std::string&;

// Builds the string from pointer and length because rapidxml can be told to parse without writing
// string terminators, in which case the name runs on into the rest of the document.
std::string ElementName(const Node* element)
{
    return std::string(element->name(), element->name_size());
}

bool HasAnyAttribute(const Node* element)
{
    return element->first_attribute() != nullptr;
}

// Digits only, within the 32-bit range, or exactly "_".
bool IsValidReindexArgument(const std::string& argument)
{
    if (argument == "_")
        return true;
    if (argument.empty())
        return false;
    // std::from_chars accepts a leading minus sign, so "-3" has to be turned away here. The digit
    // test alone would let through "2147483648", which the conversion below rejects as out of
    // range, while "2147483647" passes.
    for (const char c : argument)
        if (c < '0' || c > '9')
            return false;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), value);
    return error == std::errc() && end == argument.data() + argument.size();
}

// A component's slots first, then an action's; throws the not-found and no-slots errors.
Slots* FindTargetSlots(SShared& context, const std::string& title)
{
    // When a component and an action share a title, the component wins. A null component entry
    // does not stop the search; it falls through to the actions.
    const auto component = context.mComponents.find(title);
    if (component != context.mComponents.end() && component->second != nullptr)
        return component->second;
    const auto action = context.mActions.find(title);
    if (action != context.mActions.end() && action->second != nullptr)
    {
        // An action may or may not also be a Slots, which only the run-time type tells, hence the
        // cast and its own error message.
        if (auto* slots = dynamic_cast<Slots*>(action->second))
            return slots;
        THROW_CEXCEPTION("The SignalDispatcher target component \"" + title + "\" has no slots.");
    }
    THROW_CEXCEPTION("The SignalDispatcher target component \"" + title + "\" has not been found.");
}
} // namespace

// Builds a dispatcher from its element and connects it to its source, if it has one. Targets are
// looked up while the children are read, so they must already be registered in the context by
// then. Configuration errors found here or in GenerateSlots leave by exception, and the unique_ptr
// then destroys the half-built dispatcher.
std::unique_ptr<SignalDispatcher> SignalDispatcher::Create(const Node* element, const std::string& title,
                                                           SShared& context)
{
    const std::string slotText = XMLUtils::GetRequiredStringAttribute(context, "slot_transfered", element, nullptr,
                                                                      std::string_view());
    // The mode is the slot text without a trailing parenthesised part: "SignalAllInt(3)" gives the
    // mode "SignalAllInt". The full text is kept in slotText, since the connection to the source
    // below uses it unchanged.
    const std::string mode = !slotText.empty() && slotText.back() == ')' ? slotText.substr(0, slotText.find('('))
                                                                         : slotText;

    int count = 0;
    if (XMLUtils::FindAttribute("nb-generated-slots", element, nullptr) != nullptr)
    {
        // Read as a double and clamped before the cast, because converting a double beyond the int
        // range is undefined behaviour. So 2.9 gives 2 and 1e12 gives INT_MAX.
        const double value = XMLUtils::GetOptionalAttributeWithMax<double>(
            "nb-generated-slots", element, nullptr, 0.0, context.mDoubleConstants, std::numeric_limits<double>::max());
        // A negative count generates nothing.
        count = value <= 0.0 ? 0 : (value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value));
    }

    // Stays empty when the attribute is absent; CheckNoArguments and RegisterReindex take an empty
    // list to mean that no arguments were given.
    std::vector<std::string> arguments;
    if (const auto* attribute = XMLUtils::FindAttribute("arguments", element, nullptr))
        stlutils::Split(std::string_view(attribute->value(), attribute->value_size()), arguments, ",", true);

    auto dispatcher = std::make_unique<SignalDispatcher>(context.SubstituteConstants(title), mode, count,
                                                         std::move(arguments));
    dispatcher->mAlwaysEvaluateAndSignal = XMLUtils::GetOptionalBoolAttribute("always-evaluate-and-signal", element,
                                                                              nullptr, false, context.mDoubleConstants);

    UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const Node* child) {
            if (ElementName(child) != "target")
                THROW_CEXCEPTION("[SIGNAL DISPATCHER] Unknown node " + ElementName(child));
            // A "target" without any attribute still becomes an entry, as a placeholder with no
            // target. It keeps its position, so the indexes of the children after it do not shift:
            // with a titled, an empty and a titled target, the last one is child 2.
            SignalDispatcherChild entry;
            if (const auto* titleAttribute = XMLUtils::FindAttribute("title", child, nullptr))
            {
                entry.mTitle = context.SubstituteConstants(
                    std::string(titleAttribute->value(), titleAttribute->value_size()));
                entry.mTarget = FindTargetSlots(context, entry.mTitle);
                entry.mSlot = XMLUtils::GetRequiredStringAttribute(context, "slot", child, nullptr, std::string_view());
            }
            else if (HasAnyAttribute(child))
                THROW_CEXCEPTION("SignalDispatcher : a child with no title can't have any attributes");
            dispatcher->mChildren.push_back(std::move(entry));
        },
        0);

    // Needs the complete child list, as it connects the children and checks how many there are. It
    // also registers the slots that the connection to the source below refers to.
    dispatcher->GenerateSlots();

    std::string signalName;
    std::string sourceName;
    // Without a source the dispatcher is still returned, with its slots registered but not
    // connected here.
    if (Signals* source = context.GetConnectorSource(element, signalName, sourceName))
    {
        SignalConnector connector(*source, *dispatcher);
        connector.Connect(signalName, slotText);
    }
    return dispatcher;
}

// The mode is only stored here; its slots appear when GenerateSlots runs. "Enable" exists in every
// mode, and any value above zero enables. The slot functions capture this, so the object has to
// stay at the same address once built.
SignalDispatcher::SignalDispatcher(const std::string& name, const std::string& mode, int generatedSlotCount,
                                   std::vector<std::string> arguments)
    : ISmartComponentListener(name), mMode(mode), mGeneratedSlotCount(generatedSlotCount < 0 ? 0 : generatedSlotCount),
      mArguments(std::move(arguments))
{
    RegisterSlot<void(std::int32_t)>("Enable", [this](std::int32_t v) { mEnabled = v > 0; });
}

// Drops the connections while the children's signals still exist: the signals are registered by
// raw pointer but owned by mChildren, so clearing the list first would leave those pointers
// dangling during the disconnection.
SignalDispatcher::~SignalDispatcher()
{
    DisconnectAll();
    mChildren.clear();
}

// ---- Emission ----

template <class Signature, class... Args>
void SignalDispatcher::EmitChild(size_t index, const Args&... args)
{
    // The single gate for output. While disabled, input slots still record their values and logic
    // results, so enabling again sends nothing by itself but "Reemit" can then replay a value
    // received in the meantime. An index past the end is ignored silently; callers that want it
    // logged check beforehand.
    if (!mEnabled || index >= mChildren.size())
        return;
    // Placeholder children have no signal and are skipped here. Signature has to be the one the
    // mode gave to ConnectChildren.
    if (Signal<Signature>* signal = mChildren[index].GetSignal<Signature>())
        (*signal)(args...);
}

// Sends to the children in list order. The enabled flag is tested again for each child, so if one
// child's reaction disables the dispatcher, the children after it receive nothing.
template <class Signature, class... Args>
void SignalDispatcher::EmitEvery(const Args&... args)
{
    for (size_t i = 0; i < mChildren.size(); ++i)
        EmitChild<Signature>(i, args...);
}

// The EmitToAll overloads send straight to the children without passing through an input slot, so
// they do not change the value that "Reemit" replays. The overload fixes the signature, which has
// to match the current mode: this one suits modes whose children take no argument.
void SignalDispatcher::EmitToAll()
{
    EmitEvery<void()>();
}

// An integer argument selects this overload and a floating-point one the double version:
// EmitToAll(5) emits void(int32), EmitToAll(5.0) emits void(double).
void SignalDispatcher::EmitToAll(std::int32_t value)
{
    EmitEvery<void(std::int32_t)>(value);
}

void SignalDispatcher::EmitToAll(const std::string& text)
{
    EmitEvery<void(Text)>(text);
}

void SignalDispatcher::EmitToAll(const std::string& text, std::int32_t value)
{
    EmitEvery<void(Text, std::int32_t)>(text, value);
}

void SignalDispatcher::EmitToAll(double a, double b)
{
    EmitEvery<void(double, double)>(a, b);
}

void SignalDispatcher::EmitToAll(double value)
{
    EmitEvery<void(double)>(value);
}

// ---- Wiring ----

template <class Signature>
void SignalDispatcher::ConnectChildren()
{
    // Failures are collected rather than thrown at once, so the log names each child that could
    // not be connected before the exception ends the setup.
    bool failed = false;
    int counter = 0;
    for (SignalDispatcherChild& child : mChildren)
    {
        if (child.mTarget == nullptr)
            continue;
        // Each child has its own signal, which is what lets EmitChild address one child alone. The
        // child entry owns it, while the registration below takes only a raw pointer.
        auto signal = std::make_shared<Signal<Signature>>();
        child.mSignal = signal;
        // The same field holds signals of different signatures depending on the mode, so the tag
        // records which one was stored.
        child.mSignalType = SignatureType<Signature>::kType;
        // The counter advances only for children with a target, so these names are not child
        // indexes: with a placeholder between two targets, children 0 and 2 get "__1" and "__2".
        const std::string signalName = "__" + std::to_string(++counter);
        RegisterSignal<Signature>(signalName, signal.get());
        SignalConnector connector(*this, *child.mTarget);
        if (!connector.Connect(signalName, child.mSlot))
        {
            child.mSignal.reset();
            CLOG("gui", LogLevel::Error, "SignalDispatcher ", GetListenerName(), ": Can't connect ", mMode, " to slot ",
                 child.mSlot, " of component ", child.mTitle);
            failed = true;
        }
    }
    if (failed)
        THROW_CEXCEPTION("SignalDispatcher " + GetListenerName() + ": failed to connect to children slots.");
}

// Called by the modes that have no use for "arguments", so a stray attribute is reported as a
// configuration error instead of being ignored.
void SignalDispatcher::CheckNoArguments() const
{
    if (!mArguments.empty())
        THROW_CEXCEPTION("SignalDispatcher " + GetListenerName() + ": \"arguments\" are useless for slot " + mMode);
}

// Placeholders count as children here. An empty list passes, and the slots then emit nothing
// because EmitChild finds no index 0.
void SignalDispatcher::CheckAtMostOneChild() const
{
    if (mChildren.size() > 1)
        THROW_CEXCEPTION("The SignalDispatcher " + GetListenerName() + " cannot have more than one child for slot " +
                         mMode);
}

// Maps the mode, matched exactly and with case, to the method that sets it up; an unknown mode
// throws. It is meant to run once, after the children are known, since the methods it calls
// register slots under fixed names.
void SignalDispatcher::GenerateSlots()
{
    const std::string& m = mMode;
    if (m == "TransfertVoidToChildren" || m == "TransfertIntToChildren" || m == "TransfertStringToChildren")
        RegisterTransfert();
    else if (m == "Void_AddIdx" || m == "String_AddIdx" || m == "Double_AddIdx")
        RegisterAddIdx();
    else if (m == "SignalAllVoid" || m == "SignalAllInt" || m == "SignalAllString" || m == "SignalAllStringInt" ||
             m == "SignalAllDoubleDouble" || m == "SignalAllDouble")
        RegisterSignalAll();
    else if (m == "And" || m == "AndVoid" || m == "Or" || m == "OrVoid")
        RegisterLogic(m[0] == 'A', m.size() > 3 && m.compare(m.size() - 4, 4, "Void") == 0);
    else if (m == "ReindexVoid" || m == "ReindexInt1" || m == "ReindexInt2" || m == "ReindexString")
        RegisterReindex();
    else if (m == "DropInt" || m == "DropIntInt" || m == "DropString" || m == "DropStringInt")
        RegisterDrop();
    else
        THROW_CEXCEPTION("The SignalDispatcher " + GetListenerName() + " cannot handle slot " + m);
}

// Sends a call to the one child chosen by the last argument: "TransfertIntToChildren" called with
// (7, 2) sends 7 to child 2. A negative or too large index is logged and nothing is sent; an index
// that lands on a placeholder is in range and stays silent.
void SignalDispatcher::RegisterTransfert()
{
    CheckNoArguments();
    auto missing = [this](std::int32_t index) {
        CLOG("gui", LogLevel::Error, "The SignalDispatcher ", GetListenerName(), " doesnt have children index ", index);
    };
    auto inRange = [this](std::int32_t index) { return index >= 0 && static_cast<size_t>(index) < mChildren.size(); };
    if (mMode == "TransfertVoidToChildren")
    {
        // The children's signature is the slot's without the index, here no argument at all. The
        // slot functions copy the two helper lambdas, which are locals that end with this method.
        ConnectChildren<void()>();
        RegisterSlot<void(std::int32_t)>(mMode, [=, this](std::int32_t index) {
            if (!inRange(index))
                return missing(index);
            EmitChild<void()>(static_cast<size_t>(index));
        });
    }
    else if (mMode == "TransfertIntToChildren")
    {
        ConnectChildren<void(std::int32_t)>();
        RegisterSlot<void(std::int32_t, std::int32_t)>(mMode, [=, this](std::int32_t value, std::int32_t index) {
            if (!inRange(index))
                return missing(index);
            EmitChild<void(std::int32_t)>(static_cast<size_t>(index), value);
        });
    }
    else
    {
        ConnectChildren<void(Text)>();
        RegisterSlot<void(Text, std::int32_t)>(mMode, [=, this](Text text, std::int32_t index) {
            if (!inRange(index))
                return missing(index);
            EmitChild<void(Text)>(static_cast<size_t>(index), text);
        });
    }
}

// Broadcasts each call to the children. Modes that carry a value also remember the latest one and
// offer "Reemit" to send it again; "SignalAllVoid" has nothing to remember and returns before that
// slot is registered.
void SignalDispatcher::RegisterSignalAll()
{
    CheckNoArguments();
    if (mMode == "SignalAllVoid")
    {
        ConnectChildren<void()>();
        RegisterSlot<void()>(mMode, [this] { EmitEvery<void()>(); });
        return;
    }
    std::function<void()> reemit;
    if (mMode == "SignalAllInt")
    {
        ConnectChildren<void(std::int32_t)>();
        RegisterSlot<void(std::int32_t)>(mMode, [this](std::int32_t v) {
            // The value is stored before it is sent, so a child that triggers "Reemit" in reaction
            // gets this value and not the previous one.
            mLastInt = v;
            mHasLastValue = true;
            EmitEvery<void(std::int32_t)>(v);
        });
        reemit = [this] { EmitEvery<void(std::int32_t)>(mLastInt); };
    }
    else if (mMode == "SignalAllString")
    {
        ConnectChildren<void(Text)>();
        RegisterSlot<void(Text)>(mMode, [this](Text s) {
            mLastString = s;
            mHasLastValue = true;
            EmitEvery<void(Text)>(s);
        });
        reemit = [this] {
            // Emission passes the text by reference, and a child may call the slot again and
            // overwrite the member meanwhile. The local copy keeps the text the same for the whole
            // round.
            const std::string last = mLastString;
            EmitEvery<void(Text)>(last);
        };
    }
    else if (mMode == "SignalAllStringInt")
    {
        ConnectChildren<void(Text, std::int32_t)>();
        RegisterSlot<void(Text, std::int32_t)>(mMode, [this](Text s, std::int32_t v) {
            mLastStringIntText = s;
            mLastStringIntValue = v;
            mHasLastValue = true;
            EmitEvery<void(Text, std::int32_t)>(s, v);
        });
        reemit = [this] {
            const std::string last = mLastStringIntText;
            EmitEvery<void(Text, std::int32_t)>(last, mLastStringIntValue);
        };
    }
    else if (mMode == "SignalAllDoubleDouble")
    {
        ConnectChildren<void(double, double)>();
        RegisterSlot<void(double, double)>(mMode, [this](double a, double b) {
            mLastDoublePair[0] = a;
            mLastDoublePair[1] = b;
            mHasLastValue = true;
            EmitEvery<void(double, double)>(a, b);
        });
        reemit = [this] { EmitEvery<void(double, double)>(mLastDoublePair[0], mLastDoublePair[1]); };
    }
    else
    {
        ConnectChildren<void(double)>();
        RegisterSlot<void(double)>(mMode, [this](double v) {
            mLastDouble = v;
            mHasLastValue = true;
            EmitEvery<void(double)>(v);
        });
        reemit = [this] { EmitEvery<void(double)>(mLastDouble); };
    }
    // Does nothing until a first value has arrived, so default values are not sent out. The
    // function is captured by value because the local ends with this method.
    RegisterSlot<void()>("Reemit", [this, reemit] {
        if (mHasLastValue)
            reemit();
    });
}

// Registers numbered slots that tell the single child which of them was called. With a count of 3,
// "Void_AddIdx" gives "Void_AddIdx_0" to "Void_AddIdx_2", and calling the last sends 2. For the
// other two modes the index follows the incoming value. A count of 0 registers no numbered slot
// and is not an error.
void SignalDispatcher::RegisterAddIdx()
{
    CheckNoArguments();
    CheckAtMostOneChild();
    const int count = mGeneratedSlotCount;
    if (mMode == "Void_AddIdx")
    {
        ConnectChildren<void(std::int32_t)>();
        for (std::int32_t i = 0; i < count; ++i)
            RegisterSlot<void()>(mMode + "_" + std::to_string(i), [this, i] { EmitChild<void(std::int32_t)>(0, i); });
    }
    else if (mMode == "String_AddIdx")
    {
        ConnectChildren<void(Text, std::int32_t)>();
        for (std::int32_t i = 0; i < count; ++i)
            RegisterSlot<void(Text)>(mMode + "_" + std::to_string(i),
                                     [this, i](Text s) { EmitChild<void(Text, std::int32_t)>(0, s, i); });
    }
    else
    {
        ConnectChildren<void(double, std::int32_t)>();
        for (std::int32_t i = 0; i < count; ++i)
            RegisterSlot<void(double)>(mMode + "_" + std::to_string(i),
                                       [this, i](double v) { EmitChild<void(double, std::int32_t)>(0, v, i); });
    }
}

// Sets up a logic gate with one input per generated slot number. Unlike the AddIdx modes, it
// refuses a count of 0 and an empty child list.
void SignalDispatcher::RegisterLogic(bool isAnd, bool isVoid)
{
    CheckNoArguments();
    if (isVoid)
        ConnectChildren<void()>();
    else
        ConnectChildren<void(std::int32_t)>();
    if (mGeneratedSlotCount == 0)
        THROW_CEXCEPTION("SignalDispatcher " + GetListenerName() + ": slot " + mMode +
                         " requires a 'nb-generated-slots' attribute");
    if (mChildren.empty())
        THROW_CEXCEPTION("The SignalDispatcher " + GetListenerName() + " must have at least one child for slot " +
                         mMode);
    // The slot names leave out "Void": the mode "AndVoid" also has inputs "And_0" and "AndNot_0".
    // Both names with the same number write the same input, so the latest call on either decides
    // its state.
    const std::string base = isAnd ? "And" : "Or";
    for (int i = 0; i < mGeneratedSlotCount; ++i)
    {
        const auto input = static_cast<size_t>(i);
        RegisterSlot<void(std::int32_t)>(base + "_" + std::to_string(i),
                                         [=, this](std::int32_t v) { SetLogicInput(input, v, isAnd, isVoid); });
        RegisterSlot<void(std::int32_t)>(base + "Not_" + std::to_string(i), [=, this](std::int32_t v) {
            SetLogicInput(input, v == 0 ? 1 : 0, isAnd, isVoid);
        });
    }
    // The vector holds the inputs, all off at first, and one more entry at the end for the last
    // result. An input that was never called counts as off, even if only its "Not" slot is
    // connected.
    mLogicState.assign(static_cast<size_t>(mGeneratedSlotCount), 0);
    mLogicState.push_back(kNeverEmitted);
}

// Stores one input, evaluates the gate over all of them and emits when the result changes. With
// two And inputs, setting input 0 to 1 emits 0 as the first result, setting input 1 to 5 emits 1,
// and setting input 0 to 2 then emits nothing.
void SignalDispatcher::SetLogicInput(size_t input, std::int32_t value, bool isAnd, bool isVoid)
{
    const size_t count = mLogicState.size() - 1;
    mLogicState[input] = value;
    // Starts from the neutral value: And holds until an input is off, Or fails until an input is
    // on. An input is on when it is above zero.
    bool result = isAnd;
    for (size_t j = 0; j < count; ++j)
    {
        const bool on = mLogicState[j] > 0;
        if (isAnd && !on)
            result = false;
        if (!isAnd && on)
            result = true;
    }
    std::int32_t& last = mLogicState[count];
    // The marker for "no result yet" is tested first, so the first evaluation goes through
    // whatever it gives. mAlwaysEvaluateAndSignal lets unchanged results through as well.
    if (last != kNeverEmitted && (last > 0) == result && !mAlwaysEvaluateAndSignal)
        return;
    // Stored before emitting, so a child that feeds back into an input is compared with this
    // result. In the void modes a false result is recorded but not sent, which lets the next true
    // one count as a change.
    last = result ? 1 : 0;
    if (isVoid)
    {
        if (result)
            EmitEvery<void()>();
    }
    else
        EmitEvery<void(std::int32_t)>(last);
}

// Looks up the replacement for index in the arguments and returns true only when value was set and
// should be sent. With the arguments 4, _ and 7, index 0 gives 4, index 1 is dropped without a log
// entry, index 2 gives 7 and index 3 is logged as out of range. idxFirst changes only the log
// text.
bool SignalDispatcher::Reindexed(std::int32_t index, bool idxFirst, std::int32_t& value, bool& silent) const
{
    auto outOfRange = [&] {
        CLOG("gui", LogLevel::Error, "Index ", index, " out of range for SignalDispatcher ", GetListenerName(),
             idxFirst ? " in Reindex_IdxFirst mode." : " in Reindex mode.");
        return false;
    };
    silent = false;
    if (index < 0 || static_cast<size_t>(index) >= mArguments.size())
        return outOfRange();
    const std::string& entry = mArguments[static_cast<size_t>(index)];
    if (entry == "_")
    {
        silent = true;
        return false;
    }
    // Checked when the dispatcher was made: digits within the 32-bit range.
    std::from_chars(entry.data(), entry.data() + entry.size(), value);
    // A dispatcher without children has nowhere to send the value, and this is reported like a bad
    // index.
    if (mChildren.empty())
        return outOfRange();
    return true;
}

// Replaces an index by an entry of "arguments" before passing the call to the single child. The
// entries are validated before any slot exists, which is why Reindexed can convert them without
// checking the outcome.
void SignalDispatcher::RegisterReindex()
{
    CheckAtMostOneChild();
    if (mArguments.empty())
        THROW_CEXCEPTION("SignalDispatcher " + GetListenerName() + ": must have an \"arguments\" attribute for slot " +
                         mMode);
    for (const std::string& argument : mArguments)
        if (!IsValidReindexArgument(argument))
            THROW_CEXCEPTION("SignalDispatcher " + GetListenerName() + ": bad argument \"" + argument + "\"  for " +
                             mMode + ". Expected integer or \"_\".");
    if (mMode == "ReindexVoid")
    {
        ConnectChildren<void(std::int32_t)>();
        RegisterSlot<void(std::int32_t)>(mMode, [this](std::int32_t index) {
            std::int32_t value = 0;
            bool silent = false;
            if (Reindexed(index, false, value, silent))
                EmitChild<void(std::int32_t)>(0, value);
        });
    }
    else if (mMode == "ReindexInt1")
    {
        // Here the index is the first argument: with the arguments 4 and 7, a call with (1, 9)
        // sends (7, 9). "ReindexInt2" takes the index second, so (9, 1) sends (9, 7).
        ConnectChildren<void(std::int32_t, std::int32_t)>();
        RegisterSlot<void(std::int32_t, std::int32_t)>(mMode, [this](std::int32_t index, std::int32_t v) {
            std::int32_t value = 0;
            bool silent = false;
            if (Reindexed(index, true, value, silent))
                EmitChild<void(std::int32_t, std::int32_t)>(0, value, v);
        });
    }
    else if (mMode == "ReindexInt2")
    {
        ConnectChildren<void(std::int32_t, std::int32_t)>();
        RegisterSlot<void(std::int32_t, std::int32_t)>(mMode, [this](std::int32_t v, std::int32_t index) {
            std::int32_t value = 0;
            bool silent = false;
            if (Reindexed(index, false, value, silent))
                EmitChild<void(std::int32_t, std::int32_t)>(0, v, value);
        });
    }
    else
    {
        ConnectChildren<void(Text, std::int32_t)>();
        RegisterSlot<void(Text, std::int32_t)>(mMode, [this](Text text, std::int32_t index) {
            std::int32_t value = 0;
            bool silent = false;
            if (Reindexed(index, false, value, silent))
                EmitChild<void(Text, std::int32_t)>(0, text, value);
        });
    }
}

// Lets a slot that receives values trigger a target that takes none: "DropInt" called with 5 sends
// a plain void signal to child 0, whatever the value. A generated slot count other than 0 is
// refused, since these modes register just one slot, named after the mode.
void SignalDispatcher::RegisterDrop()
{
    if (mMode != "DropStringInt")
        CheckNoArguments();
    if (mChildren.size() != 1)
        THROW_CEXCEPTION("The SignalDispatcher " + GetListenerName() + " must have exactly one child for slot " +
                         mMode);
    ConnectChildren<void()>();
    if (mGeneratedSlotCount != 0)
        THROW_CEXCEPTION("SignalDispatcher " + GetListenerName() + ": slot " + mMode +
                         " doesn't use 'nb-generated-slots' attribute.");
    auto call = [this] { EmitChild<void()>(0); };
    if (mMode == "DropInt")
        RegisterSlot<void(std::int32_t)>(mMode, [call](std::int32_t) { call(); });
    else if (mMode == "DropIntInt")
        RegisterSlot<void(std::int32_t, std::int32_t)>(mMode, [call](std::int32_t, std::int32_t) { call(); });
    else if (mMode == "DropString")
        RegisterSlot<void(Text)>(mMode, [call](Text) { call(); });
    else
        RegisterSlot<void(Text, std::int32_t)>(mMode, [call](Text, std::int32_t) { call(); });
}
} // namespace JuceVelmoraLib
