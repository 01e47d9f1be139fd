// The builder's tag and action factories: one switch over the tag keys each, the hooks for every tag without
// a case.

#include "jucevelmoralib/src/widgets/windows/AboutPanel.h"
#include "jucevelmoralib/src/DeclarativeUI/CpuMeter.h"
#include "jucevelmoralib/src/DeclarativeUI/Expression.h"
#include "jucevelmoralib/src/PresetBrowser/ActiveFiltersComponent.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/PresetBrowser/PresetMultiLoaderComponent.h"
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/DropPresetComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"
#include "jucevelmoralib/src/UserPresets/NewPlaylistButton.h"
#include "jucevelmoralib/src/UserPresets/PlaylistLivePanel.h"
#include "jucevelmoralib/src/UserPresets/PlaylistsMenu.h"
#include "jucevelmoralib/src/UserPresets/TagsListComponent.h"
#include "jucevelmoralib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/PresetInfoViewer.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledBank.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/PresetBrowser/SmartSearchBar.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserComboboxMessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/ProgressBarPopup.h"
#include "jucevelmoralib/src/widgets/dialogs/OkCancelDialog.h"
#include "jucevelmoralib/src/widgets/dialogs/SampleMissingPopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/dialogs/VelmoraDialog.h"
#include "jucevelmoralib/src/widgets/dialogs/StatusBars.h"
#include "jucevelmoralib/src/Samples/ParamLabel.h"
#include "jucevelmoralib/src/widgets/misc/Spinner.h"
#include "jucevelmoralib/src/widgets/displays/CircularBandsViewer.h"
#include "jucevelmoralib/src/widgets/displays/EQSpectrum.h"
#include "jucevelmoralib/src/widgets/displays/FeedbackTracer.h"
#include "jucevelmoralib/src/widgets/displays/FilterScreens.h"
#include "jucevelmoralib/src/widgets/displays/FormantAndPhaserScreens.h"
#include "jucevelmoralib/src/widgets/displays/Glower.h"
#include "jucevelmoralib/src/widgets/displays/LiveClock.h"
#include "jucevelmoralib/src/widgets/displays/LfoShapeScreen.h"
#include "jucevelmoralib/src/widgets/displays/LoFiFilterScreen.h"
#include "jucevelmoralib/src/widgets/displays/MultiBandEQ.h"
#include "jucevelmoralib/src/widgets/displays/OpenGLOscilloscope.h"
#include "jucevelmoralib/src/widgets/displays/Oscilloscope.h"
#include "jucevelmoralib/src/widgets/displays/ShapeScreens.h"
#include "jucevelmoralib/src/widgets/displays/Spectrum.h"
#include "jucevelmoralib/src/widgets/displays/StreamFeedbackTracer.h"
#include "jucevelmoralib/src/widgets/displays/SurgeonAndClusterScreens.h"
#include "jucevelmoralib/src/widgets/displays/VelocityViewer.h"
#include "jucevelmoralib/src/widgets/dialogs/ConfirmationButton.h"
#include "jucevelmoralib/src/widgets/buttons/ModulableButton.h"
#include "jucevelmoralib/src/widgets/displays/Shadower.h"
#include "jucevelmoralib/src/DeclarativeUI/FilePathFormatter.h"
#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/DeclarativeUI/ParamChangedNotifier.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderTagKey.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Tutorials/TutoListComponent.h"
#include "jucevelmoralib/src/Tutorials/TutoTextDisplay.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/actions/UIActions.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"
#include "jucevelmoralib/src/modulation/ModulationWidgets.h"
#include "jucevelmoralib/src/widgets/DoubleSlider.h"
#include "jucevelmoralib/src/widgets/HoverableSlider.h"
#include "jucevelmoralib/src/widgets/OpenGLSlider.h"
#include "jucevelmoralib/src/widgets/Joystick.h"
#include "jucevelmoralib/src/Samples/LoopableMultipointEnvelopEditor.h"
#include "jucevelmoralib/src/Samples/RavuzarWaveDrawer.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserItem.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBDispatcher.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBFileBrowser.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBToolbarBrowser.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucevelmoralib/src/Samples/SampleBrowser.h"
#include "jucevelmoralib/src/Samples/NewSampleBrowser.h"
#include "jucevelmoralib/src/Samples/SampleLoader.h"
#include "jucevelmoralib/src/Samples/SampleMarker.h"
#include "jucevelmoralib/src/Samples/SampleViewer.h"
#include "jucevelmoralib/src/Samples/SampleWaveformViewer.h"
#include "jucevelmoralib/src/Samples/WaveformDisplay.h"
#include "jucevelmoralib/src/Samples/ZoomRuler.h"
#include "jucevelmoralib/src/widgets/curves/ADSREnvelope.h"
#include "jucevelmoralib/src/widgets/curves/FunctionEditor.h"
#include "jucevelmoralib/src/widgets/curves/BasicMultiPointEnvelopEditor.h"
#include "jucevelmoralib/src/widgets/curves/MsegRegenDrawingFeature.h"
#include "jucevelmoralib/src/widgets/KeyboardSelector.h"
#include "jucevelmoralib/src/widgets/RangeSelector.h"
#include "jucevelmoralib/src/widgets/keyboards/EightPositionsKeyboard.h"
#include "jucevelmoralib/src/widgets/keyboards/Keyboard.h"
#include "jucevelmoralib/src/widgets/Slider.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/misc/BlurableComponent.h"
#include "jucevelmoralib/src/widgets/misc/CopyIcon.h"
#include "jucevelmoralib/src/widgets/misc/Led.h"
#include "jucevelmoralib/src/widgets/containers/PartialSelector.h"
#include "jucevelmoralib/src/widgets/pads/JoystickPath.h"
#include "jucevelmoralib/src/widgets/pads/XYPad.h"
#include "jucevelmoralib/src/widgets/rulers/SyncedTimeRuler.h"
#include "jucevelmoralib/src/widgets/scales/GraduationComponent.h"
#include "jucevelmoralib/src/widgets/scales/Scales.h"
#include "jucevelmoralib/src/widgets/sequencers/TranceGateSequencerEditor.h"
#include "jucevelmoralib/src/widgets/shapes/CustomShapedComponent.h"
#include "jucevelmoralib/src/widgets/shapes/DistortionScreen.h"
#include "jucevelmoralib/src/widgets/shapes/MatrixLine.h"
#include "jucevelmoralib/src/widgets/curves/CurveSmallView.h"
#include "jucevelmoralib/src/widgets/curves/CurveEditor.h"
#include "jucevelmoralib/src/widgets/curves/Histogram.h"
#include "jucevelmoralib/src/widgets/curves/VoiceModulator.h"
#include "jucevelmoralib/src/widgets/curves/BasicCurveEditor.h"
#include "jucevelmoralib/src/widgets/curves/LocalPresetComboboxBrowser.h"
#include "jucevelmoralib/src/widgets/curves/EnvelopeEditor.h"
#include "jucevelmoralib/src/widgets/curves/EnvelopeMixer.h"
#include "jucevelmoralib/src/widgets/curves/Cursor.h"
#include "jucevelmoralib/src/widgets/TextLayout.h"
#include "jucevelmoralib/src/widgets/curves/MsegPresetBrowser.h"
#include "jucevelmoralib/src/widgets/containers/DraggableSlots.h"
#include "jucevelmoralib/src/widgets/curves/ParamEQ.h"
#include "jucevelmoralib/src/widgets/curves/RhythmicPatternEditor.h"
#include "jucevelmoralib/src/widgets/curves/SmallCurveWidgets.h"
#include "jucevelmoralib/src/widgets/curves/StepSequencer.h"
#include "jucevelmoralib/src/widgets/displays/CombFilterScreen.h"
#include "jucevelmoralib/src/widgets/curves/NoteCurveEditor.h"
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"
#include "jucevelmoralib/src/widgets/legacy/BrowsableVelocityEditor.h"
#include "jucevelmoralib/src/widgets/lists/UndoSystemDisplay.h"
#include "jucevelmoralib/src/widgets/rolls/FreePianoRoll.h"
#include "jucevelmoralib/src/widgets/rolls/FreeVelocityRoll.h"
#include "jucevelmoralib/src/widgets/rolls/PianoRoll.h"
#include "jucevelmoralib/src/widgets/rolls/PianoRuler.h"
#include "jucevelmoralib/src/widgets/rolls/VelocityRollWithFloatParams.h"
#include "jucevelmoralib/src/widgets/cables/CableManager.h"
#include "jucevelmoralib/src/widgets/effects/EffectPedals.h"
#include "jucevelmoralib/src/widgets/highlight/HighlightContainer.h"
#include "jucevelmoralib/src/widgets/highlight/HighlightOverlay.h"
#include "jucevelmoralib/src/Tutorials/TutoFocusComponent.h"
#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"
#include "jucevelmoralib/src/widgets/effects/ModuleManager.h"
#include "jucevelmoralib/src/widgets/effects/Stomps.h"
#include "jucevelmoralib/src/widgets/cables/CableSockets.h"
#include "jucevelmoralib/src/widgets/cables/StackableCables.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"
#include "jucevelmoralib/src/widgets/buttons/Buttons.h"
#include "jucevelmoralib/src/widgets/buttons/WindowResizerButton.h"
#include "jucevelmoralib/src/widgets/keyboards/SoftKeyboard.h"
#include "jucevelmoralib/src/widgets/buttons/CircularButton.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"
#include "jucevelmoralib/src/widgets/combos/ComboboxCustom.h"
#include "jucevelmoralib/src/widgets/containers/DynaList.h"
#include "jucevelmoralib/src/widgets/containers/Flex.h"
#include "jucevelmoralib/src/widgets/containers/SCList.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/widgets/files/FileDropTarget.h"
#include "jucevelmoralib/src/widgets/files/FileNavigator.h"
#include "jucevelmoralib/src/widgets/files/MiniFileBrowser.h"
#include "jucevelmoralib/src/widgets/buttons/CopyBlockComponent.h"
#include "jucevelmoralib/src/widgets/dialogs/HighlightMenu.h"
#include "jucevelmoralib/src/widgets/panels/DispersionPanel.h"
#include "jucevelmoralib/src/widgets/meters/ImageVuMeter.h"
#include "jucevelmoralib/src/widgets/meters/ParamDisplays.h"
#include "jucevelmoralib/src/widgets/meters/VuMeterClip.h"
#include "jucevelmoralib/src/widgets/meters/SoftVuMeter.h"
#include "jucevelmoralib/src/widgets/meters/VuMeter.h"
#include "jucevelmoralib/src/widgets/sliders/Sliders.h"
#include "jucevelmoralib/src/widgets/text/AutoScrollLabel.h"
#include "jucevelmoralib/src/widgets/midi/MidiAssignmentResultList.h"
#include "jucevelmoralib/src/widgets/midi/VelmoraToolbarMidiConfig.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"
#include "jucevelmoralib/src/widgets/text/CodeBox.h"
#include "jucevelmoralib/src/widgets/text/LoggerOutputView.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"
#include "jucevelmoralib/src/widgets/windows/CornerResizers.h"
#include "jucevelmoralib/src/widgets/windows/Window.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
// Instrument indices whose views take the hook that may keep their children unbuilt.
bool UsesHookWithChildren(int instrumentIndex)
{
    // Indices that are not listed, such as the 0 and 87 that InstrumentIndex returns, take the
    // default, and CreateComponent then calls the plain hook.
    switch (instrumentIndex)
    {
    case 47:
    case 71:
    case 77:
    case 78:
    case 82:
    case 84:
    case 86:
    case 96:
    case 101: return true;
    default: return false;
    }
}

