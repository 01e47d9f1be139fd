# CTest starts the tests of a parallel run longest first by the costs of the tree's earlier runs; a new tree has
# none and starts them in the order they were added, so that tests of a minute or more, added late, begin near
# the end and hold the run alone. A tree without costs of its own is given those of an earlier run of its kind
# (cmake/test-costs/, the tests of two seconds or more; tools/test-costs.sh writes them again from a tree). Its own
# runs then update them.
if(ZORVEK_SANITIZE)
  set(ZORVEK_TEST_COSTS_KIND asan)
elseif(ZORVEK_TSAN)
  set(ZORVEK_TEST_COSTS_KIND tsan)
else()
  set(ZORVEK_TEST_COSTS_KIND plain)
endif()
set(ZORVEK_TEST_COSTS ${CMAKE_CURRENT_LIST_DIR}/test-costs/${ZORVEK_TEST_COSTS_KIND}.txt)
if(NOT EXISTS ${ZORVEK_TEST_COSTS})
  set(ZORVEK_TEST_COSTS ${CMAKE_CURRENT_LIST_DIR}/test-costs/plain.txt)
endif()
if(NOT EXISTS ${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/Testing/Temporary)
  file(COPY_FILE ${ZORVEK_TEST_COSTS} ${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt)
endif()
