#pragma once

// A non-visual action of the GUI description ("expression"): computes one value from parameters, constants,
// signals of other components and results of other expressions, and sends it as its "Result" signal whenever
// an input changes, or when its "Evaluate" slot is invoked.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
enum class ExpressionType : int
{
    Bool = 0,
    Int = 1,
    Double = 2,
    String = 3,
};

struct ExpressionVariable
{
    double mNumericDefault = 0.0;
    std::string mTextDefault;
    std::string mSource;
    std::string mSignal;
    ExpressionType mType = ExpressionType::Int;
};

// The current values of an expression's variables. Each setter answers whether the stored value changed.
class ExpressionEvaluator
{
public:
    explicit ExpressionEvaluator(bool stringMode) : mStringMode(stringMode) {}
    bool SetInt(const std::string& name, int value);
    bool SetDouble(const std::string& name, double value);
    bool SetString(const std::string& name, const std::string& value);

    bool mStringMode;
    std::unordered_map<std::string, double> mNumeric;
    std::map<std::string, std::string> mText;
};

// How a parameter input reads its parameter.
enum class ParameterInputKind : int
{
    Normalized = 0,
    Mapped = 1,
    Data = 2,
};

struct ParameterInput
{
    std::string mVariable;
    // The parameter id until construction, then its index in the bound list.
    std::int32_t mParam = -1;
    ParameterInputKind mKind = ParameterInputKind::Normalized;
};

class Expression : public DeclarativeUI::Signals,
                   public DeclarativeUI::Slots,
                   public DeclarativeUI::ISmartComponentListener,
                   public DeclarativeUI::IViewControlled
{
public:
    using Node = rapidxml::xml_node<char>;
    // (expression name, variable name)
    using ExpressionInput = std::pair<std::string, std::string>;
    using Variables = std::vector<std::pair<std::string, ExpressionVariable>>;

    // Reads the "expression" element; throws CException on a malformed one.
    static std::unique_ptr<Expression> Create(const Node* element, const std::string& actionName,
                                              DeclarativeUI::SShared& context);
    static ExpressionType ParseType(const std::string& text);

    Expression(const std::string& actionName, const std::string& evaluate, ExpressionType type,
               std::vector<ParameterInput> parameterInputs, Variables variables,
               std::vector<ExpressionInput> expressionInputs, DeclarativeUI::SShared& context);
    ~Expression() override;

    void CreateSignalConnection(bool finalPass);
    void onAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateVariableFromParam(std::int32_t paramId);
    void Evaluate();
    void EvaluateIfOnChange();

    using DeclarativeUI::IViewControlled::CreateSignal;
    using DeclarativeUI::IViewControlled::CreateSlot;
    // Registries of their own: the view part has no component to add them to.
    bool CreateSignal(const std::string&) override { return false; }
    bool CreateSlot(const std::string&) override { return false; }

    bool mEvaluateOnChange = true;
    const ExpressionEvaluator& GetEvaluator() const { return mEvaluator; }
    ExpressionType GetType() const { return mType; }

private:
    void EvaluateNow();
    bool SetVariable(const std::string& name, int value);
    bool SetVariable(const std::string& name, double value);
    bool SetVariable(const std::string& name, const std::string& value);

    std::string mName;
    std::string mEvaluate;
    ExpressionType mType;
    std::vector<ParameterInput> mParameterInputs;
    Variables mVariables;
    Variables mPending;
    ExpressionEvaluator mEvaluator;
    DeclarativeUI::Signal<void(std::int32_t)> mIntResult;
    DeclarativeUI::Signal<void(double)> mDoubleResult;
    DeclarativeUI::Signal<void(const std::string&)> mStringResult;
    std::vector<ExpressionInput> mExpressionInputs;
    DeclarativeUI::SShared& mContext;
    std::vector<std::pair<Expression*, std::string>> mDependents;
    int mDepth = 0;
};
} // namespace JuceVelmoraLib
