# Source lists reach nested folders and are globbed again at build time (CONFIGURE_DEPENDS), so a new .cpp in
# any subfolder is compiled without touching a CMake file. Paths are matched relative to the folder globbed.

# zorvek_glob(<var> <folder> <excluded>): every .cpp under the folder whose path below it does not match the
# regular expression. A folder without sources is an error.
function(zorvek_glob var folder excluded)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.cpp)
  list(FILTER found EXCLUDE REGEX "${excluded}")
  if(NOT found)
    message(FATAL_ERROR "no sources under ${folder}")
  endif()
  list(TRANSFORM found PREPEND ${folder}/)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# zorvek_glob_sources(<var> <folder>): a library's sources, without those of its tests/ and bench/ folders.
macro(zorvek_glob_sources var folder)
  zorvek_glob(${var} ${folder} "(^|/)(tests|bench)/")
endmacro()

# zorvek_glob_tests(<var> <folder>): the sources of a tests/ or bench/ folder, without its fixtures/, which
# build targets of their own.
macro(zorvek_glob_tests var folder)
  zorvek_glob(${var} ${folder} "(^|/)fixtures/")
endmacro()

# The seed of the whole-program runs: one order, the same in every run.
set(ZORVEK_WHOLE_RUN_SEED 1)
# What runs a program whole: its failures come first in what it prints (run-whole.sh).
set(ZORVEK_RUN_WHOLE ${CMAKE_CURRENT_LIST_DIR}/run-whole.sh)

# The user's data folder of the tests (the plug-in's preferences, preset root and database): one of the build
# tree's own, so that tests leave the user's folder and other build trees alone. Tests may set their own. These
# tests have no X display either: with DISPLAY unset the toolkit connects to :0, which may be one of the run's
# virtual displays, stopped under a test still connected to it.
set(ZORVEK_TEST_DATA_ENV "ZORVEK_PROGRAMDATA=${CMAKE_BINARY_DIR}/test-data" "DISPLAY=:none")

# zorvek_test_program_flags(<target>): a test program's own sources compile at -O1 in a Release build and at -O0
# in the sanitizer trees; the code they test keeps its flags in its libraries. -O1 takes about a fifth less
# compile time than -O3 over the test sources, most of the build's compile time, and still uses the precompiled
# headers made at -O3. -O0 takes about a fifth less than -O1 again, with precompiled headers of its own
# (ZORVEK_TEST_PROGRAM_OWN_PCH, cmake/PrecompiledHeaders.cmake): GCC takes no header made with optimisation into
# a compile without it. The fuzz tree builds everything at -O1.
set(ZORVEK_TEST_PROGRAM_OPT)
set(ZORVEK_TEST_PROGRAM_OWN_PCH OFF)
if(ZORVEK_SANITIZE OR ZORVEK_TSAN)
  set(ZORVEK_TEST_PROGRAM_OPT -O0)
  set(ZORVEK_TEST_PROGRAM_OWN_PCH ON)
elseif(NOT ZORVEK_TSAN AND NOT ZORVEK_FUZZ)
  set(ZORVEK_TEST_PROGRAM_OPT $<$<CONFIG:Release>:-O1>)
endif()
function(zorvek_test_program_flags target)
  if(ZORVEK_TEST_PROGRAM_OPT)
    target_compile_options(${target} PRIVATE ${ZORVEK_TEST_PROGRAM_OPT})
    set_target_properties(${target} PROPERTIES ZORVEK_TEST_PROGRAM ON)
  endif()
endfunction()

# The start of a test program's command that may not use a display. JUCE connects to ":0.0" when DISPLAY is
# unset, which can be one of the run's virtual displays, and a program there dies when the run stops them.
set(ZORVEK_WITHOUT_DISPLAY /usr/bin/env DISPLAY=:none)

# zorvek_add_tests(<name> [WHOLE] [TIMEOUT <s>] SOURCES ... LIBS ...): one GoogleTest executable registered with
# CTest, each test with a time limit of 300 s unless TIMEOUT gives another. With WHOLE the program also runs whole,
# every test in one process in a shuffled order, as <name>.Whole (label whole), so that a test that leans on what
# its neighbours leave in the process shows.
function(zorvek_add_tests name)
  cmake_parse_arguments(ZT "WHOLE" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ZT_TIMEOUT)
    set(ZT_TIMEOUT 300)
  endif()
  if(NOT ZT_SOURCES)
    message(FATAL_ERROR "test target ${name} has no sources")
  endif()
  add_executable(${name} ${ZT_SOURCES})
  zorvek_test_program_flags(${name})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} zorvek_warnings GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # gtest_discover_tests splits a list given as a property's value, so only the data folder goes as the tests'
  # ENVIRONMENT; the display is given by the command that starts each test.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ZORVEK_WITHOUT_DISPLAY}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ZT_TIMEOUT}
    ENVIRONMENT "ZORVEK_PROGRAMDATA=${CMAKE_BINARY_DIR}/test-data")
  if(ZT_WHOLE)
    add_test(NAME ${name}.Whole COMMAND ${ZORVEK_RUN_WHOLE} $<TARGET_FILE:${name}> --gtest_shuffle
      --gtest_random_seed=${ZORVEK_WHOLE_RUN_SEED})
    set_tests_properties(${name}.Whole PROPERTIES TIMEOUT 1800 LABELS whole ENVIRONMENT "${ZORVEK_TEST_DATA_ENV}")
  endif()
