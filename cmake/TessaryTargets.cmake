# One static library per source folder, one GoogleTest executable per library.
# Sources are collected by glob so that adding a file needs no edit here.

set(TESSARY_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/pch.h)

# tessary_library(<name> FOLDER <folder under src> [QT <components>] [DEPS <targets>])
# Does nothing when the folder has no sources yet.
function(tessary_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "QT;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER}/*.cpp
       ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER}/*.h)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(component IN LISTS ARG_QT)
    target_link_libraries(${name} PUBLIC Qt6::${component})
  endforeach()
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep})
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  target_precompile_headers(${name} PRIVATE ${TESSARY_PCH_HEADER})
endfunction()

# tessary_tests(<library> FOLDER <folder under tests>)
# Builds test_<library> from the folder's sources and registers it with CTest.
function(tessary_tests library)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/${ARG_FOLDER}/*.cpp
       ${PROJECT_SOURCE_DIR}/tests/${ARG_FOLDER}/*.h)
  if(NOT sources OR NOT TARGET ${library})
    return()
  endif()
  set(exe test_${library})
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${library} tessary_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${exe} PRIVATE
      TESSARY_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  target_precompile_headers(${exe} PRIVATE ${TESSARY_PCH_HEADER} <gtest/gtest.h>)
  add_test(NAME ${library} COMMAND ${exe})
  set_tests_properties(${library} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
      TIMEOUT 900)
endfunction()
