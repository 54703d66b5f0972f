# Test programs: one GoogleTest program per subsystem, run by ctest through Wine, labelled
# unit, contract, peer, gui or bench.
function(vshell_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport GTest::gtest)
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()

# A resource-only language module <Module>.<lang>.mui in bin/Lang, built from one .rc file.
function(vshell_language_module target rcfile module language)
  add_library(${target} MODULE ${rcfile})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${module}.${language}" SUFFIX ".mui"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/Lang
    LINKER_LANGUAGE C)
  target_link_options(${target} PRIVATE -nostdlib -nostartfiles -Wl,--entry=0)
  target_include_directories(${target} PRIVATE ${ARGN})
endfunction()
