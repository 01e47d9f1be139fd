/*
 * Turns an index into a typed value and sends it through the signal that belongs to the
 * converter's type. Create reads the type and the child table from the XML element, builds the
 * converter that suits the tag and connects it as the last step. Conversions then go through
 * Convert, which picks the table entry and emits it; the converters differ in where the index
 * comes from. Signals are kept by name in mSignals and exist once CreateSignal was asked for them,
 * so a conversion whose signal was not requested sends nothing.
 */
#include "jucevelmoralib/src/actions/DiscreteConverters.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/Gradient.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;
using Text = const std::string&;

namespace
{
// mText is compared with the "type" attribute; mSignal is the name under which the signal is
// created, looked up and connected.
struct TypeRow
{
    const char* mText;
    const char* mSignal;
};

// The row number is the DiscreteConverterType value: the search result is cast to the enum, and
// mType indexes this table. A new type needs its row at the position of its enum value, for
// example gradient in row 8.
constexpr TypeRow kTypes[] = {
    {"string", "StringChanged"},
    {"color", "ColorChanged"},
    {"int", "IntChanged"},
    {"double", "DoubleChanged"},
    {"string_int", "StringIntChanged"},
    {"int_int", "IntIntChanged"},
    {"int_int_int", "IntIntIntChanged"},
    {"double_double", "DoubleDoubleChanged"},
    {"gradient", "GradientChanged"},
};

// Has to match the number of rows, since it bounds both the search by text and the range check in
// GetSignalName.
constexpr int kTypeCount = 9;

// Depending on the parse flags, rapidxml names need not end in a zero byte, so the length is
// passed explicitly.
std::string ElementName(const Node* element)
{
    return std::string(element->name(), element->name_size());
}

// The attribute is required; INT_MAX as the maximum means that no int is too large.
std::int32_t ReadInt(const Node* child, const char* name, SShared& context)
{
    return XMLUtils::GetRequiredAttributeWithMax<int>(name, child, nullptr, context.mDoubleConstants,
                                                      std::string_view(), INT_MAX);
}

double ReadDouble(const Node* child, const char* name, SShared& context)
{
    return XMLUtils::GetRequiredAttributeWithMax<double>(name, child, nullptr, context.mDoubleConstants,
                                                         std::string_view(), DBL_MAX);
}

// n x v truncated, within 0..n-1; 0 without values.
std::int32_t IndexOfValue(int count, float value)
{
    // With no values, count - 1 would be -1 and could not serve as an upper limit.
    if (count <= 0)
        return 0;
    // With 4 values, 0.5 gives 2 and 0.3333 gives 1.33, cut to 1. The product is formed in double,
    // so the range test below sees the full result before it is narrowed.
    const double product = std::trunc(static_cast<double>(count) * static_cast<double>(value));
    // Casting a NaN or an out-of-range double to an integer is undefined, so such products become
    // INT_MIN instead and end up as index 0.
    std::int32_t index = std::isfinite(product) && product >= static_cast<double>(INT_MIN) &&
                                 product <= static_cast<double>(INT_MAX)
                             ? static_cast<std::int32_t>(product)
                             : INT_MIN;
    // A value of 1.0 yields count itself, for example 4 of 4, which belongs to the last index, 3.
    if (index > count - 1)
        index = count - 1;
    return index < 0 ? 0 : index;
}
} // namespace

// ---- Reading ----

std::string DiscreteSignalConverter::GetSignalName(std::int32_t type, const std::string& tag)
{
    // The type arrives as a plain integer, so it is checked before it indexes kTypes; the tag
    // serves only the error text.
    if (type < 0 || type >= kTypeCount)
        THROW_CEXCEPTION("[" + tag + "] Unknown type ");
    return kTypes[type].mSignal;
}

