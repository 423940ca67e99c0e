# Where `cmake --install` puts the game, and where the program looks for its
# own files. CMAKE_INSTALL_BINDIR and PILLARS_INSTALL_DATADIR (by default
# CMAKE_INSTALL_DATADIR/pillars) may be changed; the package installs the
# program in games/ and its files in share/games/pillars (scripts/package).
#
# The program finds its files from its own folder, by the path from the one
# to the other (PILLARS_DATA_FROM_BIN, compiled into app/DataDirectory), so a
# copy installed under any prefix, or moved, still finds them. The build tree
# is laid out the same way: build/src/pillars finds them at that path from
# build/src, where the build copies them.
#
# Sets PILLARS_DATA_FROM_BIN and PILLARS_BUILD_DATA_DIR.

include(GNUInstallDirs)

# Empty (the default) follows CMAKE_INSTALL_DATADIR, also when that is
# changed later in the same build directory.
set(PILLARS_INSTALL_DATADIR "" CACHE STRING
  "Where the game's own files are installed, under the prefix or absolute (default CMAKE_INSTALL_DATADIR/pillars)")
if(PILLARS_INSTALL_DATADIR STREQUAL "")
  set(PILLARS_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/pillars")
endif()

if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${PILLARS_INSTALL_DATADIR}")
  # An absolute folder is where the files are, wherever the program is.
  cmake_path(ABSOLUTE_PATH PILLARS_INSTALL_DATADIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
    NORMALIZE OUTPUT_VARIABLE PILLARS_DATA_FROM_BIN)
  set(PILLARS_BUILD_DATA_DIR "${CMAKE_BINARY_DIR}/share/pillars")
  message(STATUS "The game's files: ${PILLARS_DATA_FROM_BIN}, wherever the program is; "
    "a program in the build tree does not find them")
else()
  file(RELATIVE_PATH PILLARS_DATA_FROM_BIN "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${PILLARS_INSTALL_DATADIR}")
  cmake_path(ABSOLUTE_PATH PILLARS_DATA_FROM_BIN BASE_DIRECTORY "${CMAKE_BINARY_DIR}/src"
    NORMALIZE OUTPUT_VARIABLE PILLARS_BUILD_DATA_DIR)
  cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${PILLARS_BUILD_DATA_DIR}" NORMALIZE inside)
  if(NOT inside)
    message(FATAL_ERROR "PILLARS_INSTALL_DATADIR (${PILLARS_INSTALL_DATADIR}) from CMAKE_INSTALL_BINDIR "
      "(${CMAKE_INSTALL_BINDIR}) leads out of the build tree: the built program could not find its files")
  endif()
endif()

# Who makes the game, its releases, and the icons and manual page the
# program makes of itself (for src/ and packaging/).
if(NOT EMSCRIPTEN)
  include(${PROJECT_SOURCE_DIR}/packaging/DesktopFiles.cmake)
endif()
