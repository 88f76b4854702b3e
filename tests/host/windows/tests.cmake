# The Windows host's tests, included by tests/CMakeLists.txt in a Windows
# build. Three programs, each one CTest test run under the emulator (Wine):
#   windows_host_tests          keys, names, the console on a fake, the
#                               key wait at an ending, events, standard
#                               input on a pipe, the platform's start
#   windows_file_system_tests   the file system on the real disk
#   windows_process_tests       standard streams and exit codes, through
#                               child processes of the test program itself
function(veldrask_windows_test name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(${name} PRIVATE veldrask_host GTest::gtest)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()

veldrask_windows_test(windows_host_tests
  ${CMAKE_CURRENT_LIST_DIR}/fake_console.cc
  ${CMAKE_CURRENT_LIST_DIR}/console_hold_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/console_terminal_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/control_events_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/drive_map_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/key_translation_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/platform_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/streams_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/wide_names_test.cc)
# The fakes of the host's interfaces: the console's endings run through the
# termination over them.
target_link_libraries(windows_host_tests PRIVATE veldrask_fakes GTest::gtest_main)

veldrask_windows_test(windows_file_system_tests ${CMAKE_CURRENT_LIST_DIR}/file_system_test.cc)
target_link_libraries(windows_file_system_tests PRIVATE GTest::gtest_main)

# Its own main(): the program is also the child process its tests start.
veldrask_windows_test(windows_process_tests ${CMAKE_CURRENT_LIST_DIR}/process_test.cc)
target_compile_definitions(windows_process_tests PRIVATE
  VELDRASK_TEST_PROGRAM="$<TARGET_FILE_NAME:windows_process_tests>")

# For looking at the host in a real console (docs/windows-notes.md).
add_executable(windows_console_probe ${PROJECT_SOURCE_DIR}/tools/windows/console_probe.cc)
target_link_libraries(windows_console_probe PRIVATE veldrask_host)
