# cmake -D WORK=<empty folder> -P source_archive_test.cmake: source_archive()
# over a file:// URL unpacks an archive whose hash is the pinned one, once,
# and stops configuring, keeping nothing, when the hash differs.
include(${CMAKE_CURRENT_LIST_DIR}/SourceArchive.cmake)

function(expect)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "source_archive: expected ${ARGN}")
  endif()
endfunction()

if(DEFINED PINNED)  # the child run below, with a wrong pin
  set(CMAKE_BINARY_DIR ${WORK}/wrong)
  source_archive(folder URL file://${WORK}/lib-1.0.tar.gz SHA256 ${PINNED})
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/lib-1.0/lib.c "int lib(void) { return 1; }\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf lib-1.0.tar.gz lib-1.0 WORKING_DIRECTORY ${WORK})
file(SHA256 ${WORK}/lib-1.0.tar.gz hash)

set(CMAKE_BINARY_DIR ${WORK}/build)
source_archive(folder URL file://${WORK}/lib-1.0.tar.gz SHA256 ${hash})
expect(EXISTS ${folder}/lib.c)
expect(folder MATCHES "/lib-1.0$")
# Unpacked once: a second configure neither fetches nor unpacks again.
file(REMOVE ${WORK}/lib-1.0.tar.gz ${folder}/lib.c)
source_archive(again URL file://${WORK}/lib-1.0.tar.gz SHA256 ${hash})
expect(again STREQUAL folder)
expect(NOT EXISTS ${folder}/lib.c)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf lib-1.0.tar.gz lib-1.0 WORKING_DIRECTORY ${WORK})
string(REPEAT 0 64 wrong)
execute_process(
  COMMAND ${CMAKE_COMMAND} -D WORK=${WORK} -D PINNED=${wrong} -P ${CMAKE_CURRENT_LIST_FILE}
  RESULT_VARIABLE status ERROR_VARIABLE error)
expect(NOT status EQUAL 0)
expect(error MATCHES "cannot fetch")
expect(NOT EXISTS ${WORK}/wrong/_sources/${wrong})
message(STATUS "source_archive: all expectations met")
