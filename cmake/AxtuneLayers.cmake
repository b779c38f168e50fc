# axtune_export_folder(target folder [INTERFACE]): the users of target include
# the headers of one source folder, spelled "folder/File.h", and nothing else
# of the tree. Each target gets an include root of its own in the build tree
# that holds only a link to its folder, so a file that includes a folder its
# target does not link fails to compile; tests/layers checks the finer rules.
function(axtune_export_folder target folder)
  cmake_parse_arguments(E "INTERFACE" "" "" ${ARGN})
  string(REPLACE "/" "_" tag "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include/${tag})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  if(E_INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# axtune_plain_module(target): marks a feature folder's plain part (Qt Core and
# Sql only, results returned, never a box). tests/layers holds its sources to
# the plain rule, and plain_links checks that it links no Qt Widgets nor Gui.
function(axtune_plain_module target)
  set_property(GLOBAL APPEND PROPERTY AXTUNE_PLAIN_MODULES ${target})
endfunction()

# Once every folder has been read: the list of the plain modules' sources for
# tests/layers, and a probe that links every plain module with each library it
# brings recorded (no --as-needed), whose dynamic section tst_layers_plainlinks
# reads for Qt Widgets and Qt Gui.
function(_axtune_plain_facts)
  get_property(modules GLOBAL PROPERTY AXTUNE_PLAIN_MODULES)
  set(content "")
  foreach(t IN LISTS modules)
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(srcs ${t} SOURCES)
    foreach(s IN LISTS srcs)
      if(NOT IS_ABSOLUTE ${s})
        set(s ${dir}/${s})
      endif()
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${s})
      string(APPEND content "${rel}\n")
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers/plain-sources.txt "${content}")

  add_executable(plain_link_probe ${CMAKE_SOURCE_DIR}/tests/layers/plain_link_probe.cpp)
  set_target_properties(plain_link_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_options(plain_link_probe PRIVATE -Wl,--no-as-needed)
  target_link_libraries(plain_link_probe PRIVATE ${modules})
  add_test(NAME tst_layers_plainlinks
           COMMAND ${CMAKE_COMMAND} -DPROBE=$<TARGET_FILE:plain_link_probe> -DMODULES=${modules}
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckPlainLinks.cmake)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _axtune_plain_facts)
