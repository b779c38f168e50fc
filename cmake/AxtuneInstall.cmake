# Installing Axtune like any Linux program, and its Debian package.
#
#   bin/                      Axtune, axtune-cli, drivesim
#   lib[/<multiarch>]/        libPlotix, libLinkport (and their CMake packages)
#   include/axtune/           the two libraries' public headers, spelled as in
#                             this tree ("plot/Plotix.h", "linkport/CLinkport.h")
#   share/axtune/LumoDB.db    the sample drive database
#   share/axtune/translations the windows' English translation (axtune_en.qm)
#   share/doc/axtune/         README.md and its pictures (docs/), copyright,
#                             changelog.Debian.gz
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1,
#   share/bash-completion, share/zsh
#
# The installed programs find their libraries through $ORIGIN and the sample
# database as ../share/axtune/ from their own path (ui/ProgramDir.h), so the
# tree works under any prefix: /usr, /usr/local, or a package unpacked into a
# scratch folder. Included once, at the end of the top CMakeLists.txt, when
# every target exists.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(AXTUNE_APP_ID org.axtune.Axtune)
set(AXTUNE_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/axtune)

# $ORIGIN/../lib, or ../lib/x86_64-linux-gnu where GNUInstallDirs puts the
# libraries below /usr on Debian.
file(RELATIVE_PATH _axtune_bin_to_lib
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
set_target_properties(Axtune axtune-cli drivesim PROPERTIES INSTALL_RPATH "$ORIGIN/${_axtune_bin_to_lib}")
# The libraries keep the plain names the build tree gives them (libPlotix.so),
# which programs beside them and the tests' program folders load.
set_target_properties(Plotix Linkport PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS Axtune axtune-cli drivesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A library's public headers: its main header and every header of its own
# folder that one includes, followed to the end, so a header made private
# (moved out of the main header's includes) stops being installed with it.
function(_axtune_public_headers out folder main)
  set(todo ${main})
  set(done "")
  while(todo)
    list(POP_FRONT todo h)
    if(h IN_LIST done)
      continue()
    endif()
    list(APPEND done ${h})
    file(STRINGS ${CMAKE_SOURCE_DIR}/${folder}/${h} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${folder}/")
    foreach(l IN LISTS lines)
      string(REGEX REPLACE ".*\"${folder}/([^\"]+)\".*" "\\1" inc "${l}")
      list(APPEND todo ${inc})
    endforeach()
  endwhile()
  list(TRANSFORM done PREPEND ${CMAKE_SOURCE_DIR}/${folder}/)
  set(${out} ${done} PARENT_SCOPE)
endfunction()

# One shared library with its headers and a CMake package: find_package(NAME)
# gives the imported target NAME::NAME. The package file is written here
# rather than exported from the build, since the build's targets carry this
# tree's include roots and its internal header targets.
# FIND: what the package finds first (find_dependency's arguments); LINKS:
# the targets a user of the library links with it.
function(_axtune_install_library name folder main)
  cmake_parse_arguments(L "" "FIND;LINKS" "" ${ARGN})
  _axtune_public_headers(headers ${folder} ${main})
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${headers} DESTINATION ${AXTUNE_HEADER_DIR}/${folder} COMPONENT Devel)
  set(AXTUNE_PKG_NAME ${name})
  set(AXTUNE_PKG_MAIN ${folder}/${main})
  set(AXTUNE_PKG_FIND "")
  if(L_FIND)
    set(AXTUNE_PKG_FIND "find_dependency(${L_FIND})")
  endif()
  set(AXTUNE_PKG_LINKS "${L_LINKS}")
  set(AXTUNE_PKG_SONAME lib${name}.so)
  set(AXTUNE_PKG_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(AXTUNE_PKG_INCLUDEDIR ${AXTUNE_HEADER_DIR})
  set(dir ${CMAKE_BINARY_DIR}/package/${name})
  set(dest ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/AxtuneLibraryConfig.cmake.in
    ${dir}/${name}Config.cmake INSTALL_DESTINATION ${dest}
    PATH_VARS AXTUNE_PKG_LIBDIR AXTUNE_PKG_INCLUDEDIR)
  write_basic_package_version_file(${dir}/${name}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${dir}/${name}Config.cmake ${dir}/${name}ConfigVersion.cmake
          DESTINATION ${dest} COMPONENT Devel)
endfunction()

_axtune_install_library(Plotix plot Plotix.h FIND "Qt6 COMPONENTS Widgets" LINKS Qt6::Widgets)
_axtune_install_library(Linkport linkport CLinkport.h)

# The sample drive database, made by the build from data/LumoDB.sql.
install(FILES ${LUMODB_DB} DESTINATION ${CMAKE_INSTALL_DATADIR}/axtune)
# The windows' English translation, found like the sample (ui/Language.h).
install(FILES ${AXTUNE_QM} DESTINATION ${CMAKE_INSTALL_DATADIR}/axtune/translations)

# The Debian basics in share/doc/axtune: the copyright file and the
# package's changelog, compressed as Debian wants it (gzip -9n: no name, no
# time stamp).
set(AXTUNE_DEB_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz)
add_custom_command(OUTPUT ${AXTUNE_DEB_CHANGELOG}
  COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${CMAKE_SOURCE_DIR}/data/changelog.Debian ${AXTUNE_DEB_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog.Debian
  COMMENT "changelog.Debian.gz"
  VERBATIM)
add_custom_target(AxtuneDebChangelog ALL DEPENDS ${AXTUNE_DEB_CHANGELOG})
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright ${AXTUNE_DEB_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/axtune)

# The README and its pictures, which the About box links to.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/axtune)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/axtune/docs)

# Desktop entry, AppStream metainfo, the icon (SVG and PNG in the usual
# hicolor sizes, rendered by data/rendericon), manual page and completions.
install(FILES ${CMAKE_SOURCE_DIR}/data/${AXTUNE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/${AXTUNE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/icon128.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${AXTUNE_APP_ID}.svg)
foreach(size IN LISTS AXTUNE_ICON_SIZES)
  install(FILES ${AXTUNE_ICON_DIR}/${size}/${AXTUNE_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/axtune-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/completions/axtune-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME axtune-cli)
install(FILES ${CMAKE_SOURCE_DIR}/data/completions/_axtune-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

# The Debian package: cpack -G DEB in the build folder. One package holds the
# programs, the libraries and their development files; it depends on the
# Debian 12 packages of the libraries and Qt plugins the programs load (Qt's
# GUI link brings libGLX and libOpenGL, which some builds keep as needed).
set(CPACK_PACKAGE_NAME axtune)
set(CPACK_PACKAGE_VENDOR "Axtune developers")
set(CPACK_PACKAGE_CONTACT "Axtune developers <axtune@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "commission and tune a servo drive over a serial link")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Axtune reads, writes and saves a servo drive's parameters, lists and clears its alarms, "
    "shows its signals live and records trial moves, over Modbus RTU on a serial port. "
    "axtune-cli does the same from a shell; drivesim is a simulated drive on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.36), libstdc++6 (>= 12), libgcc-s1, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6sql6 (>= 6.4), libqt6sql6-sqlite (>= 6.4), libqt6serialport6 (>= 6.4), libqt6svg6 (>= 6.4), libmodbus5 (>= 3.1), libfftw3-double3 (>= 3.3), libglx0, libopengl0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n, xdg-utils")
include(CPack)
