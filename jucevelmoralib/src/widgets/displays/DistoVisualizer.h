#pragma once

// The "disto_visu" element: the distortion section's animated backdrop. With an OpenGL context it runs the
// "Plasma" shader, whose colour follows the distortion type and whose motion follows the section's tone and
// drive, and lays the "top-image" picture over it; without one it paints the type's colour and the picture.
// With a "Level" parameter (a level meter's reading, 0 at its floor) it moves only while that reading is above
// 0: while the sound is silent its clock stands still and it asks for no frames.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class DistoVisualizer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role
    {
        kDistoType = 0,
        kBass,
        kMid,
        kHigh,
        kDrive,
        // A sixth name beyond the element's five: an open, silent drive page would otherwise draw frames
        // without end, costing a host's GUI thread for a backdrop that shows no sound.
        kLevel,
        kRoleCount
    };
    static constexpr int kTypeCount = 14;
    static const std::array<std::array<float, 3>, kTypeCount> kBackgroundColours;

    // What a frame hands the "Plasma" program.
    struct Uniforms
    {
        float width = 0.0f;
        float height = 0.0f;
        float time = 0.0f;
        float bass = 0.0f;
        float mid = 0.0f;
        float high = 0.0f;
        float drive = 0.0f;
        std::array<float, 3> bgcolor {};
    };
    // Receives the uniforms; the default one sets them on the current program.
    class UniformSink
    {
    public:
        virtual ~UniformSink() = default;
        virtual void SetFloat(const char* name, float value) = 0;
        virtual void SetFloats(const char* name, const float* values, int count) = 0;
    };
    // Monotonic nanoseconds.
    using Clock = std::function<std::int64_t()>;

    static DistoVisualizer* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                   DeclarativeUI::SShared& context);
    DistoVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);
    ~DistoVisualizer() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void OpenGLContextClosing() override;
    void LayoutChildren() override;

    // One frame's values: the clock advanced, the parameters read.
    Uniforms NextUniforms();
    static void SendUniforms(const Uniforms& uniforms, UniformSink& sink);

    void SetClock(Clock clock);
    int GetDistortionType() const { return mType.load(); }
    float GetAnimationTime() const { return mTime.load(); }
    bool NeedsTextureReload() const { return mReloadTexture.load(); }
    // Whether it moves: always without a "Level" parameter, else while the level is above its floor.
    bool IsAnimating() const { return mParamIds[kLevel] == -1 || mAudible.load(); }
    // The frames it asked the view's context for.
    std::int64_t GetFrameRequests() const { return mFrameRequests.load(); }
    // The "top-image" texture's object, 0 without one.
    unsigned int GetTextureId() const { return mTexture != nullptr ? mTexture->getTextureID() : 0u; }

private:
    float Value(int role);
    // Deletes the texture on its own context, made current for it when another one (or none) is; the texture is
    // dropped all the same.
    void ReleaseTexture();
    // Drops the texture, deleting it only when its own context is the current one.
    void DropTexture();
    void KeepTexture(std::unique_ptr<juce::OpenGLTexture> texture);
    // The context that holds the texture, null once it has shut down.
    juce::OpenGLContext* TextureContext() const;
    void RequestFrame();

    std::atomic<float> mTime {0.0f};
    std::atomic<std::int64_t> mLastClock {0};
    std::atomic<int> mType {0};
    std::atomic<bool> mAudible {false};
    std::atomic<std::int64_t> mFrameRequests {0};
    std::unique_ptr<juce::OpenGLTexture> mTexture;
    juce::OpenGLContext* mTextureContext = nullptr;
    // Cleared when the texture's context drops its associated objects, as it does when it shuts down.
    std::shared_ptr<std::atomic<bool>> mTextureContextAlive;
    std::atomic<bool> mReloadTexture {true};
    bool mMissingPictureLogged = false;
    Clock mClock;
    UniformSink* mSink = nullptr;
};
} // namespace JuceVelmoraLib
