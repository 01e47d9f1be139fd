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

# The user's data folder of the tests (the plug-in's preferences, preset root and database): one of the build
# tree's own, so that tests leave the user's folder and other build trees alone. Tests may set their own.
set(ZORVEK_TEST_DATA_ENV "ZORVEK_PROGRAMDATA=${CMAKE_BINARY_DIR}/test-data")

# zorvek_add_tests(<name> SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
function(zorvek_add_tests name)
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZT_SOURCES)
    message(FATAL_ERROR "test target ${name} has no sources")
  endif()
  add_executable(${name} ${ZT_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} zorvek_warnings GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "${ZORVEK_TEST_DATA_ENV}")
endfunction()

# zorvek_add_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark target (not run by ctest).
function(zorvek_add_benchmark name)
  cmake_parse_arguments(ZB "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZB_SOURCES)
    message(FATAL_ERROR "benchmark target ${name} has no sources")
  endif()
  add_executable(${name} ${ZB_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZB_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# zorvek_add_gui_tests(<name> SOURCES ... LIBS ...): a GoogleTest executable of GUI tests. Its main (testkit_gui)
# starts JUCE's GUI services; CTest runs every test alone on one of the run's virtual displays (fixture gui_display),
# or through xvfb-run when the program is run on its own, with private folders of its own (with-display.sh). Every
# test that needs a display carries the label gui.
function(zorvek_add_gui_tests name)
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZT_SOURCES)
    message(FATAL_ERROR "test target ${name} has no sources")
  endif()
  add_executable(${name} ${ZT_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} testkit_gui zorvek_warnings GTest::gtest GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ZORVEK_WITH_DISPLAY};${ZORVEK_XVFB_STATE}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED gui_display LABELS gui)
endfunction()
