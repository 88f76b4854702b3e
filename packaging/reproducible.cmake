# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# makes each package again from its own contents, so that one commit gives
# the same bytes whenever and wherever it is built. Every entry gets the
# time SOURCE_DATE_EPOCH (packaging/source_date_epoch.cmake), root as its
# owner, mode 0755 if it is a folder or a program and 0644 otherwise;
# entries are sorted by name. The Debian package is made again by dpkg-deb, which also dates the
# ar members by SOURCE_DATE_EPOCH; the ZIP by packaging/reproducible_zip.py.
set(veldrask_source_dir "${CPACK_VELDRASK_SOURCE_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake")
set(epoch "$ENV{SOURCE_DATE_EPOCH}")

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    set(stage "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/reproducible")
    file(REMOVE_RECURSE "${stage}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${stage}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chmod -R u=rwX,go=rX "${stage}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND find "${stage}" -exec touch --no-dereference --date=@${epoch} {} +
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build "${stage}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${stage}")
  elseif(package MATCHES "\\.zip$")
    if(NOT CPACK_VELDRASK_PYTHON)
      message(FATAL_ERROR "python3 is needed to make ${package} reproducible (tools/install-deps.sh test installs it)")
    endif()
    execute_process(COMMAND "${CPACK_VELDRASK_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/reproducible_zip.py" "${package}"
                            "${epoch}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