// Fills type and children for the converter constructors. The position of a child in the vector is
// the index that later selects it, so the order of the elements is part of the configuration.
void DiscreteSignalConverter::GetTypeAndChildrenInfo(const Node* element, SShared& context, const std::string& tag,
                                                     const std::string& title, DiscreteConverterType& type,
                                                     std::vector<DiscreteConverterChild>& children)
{
    children.clear();
    const std::string typeText = XMLUtils::GetRequiredAttribute("type", element, nullptr, std::string_view());
    int found = -1;
    for (int i = 0; i < kTypeCount; ++i)
        if (typeText == kTypes[i].mText)
            found = i;
    if (found < 0)
        THROW_CEXCEPTION("[" + tag + "] Unknown type " + typeText);
    type = static_cast<DiscreteConverterType>(found);

    UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const Node* child) {
            // Elements with other names are passed over and take up no index.
            if (ElementName(child) != "child")
                return;
            DiscreteConverterChild entry;
            if (XMLUtils::GetOptionalBoolAttribute("ignore", child, nullptr, false, context.mDoubleConstants))
            {
                // An ignored child sends nothing, so one of these values on it is treated as a
                // configuration error.
                for (const char* value : {"string", "int", "color"})
                    if (XMLUtils::FindAttribute(value, child, nullptr) != nullptr)
                        THROW_CEXCEPTION("[" + tag + "] ignored child can't have a value." + title);
                entry.mIgnore = true;
                // The placeholder is still stored so that later children keep their index: with
                // the second of three children ignored, index 2 still selects the third.
                children.push_back(entry);
                return;
            }
            // Fills just the fields that Convert reads for the same type; the others keep their
            // defaults. The two switches have to change together.
            switch (type)
            {
            case kConverterString:
                entry.mString = XMLUtils::GetRequiredStringAttribute(context, "string", child, nullptr, {});
                break;
            case kConverterColor:
                // The colour is parsed and written back with its alpha, so receivers get one
                // uniform form; opaque red becomes FFFF0000.
                entry.mStyleString = AColour::ParseColour(context, XMLUtils::GetRequiredStringAttribute(
                                                                       context, "color", child, nullptr, {}))
                                         .toDisplayString(true)
                                         .toUpperCase()
                                         .toStdString();
                break;
            case kConverterInt: entry.mInt1 = ReadInt(child, "int", context); break;
            case kConverterDouble: entry.mDouble1 = ReadDouble(child, "double", context); break;
            case kConverterStringInt:
                entry.mString = XMLUtils::GetRequiredStringAttribute(context, "string", child, nullptr, {});
                entry.mInt1 = ReadInt(child, "int", context);
                break;
            case kConverterIntInt:
                entry.mInt1 = ReadInt(child, "int1", context);
                entry.mInt2 = ReadInt(child, "int2", context);
                break;
            case kConverterIntIntInt:
                entry.mInt1 = ReadInt(child, "int1", context);
                entry.mInt2 = ReadInt(child, "int2", context);
                entry.mInt3 = ReadInt(child, "int3", context);
                break;
            case kConverterDoubleDouble:
                entry.mDouble1 = ReadDouble(child, "double1", context);
                entry.mDouble2 = ReadDouble(child, "double2", context);
                break;
            case kConverterGradient:
                // Stored as the text ColoursToString writes from the parsed colours, not as the
                // attribute was typed.
                entry.mStyleString = Gradient::ColoursToString(Gradient::ParseColours(
                    XMLUtils::GetRequiredStringAttribute(context, "gradient", child, nullptr, {}), &context));
                break;
            }
            children.push_back(entry);
        },
        0);
}

std::unique_ptr<DiscreteSignalConverter> DiscreteSignalConverter::Create(const Node* element, const std::string& tag,
                                                                         const std::string& title, SShared& context)
{
    DiscreteConverterType type = kConverterString;
    std::vector<DiscreteConverterChild> children;
    std::unique_ptr<DiscreteSignalConverter> converter;
    if (tag == "discrete_param_converter")
    {
        // Supplies the id of the parameter that the converter will follow.
        const ParametersAttributes record(element, title, context);
        GetTypeAndChildrenInfo(element, context, tag, title, type, children);
        auto made = std::make_unique<DiscreteParamConverter>(title, context.mParamControllerGenerator, record.mParamId,
                                                             type, std::move(children));
        // Set before the converter is connected, so the choice already holds for the first
        // notification.
        made->mSignalOnParamChanged = XMLUtils::GetOptionalBoolAttribute("signal_on_param_changed", element, nullptr,
                                                                         true, context.mDoubleConstants);
        converter = std::move(made);
    }
    else if (tag == "discrete_constant_converter")
    {
        GetTypeAndChildrenInfo(element, context, "discrete_signal_converter", title, type, children);
        auto made = std::make_unique<DiscreteConstantConverter>(title, type, std::move(children));
        // The table was moved into the converter above, so its size has to be asked from there.
        const int count = static_cast<int>(made->GetChildren().size());
        // The number of children itself is accepted (it converts to nothing).
        const int constant = XMLUtils::GetRequiredAttributeWithMax<int>("constant", element, nullptr,
                                                                        context.mDoubleConstants, title, count);
        if (constant < 0)
            THROW_CEXCEPTION(title + ": attribute constant must be positive.");
        // Stored before the connecting step below, because ConnectSlot converts mConstant as soon
        // as it has connected the output.
        made->mConstant = constant;
        converter = std::move(made);
    }
    else
    {
        GetTypeAndChildrenInfo(element, context, "discrete_signal_converter", title, type, children);
        converter = std::make_unique<DiscreteSignalConverter>(title, type, std::move(children));
    }
    // Nothing made: the action factory reports the node.
    if (converter == nullptr)
        return nullptr;
    // Comes last, when the table and the options are complete, since connecting can already
    // trigger a conversion.
    ConnectDiscreteConverter(context, element, title, *converter);
    return converter;
}

