# JUCE's modules are compiled once, into one static library that every JUCE user links.
find_package(JUCE CONFIG REQUIRED)

add_library(juce_static STATIC)
target_link_libraries(juce_static
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_devices
    juce::juce_audio_processors juce::juce_audio_utils juce::juce_opengl
)
target_compile_definitions(juce_static
  PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
)
# Debian's JUCE uses the system image libraries; its module targets do not link them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZORVEK_JUCE_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)
target_link_libraries(juce_static PUBLIC PkgConfig::ZORVEK_JUCE_IMAGE_LIBS)
# Consumers see JUCE's include paths and module definitions, but not its sources.
target_include_directories(juce_static SYSTEM INTERFACE $<TARGET_PROPERTY:juce_static,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_static INTERFACE $<TARGET_PROPERTY:juce_static,COMPILE_DEFINITIONS>)
set_target_properties(juce_static PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(juce_static PRIVATE -w)
if(ZORVEK_SANITIZE)
  # JUCE's GIF decoder reads the two bytes before its block buffer (testkit/gui/ubsan-juce.supp). Its bounds check
  # alone recovers in the graphics module, so that the suppression can pass that read; other reports still halt.
  set_source_files_properties(${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp PROPERTIES COMPILE_OPTIONS
    -fsanitize-recover=bounds)
endif()

# The VST3 interfaces bundled with JUCE.
set(ZORVEK_VST3_SDK_DIR "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK" CACHE INTERNAL "")
# Their headers; juce_static compiles the sources the plug-in needs.
add_library(vst3sdk INTERFACE)
target_include_directories(vst3sdk SYSTEM INTERFACE ${ZORVEK_VST3_SDK_DIR})

# zorvek_vst3_sdk_atomics(<target> [SOURCES <files...>]): the SDK's reference count, compiled in these sources (or
# in every source of the target), on real atomics. On Linux the SDK otherwise adds atomically but returns a plain
# read of the count, so references taken and dropped on two threads at once get wrong counts, and two last
# releases can both delete. Its switch needs a C++ <stdatomic.h>, which cmake/sdk-atomics gives.
function(zorvek_vst3_sdk_atomics target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES")
  set(definition SMTG_USE_STDATOMIC_H=1)
  set(shim ${PROJECT_SOURCE_DIR}/cmake/sdk-atomics)
  if(ARG_SOURCES)
    set_property(SOURCE ${ARG_SOURCES} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS ${definition})
    set_property(SOURCE ${ARG_SOURCES} TARGET_DIRECTORY ${target} APPEND PROPERTY INCLUDE_DIRECTORIES ${shim})
  else()
    target_compile_definitions(${target} PRIVATE ${definition})
    target_include_directories(${target} BEFORE PRIVATE ${shim})
  endif()
endfunction()
# juce_static compiles the SDK's sources in its processors module. Only that source takes the switch: the target's
# own definitions and include folders pass on to every user.
zorvek_vst3_sdk_atomics(juce_static SOURCES ${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors.cpp)
