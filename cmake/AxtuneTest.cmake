# axtune_add_test(name [THREADS] SOURCES... LIBS ...): one Qt Test executable
# run by CTest, headless. Each test runs in its own working directory below the
# build tree. THREADS marks a test whose code starts threads (the link, the
# simulator, a window with a worker): the ThreadSanitizer build runs those
# (label "threads", built by the target threaded_tests).
# EXPECT_RACE frame (ThreadSanitizer build only): the executable carries a
# deliberate data race in the function frame; its test passes only when the
# run fails because TSan reported that race (tests/tsan/ExpectRace.cmake).
function(axtune_add_test name)
  cmake_parse_arguments(T "THREADS" "EXPECT_RACE" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  set(wd ${CMAKE_BINARY_DIR}/tests/work/${name})
  file(MAKE_DIRECTORY ${wd})
  if(T_EXPECT_RACE)
    if(NOT AXTUNE_TSAN)
      message(FATAL_ERROR "${name}: EXPECT_RACE needs the ThreadSanitizer build (AXTUNE_TSAN)")
    endif()
    add_test(NAME ${name} WORKING_DIRECTORY ${wd}
             COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${name}> -DFRAME=${T_EXPECT_RACE}
                     -DTSAN_EXITCODE=66 -P ${CMAKE_SOURCE_DIR}/tests/tsan/ExpectRace.cmake)
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${wd})
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${wd};XDG_DATA_HOME=${wd}/data-home;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:second_deadlock_stack=1:exitcode=66"
    TIMEOUT 300)
  if(T_THREADS)
    set_tests_properties(${name} PROPERTIES LABELS threads)
    if(NOT TARGET threaded_tests)
      add_custom_target(threaded_tests)
    endif()
    add_dependencies(threaded_tests ${name})
  endif()
endfunction()

# axtune_add_fuzz(name SOURCES... LIBS ...): one libFuzzer target (the source
# defines LLVMFuzzerTestOneInput). Built only with AXTUNE_FUZZ, into
# fuzz/bin; the target fuzz_all builds them all and fuzz/targets.txt lists
# their paths for tools/fuzz. A no-op otherwise.
function(axtune_add_fuzz name)
  if(NOT AXTUNE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/bin)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(NOT TARGET fuzz_all)
    add_custom_target(fuzz_all)
  endif()
  add_dependencies(fuzz_all ${name})
  set_property(GLOBAL APPEND PROPERTY AXTUNE_FUZZ_TARGETS ${name})
endfunction()

# Writes fuzz/targets.txt once every folder has been read.
function(_axtune_write_fuzz_list)
  get_property(names GLOBAL PROPERTY AXTUNE_FUZZ_TARGETS)
  set(content "")
  foreach(n IN LISTS names)
    string(APPEND content "$<TARGET_FILE:${n}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/targets.txt CONTENT "${content}")
endfunction()
if(AXTUNE_FUZZ)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _axtune_write_fuzz_list)
endif()
