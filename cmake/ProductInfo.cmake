# The generated header "generated/ProductInfo.h" (target productinfo) carrying the product's version, vendor and
# name from the variables set at the top of the top-level CMakeLists.txt.
if(NOT ZORVEK_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "ZORVEK_VERSION must be major.minor.patch.build, not '${ZORVEK_VERSION}'")
endif()
if(NOT PROJECT_VERSION STREQUAL ZORVEK_VERSION)
  message(FATAL_ERROR "project(VERSION) must be ZORVEK_VERSION (${ZORVEK_VERSION}), not ${PROJECT_VERSION}")
endif()
foreach(fact ZORVEK_VENDOR ZORVEK_PRODUCT)
  if(NOT ${fact} MATCHES "^[A-Za-z0-9 ._-]+$")
    message(FATAL_ERROR "${fact} must be plain text, not '${${fact}}'")
  endif()
endforeach()

set(ZORVEK_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProductInfo.h.in ${ZORVEK_GENERATED_INCLUDE_DIR}/generated/ProductInfo.h @ONLY)
add_library(productinfo INTERFACE)
target_include_directories(productinfo INTERFACE ${ZORVEK_GENERATED_INCLUDE_DIR})
