# GoogleTest and GoogleMock built from the sources that Debian's googletest
# package installs, for a build (a cross build) that cannot use the host's
# prebuilt libraries. Gives the usual targets GTest::gtest, GTest::gtest_main,
# GTest::gmock and GTest::gmock_main, and sets VELDRASK_GOOGLETEST_FOUND;
# without the sources it only sets that to FALSE.
#
# VELDRASK_GOOGLETEST_SOURCE_DIR says where the sources are.
set(VELDRASK_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's source tree")

if(TARGET GTest::gtest)
  set(VELDRASK_GOOGLETEST_FOUND TRUE)
elseif(NOT EXISTS ${VELDRASK_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  set(VELDRASK_GOOGLETEST_FOUND FALSE)
else()
  set(VELDRASK_GOOGLETEST_FOUND TRUE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # The project's own warning flags do not reach GoogleTest's targets.
  add_subdirectory(${VELDRASK_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest 1.11 and later name them so itself.
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
endif()
