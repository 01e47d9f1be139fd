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
        case 101:
            return true;
        default:
            return false;
    }
}

// The product family has no built-in instrument table here: every named instrument is index 0.
int InstrumentIndex(const std::string& instrumentFolder)
{
    return instrumentFolder.empty() ? 87 : 0;
}
} // namespace

// A slot builder's stand-in for a widget that only the main view has; its children are not built.
SmartComponent* UIBuilder::SlotPlaceholder(const std::string& title, bool& buildChildren)
{
    buildChildren = false;
    return new SmartComponent(title);
}

SmartComponent* UIBuilder::CreatePresetViewer(const Node* element, const std::string& title, bool& buildChildren)
{
    if (mContext.mBuilderIndex != 0)
        return SlotPlaceholder(title, buildChildren);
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
    mResolutionListeners.push_back([button = juce::Component::SafePointer<Resizer>(resizer)] {
        if (button != nullptr)
            button->ResizeIfToggled();
    });
    return resizer;
}

SmartComponent* UIBuilder::CreateComponent(const Node* element, const std::string& tag, const std::string& title,
                                           bool& buildChildren)
{
    if (!tag.empty())
    {
        switch (TagKey(tag))
        {
            case TagKey("label"):
            case TagKey("smartcomponent"):
            case TagKey("tuto_title"):
                return new SmartComponent(title);
            case TagKey("smartcomponentover"):
                return new SmartComponentOver(title);
            case TagKey("smartcomponentmousegroup"):
                return new SmartComponentMouseGroup(title);
            case TagKey("dropcomponentmousegroup"):
                return new DropComponentMouseGroup(title);
            case TagKey("opengl-smartcomponent"):
                return new OpenGLRenderedSmartComponent(title);
            case TagKey("glanimatedimage"):
                return new GLAnimatedImage(title);
            case TagKey("cpumeter"): return CpuMeter::Create(element, title, mContext);
            case TagKey("aboutpanel"): return new AboutPanel(title);
            case TagKey("knob"): return Slider::Create(element, title, mContext);
            case TagKey("fader"): return Slider::Create(element, title, mContext);
            case TagKey("double_knob"): return DoubleSlider::Create(element, title, mContext);
            case TagKey("double_fader"): return DoubleSlider::Create(element, title, mContext);
            case TagKey("hoverable_knob"): return HoverableSlider::Create(element, title, mContext);
            case TagKey("joystick"): return Joystick::Create(element, title, mContext);
            case TagKey("multisegment"): return BasicMultiPointEnvelopEditor::Create(element, title, mContext);
            case TagKey("regen-drawing_multisegment"): return RegenDrawingMultiSegment::Create(element, title, mContext);
            case TagKey("loopablemultisegment"): return LoopableMultipointEnvelopEditor::Create(element, title, mContext);
            case TagKey("regen-drawing_loopablemultisegment"):
                return MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>::Create(element, title, mContext);
            case TagKey("adsrenvelope"): return ADSREnvelope::Create(element, title, mContext);
            case TagKey("basiccurveeditor"): return BasicCurveEditor::Create(element, title, mContext);
            case TagKey("velocitycurveeditor"): return VelocityCurveEditor::Create(element, title, mContext);
            case TagKey("notecurveeditor"): return NoteCurveEditor::Create(element, title, mContext);
            case TagKey("localpresetcombobrowser"): return LocalPresetComboboxBrowser::Create(element, title, mContext);
            case TagKey("localpresetcombobrowser_controlled"):
                return LocalPresetComboboxBrowserControlled::Create(element, title, mContext);
            case TagKey("msegpresetbrowser"): return MsegPresetBrowser::Create(element, title, mContext);
            case TagKey("envelopeeditor"): return EnvelopeEditor::Create(element, title, mContext);
            case TagKey("envelopemixer"): return EnvelopeMixer::Create(element, title, mContext);
            case TagKey("cursor"): return Cursor::Create(element, title, mContext);
            case TagKey("text-layout"): buildChildren = false; return TextLayout::Create(element, title, mContext);
            case TagKey("draggable_slot_container"): return DraggableSlotContainer::Create(element, title, mContext);
            case TagKey("draggable_slot"): return DraggableSlot::Create(element, title, mContext);
            case TagKey("param-eq"): return ParamEQ::Create(element, title, mContext);
            case TagKey("step-sequencer"): return StepSequencer::Create(element, title, mContext);
            case TagKey("modulation-curve"): return ModulationCurve::Create(element, title, mContext);
            case TagKey("reverb-screen"): return ReverbScreen::Create(element, title, mContext);
            case TagKey("ribbon"): return Ribbon::Create(element, title, mContext);
            case TagKey("rhythmic-pattern-editor"): return RhythmicPatternEditor::Create(element, title, mContext);
            case TagKey("filterscreen_comb"): return CombFilterScreen::Create(element, title, mContext);
            case TagKey("browsablevelocityeditor"): return BrowsableVelocityEditor::Create(element, title, mContext);
            case TagKey("sampleviewer"): return SampleViewer::Create(element, title, mContext, GetSampleMemory(element));
            case TagKey("discretesampleviewer"):
                return DiscreteSampleViewer::Create(element, title, mContext, GetSampleMemory(element));
            case TagKey("zoomruler"): return ZoomRuler::Create(element, title, mContext);
            case TagKey("samplewaveformviewer"): return SampleWaveformViewer::Create(element, title, mContext);
            case TagKey("samplemarker"): return SampleMarker::Create(element, title, mContext);
            case TagKey("sampleloader"): return SampleLoader::Create(element, title, mContext);
            case TagKey("samplebrowser"): return SampleBrowser::Create(element, title, mContext);
            case TagKey("samplebanklist"): return SampleBankList::Create(element, title, mContext);
            case TagKey("samplelist"): return SampleList::Create(element, title, mContext);
            case TagKey("newsamplebrowser"): return NewSampleBrowser::Create(element, title, mContext);
            case TagKey("MCBBrowsertextitem"): return MCBBrowserItem::Create(element, title, mContext);
            case TagKey("MCBBrowserlistcontainer"): return MCBBrowserListContainer::Create(element, title, mContext);
            case TagKey("MCBItemseparator"): return MCBSeparator::Create(element, title, mContext);
            case TagKey("MCBDispatcher"): return MCBDispatcher::Create(element, title, mContext);
            case TagKey("MCBFileBrowser"): return MCBFileBrowser::Create(element, title, mContext);
            case TagKey("MCBToolbarPresetBrowser"):
                return MCBToolbarBrowser::Create(element, title, mContext, mPresetManager);
            case TagKey("newsamplebanklist"): return NewSampleBankList::Create(element, title, mContext);
            case TagKey("newsamplelist"): return NewSampleList::Create(element, title, mContext);
            case TagKey("samplefolderexplorer"): return SampleFolderExplorer::Create(element, title, mContext);
            case TagKey("waveformdisplay"): return WaveformDisplay::Create(element, title, mContext);
            case TagKey("ravuzar-wavedrawer"): return RavuzarWaveDrawer::Create(element, title, mContext);
            case TagKey("paramdata-functioneditor"): return ParamDataFunctionEditor::Create(element, title, mContext);
            case TagKey("eight-positions-keyboard"): return EightPositionsKeyboard::Create(element, title, mContext);
            case TagKey("rangeselector"): return RangeSelector::Create(element, title, mContext);
            case TagKey("keyboardselector"): return KeyboardSelector::Create(element, title, mContext);
            case TagKey("keyboard"): return Keyboard::Create(element, title, mContext);
            case TagKey("soft-keyboard"): return SoftKeyboard::Create(element, title, mContext);
            case TagKey("button"): return Button::Create(element, title, mContext);
            case TagKey("icon-button"): return Button::Create(element, title, mContext);
            case TagKey("buttoncontrolled"): return ButtonControlled::Create(element, title, mContext);
            case TagKey("icon-buttoncontrolled"): return ButtonControlled::Create(element, title, mContext);
            case TagKey("modbutton"): return ModulableButton::Create(element, title, mContext);
            case TagKey("confirmationbutton"): return ConfirmationButton::Create(element, title, mContext);
            case TagKey("liveclock"): return LiveClock::Create(element, title, mContext);
            case TagKey("spectrum"): return Spectrum::Create(element, title, mContext);
            case TagKey("oscilloscope"): return Oscilloscope::Create(element, title, mContext);
            case TagKey("streamfeedbacktracer"): return StreamFeedbackTracer::Create(element, title, mContext);
            case TagKey("env-follower-visualizer"): return EnvFollowerVisualizer::Create(element, title, mContext);
            case TagKey("feedbacktracer"): return FeedbackTracer::Create(element, title, mContext);
            case TagKey("filterscreen_multimode"): return MultiModeBiquadScreen::Create(element, title, mContext);
            case TagKey("filterscreen_trell"): return TrellFilterScreen::Create(element, title, mContext);
            case TagKey("filterscreen_formant"): return FormantFilterScreen::Create(element, title, mContext);
            case TagKey("filterscreen_phaser"): return PhaserFilterScreen::Create(element, title, mContext);
            case TagKey("filterscreen_surgeon"): return SurgeonFilterScreen::Create(element, title, mContext);
            case TagKey("filterscreen_cluster"): return ClusterFilterScreen::Create(element, title, mContext);
            case TagKey("filterscreen_vexa"): return VexaFilterScreen::Create(element, title, mContext);
            case TagKey("eq_spectrum"): return EQSpectrum::Create(element, title, mContext);
            case TagKey("filterscreen_lofi"): return LoFiFilterScreen::Create(element, title, mContext);
            case TagKey("multibandeq"): buildChildren = false; return MultiBandEQ::Create(element, title, mContext);
            case TagKey("circular-bands-view"): return CircularBandsViewer::Create(element, title, mContext);
            case TagKey("lfoscreen"): return LfoShapeScreen::Create(element, title, mContext);
            case TagKey("grainshapescreen"): return GrainShapeScreen::Create(element, title, mContext);
            case TagKey("trancegateshapescreen"): return TranceGateShapeScreen::Create(element, title, mContext);
            case TagKey("velocityviewer"): return new VelocityViewer(title);
            case TagKey("circularbutton"): return CircularButton::Create(element, title, mContext);
            case TagKey("ibutton"):
                return Buttons::CreateIButton(element, title, mContext);
            case TagKey("logger_output"): return LoggerOutputView::Create(title).release();
            case TagKey("textbox"): return TextBox::Create(element, title, mContext);
            case TagKey("data_message_textbox"): return TextBox::Create(element, title, mContext);
            case TagKey("codebox"): return CodeBox::Create(element, title, mContext);
            case TagKey("filedroptarget"): return FileDropTarget::Create(element, title, mContext);
            case TagKey("file_navigator"): return FileNavigator::Create(element, title, mContext);
            case TagKey("webbrowser"): return WebBrowser::Create(title);
            case TagKey("paramtext"): return ParamTextDisplay::Create(element, title, mContext);
            case TagKey("vumeterpeak"): return VuMeterPeakDisplay::Create(element, title, mContext);
            case TagKey("vumeterclip"): return VuMeterClip::Create(element, title, mContext);
            case TagKey("softvumeter"): buildChildren = false; return SoftVuMeter::Create(element, title, mContext);
            case TagKey("imagevumeter"): return ImageVuMeter::Create(element, title, mContext);
            case TagKey("autoscroll-label"): return AutoScrollLabel::Create(element, title, mContext);
            case TagKey("vumeter"): return VuMeter::Create(element, title, mContext);
            case TagKey("toplevel"):
            {
                auto topLevel = std::make_unique<ATopLevelComponent>(title, ATopLevelComponent::CenterOnOpening);
                topLevel->ReadTopLevelAttributes(element, title, mContext);
                return topLevel.release();
            }
            case TagKey("window"): return AWindow::Create(element, title, mContext);
            case TagKey("flex-horizontal"): return Flex::Create(element, title, mContext, true);
            case TagKey("flex-vertical"): return Flex::Create(element, title, mContext, false);
            case TagKey("sclist"): return SCList::Create(element, title, mContext);
            case TagKey("dynalist"): return DynaList::Create(element, title, mContext);
            case TagKey("zoomablecomponent"): return ZoomableComponent::Create(element, title, mContext);
            case TagKey("zoomableheader"): return ZoomableHeader::Create(element, title, mContext);
            case TagKey("statusbar"): return CreateStatusBar(element, title, mContext);
            case TagKey("progressbar"): return CreateProgressBar(element, title, mContext);
            case TagKey("circularstatusbar"): return CreateCircularStatusBar(element, title, mContext);
            case TagKey("shadower"): return Shadower::Create(element, title, mContext);
            case TagKey("glower"): return Glower::Create(element, title, mContext);
            case TagKey("spinner"): return Spinner::Create(element, title, mContext);
            case TagKey("param-label"): return ParamLabel::Create(element, title, mContext);
            case TagKey("highlightcontainer"): return HighlightContainer::Create(element, title, mContext);
            case TagKey("highlight_overlay"): return HighlightOverlay::Create(element, title, mContext);
            case TagKey("tuto_focus_component"): return TutoFocusComponent::Create(element, title, mContext);
            case TagKey("tuto_zones_selection"):
                buildChildren = false;
                mTutorialZoneSelection = TutoZoneSelection::Create(element, title, mContext);
                return mTutorialZoneSelection;
            case TagKey("effect-pedals"): return EffectPedals::Create(element, title, mContext);
            case TagKey("stomps"): return Stomps::Create(element, title, mContext);
            case TagKey("stomp-cable"): return StompCable::Create(element, title);
            case TagKey("modulemanager"): return ModuleManager::Create(element, title, mContext);
            case TagKey("cablemanager"): return CableManager::Create(element, title, mContext);
            case TagKey("cableinput"): return CableInput::Create(element, title, mContext);
            case TagKey("cableoutput"): return CableOutput::Create(element, title, mContext);
            case TagKey("stackable_cableinput"): return StackableCableInput::Create(element, title, mContext);
            case TagKey("stackable_cableoutput"): return StackableCableOutput::Create(element, title, mContext);
            case TagKey("voicemodulator"): return VoiceModulator::Create(element, title, mContext);
            case TagKey("led"): return Led::Create(element, title, mContext);
            case TagKey("copyicon"): return CopyIcon::Create(element, title, mContext);
            case TagKey("partialselector"): return PartialSelector::Create(element, title, mContext);
            case TagKey("copyblockcomp"): return CopyBlockComponent::Create(element, title, mContext, mPresetManager);
            case TagKey("highlightmenu"): return HighlightMenu::Create(element, title, mContext);
            case TagKey("dispersion_panel"): buildChildren = false; return DispersionPanel::Create(element, title, mContext);
            case TagKey("mini_file_browser"):
                buildChildren = false;
                return MiniFileBrowser::Create(element, title, mContext, mContext.mSamplesFolder);
            case TagKey("curve-small-view"): return CurveSmallView::Create(element, title, mContext);
            case TagKey("curve-editor"): return CurveEditor::Create(element, title, mContext);
            case TagKey("histogram"): return Histogram::Create(element, title, mContext);
            case TagKey("distortion-screen"): return DistortionScreen::Create(element, title, mContext);
            case TagKey("matrixline"): return MatrixLine::Create(element, title, mContext);
            case TagKey("matrixhighlight"): return MatrixHighlight::Create(element, title, mContext);
            case TagKey("custom-shaped-component"): return CustomShapedComponent::Create(element, title, mContext);
            case TagKey("graduation"): return GraduationComponent::Create(element, title, mContext);
            case TagKey("xypad"): return XYPad::Create(element, title, mContext);
            case TagKey("xyparameterpin"): return XYParameterPin::Create(element, title, mContext);
            case TagKey("vocalfilter"): return VocalFilterComponentXY::Create(element, title, mContext);
            case TagKey("joystick-path"): return JoystickPath::Create(element, title, mContext);
            case TagKey("timeruler"): return TimeRuler::Create(element, title, mContext);
            case TagKey("syncedtimeruler"): return SyncedTimeRuler::Create(element, title, mContext);
            case TagKey("undosystemdisplay"): return UndoSystemDisplay::Create(element, title, mContext);
            case TagKey("undosystemdisplaylist"): return UndoSystemDisplayList::Create(element, title, mContext);
            case TagKey("pianoroll"): return PianoRoll::Create(element, title, mContext);
            case TagKey("pianoruler"): return new PianoRuler(title);
            case TagKey("velocityroll"): return VelocityRollWithFloatParams::Create(element, title, mContext);
            case TagKey("trance-gate-sequencer-editor"):
                return TranceGateSequencerEditor::Create(element, title, mContext);
            case TagKey("scales"): return Scales::Create(element, title, mContext);
            case TagKey("freepianoroll"): return FreePianoRoll<kFreeRollCapacity>::Create(element, title, mContext);
            case TagKey("freevelocityroll"):
                return FreeVelocityRoll<kFreeRollCapacity>::Create(element, title, mContext);
            case TagKey("freepianoroll-rangedisplay"):
                return FreePianoRollRangeDisplay<kFreeRollCapacity>::Create(element, title, mContext);
            case TagKey("blurable-component"): return new BlurableComponent(title);
            case TagKey("message-popup"): return MessagePopup::Create(element, title, mContext);
            case TagKey("tuto-list"): buildChildren = false; return TutoListComponent::Create(element, title, mContext);
            case TagKey("tuto_text_display"):
                buildChildren = false;
                return TutoTextDisplay::Create(element, title, mContext);
            case TagKey("text-input-popup"): return TextInputPopup::Create(element, title, mContext);
            case TagKey("progressbar-popup"): return ProgressBarPopup::Create(element, title, mContext);
            case TagKey("combobox-popup"): return BrowserComboboxMessagePopup::Create(element, title, mContext);
            case TagKey("editablebutton"): return EditableButton::Create(element, title, mContext);
            case TagKey("simplefilledcomponent"): return SimpleFilledComponent::Create(element, title, mContext);
            case TagKey("smartfilledcomponent"): return SmartFilledComponent::Create(element, title, mContext);
            case TagKey("editablesmartfilledcomponent"):
                return EditableSmartFilledComponent::Create(element, title, mContext);
            case TagKey("smartfilledicon"): return SmartFilledIcon::Create(element, title, mContext);
            case TagKey("smartfilledtypes"): return SmartFilledTypes::Create(element, title, mContext);
            case TagKey("smartfilledwithimage"): return SmartFilledWithImage::Create(element, title, mContext);
            case TagKey("smartfilledbankimage"): return SmartFilledBankImage::Create(element, title, mContext);
            case TagKey("smartfilledbanklist"): return SmartFilledBankList::Create(element, title, mContext);
            case TagKey("activefilterscomponent"): return ActiveFiltersComponent::Create(element, title, mContext);
            case TagKey("smartsearchbar"): return SmartSearchBar::Create(element, title, mContext);
            case TagKey("search-result-dialog"):
                return SearchResultDialog::Create(element, title, mContext, mPresetManager);
            case TagKey("smartsearchbarpresetbrowser"):
                return SmartSearchBarPresetBrowser::Create(element, title, mContext);
            case TagKey("droppresetcomponent"): return DropPresetComponent::Create(element, title, mContext);
            case TagKey("playlistcomponent"):
                return PlaylistComponent::Create(element, title, mContext, mPresetManager);
            case TagKey("playlistsmenu"): return PlaylistsMenu::Create(element, title, mContext, mPresetManager);
            case TagKey("newplaylistbutton"):
                return NewPlaylistButton::Create(element, title, mContext, mPresetManager);
            case TagKey("liveplaylistpanel"):
                return PlaylistLivePanel::Create(element, title, mContext, mPresetManager);
            case TagKey("liveplaylistcomponent"): return PlaylistLiveComponent::Create(element, title, mContext);
            case TagKey("tagslistcomponent"):
                return TagsListComponent::Create(element, title, mContext, mPresetManager);
            case TagKey("presetbrowser"):
                if (mContext.mBuilderIndex != 0)
                    return SlotPlaceholder(title, buildChildren);
                return new PresetBrowser(title, mPresetManager);
            case TagKey("presetloader"): return PresetLoaderComponent::Create(element, title, mPresetManager, mContext);
            case TagKey("presetmultiloader"):
                return PresetMultiLoaderComponent::Create(element, title, mPresetManager, mContext);
            case TagKey("preset-viewer"): return CreatePresetViewer(element, title, buildChildren);
            case TagKey("presetbrowserresultlist"):
                return PresetBrowserResultList::Create(element, title, mContext, mPresetManager);
            case TagKey("presetbrowserresultlistheader"):
                return PresetBrowserResultListHeader::Create(element, title, mContext);
            case TagKey("midiassignmentresultlist"):
                return MidiAssignmentResultList::Create(element, title, mContext, mPresetManager);
            case TagKey("midiassignmentresultlistheader"):
                return MidiAssignmentResultListHeader::Create(element, title, mContext);
            case TagKey("toolbar_midiconfig"):
                if (mContext.mBuilderIndex != 0)
                    return SlotPlaceholder(title, buildChildren);
                return VelmoraToolbarMidiConfig::Create(element, title, mContext);
            case TagKey("browsercombobox"): return BrowserCombobox::Create(element, title, mPresetManager, mContext);
            case TagKey("preset-save-popup"): return PresetSavePopup::Create(element, title, mContext, mPresetManager);
            case TagKey("browser_toolbar_preset"):
                if (mContext.mBuilderIndex == 0)
                    if (SmartComponent* custom = CreateCustomComponent(element, title))
                        return custom;
                return CreateBrowserToolbarPreset(element, title, mPresetManager, mContext, this);
            case TagKey("simple_browser_toolbar_preset"):
                return CreateSimpleBrowserToolbarPreset(element, title, mPresetManager, mContext, this);
            case TagKey("dialog"): return VelmoraDialog::Create(element, title, mContext);
            case TagKey("okcanceldialog"): return OkCancelDialog::Create(element, title, mContext);
            case TagKey("sample-missing-popup"):
                mSampleMissingPopup = SampleMissingPopup::Create(element, title, mContext);
                return mSampleMissingPopup;
            case TagKey("scalecornercomponent"): return ScaleCornerComponent::Create(element, title, mContext, this);
            case TagKey("resizablecornercomponent"): return ResizableCornerComponent::Create(element, title, mContext);
            case TagKey("windowresizerbutton"):
                return ListenToResolutions(WindowResizerButton::Create(element, title, mContext));
            case TagKey("windowresizerbuttoncontrolled"):
                return ListenToResolutions(WindowResizerButtonControlled::Create(element, title, mContext));
            case TagKey("combobox"): buildChildren = false; return Combobox::Create(element, title, mRoot, mContext, mMidiAssignmentManager);
            case TagKey("combobox-custom"): buildChildren = false; return ComboboxCustom::Create(element, title, mRoot, mContext, mMidiAssignmentManager);
            default:
                break;
        }
        if (SmartComponent* modulation = CreateModulationComponent(element, tag, title, mContext))
            return modulation;
    }
    SmartComponent* slider = nullptr;
    if (CreateSlider(slider, element, tag, title))
    {
        buildChildren = false;
        return slider;
    }
    if (UsesHookWithChildren(InstrumentIndex(mInstrumentFolder)))
        return CreateCustomComponentWithChildren(element, title, buildChildren);
    return CreateCustomComponent(element, title);
}