// The product family has no built-in instrument table here: every named instrument is index 0.
int InstrumentIndex(const std::string& instrumentFolder)
{
    // An empty folder name gives 87, while a name such as "Foo" gives 0. The result goes straight
    // into UsesHookWithChildren, so a new value here can change which hook builds the view.
    return instrumentFolder.empty() ? 87 : 0;
}
} // namespace

// A slot builder's stand-in for a widget that only the main view has; its children are not built.
SmartComponent* UIBuilder::SlotPlaceholder(const std::string& title, bool& buildChildren)
{
    // buildChildren belongs to the caller and is changed in place. It must be cleared here, since
    // the child elements were written for the real widget and not for this plain component.
    buildChildren = false;
    // A real component is returned instead of null, so the element keeps its place and title in
    // the slot's view. The caller takes ownership.
    return new SmartComponent(title);
}

// The preset-viewer case of CreatePresetComponent delegates here. Builder index 0 gets the real
// viewer, and any other index gets the placeholder.
SmartComponent* UIBuilder::CreatePresetViewer(const Node* element, const std::string& title, bool& buildChildren)
{
    if (mContext.mBuilderIndex != 0)
        return SlotPlaceholder(title, buildChildren);
    // Held by a smart pointer while the attributes are read, so that an exception there does not
    // leak the viewer. Ownership leaves with release() at the end.
    auto viewer = std::make_unique<PresetInfoViewer>(title, mPresetManager);
    // The element's own attribute first, else its style's; with neither the viewer keeps its default.
    viewer->SetEditableCharacteristics(XMLUtils::GetOptionalBoolAttribute(
        "editable-characteristics", element, mContext.GetPredefinedStyleNode(element),
        viewer->HasEditableCharacteristics(), mContext.mDoubleConstants));
    return viewer.release();
}

