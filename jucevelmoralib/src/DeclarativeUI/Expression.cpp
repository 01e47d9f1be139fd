/*
 * Turns an expression element into an object that keeps named input values and computes one result
 * from them. Create sorts attributes and children into parameter inputs, expression inputs and
 * variables; the constructor registers the signal and slots and seeds the evaluator.
 * onAllGUILoaded then reads the parameters, joins the expressions that feed this one and finishes
 * the pending connections. Changes arrive through slots, UpdateViewFromModel or an upstream
 * expression, and Evaluate sends the result to the signal first, then to the dependents. Slots and
 * upstream results trigger an evaluation only when the stored value differs, so a loop whose
 * values settle comes to rest.
 */
#include "jucevelmoralib/src/DeclarativeUI/Expression.h"

#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/StringConstants.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{
// Evaluations feeding one another deeper than this are a cycle.
constexpr int kMaxEvaluationDepth = 16;
// Nesting of evaluations on this thread: only the outermost logs a cycle.
thread_local int sEvaluationNesting = 0;

// The failure that stops a cycle of expressions feeding each other.
class EvaluationCycle : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Goes by the stored size, since rapidxml can be told to leave values without a terminator. A
// missing attribute gives an empty string.
std::string Text(const rapidxml::xml_attribute<char>* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// Six decimals with a decimal point whatever the host's locale.
std::string PrintF(double value)
{
    return XMLUtils::FixedText(value);
}

std::string Substitute(const BasicShared& context, const std::string& text)
{
    return context.mDollarSyntax ? stlutils::ReplaceConstants(text, context.mStringConstants)
                                 : stlutils::ResolveConstant(text, context.mStringConstants);
}

// These attributes configure the expression itself. Without this filter Create would take each of
// them for an input variable, the formula included.
bool IsReserved(std::string_view name)
{
    for (const char* reserved : {"evaluate", "type", "evaluate-on-change", "title", "dest", "slot"})
        if (name == reserved)
            return true;
    return false;
}

// Keeps the order of the inputs and any repeated id. It runs while the base classes are built,
// before the constructor moves the inputs into their member.
std::vector<std::int32_t> BoundIds(const std::vector<ParameterInput>& inputs)
{
    std::vector<std::int32_t> ids;
    for (const auto& input : inputs)
        ids.push_back(input.mParam);
    return ids;
}

// An integer result, refused (an evaluation error) when it does not fit.
std::int32_t TruncateChecked(double value)
{
    // The bounds are exclusive and one beyond the int range, because truncation pulls the value
    // back in: 2147483647.9 passes and gives 2147483647, while 2147483648.0 is refused. NaN needs
    // its own test, as both comparisons are false for it.
    if (std::isnan(value) || value <= double(INT_MIN) - 1.0 || value >= double(INT_MAX) + 1.0)
        THROW_CEXCEPTION("[Expression] result too big: " + PrintF(value));
    return static_cast<std::int32_t>(std::trunc(value));
}

// Linear search. The pointer goes into the vector and is valid only until the vector grows; Create
// uses it just to detect duplicate names.
ExpressionVariable* Find(Expression::Variables& variables, const std::string& name)
{
    for (auto& [variable, value] : variables)
        if (variable == name)
            return &value;
    return nullptr;
}
} // namespace

// ---- evaluator ----

bool ExpressionEvaluator::SetInt(const std::string& name, int value)
{
    if (mStringMode)
        return SetString(name, std::to_string(value));
    // A new name starts at 0.0, so setting it to 0 creates the entry but reports no change, and no
    // evaluation follows from it.
    double& stored = mNumeric.try_emplace(name, 0.0).first->second;
    if (stored == static_cast<double>(value))
        return false;
    stored = value;
    return true;
}

bool ExpressionEvaluator::SetDouble(const std::string& name, double value)
{
    // The text has six decimals, so smaller changes go unnoticed in string mode: 0.1234561 and
    // 0.1234564 are both stored as "0.123456" and the second reports no change.
    if (mStringMode)
        return SetString(name, PrintF(value));
    double& stored = mNumeric.try_emplace(name, 0.0).first->second;
    // A NaN never differs, so it is never stored.
    if (std::isnan(value) || stored == value)
        return false;
    stored = value;
    return true;
}