// ---- Signal converter ----

DiscreteSignalConverter::DiscreteSignalConverter(const std::string& name, DiscreteConverterType type,
                                                 std::vector<DiscreteConverterChild> children)
    : ISmartComponentListener(name), mChildren(std::move(children)), mType(type)
{
    RegisterSlot<void(std::int32_t)>("Convert", [this](std::int32_t index) { Convert(index); });
    // A trigger without an index sends the whole table in order, one conversion per child. The
    // size is read again on each pass.
    RegisterSlot<void()>("ConvertVoid", [this] {
        for (size_t i = 0; i < mChildren.size(); ++i)
            Convert(static_cast<std::int32_t>(i));
    });
    // The slots below capture this helper by value, because they outlive the constructor. The
    // pointer it returns is meant for immediate use, as it points into the vector.
    auto child = [this](std::int32_t index) -> DiscreteConverterChild* {
        // Outside the table: ignored, the table does not grow.
        if (index < 0 || static_cast<size_t>(index) >= mChildren.size())
            return nullptr;
        return &mChildren[static_cast<size_t>(index)];
    };
    // ChangeChildValue exists for the string, colour and int types, with a signature to match. It
    // replaces the stored value without sending it; the new value goes out with the next
    // conversion of that index.
    if (mType == kConverterString)
        RegisterSlot<void(Text, std::int32_t)>("ChangeChildValue", [child](Text value, std::int32_t index) {
            if (auto* entry = child(index))
                entry->mString = value;
        });
    else if (mType == kConverterColor)
        RegisterSlot<void(Text, std::int32_t)>("ChangeChildValue", [child](Text value, std::int32_t index) {
            // The text is stored as received, without the parsing done for the XML table, so the
            // sender has to supply the AARRGGBB form.
            if (auto* entry = child(index))
                entry->mStyleString = value;
        });
    else if (mType == kConverterInt)
        RegisterSlot<void(std::int32_t, std::int32_t)>("ChangeChildValue",
                                                       [child](std::int32_t value, std::int32_t index) {
                                                           if (auto* entry = child(index))
                                                               entry->mInt1 = value;
                                                       });
    // The argument is a flag: 1 or more disables, 0 or less enables. While disabled, Convert sends
    // no table entries, yet ChangeChildValue still updates them.
    RegisterSlot<void(std::int32_t)>("SetDisabled", [this](std::int32_t v) { mEnabled = v <= 0; });
}

DiscreteSignalConverter::~DiscreteSignalConverter()
{
    // The destructor body runs before the members are destroyed, so mSignals and mChildren still
    // exist during this call.
    DisconnectAll();
}

bool DiscreteSignalConverter::CreateSignal(const std::string& name)
{
    // The signature travels as the type of an empty std::type_identity argument, which lets one
    // lambda serve each kind of signal.
    auto make = [&](auto identity) {
        using Signature = typename decltype(identity)::type;
        // The reference stays valid because map entries do not move. A new name starts with a null
        // holder, for which the cast below also gives null, so the holder is made then and reused
        // on later requests.
        std::unique_ptr<HeldSignal>& held = mSignals[name];
        auto* typed = dynamic_cast<HeldSignalOf<Signature>*>(held.get());
        if (typed == nullptr)
        {
            auto made = std::make_unique<HeldSignalOf<Signature>>();
            typed = made.get();
            held = std::move(made);
        }
        return MakeSignal(name, typed->mSignal);
    };
    if (name == "StringChanged" || name == "ColorChanged" || name == "GradientChanged")
        return make(std::type_identity<void(Text)> {});
    if (name == "IntChanged")
        return make(std::type_identity<void(std::int32_t)> {});
    if (name == "DoubleChanged")
        return make(std::type_identity<void(double)> {});
    if (name == "StringIntChanged")
        return make(std::type_identity<void(Text, std::int32_t)> {});
    if (name == "IntIntChanged")
        return make(std::type_identity<void(std::int32_t, std::int32_t)> {});
    if (name == "IntIntIntChanged")
        return make(std::type_identity<void(std::int32_t, std::int32_t, std::int32_t)> {});
    if (name == "DoubleDoubleChanged")
        return make(std::type_identity<void(double, double)> {});
    // An unknown name is refused before mSignals is touched, so no empty entry is left behind.
    return false;
}