// A resolution change sets the root's size anew; a resizer that is on grows it again. A button deleted before
// the builder is skipped.
template <class Resizer>
Resizer* UIBuilder::ListenToResolutions(Resizer* resizer)
{
    // The listener stays in the list after its button is gone. SafePointer turns null when JUCE
    // deletes the component, so the call then does nothing. Capturing the raw pointer instead
    // would leave it dangling after the first rebuild that removes the button.
    mResolutionListeners.push_back([button = juce::Component::SafePointer<Resizer>(resizer)] {
        if (button != nullptr)
            button->ResizeIfToggled();
    });
    // Handed back unchanged with its own type, so the call can be wrapped around a Create inside a
    // case.
    return resizer;
}

namespace
{
// One factory step's answer: the tag is of its family, and this is what it made.
bool Made(SmartComponent*& out, SmartComponent* made)
{
    // The result is true even when made is null. A tag that matches but yields nothing therefore
    // ends the search, and CreateComponent returns null instead of trying the later families or
    // the hooks.
    out = made;
    return true;
}
} // namespace

// Plain and layout components: groups, windows, lists of children, zoomable areas, shadows and highlights.
bool UIBuilder::CreateFrameComponent(const Node* element, std::uint64_t key, const std::string& title,
                                     bool& buildChildren, SmartComponent*& out)
{
    // The labels are computed at compile time with the same TagKey that CreateComponent applies to
    // the tag at run time. Two equal labels inside one switch do not compile, but the compiler
    // does not notice a tag repeated in another family's switch; the family asked first then wins.
    switch (key)
    {
    // Three tags share the plain component. Nothing in this step tells them apart, because the
    // constructor gets the title alone.
    case TagKey("label"):
    case TagKey("smartcomponent"):
    case TagKey("tuto_title"): return Made(out, new SmartComponent(title));
    case TagKey("smartcomponentover"): return Made(out, new SmartComponentOver(title));
    case TagKey("smartcomponentmousegroup"): return Made(out, new SmartComponentMouseGroup(title));
    case TagKey("dropcomponentmousegroup"): return Made(out, new DropComponentMouseGroup(title));
    // Like the other cases that call a constructor directly, this one does not pass the element
    // on, so attributes of the element have no effect at this point.
    case TagKey("opengl-smartcomponent"): return Made(out, new OpenGLRenderedSmartComponent(title));
    case TagKey("glanimatedimage"): return Made(out, new GLAnimatedImage(title));
    case TagKey("aboutpanel"): return Made(out, new AboutPanel(title));
    // The flag is cleared so that the child elements are not built as components of their own.
    // TextLayout::Create still receives the whole element.
    case TagKey("text-layout"): buildChildren = false; return Made(out, TextLayout::Create(element, title, mContext));
    case TagKey("draggable_slot_container"): return Made(out, DraggableSlotContainer::Create(element, title, mContext));
    case TagKey("draggable_slot"): return Made(out, DraggableSlot::Create(element, title, mContext));
    case TagKey("toplevel"):
    {
        // The object must exist before its attributes can be read, and reading them may throw. The
        // smart pointer covers that gap, and release() hands the finished component over.
        auto topLevel = std::make_unique<ATopLevelComponent>(title, ATopLevelComponent::CenterOnOpening);
        topLevel->ReadTopLevelAttributes(element, title, mContext);
        return Made(out, topLevel.release());
    }
    case TagKey("window"): return Made(out, AWindow::Create(element, title, mContext));
    // Both directions share one class. The last argument alone decides: true lays out
    // horizontally, false vertically.
    case TagKey("flex-horizontal"): return Made(out, Flex::Create(element, title, mContext, true));
    case TagKey("flex-vertical"): return Made(out, Flex::Create(element, title, mContext, false));
    case TagKey("sclist"): return Made(out, SCList::Create(element, title, mContext));
    case TagKey("dynalist"): return Made(out, DynaList::Create(element, title, mContext));
    // The zoomable area and its header are separate tags and separate components, so each needs
    // its own element in the XML.
    case TagKey("zoomablecomponent"): return Made(out, ZoomableComponent::Create(element, title, mContext));
    case TagKey("zoomableheader"): return Made(out, ZoomableHeader::Create(element, title, mContext));
    case TagKey("shadower"): return Made(out, Shadower::Create(element, title, mContext));
    case TagKey("glower"): return Made(out, Glower::Create(element, title, mContext));
    // The container and the overlay below are likewise made independently. No pointer from one to
    // the other is passed here.
    case TagKey("highlightcontainer"): return Made(out, HighlightContainer::Create(element, title, mContext));
    case TagKey("highlight_overlay"): return Made(out, HighlightOverlay::Create(element, title, mContext));
    case TagKey("custom-shaped-component"): return Made(out, CustomShapedComponent::Create(element, title, mContext));
    case TagKey("blurable-component"): return Made(out, new BlurableComponent(title));
    // Neither out nor buildChildren has been changed on this path. The next family depends on
    // that, since CreateComponent passes the same two variables down the whole chain.
    default: return false;
    }
}

