# The Windows host's sources, for the build that folds them in:
#   include(src/host/windows/sources.cmake)
#   add_library(... ${VELDRASK_WINDOWS_HOST_SOURCES})
# windows_platform.cc holds start_platform(); the rest is the host's parts.
set(VELDRASK_WINDOWS_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/console_control.cc
  ${CMAKE_CURRENT_LIST_DIR}/console_hold.cc
  ${CMAKE_CURRENT_LIST_DIR}/console_terminal.cc
  ${CMAKE_CURRENT_LIST_DIR}/device_names.cc
  ${CMAKE_CURRENT_LIST_DIR}/drive_map.cc
  ${CMAKE_CURRENT_LIST_DIR}/exit_hold.cc
  ${CMAKE_CURRENT_LIST_DIR}/kernel32_console.cc
  ${CMAKE_CURRENT_LIST_DIR}/key_translation.cc
  ${CMAKE_CURRENT_LIST_DIR}/win32_event.cc
  ${CMAKE_CURRENT_LIST_DIR}/win32_faults.cc
  ${CMAKE_CURRENT_LIST_DIR}/windows_file_system.cc
  ${CMAKE_CURRENT_LIST_DIR}/windows_platform.cc
  ${CMAKE_CURRENT_LIST_DIR}/windows_process.cc
  ${CMAKE_CURRENT_LIST_DIR}/windows_streams.cc
  ${CMAKE_CURRENT_LIST_DIR}/wide_names.cc
)
