# source_archive(<var> URL <url> SHA256 <hash>): downloads a library's source
# release once, checks it against its pinned hash, unpacks it in the build
# tree and sets <var> to the folder it holds. Nothing of it is kept in the
# repository, and nothing is kept at all of an archive that is not the one
# pinned.
function(source_archive var)
  cmake_parse_arguments(A "" "URL;SHA256" "" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/_sources/${A_SHA256})
  if(NOT EXISTS ${root}/.unpacked)
    file(REMOVE_RECURSE ${root})
    get_filename_component(name ${A_URL} NAME)
    set(archive ${root}/${name})
    # The hash is compared here: file(DOWNLOAD)'s own check goes on past a
    # mismatch.
    file(DOWNLOAD ${A_URL} ${archive} STATUS status)
    list(GET status 0 code)
    set(hash "")
    if(code EQUAL 0)
      file(SHA256 ${archive} hash)
    endif()
    if(NOT hash STREQUAL A_SHA256)
      file(REMOVE_RECURSE ${root})
      message(FATAL_ERROR "deps: cannot fetch ${A_URL} as pinned "
        "(status ${status}; SHA-256 '${hash}', pinned ${A_SHA256})")
    endif()
    file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${root}/src)
    file(WRITE ${root}/.unpacked "")
  endif()
  file(GLOB top LIST_DIRECTORIES true ${root}/src/*)
  set(${var} ${top} PARENT_SCOPE)
endfunction()