ISmartComponentListener* UIBuilder::CreateAction(const Node* element, const std::string& tag,
                                                 const std::string& title)
{
    if (!tag.empty())
    {
        switch (TagKey(tag))
        {
            case TagKey("expression"):
                return Expression::Create(element, title, mContext).release();
            case TagKey("file-path-formatter"):
                return FilePathFormatter::Create(element, title, mContext).release();
            case TagKey("param_changed_notifier"):
                return ParamChangedNotifier::Create(element, title, mContext).release();
            case TagKey("tuto_action"):
                // A tutorial file that cannot be read leaves the GUI without tutorials, never without its build.
                try
                {
                    return TutorialAction::Create(element, title, mPresetManager, mContext).release();
                }
                catch (const std::exception& e)
                {
                    CLOG_AT("gui", LogLevel::Error, "Tutorials - [Create] ", e.what());
                    return nullptr;
                }
            default:
                break;
        }
        if (ISmartComponentListener* action = CreateUIAction(element, tag, title, mContext, mPresetManager))
            return action;
    }
    return CreateCustomAction(element, title);
}

bool UIBuilder::CreateSlider(SmartComponent*& out, const Node* element, const std::string& tag,
                             const std::string& title)
{
    if (!IsSliderElementName(tag))
        return false;
    // The root stands in for the parent that the slider's MIDI-learn records repaint.
    out = JuceVelmoraLib::CreateSlider(element, title, mRoot, mContext, mMidiAssignmentManager).release();
    return true;
}
} // namespace JuceVelmoraLib::DeclarativeUI