bool ExpressionEvaluator::SetString(const std::string& name, const std::string& value)
{
    // Indexing creates a missing name as empty text, so a first empty value also reports no
    // change.
    std::string& stored = mText[name];
    if (stored == value)
        return false;
    stored = value;
    return true;
}

// ---- creation ----

ExpressionType Expression::ParseType(const std::string& text)
{
    // The match is exact and case-sensitive, and any other text throws rather than falling back to
    // a default type.
    if (text == "bool")
        return ExpressionType::Bool;
    if (text == "int")
        return ExpressionType::Int;
    if (text == "double")
        return ExpressionType::Double;
    if (text == "string")
        return ExpressionType::String;
    THROW_CEXCEPTION("[Expression] Invalid type " + text);
}

// The caller owns the result. Anything malformed throws, whether it is found here or in the
// constructor, so an expression is never returned half built.
std::unique_ptr<Expression> Expression::Create(const Node* element, const std::string& actionName, SShared& context)
{
    const std::string evaluate = XMLUtils::GetRequiredStringAttributeLenient(context, "evaluate", element, nullptr, "");
    const ExpressionType type = ParseType(XMLUtils::GetRequiredStringAttribute(context, "type", element, nullptr, ""));
    const bool isString = type == ExpressionType::String;

    std::vector<ParameterInput> parameterInputs;
    Variables variables;
    std::vector<ExpressionInput> expressionInputs;
    for (const auto* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string name(attribute->name(), attribute->name_size());
        if (IsReserved(name))
            continue;
        const std::string raw = Text(attribute);
        const std::string value = Substitute(context, raw);
        const size_t close = value.find(')');
        struct Form
        {
            const char* prefix;
            int kind; // 0..2 parameter kinds, 3 expression
        };
        const Form forms[] = {{"normVal(", 0}, {"mappedVal(", 1}, {"dataVal(", 2}, {"exprVal(", 3}};
        bool matched = false;
        for (const Form& form : forms)
        {
            // dataVal( is recognised only in string expressions. In a numeric one the attribute
            // falls through to the plain variables below and is evaluated as arithmetic.
            if (form.kind == 2 && !isString)
                continue;
            const size_t at = value.find(form.prefix);
            if (at == std::string::npos || close == std::string::npos)
                continue;
            // For "mappedVal(Cutoff)" the prefix is found at 0, start is 10 and close is 16, so
            // the target is the 6 characters "Cutoff". Empty parentheses make close equal to start
            // and give an empty target.
            const size_t start = at + std::char_traits<char>::length(form.prefix);
            const std::string target = close > start ? value.substr(start, close - start) : std::string();
            if (form.kind == 3)
                expressionInputs.emplace_back(target, name);
            else
            {
                bool internal = false;
                const auto id = context.mParamIdLookup
                                    ? static_cast<std::int32_t>(context.mParamIdLookup(actionName, target, internal))
                                    : -1;
                // The lookup result -1, also used when the context has no lookup function, means
                // that no such parameter exists.
                if (id == -1)
                    THROW_CEXCEPTION("[Expression] Unknown parameter in attribute" + value);
                parameterInputs.push_back({name, id, static_cast<ParameterInputKind>(form.kind)});
            }
            // The first form that fits wins, in table order, so an attribute becomes at most one
            // input.
            matched = true;
            break;
        }
        if (matched)
            continue;
        if (Find(variables, name) != nullptr)
            THROW_CEXCEPTION("attribute " + name + " is defined several times");
        ExpressionVariable variable;
        variable.mType = type;
        // A plain attribute has the expression's own type. Text takes the substituted value,
        // whereas a number is evaluated from the raw text against the numeric constants.
        if (isString)
            variable.mTextDefault = value;
        else
            variable.mNumericDefault = ArithmeticExpression::Evaluate(raw, context.mDoubleConstants);
        variables.emplace_back(name, std::move(variable));
    }

    XMLUtils::ForEachExpandedChild(
        element, context, "",
        [&](const Node* child) {
            const std::string name(child->name(), child->name_size());
            const auto* typeAttribute = child->first_attribute("type");
            ExpressionVariable variable;
            // A child may choose its own type; without one it is a string in a string expression
            // and an int in all others, even when the expression itself is a double.
            variable.mType = ParseType(typeAttribute != nullptr ? Substitute(context, Text(typeAttribute))
                                                                : (isString ? "string" : "int"));
            if (variable.mType == ExpressionType::String)
                variable.mTextDefault = Substitute(context, Text(child->first_attribute("default")));
            else
                variable.mNumericDefault = XMLUtils::GetAttributeWithMax("default", child, nullptr, 0.0,
                                                                         context.mDoubleConstants, DBL_MAX);
            // The source is kept by name only, as the component or action may not exist yet;
            // CreateSignalConnection resolves it. With either src or signal empty the variable is
            // not connected.
            variable.mSource = Substitute(context, Text(child->first_attribute("src")));
            variable.mSignal = Substitute(context, Text(child->first_attribute("signal")));
            // Attributes and children share one set of names, so a child cannot redefine a plain
            // attribute or an earlier child.
            if (Find(variables, name) != nullptr)
                THROW_CEXCEPTION("Argument " + name +
                                 " is already defined. Remove it from the standard value attributes");
            variables.emplace_back(name, std::move(variable));
        },
        false);

    auto expression = std::make_unique<Expression>(actionName, evaluate, type, std::move(parameterInputs),
                                                   std::move(variables), std::move(expressionInputs), context);
    if (const auto* onChange = element->first_attribute("evaluate-on-change"))
        expression->mEvaluateOnChange = xml_tools::AttributeToBool(onChange, "expression");

    std::string slotName;
    std::string destination;
    if (Slots* slots = context.GetConnectorDestination(element, slotName, destination))
    {
        // Possible only now, since the constructor is what registers "Result". An element without
        // a destination yields an expression that is simply not connected here.
        SignalConnector connector(*expression, *slots);
        if (!connector.Connect("Result", slotName))
            THROW_CEXCEPTION("Cannot connect expression (" + actionName + ") to slot " + slotName + " for component (" +
                             destination + ")");
    }
    return expression;
}

