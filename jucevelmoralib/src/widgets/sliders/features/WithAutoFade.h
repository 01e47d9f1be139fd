/*
 * Splits the work between a feature that watches the slider's value and a nested timer that
 * carries out the fade. The feature owns the timer, and the timer refers back to the slider it
 * changes. The feature writes the timer's activity time and force flag directly.
 */
#pragma once

// Keeps a slider invisible until its value changes, fades it in, keeps it while the value keeps changing and
// fades it out after a quiet time.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

#include <limits>
#include <memory>

namespace JuceVelmoraLib
{
class WithAutoFade : public SliderFeature
{
public:
    class FadeTimer : public juce::Timer
    {
    public:
        FadeTimer(std::uint64_t fadeInMs, std::uint64_t idleMs, std::uint64_t fadeOutMs, bool hideWhenTransparent,
                  ISlider& owner);
        void timerCallback() override;
        void StartFadeIn();
        void ResumeFadeIn();
        // JUCE reports an interval of 0 for a stopped timer.
        bool IsRunning() const { return getTimerInterval() > 0; }

        std::int64_t mFadeOutStart = 0;
        // Clock reading in nanoseconds, like the two start times, whereas the durations are in
        // milliseconds.
        std::int64_t mLastActivity = 0;
        std::int64_t mFadeInStart = 0;
        std::uint64_t mFadeInMs;
        std::uint64_t mIdleMs;
        std::uint64_t mFadeOutMs;
        bool mFadingIn = false;
        bool mFadingOut = false;
        // Holds back the start of a fade-out while set.
        bool mForceFadeIn = false;
        bool mHideWhenTransparent;
        ISlider& mOwner;

    private:
        void Apply(float alpha);
    };

    WithAutoFade() = default;
    // Not copyable, because the registered slot captures this object's address.
    WithAutoFade(const WithAutoFade&) = delete;
    WithAutoFade& operator=(const WithAutoFade&) = delete;

    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void UpdateViewFromModel(std::int32_t paramId);

    unsigned mFadeInTimeMs = 100;
    unsigned mIdleTimeMs = 100;
    unsigned mFadeOutTimeMs = 100;
    bool mHideWhenTransparent = false;
    std::int32_t mLastParamId = -1;
    // Infinity differs from any finite value, so the first comparison always sees a change; the id
    // check keeps it from counting.
    float mLastValue = std::numeric_limits<float>::infinity();
    // Null until ReadAttributes has run; updates before that are ignored.
    std::unique_ptr<FadeTimer> mFadeTimer;
};
} // namespace JuceVelmoraLib
