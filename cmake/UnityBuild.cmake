# The sanitizer and fuzz trees compile each library's sources in batches, several sources to one compile (CMake's
# unity build): the headers a library's sources share are read and instantiated once per batch instead of once per
# source, about three fifths less compile time over those sources, much of what the later stages of .ci/run wait
# for. The plain tree compiles every source alone, so that a source that only compiles after another in its batch
# still fails there. Test programs compile alone in every tree: their sources' helpers share names. A new clash
# shows as a redefinition or an ambiguous call in a sanitizer tree only; its source goes on the list below. A
# target opts out with
#   set_target_properties(<target> PROPERTIES ZORVEK_NO_UNITY ON)
if(ZORVEK_SANITIZE OR ZORVEK_TSAN OR ZORVEK_FUZZ)
  set(ZORVEK_UNITY_DEFAULT ON)
else()
  set(ZORVEK_UNITY_DEFAULT OFF)
endif()
option(ZORVEK_UNITY "Compile the libraries' sources in batches" ${ZORVEK_UNITY_DEFAULT})
set(ZORVEK_UNITY_BATCH 8 CACHE STRING "Sources per batch of a library's unity build")

# Sources compiled alone: their file-local helpers share names with those of sources batched with them.
set(ZORVEK_UNITY_ALONE
  jucevelmoralib/src/DeclarativeUI/Signals.cpp
  jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.cpp
  jucevelmoralib/src/MultiColumnBrowser/MCBTreeNode.cpp
  jucevelmoralib/src/Preset/PresetBank.cpp
  jucevelmoralib/src/PresetBrowser/SearchResultDialog.cpp
  jucevelmoralib/src/PresetBrowser/SmartFilledComponent.cpp
  jucevelmoralib/src/PresetDatabase/PresetBrowserControllerFilters.cpp
  jucevelmoralib/src/PresetDatabase/PresetBrowserModelRows.cpp
  jucevelmoralib/src/PresetDatabase/PresetBrowserModelTaxonomy.cpp
  jucevelmoralib/src/SoundDesign/SoundDesignerModeController.cpp
  jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorWindow.cpp
  jucevelmoralib/src/Tutorials/TutoEditor/TutoParserRun.cpp
  jucevelmoralib/src/Tutorials/TutoEditor/TutoStepEditor.cpp
  jucevelmoralib/src/Tutorials/TutorialLaunch.cpp
  jucevelmoralib/src/actions/DiscreteConverters.cpp
  jucevelmoralib/src/actions/KnobMover.cpp
  jucevelmoralib/src/actions/Layout.cpp
  jucevelmoralib/src/actions/LinkedComponentParamDispatcher.cpp
  jucevelmoralib/src/actions/MiniPresetManager.cpp
  jucevelmoralib/src/actions/ModulationManager.cpp
  jucevelmoralib/src/actions/ParamBlockModifier.cpp
  jucevelmoralib/src/actions/ParamBlockSelector.cpp
  jucevelmoralib/src/actions/Positionners.cpp
  jucevelmoralib/src/actions/SignalDispatcher.cpp
  jucevelmoralib/src/widgets/Slider.cpp
  jucevelmoralib/src/widgets/buttons/Button.cpp
  jucevelmoralib/src/widgets/buttons/ButtonDrawing.cpp
  jucevelmoralib/src/widgets/curves/EnvelopeMixer.cpp
  jucevelmoralib/src/widgets/curves/FunctionPoints.cpp
  jucevelmoralib/src/widgets/curves/SmallCurveWidgets.cpp
  jucevelmoralib/src/widgets/displays/FeedbackTracer.cpp
  jucevelmoralib/src/widgets/displays/LfoShapeScreen.cpp
  jucevelmoralib/src/widgets/displays/LoFiFilterScreen.cpp
  jucevelmoralib/src/widgets/displays/ShapeScreens.cpp
  jucevelmoralib/src/widgets/keyboards/Keyboard.cpp
  jucevelmoralib/src/widgets/misc/CopyIcon.cpp
  jucevelmoralib/src/widgets/rulers/TimeRuler.cpp
  jucevelmoralib/src/widgets/scales/GraduationComponent.cpp
  jucevelmoralib/src/widgets/shapes/CustomShapedComponent.cpp
  jucevelmoralib/src/widgets/sliders/views/SoftKnob.cpp
  jucevelmoralib/src/widgets/sliders/views/SoftKnobDrawing.cpp
  jucevelmoralib/src/widgets/sliders/views/TextSlider.cpp
  kxcommon/src/gui/effects/WaveShaperScreens.cpp
  kxcommon/src/gui/wavetable/WTFrameVisualizer.cpp
  platform/runloop/MessageThread.cpp
  wrapperlib/src/Midi/OutputMidiDescriptions.cpp
  wrapperlib/src/Midi/OutputMidiManager.cpp
  wrapperlib/src/Params/ContentLoaderItemLists.cpp
  wrapperlib/src/Preset/PresetManager.cpp
  wrapperlib/src/VelmoraProcessor/PlugInsManager.cpp
  wrapperlib/src/VelmoraProcessor/PlugInsMixer.cpp
  wrapperlib/src/VelmoraProcessor/ProcessDataManager.cpp
  wrapperlib/src/actions/ModMatrixManager.cpp
  wrapperlib/src/actions/ParamInfoModifier.cpp
  wrapperlib/src/actions/ParamLinked.cpp
  wrapperlib/src/actions/ParamReseter.cpp
  wrapperlib/src/actions/PresetParametersLock.cpp
  # GCC reads a std::optional here as maybe uninitialised when it is compiled with its batch.
  wrapperlib/src/Midi/OutputHWManager.cpp)
list(TRANSFORM ZORVEK_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/)

# zorvek_unity_targets(<dir>): gives every library under <dir> its batches.
function(zorvek_unity_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(skip ${target} ZORVEK_NO_UNITY)
    get_target_property(source_dir ${target} SOURCE_DIR)
    # The engine's sources compile alone everywhere: the renders are compared bit for bit with the plain tree's.
    if(skip OR target STREQUAL juce_static OR target MATCHES "^pch_" OR source_dir MATCHES "^${PROJECT_SOURCE_DIR}/engine(/|$)"
       OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZORVEK_UNITY_BATCH})
    # Alone too: a source compiled without the precompiled header, which reads __DATE__ or __TIME__
    # (cmake/PrecompiledHeaders.cmake), one that defines macros, which would reach the sources after it, and one
    # that includes X11's headers, whose macros take common names.
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      get_source_file_property(alone ${source} TARGET_DIRECTORY ${target} SKIP_PRECOMPILE_HEADERS)
      if(NOT alone AND source IN_LIST ZORVEK_UNITY_ALONE)
        set(alone ON)
      endif()
      if(NOT alone AND EXISTS ${source})
        file(STRINGS ${source} alone REGEX "^[ \t]*#[ \t]*(define|include <X11/)" LIMIT_COUNT 1)
      endif()
      if(alone)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zorvek_unity_targets(${subdir})
  endforeach()
endfunction()

if(ZORVEK_UNITY)
  # After the precompiled headers' walk, which marks the sources that go without them.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zorvek_unity_targets ${CMAKE_SOURCE_DIR})
endif()
