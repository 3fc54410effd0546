# One static library per source folder, one GoogleTest executable per library.
# Sources are collected by glob so that adding a file needs no edit here.
#
# Each library declares the libraries it builds on (DEPS); the layering test reads
# the resulting map and fails on any include that reaches past it.

set(TESSARY_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/pch.h)
set(TESSARY_LAYERING_FILE ${CMAKE_BINARY_DIR}/layering.txt)
file(WRITE ${TESSARY_LAYERING_FILE} "")

# Maps a target to its folder under src, for the layering map.
function(tessary_register_folder name folder)
  set_property(GLOBAL PROPERTY TESSARY_FOLDER_OF_${name} ${folder})
endfunction()

# Lets <name> include the headers of other tessary libraries without linking them
# (the PNG binder loads its library at run time; inline helpers need no link).
macro(tessary_headers_of name folders_var)
  foreach(other ${ARGN})
    get_property(other_folder GLOBAL PROPERTY TESSARY_FOLDER_OF_${other})
    if(NOT other_folder)
      message(FATAL_ERROR "${name}: '${other}' is not a tessary library")
    endif()
    list(APPEND ${folders_var} ${other_folder})
  endforeach()
endmacro()

# tessary_library(<name> FOLDER <folder under src> [QT <components>] [PUBLIC_QT <components>]
#                 [DEPS <tessary targets>] [LIBS <other targets>])
# QT components are linked privately; PUBLIC_QT when a header of the folder needs them.
# DEPS must name tessary libraries defined before; a misspelled name is an error.
function(tessary_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "QT;PUBLIC_QT;DEPS;LIBS;HEADERS_OF" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER}/*.h)
  if(NOT sources AND NOT headers)
    message(FATAL_ERROR "tessary_library(${name}): src/${ARG_FOLDER} holds no sources")
  endif()
  add_library(${name} STATIC ${sources})
  target_sources(${name} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/src FILES ${headers})
  set_target_properties(${name} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Core)
  foreach(component IN LISTS ARG_QT)
    target_link_libraries(${name} PRIVATE Qt6::${component})
  endforeach()
  foreach(component IN LISTS ARG_PUBLIC_QT)
    target_link_libraries(${name} PUBLIC Qt6::${component})
  endforeach()
  set(dep_folders "")
  foreach(dep IN LISTS ARG_DEPS)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "tessary_library(${name}): unknown dependency '${dep}'")
    endif()
    get_property(dep_folder GLOBAL PROPERTY TESSARY_FOLDER_OF_${dep})
    if(NOT dep_folder)
      message(FATAL_ERROR "tessary_library(${name}): '${dep}' is not a tessary library")
    endif()
    target_link_libraries(${name} PUBLIC ${dep})
    list(APPEND dep_folders ${dep_folder})
  endforeach()
  tessary_headers_of(${name} dep_folders ${ARG_HEADERS_OF})
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "::" AND NOT TARGET ${lib})
      message(FATAL_ERROR "tessary_library(${name}): unknown library '${lib}'")
    endif()
    target_link_libraries(${name} PRIVATE ${lib})
  endforeach()
  if(sources)
    target_precompile_headers(${name} PRIVATE ${TESSARY_PCH_HEADER})
  endif()
  tessary_register_folder(${name} ${ARG_FOLDER})
  list(JOIN dep_folders " " dep_text)
  file(APPEND ${TESSARY_LAYERING_FILE} "${ARG_FOLDER}: ${dep_text}\n")
endfunction()

# tessary_shared_library(<name> FOLDER <folder> LIBS <targets> [HEADERS_OF <tessary targets>])
# A shared library with a C interface of its own.
function(tessary_shared_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "LIBS;HEADERS_OF" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER}/*.h)
  add_library(${name} SHARED ${sources})
  target_sources(${name} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/src FILES ${headers})
  set_target_properties(${name} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON AUTOMOC OFF)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(dep_folders "")
  tessary_headers_of(${name} dep_folders ${ARG_HEADERS_OF})
  tessary_register_folder(${name} ${ARG_FOLDER})
  list(JOIN dep_folders " " dep_text)
  file(APPEND ${TESSARY_LAYERING_FILE} "${ARG_FOLDER}: ${dep_text}\n")
endfunction()

# tessary_tests(<library> FOLDER <folder under tests>)
# Builds test_<library> from the folder's sources and registers it with CTest.
function(tessary_tests library)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/${ARG_FOLDER}/*.cpp
       ${PROJECT_SOURCE_DIR}/tests/${ARG_FOLDER}/*.h)
  if(NOT TARGET ${library})
    message(FATAL_ERROR "tessary_tests: unknown library '${library}'")
  endif()
  if(NOT sources)
    return()
  endif()
  set(exe test_${library})
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${library} tessary_test_main GTest::gtest GTest::gmock)
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${exe} PRIVATE
      TESSARY_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  target_precompile_headers(${exe} PRIVATE ${TESSARY_PCH_HEADER} <gtest/gtest.h>)
  add_test(NAME ${library} COMMAND ${exe})
  set_tests_properties(${library} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
      TIMEOUT 900)
endfunction()