endfunction()

# zorvek_add_benchmark(<name> SOURCES ... LIBS ... [DISPLAY] [BUNDLE <bundle>] [SKIP <regex>] [OWN_TESTS]): a
# Google Benchmark target, and the CTest test "<name>.RunsEveryCaseOnce" (label "perf") that runs each of its
# cases once, as briefly as the case allows, so that a case that cannot run fails a test; cases matching SKIP
# are left to tests of their own, and OWN_TESTS leaves every case to them (zorvek_benchmark_test). DISPLAY runs
# the program on one of the run's virtual displays; BUNDLE also gives it a private copy of that plug-in bundle
# (with-display.sh).
function(zorvek_add_benchmark name)
  cmake_parse_arguments(ZB "DISPLAY;OWN_TESTS" "BUNDLE;SKIP" "SOURCES;LIBS" ${ARGN})
  if(NOT ZB_SOURCES)
    message(FATAL_ERROR "benchmark target ${name} has no sources")
  endif()
  add_executable(${name} ${ZB_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZB_LIBS} benchmark::benchmark Threads::Threads zorvek_warnings)
  if(ZB_OWN_TESTS)
    return()
  endif()
  set(arguments --benchmark_min_time=0)
  if(ZB_SKIP)
    list(APPEND arguments "--benchmark_filter=-${ZB_SKIP}")
  endif()
  set(options)
  if(ZB_DISPLAY OR ZB_BUNDLE)
    list(APPEND options DISPLAY)
  endif()
  if(ZB_BUNDLE)
    list(APPEND options BUNDLE ${ZB_BUNDLE})
  endif()
  zorvek_benchmark_test(${name}.RunsEveryCaseOnce ${name} ${options} ARGS ${arguments})
endfunction()

# zorvek_benchmark_test(<test> <target> [DISPLAY] [BUNDLE <bundle>] [TIMEOUT <s>] ARGS ...): a CTest test (label
# "perf") that runs the benchmark program with the arguments and fails when a case stops with an error (Google
# Benchmark reports it and still exits 0). DISPLAY and BUNDLE as for zorvek_add_benchmark.
function(zorvek_benchmark_test test target)
  cmake_parse_arguments(ZBT "DISPLAY" "BUNDLE;TIMEOUT" "ARGS" ${ARGN})
  set(launcher ${ZORVEK_WITHOUT_DISPLAY})
  set(labels perf)
  if(ZBT_DISPLAY OR ZBT_BUNDLE)
    if(NOT ZORVEK_WITH_DISPLAY)
      message(FATAL_ERROR "${test}: the virtual displays are set up later (testkit/gui)")
    endif()
    set(launcher ${ZORVEK_WITH_DISPLAY} ${ZORVEK_XVFB_STATE})
    if(ZBT_BUNDLE)
      list(APPEND launcher --bundle ${ZBT_BUNDLE})
    endif()
    set(labels "perf;gui")
  endif()
  if(NOT ZBT_TIMEOUT)
    set(ZBT_TIMEOUT 600)
  endif()
  add_test(NAME ${test} COMMAND ${launcher} $<TARGET_FILE:${target}> ${ZBT_ARGS})
  set_tests_properties(${test} PROPERTIES LABELS "${labels}" TIMEOUT ${ZBT_TIMEOUT}
    FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  if(ZBT_DISPLAY OR ZBT_BUNDLE)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED gui_display)
  endif()
endfunction()

# zorvek_add_gui_tests(<name> SOURCES ... LIBS ...): a GoogleTest executable of GUI tests. Its main (testkit_gui)
# starts JUCE's GUI services; CTest runs every test alone on one of the run's virtual displays (fixture gui_display),
# or through xvfb-run when the program is run on its own, with private folders of its own (with-display.sh). Every
# test that needs a display carries the label gui. The program also runs whole, as zorvek_add_tests' WHOLE does.
function(zorvek_add_gui_tests name)
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZT_SOURCES)
    message(FATAL_ERROR "test target ${name} has no sources")
  endif()
  add_executable(${name} ${ZT_SOURCES})
  zorvek_test_program_flags(${name})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} testkit_gui zorvek_warnings GTest::gtest GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ZORVEK_WITH_DISPLAY};${ZORVEK_XVFB_STATE}")
  # The AddressSanitizer tree builds and registers only the GUI programs its stage runs (cmake/Sanitizers.cmake).
  if(ZORVEK_SANITIZE AND NOT name IN_LIST ZORVEK_ASAN_GUI_PROGRAMS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED gui_display LABELS gui)
  add_test(NAME ${name}.Whole COMMAND ${ZORVEK_RUN_WHOLE} ${ZORVEK_WITH_DISPLAY} ${ZORVEK_XVFB_STATE} $<TARGET_FILE:${name}>
    --gtest_shuffle --gtest_random_seed=${ZORVEK_WHOLE_RUN_SEED})
  set_tests_properties(${name}.Whole PROPERTIES TIMEOUT 1800 FIXTURES_REQUIRED gui_display LABELS "gui;whole")
endfunction()
