# The build for the browser and for Node.js, with Debian's Emscripten (emcmake cmake ...; see
# `make web`). The game, its tools and its tests compile as they are:
# - JavaScript exceptions (-fexceptions) everywhere: the program's ways out are exceptions, and
#   wasm exceptions do not go together with ASYNCIFY in this toolchain;
# - GoogleTest built from Debian's sources (/usr/src/googletest), without threads;
# - tools and tests run under Node.js (CMAKE_CROSSCOMPILING_EMULATOR) with the real file system
#   (NODERAWFS), so the data builder writes the same SPINDRP.DAT as natively and the golden runs
#   read it; the game's page (app/web) sets its own link options and marks itself
#   SPINDROPPER_IN_BROWSER.

set(SPINDROPPER_BENCHMARKS OFF CACHE BOOL "Build the benchmarks" FORCE)
set(SPINDROPPER_FUZZ OFF CACHE BOOL "Build the libFuzzer targets (needs clang)" FORCE)

add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(onNode "$<NOT:$<BOOL:$<TARGET_PROPERTY:SPINDROPPER_IN_BROWSER>>>")
add_link_options("$<${onNode}:-sNODERAWFS=1>" "$<${onNode}:-sEXIT_RUNTIME=1>"
  "$<${onNode}:-sALLOW_MEMORY_GROWTH=1>" "$<${onNode}:-sENVIRONMENT=node>")

# Links at -O1 and above run Emscripten's JavaScript tools, which look for their modules there.
if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its own CMake files name the targets GTest::gtest, GTest::gtest_main, GTest::gmock, as the
# installed package does.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# How a shell line starts one of the build's programs: through Node.js.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " SPINDROPPER_PROGRAM_LAUNCHER)