Expression::Expression(const std::string& actionName, const std::string& evaluate, ExpressionType type,
                       std::vector<ParameterInput> parameterInputs, Variables variables,
                       std::vector<ExpressionInput> expressionInputs, SShared& context)
    : ISmartComponentListener(actionName),
      IViewControlled(context.mParamControllerGenerator, BoundIds(parameterInputs), nullptr), mName(actionName),
      mEvaluate(evaluate), mType(type), mParameterInputs(std::move(parameterInputs)), mVariables(std::move(variables)),
      mEvaluator(type == ExpressionType::String), mExpressionInputs(std::move(expressionInputs)), mContext(context)
{
    // One signal is registered, under the same name for each type. Bool shares the integer signal
    // with Int and sends 0 or 1.
    if (type == ExpressionType::Double)
        RegisterSignal<void(double)>("Result", &mDoubleResult);
    else if (type == ExpressionType::String)
        RegisterSignal<void(const std::string&)>("Result", &mStringResult);
    else
        RegisterSignal<void(std::int32_t)>("Result", &mIntResult);

    for (auto& input : mParameterInputs)
    {
        IParameterController& controller = GetParamController(input.mParam);
        const bool data = controller.HasDataDefault();
        if (input.mKind == ParameterInputKind::Data && !data)
            THROW_CEXCEPTION("[Expression] Parameter " + controller.GetName() +
                             " has been defined as a data but is not actually a data.");
        if (input.mKind != ParameterInputKind::Data && data)
            THROW_CEXCEPTION("[Expression] Parameter " + controller.GetName() +
                             " has been not defined as a data but is actually a data.");
        // The controller above is looked up by id, so the id may be replaced by the index only
        // after that. From here on mParam must be read as an index.
        input.mParam = GetParamIdxFromId(input.mParam);
    }

    // Constants go in first, so a variable or parameter input of the same name replaces the
    // constant for this expression.
    if (mEvaluator.mStringMode)
        for (const auto& [name, value] : context.mStringConstants)
            mEvaluator.mText[name] = value;
    else
        for (const auto& [name, value] : context.mDoubleConstants)
            mEvaluator.mNumeric[name] = value;

    for (const auto& [name, variable] : mVariables)
    {
        if (variable.mType == ExpressionType::String)
            mEvaluator.SetString(name, variable.mTextDefault);
        else
            mEvaluator.SetDouble(name, variable.mNumericDefault);
        // The name is copied into each lambda, because the slot outlives this loop. The int and
        // double slots exist for each variable whatever its type; in string mode they store the
        // number as text.
        RegisterSlot<void(std::int32_t)>("SetInt_" + name, [this, name = name](std::int32_t value) {
            if (mEvaluator.SetInt(name, value))
                EvaluateIfOnChange();
        });
        RegisterSlot<void(double)>("SetDouble_" + name, [this, name = name](double value) {
            if (mEvaluator.SetDouble(name, value))
                EvaluateIfOnChange();
        });
        if (mEvaluator.mStringMode)
            RegisterSlot<void(const std::string&)>("SetString_" + name, [this, name = name](const std::string& value) {
                if (mEvaluator.SetString(name, value))
                    EvaluateIfOnChange();
            });
    }
    RegisterSlot<void()>("Evaluate", [this] { Evaluate(); });
    // Placeholders that give each parameter variable a value before onAllGUILoaded reads the real
    // ones. In string mode the stored text is "0.000000".
    for (const auto& input : mParameterInputs)
        mEvaluator.SetDouble(input.mVariable, 0.0);
    // First attempt: sources that already exist are connected now, the others are put in mPending
    // for the final pass.
    CreateSignalConnection(false);
}

