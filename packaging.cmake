# SPDX-License-Identifier: MIT
# The Debian package (make package, cpack -G DEB): the programs stripped, the man pages and
# the documentation compressed where Debian keeps them, the bash and zsh completions,
# dependencies computed from the shared libraries the programs use.
find_program(GZIP_EXECUTABLE gzip)
add_custom_command(OUTPUT changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > changelog.gz
  DEPENDS packaging/changelog)
add_custom_target(compressed_docs ALL DEPENDS changelog.gz)
install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The man pages and the zsh completions are placed at install time, when the prefix is known
# (make install PREFIX=..., /usr for the package): packaging/install_man_pages.cmake.in.
configure_file(packaging/install_man_pages.cmake.in install_man_pages.cmake @ONLY)
install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/install_man_pages.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hostdisk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(HOSTDISK_MAINTAINER
  "hostdisk maintainers <maintainers@users.noreply.c-seed-289f01e3.example>"
  CACHE STRING "The Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${HOSTDISK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy PC files onto IBM exchange diskette images")
# Debian's extended description: lines of at most 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "hostdisk copies PC text files onto an IBM-format exchange diskette as"
  "mainframe data sets: every line becomes a fixed-length EBCDIC record,"
  "Shift-JIS kanji become JEF, KEIS, EJSE or INTERNAL, and each file gets its"
  "HDR1 label in the index cylinder. The diskette is a D88 or IMD disk image in"
  "a virtual 1 MB floppy drive."
  "."
  "hostdisk-image creates blank exchange diskette images and lists, checks,"
  "maps and extracts what is on them.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
