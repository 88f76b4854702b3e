# The Windows package: cpack -G ZIP in the build folder makes
# veldrask-VERSION-win64.zip, holding veldrask.exe, README.txt (made from
# packaging/README-windows.txt) and LICENSE.txt (LICENSE), both texts with
# the CR LF line ends Windows' editors expect. The program's own install rule
# is in src/CMakeLists.txt.
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME veldrask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME veldrask-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a JASC-PAL text palette into a 770-byte binary palette")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The three files at the top of the archive: Windows' "Extract all" puts
# them in a folder named after it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
# packaging/reproducible.cmake rewrites the ZIP with python3.
find_package(Python3 COMPONENTS Interpreter QUIET)
set(CPACK_VELDRASK_PYTHON "${Python3_EXECUTABLE}")
include(CPack)
