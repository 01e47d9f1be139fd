# The options every test of a sanitizer tree runs with: a report ends the program with exit code 23 (66 for
# ThreadSanitizer), so that it fails its test, and the suppressions of known third-party faults apply. Every
# test gets them, those of add_test and those gtest_discover_tests finds, through ENVIRONMENT_MODIFICATION,
# which leaves a test's own ENVIRONMENT as it is. Outside the CTest run, take them from "ctest -N -V".
set(ZORVEK_SANITIZER_ENV)
set(ZORVEK_SUPPRESSIONS_DIR ${PROJECT_SOURCE_DIR}/testkit/gui)
if(ZORVEK_SANITIZE)
  set(ZORVEK_SANITIZER_ENV
    "ASAN_OPTIONS=set:halt_on_error=1:detect_leaks=1:exitcode=23"
    "UBSAN_OPTIONS=set:halt_on_error=1:print_stacktrace=1:exitcode=23:suppressions=${ZORVEK_SUPPRESSIONS_DIR}/ubsan-juce.supp"
    "LSAN_OPTIONS=set:exitcode=23:print_suppressions=0:suppressions=${ZORVEK_SUPPRESSIONS_DIR}/lsan-juce.supp")
elseif(ZORVEK_TSAN)
  set(ZORVEK_SANITIZER_ENV
    "TSAN_OPTIONS=set:halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=${ZORVEK_SUPPRESSIONS_DIR}/tsan-mesa.supp")
endif()

# The threaded programs the ThreadSanitizer tree builds and runs (label tsan): the foundation's loaders and logs,
# the platform's file locks and process runner, the console's pipes; the controller with its preset loader, its
# console and its hand-offs to the processor, and its edit part; the preset library's loader and database
# population task; the plug-in hosted whole; the engine with its resource worker.
set(ZORVEK_TSAN_PROGRAMS basictools_tests platform_tests ipc_tests wrapperlib_tests wrapperlib_edit_tests
    jucevelmoralib_tests zorvek3_tests engine_core_tests engine_synth_tests)
# GUI programs that unload the plug-in, and with it Mesa's GL stack, which the plug-in brought: the blocks Mesa
# still held show as leaks of no module, which no suppression can name. They run without the leak check (label
# no-lsan); every other check stays. The other GUI programs keep Mesa's software driver loaded for the whole run
# (testkit/gui/GuiTestMain.cpp), so its blocks stay reachable there.
set(ZORVEK_NO_LEAK_CHECK_PROGRAMS fennick_gui_tests)
# The GUI programs the AddressSanitizer stage of .ci/run runs (label asan-gui): every GUI test program. The stage
# also runs every test without the label gui. Other hosts of the editor on a display (EditorHost, LiveEditor)
# unload Mesa's GL stack the same way. A GUI test program left out of this list is neither built by default nor
# registered in that tree.
set(ZORVEK_ASAN_GUI_PROGRAMS testkit_gui_tests fennick_gui_tests platform_runloop_gui_tests kxcommon_gui_tests
    jucevelmoralib_gui_tests wrapperlib_gui_tests zorvek3_widgets_gui_tests zorvek3_gui_tests)

if(ZORVEK_TSAN)
  add_custom_target(tsan_programs)
  add_dependencies(tsan_programs ${ZORVEK_TSAN_PROGRAMS} sanitizer_planted_faults)
endif()

if(ZORVEK_SANITIZER_ENV)
  # Each override calls the command it hides with its arguments exactly as given: each one whole in a bracket
  # argument, even when it holds a semicolon.
  function(add_test)
    set(code "_add_test(")
    math(EXPR last "${ARGC} - 1")
    foreach(index RANGE ${last})
      string(APPEND code " [==[${ARGV${index}}]==]")
    endforeach()
    cmake_language(EVAL CODE "${code})")
    if(ARGV0 STREQUAL "NAME")
      set_tests_properties(${ARGV1} PROPERTIES ENVIRONMENT_MODIFICATION "${ZORVEK_SANITIZER_ENV}")
    endif()
  endfunction()

  # The tests found at test time get the options from a file CTest reads after the list of the program's tests.
  function(gtest_discover_tests target)
    set(code "_gtest_discover_tests(")
    math(EXPR last "${ARGC} - 1")
    foreach(index RANGE ${last})
      string(APPEND code " [==[${ARGV${index}}]==]")
    endforeach()
    cmake_language(EVAL CODE "${code})")
    cmake_parse_arguments(PARSE_ARGV 1 ZG "" "TEST_LIST" "")
    if(NOT ZG_TEST_LIST)
      set(ZG_TEST_LIST ${target}_TESTS)
    endif()
    set(env "${ZORVEK_SANITIZER_ENV}")
    set(labels)
    if(ZORVEK_TSAN AND target IN_LIST ZORVEK_TSAN_PROGRAMS)
      set(labels " LABELS tsan")
    endif()
    # The programs of these lists are GUI programs (label gui) and keep that label.
    if(ZORVEK_SANITIZE AND target IN_LIST ZORVEK_ASAN_GUI_PROGRAMS)
      set(gui_labels gui asan-gui)
      if(target IN_LIST ZORVEK_NO_LEAK_CHECK_PROGRAMS)
        string(REPLACE "detect_leaks=1" "detect_leaks=0" env "${env}")
        list(APPEND gui_labels no-lsan)
      endif()
      set(labels " LABELS [==[${gui_labels}]==]")
    endif()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sanitizer_env.cmake)
    file(WRITE ${file} "if(${ZG_TEST_LIST})\n  set_tests_properties(\${${ZG_TEST_LIST}} PROPERTIES "
                       "ENVIRONMENT_MODIFICATION [==[${env}]==]${labels})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endfunction()
endif()
