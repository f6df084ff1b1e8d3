# cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... [-DCOMMIT=...] -P BuildVersion.cmake
# Writes the header with the program's version and the commit the build is made from, at every
# build, touching it only when the commit changed. The commit is git's short name of HEAD, with
# "-dirty" when the tree has changes not committed; COMMIT, when given, stands instead (a build
# from a source archive), and "unknown" when neither is known.
if(NOT COMMIT)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
      OUTPUT_VARIABLE COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(COMMIT "")
    endif()
  endif()
endif()
if(NOT COMMIT)
  set(COMMIT unknown)
endif()
file(WRITE ${OUTPUT}.new
  "#pragma once\n"
  "// Written by the build (cmake/BuildVersion.cmake): the version and the commit of this build.\n"
  "inline constexpr const char* kSpindropperVersion = \"${VERSION}\";\n"
  "inline constexpr const char* kSpindropperCommit = \"${COMMIT}\";\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
