# What veldrask.exe holds beyond the host's library, for src/CMakeLists.txt
# once the target veldrask is made:
#   - program_start.cc, which arms the key wait at the ending on a console of
#     the program's own (test programs leave it out);
#   - the icon (drawn by packaging/windows/make-icon.py during the build),
#     the manifest and the version information, compiled by windres.
enable_language(RC)
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(VELDRASK_DESCRIPTION "Converts a JASC-PAL text palette into a 770-byte binary palette")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VELDRASK_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT VELDRASK_COPYRIGHT)
  message(FATAL_ERROR "LICENSE holds no Copyright line for the version information")
endif()

set(windows_resources ${PROJECT_BINARY_DIR}/windows-resources)
set(VELDRASK_ICON_FILE ${windows_resources}/veldrask.ico)
set(VELDRASK_MANIFEST_FILE ${windows_resources}/veldrask.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/veldrask.manifest.in ${VELDRASK_MANIFEST_FILE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/veldrask.rc.in ${windows_resources}/veldrask.rc @ONLY)
add_custom_command(
  OUTPUT ${VELDRASK_ICON_FILE}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/windows/make-icon.py ${VELDRASK_ICON_FILE}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/windows/make-icon.py
  COMMENT "Drawing veldrask.ico")
set_source_files_properties(${windows_resources}/veldrask.rc PROPERTIES
  OBJECT_DEPENDS "${VELDRASK_ICON_FILE};${VELDRASK_MANIFEST_FILE}")

target_sources(veldrask PRIVATE ${CMAKE_CURRENT_LIST_DIR}/program_start.cc ${windows_resources}/veldrask.rc)
