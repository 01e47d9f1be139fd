#include "testkit/gui/FocusWindow.h"

#include <utility>

namespace testkit::gui
{
namespace
{
// A peer without a native window: it keeps its bounds, paints nothing and is the focused window unless a test
// takes the focus away.
class FocusedPeer final : public juce::ComponentPeer
{
public:
    FocusedPeer(juce::Component& component, int styleFlags) : juce::ComponentPeer(component, styleFlags) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& bounds, bool fullScreen) override
    {
        // Stored before the notification, because handleMovedOrResized reads getBounds to update
        // the component.
        mBounds = bounds;
        mFullScreen = fullScreen;
        handleMovedOrResized();
    }
    juce::Rectangle<int> getBounds() const override { return mBounds; }
    // With bounds at (10, 20), local (3, 4) becomes global (13, 24); globalToLocal undoes it.
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p + mBounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p - mBounds.getPosition().toFloat(); }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool fullScreen) override { mFullScreen = fullScreen; }
    bool isFullScreen() const override { return mFullScreen; }
    void setIcon(const juce::Image&) override {}
    // The point is relative to the window, so the stored position is dropped: a 100x50 window
    // contains (99, 49) but not (100, 50), wherever it lies.
    bool contains(juce::Point<int> p, bool) const override { return mBounds.withZeroOrigin().contains(p); }
    juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return true; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return mFocused; }
    void SetFocused(bool focused)
    {
        // Repeating the current state sends no second gain or loss.
        if (focused == mFocused)
            return;
        // Set before the handlers run, so code they call already sees the new state in isFocused.
        mFocused = focused;
        if (focused)
            handleFocusGain();
        else
            handleFocusLoss();
    }
    void grabFocus() override
    {
        // Acts only with deferral on and the focus away; otherwise a grab changes nothing.
        if (!mDeferNotice || mFocused)
            return;
        mFocused = true;
        mNoticePending = true;
    }
    void SetNoticeDeferred(bool deferred) { mDeferNotice = deferred; }
    void DeliverNotice()
    {
        // The flag is cleared before the handler runs, so one grab gives at most one gain notice.
        if (std::exchange(mNoticePending, false))
            handleFocusGain();
    }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint(const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }

private:
    juce::Rectangle<int> mBounds;
    bool mFullScreen = false;
    bool mFocused = true;
    bool mDeferNotice = false;
    bool mNoticePending = false;
};
} // namespace

FocusWindow::FocusWindow(juce::Component& content) : mContent(content)
{
    addAndMakeVisible(mContent);
    // Setting the size runs resized, which moves the content to the origin. Empty content of 0x0
    // is stretched to 1x1.
    setSize(std::max(1, mContent.getWidth()), std::max(1, mContent.getHeight()));
    addToDesktop(0);
    setVisible(true);
}

FocusWindow::~FocusWindow()
{
    removeFromDesktop();
    removeChildComponent(&mContent);
}

void FocusWindow::resized()
{
    mContent.setBounds(getLocalBounds());
}

void FocusWindow::SetWindowFocused(bool focused)
{
    if (auto* peer = dynamic_cast<FocusedPeer*>(getPeer()))
        peer->SetFocused(focused);
}

void FocusWindow::SetFocusNoticeDeferred(bool deferred)
{
    if (auto* peer = dynamic_cast<FocusedPeer*>(getPeer()))
        peer->SetNoticeDeferred(deferred);
}

void FocusWindow::DeliverFocusNotice()
{
    if (auto* peer = dynamic_cast<FocusedPeer*>(getPeer()))
        peer->DeliverNotice();
}

juce::ComponentPeer* FocusWindow::createNewPeer(int styleFlags, void*)
{
    return new FocusedPeer(*this, styleFlags);
}
} // namespace testkit::gui