Expression::~Expression() = default;

void Expression::CreateSignalConnection(bool finalPass)
{
    // The first pass walks mVariables and appends to mPending; the final pass walks mPending and
    // appends nothing, as an unresolved source throws there. The vector being walked therefore
    // never grows under the loop.
    Variables& table = finalPass ? mPending : mVariables;
    for (const auto& [name, variable] : table)
    {
        if (variable.mSource.empty() || variable.mSignal.empty())
            continue;
        Signals* source = nullptr;
        // Components are searched before actions, so a component hides an action of the same name.
        // One that sends no signals leaves source null and is treated like a missing one.
        if (const auto component = mContext.mComponents.find(variable.mSource); component != mContext.mComponents.end())
            source = dynamic_cast<Signals*>(component->second);
        else if (const auto action = mContext.mActions.find(variable.mSource); action != mContext.mActions.end())
        {
            source = dynamic_cast<Signals*>(action->second);
            if (source == nullptr)
                THROW_CEXCEPTION("[Expression] Action  " + variable.mSource + " does not send signals");
        }
        if (source == nullptr)
        {
            if (!finalPass)
            {
                mPending.emplace_back(name, variable);
                continue;
            }
            THROW_CEXCEPTION("[Expression] no component nor action found under the name " + variable.mSource);
        }
        // The slot follows the variable's type, not the type of the expression, and its name must
        // match what the constructor registered: an int variable "x" uses "SetInt_x".
        std::string slot;
        if (variable.mType == ExpressionType::Int)
            slot = "SetInt_" + name;
        else if (variable.mType == ExpressionType::Double)
            slot = "SetDouble_" + name;
        else if (variable.mType == ExpressionType::String)
            slot = "SetString_" + name;
        else
            continue; // a bool input has no setter of its own to connect to
        SignalConnector connector(*source, *this);
        if (!connector.Connect(variable.mSignal, slot))
            THROW_CEXCEPTION("[Expression] Cannot connect signal " + variable.mSignal + " from source " +
                             variable.mSource);
    }
}

// Parameters are read before anything is evaluated, so no evaluation started here works with this
// object's placeholders. Meant to run once per expression: a second run would enter it again in
// the upstream lists.
void Expression::onAllGUILoaded()
{
    for (int i = 0; i < static_cast<int>(GetEntries().size()); ++i)
        UpdateVariableFromParam(GetParamIdFromIdx(i));
    for (const auto& [expressionName, variable] : mExpressionInputs)
    {
        const auto found = mContext.mActions.find(expressionName);
        if (found == mContext.mActions.end())
            THROW_CEXCEPTION("[Expression] Expression " + expressionName + " not found");
        auto* upstream = dynamic_cast<Expression*>(found->second);
        if (upstream == nullptr)
            THROW_CEXCEPTION("[Expression] ISmartComponentListener " + expressionName + " is not an expression");
        // Entered before the upstream evaluation below, so that this evaluation already delivers
        // its result here. An upstream that does not evaluate on change delivers only when its
        // "Evaluate" slot is invoked.
        upstream->mDependents.emplace_back(this, variable);
        if (upstream->mEvaluateOnChange)
            upstream->Evaluate();
    }
    CreateSignalConnection(true);
    if (mEvaluateOnChange)
        Evaluate();
}

// The setters' answers are not used on this path, so a parameter notification evaluates even when
// the value stayed the same.
void Expression::UpdateViewFromModel(std::int32_t paramId)
{
    UpdateVariableFromParam(paramId);
    if (mEvaluateOnChange)
        Evaluate();
}

