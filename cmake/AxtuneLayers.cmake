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