// Controls: sliders, buttons, keyboards, text fields, combo boxes and resizers.
bool UIBuilder::CreateControlComponent(const Node* element, std::uint64_t key, const std::string& title,
                                       bool& buildChildren, SmartComponent*& out)
{
    // This family is asked second, after the frame components. Cases that do not mention
    // buildChildren leave it as the caller set it.
    switch (key)
    {
    // A slider's child elements are its parameters, never components.
    case TagKey("knob"): buildChildren = false; return Made(out, Slider::Create(element, title, mContext));
    // The call is the same as for knob, so any difference between the two must come from the
    // element itself. The case exists to accept the second tag.
    case TagKey("fader"): buildChildren = false; return Made(out, Slider::Create(element, title, mContext));
    case TagKey("double_knob"): buildChildren = false; return Made(out, DoubleSlider::Create(element, title, mContext));
    case TagKey("double_fader"):
        // Cleared for the same reason as for the single sliders: without it, the parameter
        // elements inside would be sent through the component factory.
        buildChildren = false;
        return Made(out, DoubleSlider::Create(element, title, mContext));
    case TagKey("hoverable_knob"):
        // The hoverable slider follows the same rule about its children. A new slider tag added to
        // this switch needs that line as well.
        buildChildren = false;
        return Made(out, HoverableSlider::Create(element, title, mContext));
    // A class of its own instead of a mode of Slider, so a change to Slider::Create does not by
    // itself reach this tag.
    case TagKey("opengl_knob"): buildChildren = false; return Made(out, OpenGLSlider::Create(element, title, mContext));
    // The joystick and the ribbon do not clear buildChildren, so elements nested in them can still
    // become components.
    case TagKey("joystick"): return Made(out, Joystick::Create(element, title, mContext));
    case TagKey("ribbon"): return Made(out, Ribbon::Create(element, title, mContext));
    case TagKey("eight-positions-keyboard"): return Made(out, EightPositionsKeyboard::Create(element, title, mContext));
    case TagKey("rangeselector"): return Made(out, RangeSelector::Create(element, title, mContext));
    case TagKey("keyboardselector"): return Made(out, KeyboardSelector::Create(element, title, mContext));
    case TagKey("keyboard"): return Made(out, Keyboard::Create(element, title, mContext));
    case TagKey("soft-keyboard"): return Made(out, SoftKeyboard::Create(element, title, mContext));
    case TagKey("button"): return Made(out, Button::Create(element, title, mContext));
    // Shares the factory of button, as icon-buttoncontrolled shares that of buttoncontrolled
    // below. Create has to look at the element if the icon form is to differ.
    case TagKey("icon-button"): return Made(out, Button::Create(element, title, mContext));
    case TagKey("buttoncontrolled"): return Made(out, ButtonControlled::Create(element, title, mContext));
    case TagKey("icon-buttoncontrolled"): return Made(out, ButtonControlled::Create(element, title, mContext));
    case TagKey("modbutton"): return Made(out, ModulableButton::Create(element, title, mContext));
    case TagKey("confirmationbutton"): return Made(out, ConfirmationButton::Create(element, title, mContext));
    case TagKey("circularbutton"): return Made(out, CircularButton::Create(element, title, mContext));
    case TagKey("ibutton"): return Made(out, IButton::Create(element, title, mContext));
    case TagKey("textbox"): return Made(out, TextBox::Create(element, title, mContext));
    // An alias of textbox as far as this switch goes: both tags make the same class with the same
    // arguments.
    case TagKey("data_message_textbox"): return Made(out, TextBox::Create(element, title, mContext));
    case TagKey("codebox"): return Made(out, CodeBox::Create(element, title, mContext));
    case TagKey("paramtext"): return Made(out, ParamTextDisplay::Create(element, title, mContext));
    case TagKey("autoscroll-label"): return Made(out, AutoScrollLabel::Create(element, title, mContext));
    case TagKey("spinner"): return Made(out, Spinner::Create(element, title, mContext));
    case TagKey("param-label"): return Made(out, ParamLabel::Create(element, title, mContext));
    case TagKey("led"): return Made(out, Led::Create(element, title, mContext));
    case TagKey("copyicon"): return Made(out, CopyIcon::Create(element, title, mContext));
    case TagKey("partialselector"): return Made(out, PartialSelector::Create(element, title, mContext));
    case TagKey("highlightmenu"): return Made(out, HighlightMenu::Create(element, title, mContext));
    // The pad leaves buildChildren alone, so xyparameterpin elements nested in it can be built
    // through the case below.
    case TagKey("xypad"): return Made(out, XYPad::Create(element, title, mContext));
    case TagKey("xyparameterpin"): return Made(out, XYParameterPin::Create(element, title, mContext));
    case TagKey("editablebutton"): return Made(out, EditableButton::Create(element, title, mContext));
    // Also receives the builder itself. If the component keeps that pointer, it must not use it
    // after the builder is gone.
    case TagKey("scalecornercomponent"): return Made(out, ScaleCornerComponent::Create(element, title, mContext, this));
    case TagKey("resizablecornercomponent"):
        // Not passed through ListenToResolutions, unlike the two window resizers that follow, so a
        // resolution change does not call back into it from this builder's listener list.
        return Made(out, ResizableCornerComponent::Create(element, title, mContext));
    case TagKey("windowresizerbutton"):
        // Registered as it is made. After a resolution change the button can then grow the window
        // again if it is toggled on; without the wrapper the window would stay at the size the
        // root was just given.
        return Made(out, ListenToResolutions(WindowResizerButton::Create(element, title, mContext)));
    case TagKey("windowresizerbuttoncontrolled"):
        // The controlled variant is a different type, which is why ListenToResolutions is a
        // template. It needs a JUCE component with a ResizeIfToggled method.
        return Made(out, ListenToResolutions(WindowResizerButtonControlled::Create(element, title, mContext)));
    case TagKey("combobox"):
        buildChildren = false;
        // Combo boxes need more than the context: they also get the root component and the MIDI
        // assignment manager, the same pair that CreateSlider passes on. Both members must be set
        // before such an element is built.
        return Made(out, Combobox::Create(element, title, mRoot, mContext, mMidiAssignmentManager));
    case TagKey("combobox-custom"):
        buildChildren = false;
        return Made(out, ComboboxCustom::Create(element, title, mRoot, mContext, mMidiAssignmentManager));
    // A tag of another family ends here, and CreateComponent goes on with the curve editors.
    default: return false;
    }
}