// Returns null when the name was never requested or is held with another signature. Callers have
// to test the result before sending.
template <class Signature>
Signal<Signature>* DiscreteSignalConverter::FindSignal(const std::string& name) const
{
    const auto found = mSignals.find(name);
    if (found == mSignals.end())
        return nullptr;
    const auto* typed = dynamic_cast<const HeldSignalOf<Signature>*>(found->second.get());
    return typed != nullptr ? typed->mSignal.get() : nullptr;
}

bool DiscreteSignalConverter::ConnectSignal(Signals& source, const std::string& signalName)
{
    SignalSlotEntry entry;
    // The entry is needed for its type, which decides below which slot receives the signal.
    if (!source.GetSignal(signalName, entry))
        THROW_CEXCEPTION("this signal is not registered: " + signalName);
    SignalConnector connector(source, *this);
    // A signal without arguments carries no index, so it goes to ConvertVoid and triggers the
    // whole table; other signals go to Convert.
    return connector.Connect(signalName, entry.mType == SignalType::e_void_void ? "ConvertVoid" : "Convert");
}

bool DiscreteSignalConverter::ConnectSlot(Slots& target, const std::string& slotText)
{
    // The converter's type alone decides which signal is used; the caller names just the slot.
    SignalConnector connector(*this, target);
    return connector.Connect(GetSignalName(mType), slotText);
}

void DiscreteSignalConverter::Convert(std::int32_t index)
{
    // A string converter without a table passes the index on as decimal text, so 7 is sent as "7".
    // The range check below then ends the call, as no index fits an empty table.
    if (mChildren.empty() && mType == kConverterString)
        if (auto* signal = FindSignal<void(Text)>("StringChanged"))
            (*signal)(std::to_string(index));
    if (index < 0 || static_cast<size_t>(index) >= mChildren.size())
        return;
    // Copied: a receiving slot may change the table.
    const DiscreteConverterChild child = mChildren[static_cast<size_t>(index)];
    // Tested on the copy, before a signal is looked up, so placeholders and a disabled converter
    // stay silent.
    if (child.mIgnore || !mEnabled)
        return;
    const std::string name = kTypes[mType].mSignal;
    switch (mType)
    {
    case kConverterString:
        if (auto* s = FindSignal<void(Text)>(name))
            (*s)(child.mString);
        break;
    // Both types keep their text in mStyleString, not in mString.
    case kConverterColor:
    case kConverterGradient:
        if (auto* s = FindSignal<void(Text)>(name))
            (*s)(child.mStyleString);
        break;
    case kConverterInt:
        if (auto* s = FindSignal<void(std::int32_t)>(name))
            (*s)(child.mInt1);
        break;
    case kConverterDouble:
        if (auto* s = FindSignal<void(double)>(name))
            (*s)(child.mDouble1);
        break;
    case kConverterStringInt:
        if (auto* s = FindSignal<void(Text, std::int32_t)>(name))
            (*s)(child.mString, child.mInt1);
        break;
    case kConverterIntInt:
        if (auto* s = FindSignal<void(std::int32_t, std::int32_t)>(name))
            (*s)(child.mInt1, child.mInt2);
        break;
    case kConverterIntIntInt:
        if (auto* s = FindSignal<void(std::int32_t, std::int32_t, std::int32_t)>(name))
            (*s)(child.mInt1, child.mInt2, child.mInt3);
        break;
    case kConverterDoubleDouble:
        if (auto* s = FindSignal<void(double, double)>(name))
            (*s)(child.mDouble1, child.mDouble2);
        break;
    }
}

// ---- Constant converter ----

DiscreteConstantConverter::DiscreteConstantConverter(const std::string& name, DiscreteConverterType type,
                                                     std::vector<DiscreteConverterChild> children)
    : DiscreteSignalConverter(name, type, std::move(children))
{
}

