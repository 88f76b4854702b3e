# Installation of the manual page and the copyright file, and the Debian
# package (cpack -G DEB in the build folder). The program's own install rule
# is in src/CMakeLists.txt. A Windows build makes a ZIP instead. Either
# package is made reproducible once cpack has written it.
set(CPACK_VELDRASK_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/reproducible.cmake")
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
  return()
endif()
include(GNUInstallDirs)

set(VELDRASK_MAINTAINER "VELDRASK developers <maintainers@veldrask.org>")

# The manual page is installed compressed, as Debian's policy wants it, with
# neither a file name nor a time stamp in the gzip header (-n), so that the
# same page always gives the same bytes.
find_program(VELDRASK_GZIP gzip)
mark_as_advanced(VELDRASK_GZIP)
set(man_page ${PROJECT_SOURCE_DIR}/docs/veldrask.1)
if(VELDRASK_GZIP)
  set(man_page_gz ${PROJECT_BINARY_DIR}/man/veldrask.1.gz)
  add_custom_command(OUTPUT ${man_page_gz}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND ${CMAKE_COMMAND} -E copy ${man_page} ${PROJECT_BINARY_DIR}/man/veldrask.1
                     COMMAND ${VELDRASK_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/veldrask.1
                     DEPENDS ${man_page}
                     COMMENT "Compressing the manual page"
                     VERBATIM)
  add_custom_target(veldrask_man_page ALL DEPENDS ${man_page_gz})
  install(FILES ${man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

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
# The run-time dependencies come from the binary itself where dpkg-shlibdeps
# is at hand; otherwise the shared libraries it links on Debian are named
# here: the C library, and the terminfo library unless its static archive
# was found (the C++ run time is always linked in).
find_program(VELDRASK_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(VELDRASK_DPKG_SHLIBDEPS)
if(VELDRASK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(TINFO_STATIC_LIBRARY)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libtinfo6")
endif()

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