// Curve, envelope and shape editors, and the effect screens drawn from their parameters.
bool UIBuilder::CreateCurveComponent(const Node* element, std::uint64_t key, const std::string& title,
                                     bool& buildChildren, SmartComponent*& out)
{
    // In this family multibandeq and dispersion_panel are the two tags that clear buildChildren.
    // The others leave nested elements to be built in the usual way.
    switch (key)
    {
    case TagKey("multisegment"): return Made(out, BasicMultiPointEnvelopEditor::Create(element, title, mContext));
    case TagKey("regen-drawing_multisegment"):
        // The drawing variant of multisegment has a class of its own, while the loopable one below
        // is made by wrapping its editor in a template.
        return Made(out, RegenDrawingMultiSegment::Create(element, title, mContext));
    case TagKey("loopablemultisegment"):
        return Made(out, LoopableMultipointEnvelopEditor::Create(element, title, mContext));
    case TagKey("regen-drawing_loopablemultisegment"):
        // The template argument is the editor that the loopablemultisegment tag makes, so the two
        // tags rest on the same editor class and a change to it affects both.
        return Made(out, MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>::Create(element, title, mContext));
    case TagKey("adsrenvelope"): return Made(out, ADSREnvelope::Create(element, title, mContext));
    case TagKey("basiccurveeditor"): return Made(out, BasicCurveEditor::Create(element, title, mContext));
    case TagKey("velocitycurveeditor"): return Made(out, VelocityCurveEditor::Create(element, title, mContext));
    case TagKey("notecurveeditor"): return Made(out, NoteCurveEditor::Create(element, title, mContext));
    case TagKey("envelopeeditor"): return Made(out, EnvelopeEditor::Create(element, title, mContext));
    case TagKey("envelopemixer"): return Made(out, EnvelopeMixer::Create(element, title, mContext));
    case TagKey("cursor"): return Made(out, Cursor::Create(element, title, mContext));
    case TagKey("param-eq"): return Made(out, ParamEQ::Create(element, title, mContext));
    case TagKey("step-sequencer"): return Made(out, StepSequencer::Create(element, title, mContext));
    case TagKey("modulation-curve"): return Made(out, ModulationCurve::Create(element, title, mContext));
    // Takes the same arguments as the editors around it. The factory draws no line between an
    // editor and a read-only screen.
    case TagKey("reverb-screen"): return Made(out, ReverbScreen::Create(element, title, mContext));
    case TagKey("rhythmic-pattern-editor"): return Made(out, RhythmicPatternEditor::Create(element, title, mContext));
    // The filter screens are chosen by tag, not by a mode attribute: each filterscreen tag in this
    // switch leads to its own class. A new filter type therefore needs a new case as well as a new
    // class.
    case TagKey("filterscreen_comb"): return Made(out, CombFilterScreen::Create(element, title, mContext));
    case TagKey("browsablevelocityeditor"): return Made(out, BrowsableVelocityEditor::Create(element, title, mContext));
    case TagKey("paramdata-functioneditor"):
        return Made(out, ParamDataFunctionEditor::Create(element, title, mContext));
    case TagKey("filterscreen_multimode"): return Made(out, MultiModeBiquadScreen::Create(element, title, mContext));
    case TagKey("filterscreen_trell"): return Made(out, TrellFilterScreen::Create(element, title, mContext));
    case TagKey("filterscreen_formant"): return Made(out, FormantFilterScreen::Create(element, title, mContext));
    case TagKey("filterscreen_phaser"): return Made(out, PhaserFilterScreen::Create(element, title, mContext));
    case TagKey("filterscreen_surgeon"): return Made(out, SurgeonFilterScreen::Create(element, title, mContext));
    case TagKey("filterscreen_cluster"): return Made(out, ClusterFilterScreen::Create(element, title, mContext));
    case TagKey("filterscreen_vexa"): return Made(out, VexaFilterScreen::Create(element, title, mContext));
    case TagKey("eq_spectrum"): return Made(out, EQSpectrum::Create(element, title, mContext));
    case TagKey("filterscreen_lofi"): return Made(out, LoFiFilterScreen::Create(element, title, mContext));
    // Its child elements are not built as components. The element goes to Create whole, so the
    // children can still be read there.
    case TagKey("multibandeq"): buildChildren = false; return Made(out, MultiBandEQ::Create(element, title, mContext));
    case TagKey("circular-bands-view"): return Made(out, CircularBandsViewer::Create(element, title, mContext));
    case TagKey("lfoscreen"): return Made(out, LfoShapeScreen::Create(element, title, mContext));
    case TagKey("grainshapescreen"): return Made(out, GrainShapeScreen::Create(element, title, mContext));
    case TagKey("trancegateshapescreen"): return Made(out, TranceGateShapeScreen::Create(element, title, mContext));
    case TagKey("dispersion_panel"):
        // The flag must be cleared here in the case, because Create is not given buildChildren and
        // could not do it.
        buildChildren = false;
        return Made(out, DispersionPanel::Create(element, title, mContext));
    case TagKey("curve-small-view"): return Made(out, CurveSmallView::Create(element, title, mContext));
    case TagKey("curve-editor"): return Made(out, CurveEditor::Create(element, title, mContext));
    case TagKey("histogram"): return Made(out, Histogram::Create(element, title, mContext));
    case TagKey("distortion-screen"): return Made(out, DistortionScreen::Create(element, title, mContext));
    // The class name says XY but the tag does not. It is separate from the xypad tag, which
    // belongs to the controls.
    case TagKey("vocalfilter"): return Made(out, VocalFilterComponentXY::Create(element, title, mContext));
    case TagKey("joystick-path"): return Made(out, JoystickPath::Create(element, title, mContext));
    // Nothing has been made yet, so trying the next family costs one more switch and has no side
    // effects.
    default: return false;
    }
}

// Meters, analysers, rulers, rolls and other read-outs.
bool UIBuilder::CreateDisplayComponent(const Node* element, std::uint64_t key, const std::string& title,
                                       bool& buildChildren, SmartComponent*& out)
{
    // softvumeter is the one tag in this family that clears buildChildren; the other meters leave
    // it alone.
    switch (key)
    {
    case TagKey("cpumeter"): return Made(out, CpuMeter::Create(element, title, mContext));
    case TagKey("liveclock"): return Made(out, LiveClock::Create(element, title, mContext));
    case TagKey("spectrum"): return Made(out, Spectrum::Create(element, title, mContext));
    case TagKey("oscilloscope"): return Made(out, Oscilloscope::Create(element, title, mContext));
    // Separate from oscilloscope, so the XML decides which drawing path is used. There is no
    // fallback from one to the other here.
    case TagKey("opengl_oscilloscope"): return Made(out, OpenGLOscilloscope::Create(element, title, mContext));
    case TagKey("streamfeedbacktracer"): return Made(out, StreamFeedbackTracer::Create(element, title, mContext));
    case TagKey("env-follower-visualizer"): return Made(out, EnvFollowerVisualizer::Create(element, title, mContext));
    case TagKey("feedbacktracer"): return Made(out, FeedbackTracer::Create(element, title, mContext));
    // Made from the title alone; neither the element nor the context is passed to the viewer.
    case TagKey("velocityviewer"): return Made(out, new VelocityViewer(title));
    // This Create returns a smart pointer while its neighbours return raw ones, hence the
    // release(). Ownership ends up with the caller in the same way.
    case TagKey("logger_output"): return Made(out, LoggerOutputView::Create(title).release());
    // Only the title is passed, so an address written as an attribute of the element cannot reach
    // the component through this call.
    case TagKey("webbrowser"): return Made(out, WebBrowser::Create(title));
    case TagKey("vumeterpeak"): return Made(out, VuMeterPeakDisplay::Create(element, title, mContext));
    case TagKey("vumeterclip"): return Made(out, VuMeterClip::Create(element, title, mContext));
    // The meter gets the element and its children are not turned into components.
    case TagKey("softvumeter"): buildChildren = false; return Made(out, SoftVuMeter::Create(element, title, mContext));
    case TagKey("imagevumeter"): return Made(out, ImageVuMeter::Create(element, title, mContext));
    case TagKey("vumeter"): return Made(out, VuMeter::Create(element, title, mContext));
    case TagKey("matrixline"): return Made(out, MatrixLine::Create(element, title, mContext));
    case TagKey("matrixhighlight"): return Made(out, MatrixHighlight::Create(element, title, mContext));
    case TagKey("graduation"): return Made(out, GraduationComponent::Create(element, title, mContext));
    // timeruler and syncedtimeruler are two classes. Choosing the synced one is a matter of the
    // tag, not of an attribute on the plain ruler.
    case TagKey("timeruler"): return Made(out, TimeRuler::Create(element, title, mContext));
    case TagKey("syncedtimeruler"): return Made(out, SyncedTimeRuler::Create(element, title, mContext));
    case TagKey("undosystemdisplay"): return Made(out, UndoSystemDisplay::Create(element, title, mContext));
    case TagKey("undosystemdisplaylist"): return Made(out, UndoSystemDisplayList::Create(element, title, mContext));
    case TagKey("pianoroll"): return Made(out, PianoRoll::Create(element, title, mContext));
    // The ruler is a component of its own and is not handed the roll it belongs beside, so any
    // link between them has to be made elsewhere.
    case TagKey("pianoruler"): return Made(out, new PianoRuler(title));
    case TagKey("velocityroll"): return Made(out, VelocityRollWithFloatParams::Create(element, title, mContext));
    case TagKey("trance-gate-sequencer-editor"):
        return Made(out, TranceGateSequencerEditor::Create(element, title, mContext));
    case TagKey("scales"): return Made(out, Scales::Create(element, title, mContext));
    // The capacity is a template argument, and each value of it makes a distinct type. The roll,
    // the velocity roll and the range display below must use the same constant if they are to work
    // on matching types.
    case TagKey("freepianoroll"): return Made(out, FreePianoRoll<kFreeRollCapacity>::Create(element, title, mContext));
    case TagKey("freevelocityroll"):
        return Made(out, FreeVelocityRoll<kFreeRollCapacity>::Create(element, title, mContext));
    case TagKey("freepianoroll-rangedisplay"):
        // A nested tag in name only: the display is built as an independent component, with the
        // roll's capacity but no pointer to a roll.
        return Made(out, FreePianoRollRangeDisplay<kFreeRollCapacity>::Create(element, title, mContext));
    // Rulers, rolls and meters end here; a tag that is still unmatched goes on to the sample
    // views.
    default: return false;
    }
}

