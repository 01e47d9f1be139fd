// The AAX editor view's gesture reports.

#include "wrapperlib/src/GUI/AAXJucedBaseView.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"

namespace WrapperLib
{
AAXJucedBaseView::AAXJucedBaseView(Steinberg::Vst::EditController* controller, Steinberg::ViewRect* rect,
                                   JuceVelmoraLib::DeclarativeUI::UIBuilder* builder,
                                   JuceVelmoraLib::DeclarativeUI::ViewComp* root, bool guiLoaded)
    : JucedBaseView(controller, rect, builder, root, guiLoaded)
{
    ListenToRoot();
}

AAXJucedBaseView::~AAXJucedBaseView()
{
    if (mListenedRoot != nullptr)
        mListenedRoot->removeMouseListener(this);
}

int32_t AAXJucedBaseView::GestureParamId(const juce::Component* component)
{
    const auto* bound = dynamic_cast<const JuceVelmoraLib::DeclarativeUI::IViewControlled*>(component);
    if (bound == nullptr || bound->GetEntries().empty())
        return -1;
    const int32_t id = bound->GetEntries().front().mParamId;
    return id < 0 ? -1 : id;
}

void AAXJucedBaseView::Report(const juce::MouseEvent& e, int32_t kind)
{
    // A root taken by another view while this one was hidden still tells this one: its events are not ours.
    if (mAAXHost == nullptr || !isParentOf(e.eventComponent))
        return;
    const int32_t id = GestureParamId(e.eventComponent);
    if (id >= 0)
        mAAXHost->NotifyParameterMouseEvent(id, kind);
}

void AAXJucedBaseView::mouseDown(const juce::MouseEvent& e)
{
    // The view hears its root's events as their listener: only its own go to its own handler.
    if (e.eventComponent == this)
        JucedBaseView::mouseDown(e);
    else
        Report(e, IAAXHost::kMouseDown);
}

void AAXJucedBaseView::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        JucedBaseView::mouseDrag(e);
    else
        Report(e, IAAXHost::kMouseDrag);
}

void AAXJucedBaseView::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        JucedBaseView::mouseUp(e);
    else
        Report(e, IAAXHost::kMouseUp);
}

void AAXJucedBaseView::childrenChanged()
{
    JucedBaseView::childrenChanged();
    ListenToRoot();
}

void AAXJucedBaseView::ListenToRoot()
{
    // The root is the view's child that is a root view component: a rebuild swaps it, and a second view over
    // the same GUI takes it away.
    juce::Component* root = nullptr;
    for (juce::Component* child : getChildren())
        if (dynamic_cast<JuceVelmoraLib::DeclarativeUI::ViewComp*>(child) != nullptr)
            root = child;
    if (root == mListenedRoot.getComponent())
        return;
    if (mListenedRoot != nullptr)
        mListenedRoot->removeMouseListener(this);
    mListenedRoot = root;
    if (root != nullptr)
        root->addMouseListener(this, true);
}
} // namespace WrapperLib
