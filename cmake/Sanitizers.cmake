# The options every test of a sanitizer tree runs with: a report ends the program with exit code 23 (66 for
# ThreadSanitizer), so that it fails its test, and the suppressions of known third-party faults apply. Every
# test gets them, those of add_test and those gtest_discover_tests finds, through ENVIRONMENT_MODIFICATION,
# which leaves a test's own ENVIRONMENT as it is. Outside the CTest run, take them from "ctest -N -V".
# intercept_tls_get_addr=0: the leak checker's record of dynamic thread-local blocks can hold a range that is no
# block (seen once a module with thread-locals is unloaded and loaded again, as the plug-in's engine library is),
# and its scan at exit then crashes in the runtime's own tracer. Without the record it scans no dynamic
# thread-locals; ours hold no heap pointers but one error text.
set(ZORVEK_SANITIZER_ENV)
set(ZORVEK_SUPPRESSIONS_DIR ${PROJECT_SOURCE_DIR}/testkit/gui)
if(ZORVEK_SANITIZE)
  set(ZORVEK_SANITIZER_ENV
    "ASAN_OPTIONS=set:halt_on_error=1:detect_leaks=1:exitcode=23:intercept_tls_get_addr=0:suppressions=${ZORVEK_SUPPRESSIONS_DIR}/asan-juce.supp"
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

# The AddressSanitizer tree builds only the programs of the tests its stage runs (target asan_programs): those
# without the label gui or no-asan, and those with the label asan-gui. Each test's programs are taken from its
# command (a target named first, $<TARGET_FILE:...> among its arguments) once its folder has set its labels.
# The plug-in bundle, which scripts reach by its path, is always built.
if(ZORVEK_SANITIZE)
  add_custom_target(asan_programs)
  set_property(GLOBAL PROPERTY ZORVEK_ASAN_CANDIDATES zorvek3_vst3)
  set_property(GLOBAL PROPERTY ZORVEK_ASAN_TOP_TESTS)
endif()

# zorvek_asan_selected(<labels> <result>): whether the stage runs a test of these labels.
function(zorvek_asan_selected labels result)
  set(selected TRUE)
  if("gui" IN_LIST labels OR "no-asan" IN_LIST labels)
    set(selected FALSE)
  endif()
  if("asan-gui" IN_LIST labels)
    set(selected TRUE)
  endif()
  set(${result} ${selected} PARENT_SCOPE)
endfunction()

# Runs in the test's folder, after that folder has set the test's properties.
function(zorvek_asan_take_test test)
  get_test_property(${test} LABELS labels)
  if(NOT labels)
    set(labels)
  endif()
  zorvek_asan_selected("${labels}" selected)
  if(selected)
    set_property(GLOBAL APPEND PROPERTY ZORVEK_ASAN_CANDIDATES ${ARGN})
  endif()
endfunction()

# Runs last in the top folder (CMakeLists.txt defers it after every other deferred call there).
function(zorvek_asan_programs_target)
  get_property(top GLOBAL PROPERTY ZORVEK_ASAN_TOP_TESTS)
  foreach(entry IN LISTS top)
    string(REPLACE "|" ";" fields "${entry}")
    zorvek_asan_take_test(${fields})
  endforeach()
  get_property(candidates GLOBAL PROPERTY ZORVEK_ASAN_CANDIDATES)
  list(REMOVE_DUPLICATES candidates)
  foreach(candidate IN LISTS candidates)
    if(TARGET ${candidate})
      get_target_property(imported ${candidate} IMPORTED)
      if(NOT imported)
        add_dependencies(asan_programs ${candidate})
      endif()
    endif()
  endforeach()
endfunction()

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
      if(ZORVEK_SANITIZE)
        set(programs)
        list(FIND ARGV COMMAND command)
        if(command GREATER_EQUAL 0)
          math(EXPR first "${command} + 1")
          list(GET ARGV ${first} program)
          list(APPEND programs ${program})
        endif()
        foreach(argument IN LISTS ARGV)
          string(REGEX MATCHALL "\\$<TARGET_[A-Z_]+:[^>]+>" references "${argument}")
          foreach(reference IN LISTS references)
            string(REGEX REPLACE "^\\$<TARGET_[A-Z_]+:([^>]+)>$" "\\1" program "${reference}")
            list(APPEND programs ${program})
          endforeach()
        endforeach()
        # A deferred call of the top folder may add tests after that folder's own deferred calls have run.
        if(CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_SOURCE_DIR)
          list(JOIN programs "|" joined)
          set_property(GLOBAL APPEND PROPERTY ZORVEK_ASAN_TOP_TESTS "${ARGV1}|${joined}")
        else()
          # A deferred call reads variables when it runs: the values go in as text.
          set(code "cmake_language(DEFER CALL zorvek_asan_take_test [==[${ARGV1}]==]")
          foreach(program IN LISTS programs)
            string(APPEND code " [==[${program}]==]")
          endforeach()
          cmake_language(EVAL CODE "${code})")
        endif()
      endif()
    endif()
  endfunction()

  # The tests found at test time get the options from a file CTest reads after the list of the program's tests.
  function(gtest_discover_tests target)
    # A program whose tests the AddressSanitizer stage does not run is neither built by default nor registered
    # there (an unbuilt program would leave a test that fails in its place).
    if(ZORVEK_SANITIZE)
      cmake_parse_arguments(PARSE_ARGV 1 ZGP "" "" "PROPERTIES")
      set(given_labels)
      list(FIND ZGP_PROPERTIES LABELS at)
      if(at GREATER_EQUAL 0)
        math(EXPR at "${at} + 1")
        list(GET ZGP_PROPERTIES ${at} given_labels)
      endif()
      zorvek_asan_selected("${given_labels}" selected)
      if(NOT selected AND NOT target IN_LIST ZORVEK_ASAN_GUI_PROGRAMS)
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        return()
      endif()
      set_property(GLOBAL APPEND PROPERTY ZORVEK_ASAN_CANDIDATES ${target})
    endif()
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