// Sample memories' views, sample and file browsers, and the multi-column browser's items.
bool UIBuilder::CreateSampleComponent(const Node* element, std::uint64_t key, const std::string& title,
                                      bool& buildChildren, SmartComponent*& out)
{
    // This family mixes views of sample memory with file browsers. mini_file_browser is the only
    // tag in it that clears buildChildren.
    switch (key)
    {
    case TagKey("sampleviewer"):
        // The memory is looked up from the element before the view is made, so each viewer can be
        // tied to a different one.
        return Made(out, SampleViewer::Create(element, title, mContext, GetSampleMemory(element)));
    case TagKey("discretesampleviewer"):
        // Uses the same lookup as sampleviewer. Elements for which GetSampleMemory gives the same
        // memory therefore show the same data in either kind of view.
        return Made(out, DiscreteSampleViewer::Create(element, title, mContext, GetSampleMemory(element)));
    case TagKey("zoomruler"): return Made(out, ZoomRuler::Create(element, title, mContext));
    case TagKey("samplewaveformviewer"): return Made(out, SampleWaveformViewer::Create(element, title, mContext));
    case TagKey("samplemarker"): return Made(out, SampleMarker::Create(element, title, mContext));
    case TagKey("sampleloader"): return Made(out, SampleLoader::Create(element, title, mContext));
    // The older and the newer sample browser coexist under different tags, and their lists do too.
    // Changing one set leaves layouts that use the other as they were.
    case TagKey("samplebrowser"): return Made(out, SampleBrowser::Create(element, title, mContext));
    case TagKey("samplebanklist"): return Made(out, SampleBankList::Create(element, title, mContext));
    case TagKey("samplelist"): return Made(out, SampleList::Create(element, title, mContext));
    case TagKey("newsamplebrowser"): return Made(out, NewSampleBrowser::Create(element, title, mContext));
    case TagKey("MCBBrowsertextitem"): return Made(out, MCBBrowserItem::Create(element, title, mContext));
    // The list container, the list and the column are one class here. Create receives the element,
    // so the element is what can tell the three apart.
    case TagKey("MCBBrowserlistcontainer"):
    case TagKey("MCBBrowserlist"):
    case TagKey("MCBBrowsercolumn"): return Made(out, MCBBrowserListContainer::Create(element, title, mContext));
    case TagKey("MCBItemseparator"): return Made(out, MCBSeparator::Create(element, title, mContext));
    case TagKey("MCBDispatcher"): return Made(out, MCBDispatcher::Create(element, title, mContext));
    case TagKey("MCBFileBrowser"): return Made(out, MCBFileBrowser::Create(element, title, mContext));
    case TagKey("MCBToolbarPresetBrowser"):
        // Needs the preset manager besides the context. DefineMacros treats that pointer as
        // optional, and it is passed on here as it is, null included.
        return Made(out, MCBToolbarBrowser::Create(element, title, mContext, mPresetManager));
    case TagKey("newsamplebanklist"): return Made(out, NewSampleBankList::Create(element, title, mContext));
    case TagKey("newsamplelist"): return Made(out, NewSampleList::Create(element, title, mContext));
    case TagKey("samplefolderexplorer"): return Made(out, SampleFolderExplorer::Create(element, title, mContext));
    case TagKey("waveformdisplay"): return Made(out, WaveformDisplay::Create(element, title, mContext));
    case TagKey("ravuzar-wavedrawer"): return Made(out, RavuzarWaveDrawer::Create(element, title, mContext));
    case TagKey("filedroptarget"): return Made(out, FileDropTarget::Create(element, title, mContext));
    case TagKey("file_navigator"): return Made(out, FileNavigator::Create(element, title, mContext));
    case TagKey("mini_file_browser"):
        buildChildren = false;
        // The start folder comes from the context, not from the element. mSamplesFolder therefore
        // has to be filled in before this element is built for Create to see it.
        return Made(out, MiniFileBrowser::Create(element, title, mContext, mContext.mSamplesFolder));
    default: return false;
    }
}

// Effect modules, patch cables, copy blocks and the tutorial's parts.
bool UIBuilder::CreateModuleComponent(const Node* element, std::uint64_t key, const std::string& title,
                                      bool& buildChildren, SmartComponent*& out)
{
    // Most of these cases just forward their arguments. The ones to watch are the tutorial tags,
    // which stop their children from being built.
    switch (key)
    {
    case TagKey("tuto_focus_component"): return Made(out, TutoFocusComponent::Create(element, title, mContext));
    case TagKey("tuto_zones_selection"):
        buildChildren = false;
        // The builder keeps a second, non-owning pointer so that it can reach the selection later.
        // With two such elements the member ends up pointing to the one built last.
        mTutorialZoneSelection = TutoZoneSelection::Create(element, title, mContext);
        return Made(out, mTutorialZoneSelection);
    case TagKey("effect-pedals"): return Made(out, EffectPedals::Create(element, title, mContext));
    case TagKey("stomps"): return Made(out, Stomps::Create(element, title, mContext));
    // Gets no context, unlike its neighbours, so it cannot resolve constants from its attributes.
    case TagKey("stomp-cable"): return Made(out, StompCable::Create(element, title));
    case TagKey("modulemanager"): return Made(out, ModuleManager::Create(element, title, mContext));
    case TagKey("cablemanager"): return Made(out, CableManager::Create(element, title, mContext));
    // Sockets are built as elements of their own. The cable manager is not passed to them, so this
    // step sets no order between the manager and its sockets.
    case TagKey("cableinput"): return Made(out, CableInput::Create(element, title, mContext));
    case TagKey("cableoutput"): return Made(out, CableOutput::Create(element, title, mContext));
    // The stackable sockets are separate classes with separate tags, not an option of the plain
    // ones.
    case TagKey("stackable_cableinput"): return Made(out, StackableCableInput::Create(element, title, mContext));
    case TagKey("stackable_cableoutput"): return Made(out, StackableCableOutput::Create(element, title, mContext));
    case TagKey("voicemodulator"): return Made(out, VoiceModulator::Create(element, title, mContext));
    case TagKey("copyblockcomp"):
        // Takes the preset manager as well as the context, which the other module tags do not.
        return Made(out, CopyBlockComponent::Create(element, title, mContext, mPresetManager));
    case TagKey("tuto-list"):
        // Nested elements are withheld from the component factory, as for the zone selection above
        // and the text display below.
        buildChildren = false;
        return Made(out, TutoListComponent::Create(element, title, mContext));
    case TagKey("tuto_text_display"):
        buildChildren = false;
        return Made(out, TutoTextDisplay::Create(element, title, mContext));
    // The dialogs are asked next.
    default: return false;
    }
}

