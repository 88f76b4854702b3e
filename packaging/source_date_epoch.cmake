# Sets the environment's SOURCE_DATE_EPOCH, the time that the packages give
# their entries, unless it is set already: the time of the last commit of the
# source folder `veldrask_source_dir`, or where that is no git checkout, the
# time of its top CMakeLists.txt. Included by the install step (whose strip
# dates a Windows program's header by it) and by packaging/reproducible.cmake.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  execute_process(COMMAND git -C "${veldrask_source_dir}" log -1 --format=%ct
                  OUTPUT_VARIABLE veldrask_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE veldrask_git_status)
  if(NOT veldrask_git_status EQUAL 0 OR NOT veldrask_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${veldrask_source_dir}/CMakeLists.txt" veldrask_epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${veldrask_epoch}")
endif()