bool DiscreteConstantConverter::ConnectSlot(Slots& target, const std::string& slotText)
{
    // Connecting comes first; a value sent earlier would not reach the new target. Each further
    // call sends the constant again.
    const bool connected = DiscreteSignalConverter::ConnectSlot(target, slotText);
    Convert(mConstant);
    return connected;
}

// ---- Parameter converter ----

DiscreteParamConverter::DiscreteParamConverter(const std::string& name, IParameterControllerGenerator* generator,
                                               std::int32_t paramId, DiscreteConverterType type,
                                               std::vector<DiscreteConverterChild> children)
    : IViewControlled(generator, paramId, nullptr), DiscreteSignalConverter(name, type, std::move(children)),
      mParamId(paramId)
{
    // An unbound id would address the first entry; there is only this one.
    const int count = CheckParamIsDiscrete(mParamId);
    // Without children, the table is generated from the parameter. For three values an int
    // converter gets 0, 1 and 2, and a string converter gets the item texts. Other types have no
    // natural default and keep their empty table.
    if (mChildren.empty() && (type == kConverterInt || type == kConverterString))
    {
        const std::vector<std::string> items = GetParamController(mParamId).GetItems();
        for (int i = 0; i < count; ++i)
        {
            DiscreteConverterChild child;
            child.mInt1 = i;
            // There may be fewer item texts than values; the remaining children keep an empty
            // string.
            if (type == kConverterString && static_cast<size_t>(i) < items.size())
                child.mString = items[static_cast<size_t>(i)];
            mChildren.push_back(child);
        }
    }
    // Done after the filling above, so that a generated table is counted as well.
    CheckDiscreteValueCount(mParamId, static_cast<int>(mChildren.size()));
    RegisterSlot<void(std::int32_t)>("SetParamValue", [this](std::int32_t index) { SetParamValue(index); });
    // One slot without arguments per value, so a plain trigger can select it: three values give
    // SetParamValue_0 to SetParamValue_2. The index is captured by copy because the loop variable
    // changes.
    for (std::int32_t i = 0; i < GetParamController(mParamId).GetItemCount(); ++i)
        RegisterSlot<void()>("SetParamValue_" + std::to_string(i), [this, i] { SetParamValue(i); });
    RegisterSlot<void()>("ConvertAndSignalParam", [this] { ConvertAndSignalParam(); });
}

DiscreteParamConverter::~DiscreteParamConverter()
{
    // The slots registered by this class use mParamId and the parameter access of IViewControlled,
    // so the call is made here, while both still exist, and not left to the base destructor.
    DisconnectAll();
}

bool DiscreteParamConverter::CreateSignal(const std::string& name)
{
    // Both base classes offer a CreateSignal; a request by name is answered from the converter's
    // signals.
    return DiscreteSignalConverter::CreateSignal(name);
}

void DiscreteParamConverter::SetParamValue(std::int32_t index)
{
    const int count = GetParamController(mParamId).GetItemCount();
    // An index outside the parameter's values leaves the parameter unchanged.
    if (index < 0 || index >= count)
        return;
    // Spreads the indices evenly over 0 to 1: index 3 of 5 values gives 0.75. A single value maps
    // to 0, which avoids a division by zero. IndexOfValue leads back to the same index, as 5 x
    // 0.75 = 3.75 is cut to 3.
    const float value = count - 1 == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
    SetValueOf(mParamId, value, true);
}

void DiscreteParamConverter::ConvertAndSignalParam()
{
    IParameterController& controller = GetParamController(mParamId);
    // The parameter's current value is read at the time of the call, so this also works as a slot
    // that repeats the present state.
    Convert(IndexOfValue(controller.GetItemCount(), controller.GetValue()));
}

void DiscreteParamConverter::UpdateViewFromModel(std::int32_t)
{
    try
    {
        // With the option off, changes of the parameter send nothing by themselves; the
        // ConvertAndSignalParam slot still does.
        if (mSignalOnParamChanged)
            ConvertAndSignalParam();
    }
    catch (const std::exception& e)
    {
        // Receiving slots run inside the conversion, so their exceptions arrive here too. They are
        // logged with the converter's name and do not reach the code that reported the change.
        CLOG("gui", LogLevel::Error, "Discrete converter ", GetListenerName(), ": ", e.what());
    }
}

void DiscreteParamConverter::onAllGUILoaded()
{
    // Sends the parameter's initial value once the GUI is loaded, through the same option check
    // and error handling as a later change.
    UpdateViewFromModel(mParamId);
}
} // namespace JuceVelmoraLib
