# The format tests bind the PNG codec library from its build folder and load
# the sample file-IO plug-in in several variants, built here into one folder.
target_compile_definitions(test_tessary_fileformats PRIVATE
    TESSARY_PNGIO_DIR="$<TARGET_FILE_DIR:tessary_pngio>"
    TESSARY_TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/test_plugins")
add_dependencies(test_tessary_fileformats tessary_pngio)

set(sample_plugin_variants
    sample "" 
    sample_animation "SAMPLE_ANIMATION"
    sample_no_finish "SAMPLE_NO_FINISH"
    sample_no_version "SAMPLE_NO_VERSION"
    sample_refuse "SAMPLE_REFUSE"
    sample_empty_message "SAMPLE_EMPTY_MESSAGE")
list(LENGTH sample_plugin_variants variant_items)
math(EXPR last_variant "${variant_items} - 1")
foreach(index RANGE 0 ${last_variant} 2)
  math(EXPR define_index "${index} + 1")
  list(GET sample_plugin_variants ${index} variant)
  list(GET sample_plugin_variants ${define_index} define)
  add_library(test_plugin_${variant} MODULE ${PROJECT_SOURCE_DIR}/plugins/sample/sample_plugin.c)
  target_include_directories(test_plugin_${variant} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  if(define)
    target_compile_definitions(test_plugin_${variant} PRIVATE ${define})
  endif()
  set_target_properties(test_plugin_${variant} PROPERTIES
      C_VISIBILITY_PRESET hidden PREFIX "" OUTPUT_NAME ${variant}
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/test_plugins)
  add_dependencies(test_tessary_fileformats test_plugin_${variant})
endforeach()