// Popups, dialogs and status bars.
bool UIBuilder::CreateDialogComponent(const Node* element, std::uint64_t key, const std::string& title,
                                      SmartComponent*& out)
{
    // There is no buildChildren parameter, because no dialog changes it: what is nested in a popup
    // is built like the children of a plain component. A dialog that has to suppress its children
    // would need the parameter added here and in the call.
    switch (key)
    {
    // The three bars come from free functions instead of a class's Create, so their concrete type
    // is not visible in this switch.
    case TagKey("statusbar"): return Made(out, CreateStatusBar(element, title, mContext));
    case TagKey("progressbar"): return Made(out, CreateProgressBar(element, title, mContext));
    case TagKey("circularstatusbar"): return Made(out, CreateCircularStatusBar(element, title, mContext));
    case TagKey("message-popup"): return Made(out, MessagePopup::Create(element, title, mContext));
    case TagKey("text-input-popup"): return Made(out, TextInputPopup::Create(element, title, mContext));
    case TagKey("progressbar-popup"): return Made(out, ProgressBarPopup::Create(element, title, mContext));
    case TagKey("combobox-popup"): return Made(out, BrowserComboboxMessagePopup::Create(element, title, mContext));
    case TagKey("dialog"): return Made(out, VelmoraDialog::Create(element, title, mContext));
    case TagKey("okcanceldialog"): return Made(out, OkCancelDialog::Create(element, title, mContext));
    case TagKey("sample-missing-popup"):
        // Remembered so that the builder can find the popup again. The component itself is
        // returned like any other, so the member does not own it, and a later element of this kind
        // replaces the pointer.
        mSampleMissingPopup = SampleMissingPopup::Create(element, title, mContext);
        return Made(out, mSampleMissingPopup);
    default: return false;
    }
}

// The preset browser, its lists, filters, playlists and tags, loaders and toolbars.
bool UIBuilder::CreatePresetComponent(const Node* element, std::uint64_t key, const std::string& title,
                                      bool& buildChildren, SmartComponent*& out)
{
    // The last family to be asked. Several of its tags behave differently in a slot builder, so
    // check mContext.mBuilderIndex when you add one that should exist only in the main view.
    switch (key)
    {
    case TagKey("localpresetcombobrowser"):
        return Made(out, LocalPresetComboboxBrowser::Create(element, title, mContext));
    case TagKey("localpresetcombobrowser_controlled"):
        // A class of its own for the controlled form; the plain and the controlled browser share
        // no call here.
        return Made(out, LocalPresetComboboxBrowserControlled::Create(element, title, mContext));
    case TagKey("msegpresetbrowser"): return Made(out, MsegPresetBrowser::Create(element, title, mContext));
    case TagKey("simplefilledcomponent"): return Made(out, SimpleFilledComponent::Create(element, title, mContext));
    case TagKey("smartfilledcomponent"): return Made(out, SmartFilledComponent::Create(element, title, mContext));
    // The editable list is likewise chosen by tag, so a list cannot be switched to editing by
    // changing an attribute in this step.
    case TagKey("editablesmartfilledcomponent"):
        return Made(out, EditableSmartFilledComponent::Create(element, title, mContext));
    case TagKey("smartfilledicon"): return Made(out, SmartFilledIcon::Create(element, title, mContext));
    case TagKey("smartfilledtypes"): return Made(out, SmartFilledTypes::Create(element, title, mContext));
    case TagKey("smartfilledwithimage"): return Made(out, SmartFilledWithImage::Create(element, title, mContext));
    case TagKey("smartfilledbankimage"): return Made(out, SmartFilledBankImage::Create(element, title, mContext));
    case TagKey("smartfilledbanklist"): return Made(out, SmartFilledBankList::Create(element, title, mContext));
    case TagKey("activefilterscomponent"): return Made(out, ActiveFiltersComponent::Create(element, title, mContext));
    case TagKey("smartsearchbar"): return Made(out, SmartSearchBar::Create(element, title, mContext));
    case TagKey("search-result-dialog"):
        // The cases that take mPresetManager pass the builder's own pointer, so the widgets of one
        // GUI work on the same manager. It must be set before the layout is built.
        return Made(out, SearchResultDialog::Create(element, title, mContext, mPresetManager));
    case TagKey("smartsearchbarpresetbrowser"):
        return Made(out, SmartSearchBarPresetBrowser::Create(element, title, mContext, mPresetManager));
    case TagKey("droppresetcomponent"): return Made(out, DropPresetComponent::Create(element, title, mContext));
    case TagKey("playlistcomponent"):
        return Made(out, PlaylistComponent::Create(element, title, mContext, mPresetManager));
    case TagKey("playlistsmenu"): return Made(out, PlaylistsMenu::Create(element, title, mContext, mPresetManager));
    case TagKey("newplaylistbutton"):
        return Made(out, NewPlaylistButton::Create(element, title, mContext, mPresetManager));
    case TagKey("liveplaylistpanel"):
        return Made(out, PlaylistLivePanel::Create(element, title, mContext, mPresetManager));
    // Gets no preset manager, although the live panel above does.
    case TagKey("liveplaylistcomponent"): return Made(out, PlaylistLiveComponent::Create(element, title, mContext));
    case TagKey("tagslistcomponent"):
        return Made(out, TagsListComponent::Create(element, title, mContext, mPresetManager));
    case TagKey("presetbrowser"):
        // The check keeps the browser to builder index 0. For any other index the placeholder also
        // clears buildChildren, so the lists and filters nested in the browser are not built in
        // the slot either.
        if (mContext.mBuilderIndex != 0)
            return Made(out, SlotPlaceholder(title, buildChildren));
        // Made from the title and the manager, without the element. Since buildChildren stays as
        // it was, the parts nested in the XML are still built as components.
        return Made(out, new PresetBrowser(title, mPresetManager));
    case TagKey("presetloader"):
        // Mind the order of arguments: the loaders take the manager before the context, whereas
        // most cases here take it after.
        return Made(out, PresetLoaderComponent::Create(element, title, mPresetManager, mContext));
    case TagKey("presetmultiloader"):
        return Made(out, PresetMultiLoaderComponent::Create(element, title, mPresetManager, mContext));
    // May return a placeholder and clear buildChildren, which is why the flag is passed on.
    case TagKey("preset-viewer"): return Made(out, CreatePresetViewer(element, title, buildChildren));
    case TagKey("presetbrowserresultlist"):
        return Made(out, PresetBrowserResultList::Create(element, title, mContext, mPresetManager));
    case TagKey("presetbrowserresultlistheader"):
        // The header is a separate element from the list and gets no manager. The MIDI assignment
        // list below is split the same way.
        return Made(out, PresetBrowserResultListHeader::Create(element, title, mContext));
    case TagKey("midiassignmentresultlist"):
        return Made(out, MidiAssignmentResultList::Create(element, title, mContext, mPresetManager));
    case TagKey("midiassignmentresultlistheader"):
        return Made(out, MidiAssignmentResultListHeader::Create(element, title, mContext));
    case TagKey("toolbar_midiconfig"):
        if (mContext.mBuilderIndex != 0)
            return Made(out, SlotPlaceholder(title, buildChildren));
        return Made(out, VelmoraToolbarMidiConfig::Create(element, title, mContext));
    case TagKey("browsercombobox"): return Made(out, BrowserCombobox::Create(element, title, mPresetManager, mContext));
    case TagKey("preset-save-popup"):
        return Made(out, PresetSavePopup::Create(element, title, mContext, mPresetManager));
    case TagKey("browser_toolbar_preset"):
        // In the main view the product's hook is asked first and may supply its own toolbar. A
        // null answer means it has none, and the standard one below is made. A slot builder never
        // asks the hook for this tag.
        if (mContext.mBuilderIndex == 0)
            if (SmartComponent* custom = CreateCustomComponent(element, title))
                return Made(out, custom);
        // The builder passes itself along, so the toolbar can call back into it. The builder has
        // to outlive any use of that pointer.
        return Made(out, CreateBrowserToolbarPreset(element, title, mPresetManager, mContext, this));
    case TagKey("simple_browser_toolbar_preset"):
        // The simple form does not consult the hook, so a product cannot replace it from there.
        return Made(out, CreateSimpleBrowserToolbarPreset(element, title, mPresetManager, mContext, this));
    // With this last false, CreateComponent leaves the built-in families and turns to the
    // modulation widgets, the sliders and the hooks.
    default: return false;
    }
}

