# The Windows host's tests, for the build that folds them in:
#   include(tests/host/windows/tests.cmake)
# Three programs, each one CTest test run under the emulator (Wine):
#   windows_host_tests          keys, glyphs, the console on a fake, events
#   windows_file_system_tests   the file system on the real disk
#   windows_process_tests       standard streams and exit codes, through
#                               child processes of the test program itself
set(VELDRASK_WINDOWS_HOST_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fake_console.cc
  ${CMAKE_CURRENT_LIST_DIR}/console_terminal_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/control_events_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/cp437_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/key_translation_test.cc
)
set(VELDRASK_WINDOWS_FILE_SYSTEM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/file_system_test.cc
)
set(VELDRASK_WINDOWS_PROCESS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/process_test.cc
)
