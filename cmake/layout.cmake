# Where the program's code lies, for its batch runs (ELF builds linked by
# GNU ld).
#
# When a page of a file's mapping is read in, the kernel maps with it every
# cached page of the aligned 64 KiB window around it, clipped to the
# mapping. Code that a batch run executes, spread among the code it never
# executes (the terminal's drawing and keys, the editor's rarer paths, the
# error reports), thus made nearly all of the program's code resident.
#
# Here each function gets a section of its own, and the sections that
# cmake/batch-link-order.txt lists (tools/make-link-order.py makes it) go
# first in .text, right after the start-up code and the calls into the C
# library (.init, .plt), followed by the code that runs at the exit (.fini,
# whose _fini the dynamic section names). The code segment is aligned to
# 64 KiB, which the kernel honours in choosing the program's load address,
# so that the code a batch run executes covers the same two windows
# wherever the program is loaded.
#
# The order is given in the linker's own default script, which GNU ld
# prints for the program's link options, with the list put at the head of
# its .text: the program keeps one .text, as debuggers and valgrind expect.
# A line of the list that matches no section does nothing; a section that
# the list misses stays with the rest of the code, where a run that
# executes it maps its window: a stale list costs memory, never
# correctness. A line that is not an input section's pattern is skipped
# with a warning, and a linker that prints no default script (lld, gold)
# or does not take the result links the program as it comes.

option(VELDRASK_LAYOUT "Place the code that a batch run executes together (GNU ld)" ON)
if(WIN32 OR NOT VELDRASK_LAYOUT OR NOT TARGET veldrask)
  return()
endif()

set(layout_list ${PROJECT_SOURCE_DIR}/cmake/batch-link-order.txt)
set(layout_folder ${PROJECT_BINARY_DIR}/layout)
set(layout_script ${layout_folder}/veldrask.ld)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layout_list})

file(STRINGS ${layout_list} layout_lines)
set(layout_entries "")
set(layout_count 0)
foreach(line IN LISTS layout_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  # A file pattern (an object file, or an archive and its member), then one
  # section name: nothing a mangled name does not hold, so nothing the
  # script could read as anything else.
  if(NOT line MATCHES "^[*]([A-Za-z0-9_.+-]+(:[A-Za-z0-9_.+-]+)?)?[(][.][A-Za-z0-9_.$]+[)]$")
    message(WARNING "cmake/batch-link-order.txt: skipped \"${line}\", which is not an input section's pattern")
    continue()
  endif()
  string(APPEND layout_entries "    ${line}\n")
  math(EXPR layout_count "${layout_count} + 1")
endforeach()
if(layout_count EQUAL 0)
  message(STATUS "Batch code layout: off (cmake/batch-link-order.txt lists no section)")
  return()
endif()

# The options of the program's link, which choose among the linker's
# default scripts (position-independent or not, bound at the start or
# lazily, read-only relocations or not): the compiler's and linker's flags
# of the configuration and the program's own link options. A script for
# other options would not fit the program's link.
set(layout_flags "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
if(CMAKE_BUILD_TYPE)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  string(APPEND layout_flags " ${CMAKE_CXX_FLAGS_${config}} ${CMAKE_EXE_LINKER_FLAGS_${config}}")
endif()
separate_arguments(layout_query NATIVE_COMMAND "${layout_flags}")
# A cross build's target and system root, as CMake gives them to the link.
if(CMAKE_CXX_COMPILER_TARGET AND CMAKE_CXX_COMPILE_OPTIONS_TARGET)
  separate_arguments(option NATIVE_COMMAND "${CMAKE_CXX_COMPILE_OPTIONS_TARGET}${CMAKE_CXX_COMPILER_TARGET}")
  list(APPEND layout_query ${option})
endif()
if(CMAKE_SYSROOT AND CMAKE_SYSROOT_FLAG)
  list(APPEND layout_query "${CMAKE_SYSROOT_FLAG}${CMAKE_SYSROOT}")
endif()
get_target_property(program_options veldrask LINK_OPTIONS)
get_target_property(common_options veldrask_options INTERFACE_LINK_OPTIONS)
foreach(option IN LISTS program_options common_options)
  if(option MATCHES "-NOTFOUND$" OR option MATCHES "[$]<")
    continue()
  endif()
  if(option MATCHES "^LINKER:(.*)$")
    set(option "-Wl,${CMAKE_MATCH_1}")
  elseif(option MATCHES "^SHELL:(.*)$")
    separate_arguments(option NATIVE_COMMAND "${CMAKE_MATCH_1}")
  endif()
  list(APPEND layout_query ${option})
endforeach()

file(MAKE_DIRECTORY ${layout_folder})
file(WRITE ${layout_folder}/probe.cc "int main() { return 0; }\n")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${layout_query} probe.cc -o probe -Wl,--verbose
                WORKING_DIRECTORY ${layout_folder}
                RESULT_VARIABLE status OUTPUT_VARIABLE verbose ERROR_QUIET)
set(default_script "")
if(status EQUAL 0 AND verbose MATCHES "\n=+\n(.*)\n=+\n")
  set(default_script "${CMAKE_MATCH_1}")
endif()
set(text_start "\n  \\.text[ \t]*:[ \t]*\n  {[ \t]*\n")
if(NOT default_script MATCHES "${text_start}")
  message(STATUS "Batch code layout: off (the linker prints no default script with a .text to put the list in)")
  return()
endif()
string(REGEX REPLACE "${text_start}" "\n  .text           :\n  {\n${layout_entries}    KEEP (*(SORT_NONE(.fini)))\n"
                     script "${default_script}")
# The code segment starts with .init: aligned to 64 KiB, it gives the
# segment that alignment (p_align), which the kernel then gives the
# program's load address. Only the segments' own page alignment applies to
# the others, so that the file gets no more than one stretch of padding.
set(init_start "\n  \\.init[ \t]*:[ \t]*\n")
if(script MATCHES "${init_start}")
  string(REGEX REPLACE "${init_start}" "\n  .init           : ALIGN(0x10000)\n" script "${script}")
else()
  message(STATUS "Batch code layout: the linker's default script has no .init to align")
endif()
file(WRITE ${layout_script}.new "/* GNU ld's default script for the program's link, with the code sections\n"
                                "   of cmake/batch-link-order.txt first in .text (cmake/layout.cmake). */\n"
                                "${script}\n")
# Rewritten only when it changes, so that a configure step alone relinks
# nothing.
file(COPY_FILE ${layout_script}.new ${layout_script} ONLY_IF_DIFFERENT)
file(REMOVE ${layout_script}.new)

# The probe writes a map of its own, beside it: the program's map is what
# tools/make-link-order.py reads.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${layout_query} -Wl,-T,${layout_script} -Wl,-Map=probe.map probe.cc -o probe
                WORKING_DIRECTORY ${layout_folder}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message(STATUS "Batch code layout: off (the linker does not take ${layout_script})")
  return()
endif()
message(STATUS "Batch code layout: on (${layout_count} sections of cmake/batch-link-order.txt)")
set(layout_options "LINKER:-T,${layout_script}" "LINKER:-Map=${PROJECT_BINARY_DIR}/veldrask.map")

foreach(target veldrask veldrask_core veldrask_host)
  target_compile_options(${target} PRIVATE -ffunction-sections)
endforeach()
target_link_options(veldrask PRIVATE ${layout_options})
set_property(TARGET veldrask APPEND PROPERTY LINK_DEPENDS ${layout_script})