// Tries the sources in a fixed order: the built-in families, the modulation widgets, the sliders,
// then the product's hook. The hook thus sees only what nothing before it claimed, apart from
// browser_toolbar_preset, where it is asked early. The result can be null, and the caller owns a
// component it gets.
SmartComponent* UIBuilder::CreateComponent(const Node* element, const std::string& tag, const std::string& title,
                                           bool& buildChildren)
{
    // An empty tag has no key to look up, so it skips to the slider test and the hooks.
    if (!tag.empty())
    {
        // Computed once and shared by all the switches, so each family costs a comparison of
        // integers and not of strings.
        const std::uint64_t key = TagKey(tag);
        SmartComponent* component = nullptr;
        // The || stops at the first family that returns true, so this order decides if a tag is
        // ever listed twice. What comes back is whatever Made stored, even null.
        if (CreateFrameComponent(element, key, title, buildChildren, component) ||
            CreateControlComponent(element, key, title, buildChildren, component) ||
            CreateCurveComponent(element, key, title, buildChildren, component) ||
            CreateDisplayComponent(element, key, title, buildChildren, component) ||
            CreateSampleComponent(element, key, title, buildChildren, component) ||
            CreateModuleComponent(element, key, title, buildChildren, component) ||
            CreateDialogComponent(element, key, title, component) ||
            CreatePresetComponent(element, key, title, buildChildren, component))
            return component;
        // Matched by the tag's text instead of its key. Here null means that the tag is not a
        // modulation widget, so the search goes on, unlike a null stored by Made.
        if (SmartComponent* modulation = CreateModulationComponent(element, tag, title, mContext))
            return modulation;
    }
    SmartComponent* slider = nullptr;
    if (CreateSlider(slider, element, tag, title))
    {
        // Same rule as for the knobs and faders: what is nested in a slider describes its
        // parameters.
        buildChildren = false;
        return slider;
    }
    // This hook receives buildChildren and may clear it. The plain hook below has no such
    // argument, so a component it makes keeps the caller's setting.
    if (UsesHookWithChildren(InstrumentIndex(mInstrumentFolder)))
        return CreateCustomComponentWithChildren(element, title, buildChildren);
    return CreateCustomComponent(element, title);
}

// Works like CreateComponent but for listeners: a switch on the key, then the general UI actions,
// then the product's hook. The caller owns the result and has to accept null.
ISmartComponentListener* UIBuilder::CreateAction(const Node* element, const std::string& tag, const std::string& title)
{
    if (!tag.empty())
    {
        switch (TagKey(tag))
        {
        // A Create that finds nothing to make ends the search here, since the case returns
        // whatever release() gives.
        case TagKey("expression"): return Expression::Create(element, title, mContext).release();
        case TagKey("file-path-formatter"): return FilePathFormatter::Create(element, title, mContext).release();
        case TagKey("param_changed_notifier"): return ParamChangedNotifier::Create(element, title, mContext).release();
        case TagKey("tuto_action"):
            // A tutorial file that cannot be read leaves the GUI without tutorials, never without its build.
            try
            {
                return TutorialAction::Create(element, title, mPresetManager, mContext).release();
            }
            catch (const std::exception& e)
            {
                CLOG_AT("gui", LogLevel::Error, "Tutorials - [Create] ", e.what());
                // Returned at once, so neither CreateUIAction nor the hook is asked about a
                // tutorial action that failed.
                return nullptr;
            }
        // Leaves the switch, not the method: an unlisted tag still has two more chances below.
        default: break;
        }
        // Null means that the tag is unknown there too, and the hook gets the last word.
        if (ISmartComponentListener* action = CreateUIAction(element, tag, title, mContext, mPresetManager))
            return action;
    }
    return CreateCustomAction(element, title);
}

// Returns whether the tag names a slider, and stores the component in out. The library function of
// the same name has to be called with its namespace, because inside this class the plain name
// finds this method. From CreateComponent, tags that have a case of their own, such as knob, never
// arrive here.
bool UIBuilder::CreateSlider(SmartComponent*& out, const Node* element, const std::string& tag,
                             const std::string& title)
{
    // out is left untouched on this path, so the caller may read it only after a true result.
    if (!IsSliderElementName(tag))
        return false;
    // The root stands in for the parent that the slider's MIDI-learn records repaint.
    out = JuceVelmoraLib::CreateSlider(element, title, mRoot, mContext, mMidiAssignmentManager).release();
    return true;
}
} // namespace JuceVelmoraLib::DeclarativeUI
