# Installation of the manual page, the changelog, the copyright file and
# lintian's overrides, and the Debian package (cpack -G DEB in the build
# folder). The program's own install rule is in src/CMakeLists.txt. A
# Windows build makes a ZIP instead. Either package is made reproducible
# once cpack has written it.
set(CPACK_VELDRASK_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/reproducible.cmake")
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
  return()
endif()
include(GNUInstallDirs)

set(VELDRASK_MAINTAINER "VELDRASK developers <maintainers@veldrask.org>")

# The manual page and the changelog are installed compressed, as Debian's
# policy wants them, with neither a file name nor a time stamp in the gzip
# header (-n), so that the same text always gives the same bytes. Building
# the program builds them: whatever built the program can install it,
# `cmake --build build --target veldrask` included.
find_program(VELDRASK_GZIP gzip)
mark_as_advanced(VELDRASK_GZIP)
# Installs `source` as `name`.gz into `destination`, made by the target
# `target`; without gzip, uncompressed.
function(veldrask_install_compressed target source name destination)
  if(NOT VELDRASK_GZIP)
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
    return()
  endif()
  set(folder ${PROJECT_BINARY_DIR}/compressed)
  add_custom_command(OUTPUT ${folder}/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${name}
                     COMMAND ${VELDRASK_GZIP} -9nf ${folder}/${name}
                     DEPENDS ${source}
                     COMMENT "Compressing ${name}"
                     VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${folder}/${name}.gz)
  add_dependencies(veldrask ${target})
  install(FILES ${folder}/${name}.gz DESTINATION ${destination})
endfunction()
veldrask_install_compressed(veldrask_man_page ${PROJECT_SOURCE_DIR}/docs/veldrask.1 veldrask.1
                            ${CMAKE_INSTALL_MANDIR}/man1)
# The package is native (its version has no Debian revision), so its
# changelog is changelog.gz, in Debian's format.
veldrask_install_compressed(veldrask_changelog ${CMAKE_CURRENT_LIST_DIR}/changelog changelog ${CMAKE_INSTALL_DOCDIR})
# What lintian reports and is meant so, each with its reason.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME veldrask)

# The copyright file in Debian's machine-readable format, with the licence
# text of LICENSE (its paragraphs indented by one blank, an empty line
# written as " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" permission_at)
if(permission_at LESS 0)
  message(FATAL_ERROR "LICENSE does not hold the MIT licence's permission text")
endif()
string(SUBSTRING "${license}" ${permission_at} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: veldrask
Upstream-Contact: ${VELDRASK_MAINTAINER}

Files: *
Copyright: 2026 VELDRASK developers
License: Expat
 ${license_text}
" @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldrask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELDRASK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELDRASK_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a JASC-PAL text palette into a 770-byte binary palette")
# Each line of the description stays under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "veldrask converts a 256-colour palette stored as text in the JASC-PAL format
(NAME.pal) into the binary palette layout that a game's BLOOD.PAL holds
(NAME.BPA, 770 bytes: the red, green and blue bytes of the 256 colours exactly
as written in the text file, then CR LF). It runs as a short keyboard dialogue
on an 80x25 PC-style colour text screen in the terminal, and in batch with
redirected standard input and output.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time dependencies, written here rather than worked out on the
# build machine, so that the same sources give the same package wherever it
# is made: the C library, at the version that the symbols the program takes
# from it need when it is built with Debian 12's compilers (the C++ run time
# is linked in), and the terminfo library, which the program loads once it
# takes a terminal over. tools/check-deb.sh compares this line with what
# dpkg-shlibdeps finds in the program and the library it loads.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.35), libtinfo6 (>= 6)")

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/" "\\\\.swp$")

include(CPack)

# The package tests install the program, so it has to be built before them.
# Their target is made later, in the tests folder; look for it at the end.
function(veldrask_packaging_test_dependencies)
  if(TARGET packaging_tests)
    add_dependencies(packaging_tests veldrask)
    if(TARGET veldrask_man_page)
      add_dependencies(packaging_tests veldrask_man_page)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL veldrask_packaging_test_dependencies)
