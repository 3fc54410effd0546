# One static library per source folder, one GoogleTest executable per library.
# Sources are collected by glob so that adding a file needs no edit here.
#
# Each library declares the libraries it builds on (DEPS); the layering test reads
# the resulting map and fails on any include that reaches past it.

set(TESSARY_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/pch.h)
set(TESSARY_TEST_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/test_pch.h)
set(TESSARY_LAYERING_FILE ${CMAKE_BINARY_DIR}/layering.txt)
file(WRITE ${TESSARY_LAYERING_FILE} "")

# Unity builds (on in scripts/test) compile each library and test executable in
# batches of sources: the precompiled header is loaded, and the headers the files
# share are parsed, once per batch instead of once per file. Names local to a file
# (anonymous namespaces, static functions) must then differ between the files of a
# batch: cmake/unity_clashes.py sorts the files into batches that compile together;
# tessary_build_alone() keeps a file it misjudges out of the batches.
option(TESSARY_UNITY_BUILD "Compile libraries and tests in batches of sources" OFF)
set(TESSARY_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
if(TESSARY_UNITY_BUILD)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

# Test sources build without optimisation: it makes them about three times cheaper
# to compile, and the sanitizers stay on. Libraries keep the configured level so
# that the tests run fast.
set(TESSARY_TEST_COMPILE_OPTIONS $<$<CONFIG:Debug>:-O0>)
if(TESSARY_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In a batch every test file is an included file, where GCC would flag fixtures
  # declared in an anonymous namespace.
  list(APPEND TESSARY_TEST_COMPILE_OPTIONS -Wno-subobject-linkage)
endif()

# With GCC all libraries share one precompiled header, built once by tessary_pch, and
# all test executables share the one of tessary_test_main. GCC takes a precompiled
# header only where the flags and macros match, so each owner builds with the flags
# of its users (-Winvalid-pch with -Werror turns a mismatch into an error). Other
# compilers (clang for the fuzz targets) keep one precompiled header per target.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TESSARY_SHARED_PCH ON)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tessary_pch.cpp
       CONTENT "// Builds the precompiled header the libraries share.\n")
  add_library(tessary_pch OBJECT ${CMAKE_CURRENT_BINARY_DIR}/tessary_pch.cpp)
  target_link_libraries(tessary_pch PRIVATE Qt6::Core)
  target_precompile_headers(tessary_pch PRIVATE ${TESSARY_PCH_HEADER})
  set_target_properties(tessary_pch PROPERTIES AUTOMOC OFF)
else()
  set(TESSARY_SHARED_PCH OFF)
endif()

# tessary_precompiled_headers(<target> <owner of the shared header> <headers>...)
function(tessary_precompiled_headers target owner)
  if(TESSARY_SHARED_PCH AND NOT target STREQUAL owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# tessary_unity_batches(<target> <sources>)
function(tessary_unity_batches target sources)
  if(NOT TESSARY_UNITY_BUILD)
    return()
  endif()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  # A file edited to clash with a neighbour must be seen before the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  execute_process(
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_clashes.py
              ${TESSARY_UNITY_BATCH_SIZE} ${sources}
      OUTPUT_VARIABLE batches OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" batches "${batches}")
  foreach(line IN LISTS batches)
    if(line MATCHES "^([0-9]+) (.+)$")
      set_source_files_properties(${CMAKE_MATCH_2} PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# tessary_build_alone(<files relative to the project>): keeps the files out of unity
# batches. Call it in the CMakeLists.txt of the folder that defines their target.
function(tessary_build_alone)
  foreach(file IN LISTS ARGN)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# The moc output of a target without Q_OBJECT classes is empty; loading the large
# precompiled header for it would cost more than compiling the moc files plainly.
function(tessary_plain_moc_compilation target)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Checking that each header compiles on its own (VERIFY_INTERFACE_HEADER_SETS) needs
# no code: those files build without optimisation, debug information or sanitizers.
# Most of their time would go to parsing Qt's string classes again for every header,
# so a header that includes <QString> itself, or through the project headers it
# includes, starts from a precompiled <QString>. That hides nothing: the header pulls
# in <QString> on its own anyway. The scan runs at configure time; a clean build
# always sees the current includes.
set(TESSARY_HEADER_CHECK_OPTIONS -O0 -g0 -fno-sanitize=all)
if(TESSARY_SHARED_PCH)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tessary_header_check_pch.cpp
       CONTENT "// Builds the precompiled <QString> the header checks start from.\n")
  add_library(tessary_header_check_pch OBJECT ${CMAKE_CURRENT_BINARY_DIR}/tessary_header_check_pch.cpp)
  target_link_libraries(tessary_header_check_pch PRIVATE Qt6::Core)
  target_compile_options(tessary_header_check_pch PRIVATE ${TESSARY_HEADER_CHECK_OPTIONS})
  target_precompile_headers(tessary_header_check_pch PRIVATE <QString>)
  set_target_properties(tessary_header_check_pch PROPERTIES AUTOMOC OFF)
  set(TESSARY_HEADER_CHECK_PCH
      ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/tessary_header_check_pch.dir/cmake_pch.hxx)
endif()

# Sets <result_var> to ON when src/<header> or a project header it includes has
# #include <QString>.
function(tessary_header_pulls_qstring header result_var)
  get_property(known GLOBAL PROPERTY TESSARY_QSTRING_IN_${header} SET)
  if(known)
    get_property(value GLOBAL PROPERTY TESSARY_QSTRING_IN_${header})
    set(${result_var} ${value} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY TESSARY_QSTRING_IN_${header} OFF)
  set(value OFF)
  if(EXISTS ${PROJECT_SOURCE_DIR}/src/${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/src/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      if(line MATCHES "<QString>")
        set(value ON)
      elseif(line MATCHES "\"([^\"]+)\"")
        tessary_header_pulls_qstring(${CMAKE_MATCH_1} included)
        if(included)
          set(value ON)
        endif()
      endif()
      if(value)
        break()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY TESSARY_QSTRING_IN_${header} ${value})
  set(${result_var} ${value} PARENT_SCOPE)
endfunction()

# Lets the header checks of <name> that pull in <QString> start from the precompiled one.
function(tessary_light_header_checks name headers)
  target_compile_options(${name} INTERFACE
      $<$<STREQUAL:$<TARGET_PROPERTY:NAME>,${name}_verify_interface_header_sets>:${TESSARY_HEADER_CHECK_OPTIONS}>)
  if(NOT TESSARY_SHARED_PCH)
    return()
  endif()
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${header})
    tessary_header_pulls_qstring(${relative} pulls_qstring)
    if(pulls_qstring)
      set_source_files_properties(
          ${CMAKE_CURRENT_BINARY_DIR}/${name}_verify_interface_header_sets/${relative}.cxx PROPERTIES
          COMPILE_OPTIONS "-Winvalid-pch;-include;${TESSARY_HEADER_CHECK_PCH}"
          OBJECT_DEPENDS ${TESSARY_HEADER_CHECK_PCH}.gch)
    endif()
  endforeach()
endfunction()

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
    tessary_precompiled_headers(${name} tessary_pch ${TESSARY_PCH_HEADER})
    tessary_plain_moc_compilation(${name})
    tessary_unity_batches(${name} "${sources}")
  endif()
  tessary_light_header_checks(${name} "${headers}")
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
  target_compile_options(${exe} PRIVATE ${TESSARY_TEST_COMPILE_OPTIONS})
  tessary_precompiled_headers(${exe} tessary_test_main ${TESSARY_PCH_HEADER} ${TESSARY_TEST_PCH_HEADER})
  tessary_plain_moc_compilation(${exe})
  tessary_unity_batches(${exe} "${sources}")
  if(TARGET tessary_libraries_beside_tests)
    add_dependencies(${exe} tessary_libraries_beside_tests)
  endif()
  add_test(NAME ${library} COMMAND ${exe})
  # Brief output: a failing run shows its failures, not hundreds of passing lines.
  set_tests_properties(${library} PROPERTIES
      ENVIRONMENT "GTEST_BRIEF=1;QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
      TIMEOUT 900)
endfunction()
