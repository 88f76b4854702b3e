# Installation of the manual page and the Debian package (cpack -G DEB in the
# build folder). The program's own install rule is in src/CMakeLists.txt.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/docs/veldrask.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldrask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VELDRASK developers <dev@veldrask.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a JASC-PAL text palette into a 770-byte binary palette")
set(CPACK_PACKAGE_DESCRIPTION
    "veldrask converts a 256-colour palette stored as text in the JASC-PAL format
(NAME.pal) into the binary palette layout of the game Blood (NAME.BPA, 770
bytes: the red, green and blue bytes of the 256 colours exactly as written in
the text file, then CR LF). It runs as a short keyboard dialogue on an 80x25
PC-style colour text screen in the terminal, and in batch with redirected
standard input and output.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time dependencies come from the binary itself where dpkg-shlibdeps
# is at hand; otherwise the libraries it links on Debian are named here.
find_program(VELDRASK_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(VELDRASK_DPKG_SHLIBDEPS)
if(VELDRASK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libtinfo6")
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/" "\\\\.swp$")

include(CPack)

# The package tests install the program, so it has to be built before them.
# Their target is made later, in the tests folder; look for it at the end.
function(veldrask_packaging_test_dependencies)
  if(TARGET packaging_tests)
    add_dependencies(packaging_tests veldrask)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL veldrask_packaging_test_dependencies)
