# axtune_add_test(name SOURCES... LIBS ...): one Qt Test executable run by CTest,
# headless. Each test runs in its own working directory below the build tree.
function(axtune_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  set(wd ${CMAKE_BINARY_DIR}/tests/work/${name})
  file(MAKE_DIRECTORY ${wd})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${wd})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${wd};ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    TIMEOUT 300)
endfunction()