void Expression::UpdateVariableFromParam(std::int32_t paramId)
{
    const bool stringMode = mEvaluator.mStringMode;
    // Does not stop at the first match: one parameter may feed several variables, for instance one
    // normalized and one mapped.
    for (const auto& input : mParameterInputs)
    {
        if (input.mParam < 0 || GetParamIdFromIdx(input.mParam) != paramId)
            continue;
        IParameterController& controller = GetParamControllerAt(input.mParam);
        switch (input.mKind)
        {
        case ParameterInputKind::Data: mEvaluator.SetString(input.mVariable, controller.GetDataAsText()); break;
        case ParameterInputKind::Normalized: mEvaluator.SetDouble(input.mVariable, controller.GetValue()); break;
        case ParameterInputKind::Mapped:
            // What "mapped" means depends on the mode: the item index of a discrete parameter, the
            // mapped number of a continuous one, or the display text in a string expression.
            if (!stringMode && controller.IsDiscrete())
                mEvaluator.SetInt(input.mVariable, controller.GetItemIndex());
            else if (!stringMode)
                mEvaluator.SetDouble(input.mVariable, controller.GetMapper().NormalizedToMapped(controller.GetValue()));
            else
                mEvaluator.SetString(input.mVariable, controller.GetValueText());
            break;
        }
    }
}

// With evaluate-on-change off, the new value stays stored and takes effect at the next explicit
// Evaluate.
void Expression::EvaluateIfOnChange()
{
    if (mEvaluateOnChange)
        Evaluate();
}

void Expression::Evaluate()
{
    ++sEvaluationNesting;
    try
    {
        EvaluateNow();
    }
    catch (const EvaluationCycle& e)
    {
        // Lowered before the test: an evaluation nested in another goes from 2 to 1 and rethrows,
        // while the outermost goes from 1 to 0 and logs.
        --sEvaluationNesting;
        // A cycle unwinds every evaluation it went through, up to the outermost, which logs it once.
        if (sEvaluationNesting > 0)
            throw;
        CLOG("gui", LogLevel::Error, "[Expression]", mName, "Failed to evaluate expression ", mEvaluate,
             ". Error returned: ", e.what());
        return;
    }
    catch (const std::exception& e)
    {
        --sEvaluationNesting;
        // Any other failure ends this evaluation only: the expression that fed it goes on with its others.
        CLOG("gui", LogLevel::Error, "[Expression]", mName, "Failed to evaluate expression ", mEvaluate,
             ". Error returned: ", e.what());
        return;
    }
    --sEvaluationNesting;
}

void Expression::EvaluateNow()
{
    // Counts how often this one expression is active at once, not the length of the chain, so 20
    // different expressions in a row are fine, but a 17th nested entry into the same one throws.
    if (mDepth >= kMaxEvaluationDepth)
        throw EvaluationCycle("[Expression] evaluation cycle through " + mName);
    // Restores the depth on exceptions too; otherwise a failed evaluation would use up part of the
    // limit for good.
    struct DepthGuard
    {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(mDepth);

    if (mType == ExpressionType::String)
    {
        // A string expression does no arithmetic: its result is the formula text with the values
        // in mText put in place of their names.
        const std::string result = stlutils::ReplaceConstants(mEvaluate, mEvaluator.mText);
        mStringResult(result);
        for (const auto& [dependent, variable] : mDependents)
            if (dependent->mEvaluator.SetString(variable, result))
                dependent->EvaluateIfOnChange();
        return;
    }
    const double value = ArithmeticExpression::Evaluate(mEvaluate, mEvaluator.mNumeric);
    if (mType == ExpressionType::Bool)
        mIntResult(value > 0.0 ? 1 : 0);
    else if (mType == ExpressionType::Int)
        mIntResult(TruncateChecked(value));
    else
        mDoubleResult(value);
    for (const auto& [dependent, variable] : mDependents)
    {
        const bool changed = mType == ExpressionType::Double
                                 ? dependent->mEvaluator.SetDouble(variable, value)
                                 : dependent->mEvaluator.SetInt(variable, TruncateChecked(value));
        // Evaluating only on a real change is what ends a loop of expressions once its values
        // repeat.
        if (changed)
            dependent->EvaluateIfOnChange();
    }
}
} // namespace JuceVelmoraLib
