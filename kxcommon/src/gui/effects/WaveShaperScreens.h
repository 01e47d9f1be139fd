#pragma once

// The screens that draw one period of a wave through a transfer function, filled between the curve and a
// centre line with a mirrored gradient: the bit crusher (held and quantised sine), the multi-distortion (a
// sweep through one of sixteen shapes, normalised to its peak), the drive (amplified, clipped sine) and the
// wave folder (sine folded through one of three tables).

#include "kxcommon/src/gui/effects/IFXScreen.h"

#include "basictools/PotardMapper.h"

#include <array>

namespace JuceVelmoraLib::KxCommon
{
class BitCrusherScreen : public IFXScreen
{
public:
    enum Role
    {
        kBitDepthView = 0,
        kBitDepthControl,
        kDownSampleView,
        kDownSampleControl
    };
    static const std::vector<std::string>& Roles();

    BitCrusherScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void ReadAttributes(const Node* node, DeclarativeUI::SShared& context) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas& canvas) override;
    void DrawBackground(ICanvas& canvas) override { DrawCentreLine(canvas); }
    int GetHorizontalDragParamIndex() override { return kDownSampleControl; }
    int GetVerticalDragParamIndex() override { return kBitDepthControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;

    float GetBitDepth() const { return mBitDepth; }

private:
    float mBitDepth = 10.0f;
    float mDownSampling = 1.0f;
    float mLineThickness = 3.0f;
    float mPrettyAlphaAmount = 0.3f;
    MappingTools::PotardMapper mBitDepthMapping {0.0f, 1.0f};
    MappingTools::PotardMapper mDownSampleMapping {0.0f, 1.0f};
};

// The output of shape `type` for input x; a type outside 0..15 clips to -1..1.
float DistortionShape(std::int64_t type, float x);

class MultiDistScreen : public IFXScreen
{
public:
    enum Role
    {
        kView = 0,
        kControl,
        kDistoType
    };
    static const std::vector<std::string>& Roles();

    MultiDistScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void ReadAttributes(const Node* node, DeclarativeUI::SShared& context) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas& canvas) override;
    void DrawBackground(ICanvas& canvas) override { DrawCentreLine(canvas); }
    int GetVerticalDragParamIndex() override { return kControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateAfterChildrenLoading() override;

    std::int64_t GetType() const { return mType; }
    float GetDrive() const { return mDrive; }
    float GetGain() const { return mGain; }

private:
    std::int64_t mType = 1;
    float mDrive = 0.0f;
    float mGain = 1.0f;
    float mPrettyAlphaAmount = 0.3f;
};

class DriveScreen : public IFXScreen
{
public:
    enum Role
    {
        kView = 0,
        kControl
    };
    static const std::vector<std::string>& Roles();

    DriveScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void ReadAttributes(const Node* node, DeclarativeUI::SShared& context) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas& canvas) override;
    void DrawBackground(ICanvas& canvas) override { DrawCentreLine(canvas); }
    int GetVerticalDragParamIndex() override { return kControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateAfterChildrenLoading() override;

    float GetDrive() const { return mDrive; }

private:
    float mDrive = 0.0f;
    float mLineThickness = 3.0f;
    float mGradientAmount = 0.3f;
};

class WaveFolderScreen : public IFXScreen
{
public:
    enum Role
    {
        kFoldView = 0,
        kFoldControl,
        kFoldType
    };
    static constexpr int kTableSize = 2048;
    using Table = std::array<float, kTableSize>;
    static const std::vector<std::string>& Roles();
    // The folding table of a type; types outside 0..2 take the nearest table.
    static const Table& FoldTable(int type);
    // The table's value at position q, read modulo the table with linear interpolation; 0 for q not finite.
    static float Lookup(const Table& table, float q);

    WaveFolderScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void ReadAttributes(const Node* node, DeclarativeUI::SShared& context) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas& canvas) override;
    void DrawBackground(ICanvas& canvas) override { DrawCentreLine(canvas); }
    int GetVerticalDragParamIndex() override { return kFoldControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateAfterChildrenLoading() override;

    int GetFoldType() const { return mFoldType; }

private:
    MappingTools::PotardMapper mFoldMapping {0.0f, 6.0f};
    float mFoldAmount = 0.0f;
    int mFoldType = 0;
    float mGradientAmount = 0.3f;
};
} // namespace JuceVelmoraLib::KxCommon
