#pragma once
// AAX parameters: a normalised value with a taper from and to its real value and a display.
#include <memory>
#include <string>
#include <vector>

class AAX_ITaperDelegate
{
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual double NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(double real) const = 0;
};

class AAX_IDisplayDelegate
{
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual std::string ValueToString(double real) const = 0;
};

// Off below one half, on from it.
class AAX_CBinaryTaperDelegate final : public AAX_ITaperDelegate
{
public:
    double NormalizedToReal(double normalized) const override;
    double RealToNormalized(double real) const override;
};

// Linear from min to max; precision 0 keeps values unrounded, otherwise they round to multiples of it.
class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate
{
public:
    AAX_CLinearTaperDelegate(double minValue, double maxValue, double precision = 0.0);
    double NormalizedToReal(double normalized) const override;
    double RealToNormalized(double real) const override;

private:
    double mMin;
    double mMax;
    double mPrecision;
};

class AAX_CBinaryDisplayDelegate final : public AAX_IDisplayDelegate
{
public:
    AAX_CBinaryDisplayDelegate(std::string falseText, std::string trueText);
    std::string ValueToString(double real) const override;

private:
    std::string mFalse;
    std::string mTrue;
};

class AAX_CNumberDisplayDelegate final : public AAX_IDisplayDelegate
{
public:
    explicit AAX_CNumberDisplayDelegate(int decimals = 2, bool spaceAfter = false);
    std::string ValueToString(double real) const override;

private:
    int mDecimals;
    bool mSpaceAfter;
};

enum class AAX_EParameterType
{
    Discrete = 0,
    Continuous = 1
};

class AAX_CParameter
{
public:
    AAX_CParameter(std::string id, std::string name, double normalizedDefault,
                   std::unique_ptr<AAX_ITaperDelegate> taper, std::unique_ptr<AAX_IDisplayDelegate> display,
                   bool automatable);

    const std::string& Identifier() const { return mId; }
    const std::string& Name() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    bool Automatable() const { return mAutomatable; }
    AAX_EParameterType GetType() const { return mType; }
    void SetType(AAX_EParameterType type) { mType = type; }
    int32_t GetNumberOfSteps() const { return mSteps; }
    void SetNumberOfSteps(int32_t steps) { mSteps = steps; }

    double GetNormalizedValue() const { return mValue; }
    // Clamped to 0..1 (NaN becomes 0); answers whether the stored value changed.
    bool SetNormalizedValue(double normalized);
    double GetRealValue() const;
    std::string GetValueString() const;

private:
    std::string mId;
    std::string mName;
    double mDefault;
    double mValue;
    std::unique_ptr<AAX_ITaperDelegate> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate> mDisplay;
    bool mAutomatable;
    AAX_EParameterType mType = AAX_EParameterType::Continuous;
    int32_t mSteps = 0;
};

// Parameters in the order they were added, looked up by id.
class AAX_CParameterManager
{
public:
    // A second parameter with an id already present is refused (returns false).
    bool AddParameter(std::unique_ptr<AAX_CParameter> parameter);
    AAX_CParameter* GetParameterByID(const std::string& id) const;
    int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }
    AAX_CParameter* GetParameter(int32_t index) const;
    void RemoveAll() { mParameters.clear(); }

private:
    std::vector<std::unique_ptr<AAX_CParameter>> mParameters;
};
