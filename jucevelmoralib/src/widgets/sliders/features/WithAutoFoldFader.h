#pragma once

// A fader whose padding folds while the pointer is away and unfolds while it is over the slider or one of its
// children, with an eased animation.

#include "jucevelmoralib/src/widgets/sliders/features/WithFader.h"

#include <functional>
#include <memory>

namespace JuceVelmoraLib
{
class WithAutoFoldFader : public WithFader
{
public:
    // A mouse listener calling one optional function per kind of event.
    struct MouseListener : public juce::MouseListener
    {
        void mouseEnter(const juce::MouseEvent& e) override { Call(mOnEnter, e); }
        void mouseExit(const juce::MouseEvent& e) override { Call(mOnExit, e); }
        void mouseDown(const juce::MouseEvent& e) override { Call(mOnDown, e); }
        void mouseDrag(const juce::MouseEvent& e) override { Call(mOnDrag, e); }
        void mouseUp(const juce::MouseEvent& e) override { Call(mOnUp, e); }
        std::function<void(const juce::MouseEvent&)> mOnEnter, mOnExit, mOnDown, mOnDrag, mOnUp;

    private:
        static void Call(const std::function<void(const juce::MouseEvent&)>& f, const juce::MouseEvent& e)
        {
            if (f)
                f(e);
        }
    };
    // A timer calling one optional function on every tick.
    struct Timer : public juce::Timer
    {
        void timerCallback() override
        {
            if (mOnTick)
                mOnTick();
        }
        std::function<void()> mOnTick;
    };

    WithAutoFoldFader() = default;
    WithAutoFoldFader(const WithAutoFoldFader&) = delete;
    WithAutoFoldFader& operator=(const WithAutoFoldFader&) = delete;
    ~WithAutoFoldFader();

    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    // Starts the animation from the current padding towards the target.
    void AnimateTo(float height, float width);
    void Tick();

    std::unique_ptr<MouseListener> mMouseListener = std::make_unique<MouseListener>();
    Timer mAnimationTimer;
    std::int64_t mAnimationStart = 0;
    float mFoldHeight = 0.0f;
    float mFoldWidth = 0.0f;
    float mUnfoldedHeight = 0.0f;
    float mUnfoldedWidth = 0.0f;
    float mTargetHeight = 0.0f;
    float mTargetWidth = 0.0f;
    float mStartHeight = 0.0f;
    float mStartWidth = 0.0f;
    std::uint64_t mAnimationDurationMs = 500;
};
} // namespace JuceVelmoraLib
