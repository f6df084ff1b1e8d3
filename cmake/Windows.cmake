# The build for 64-bit Windows, cross-built with mingw-w64 (cmake/WindowsToolchain.cmake; see
# `make windows`). The game, the headless runner and the tests compile as they are, with the
# Windows host's own parts in place of the POSIX ones:
# - the C and C++ run-times linked into each program (-static), so that the game's folder holds
#   only the program, SDL2.dll and the data file;
# - GoogleTest built from Debian's sources (/usr/src/googletest);
# - the tests run under Wine (CMAKE_CROSSCOMPILING_EMULATOR, tools/windows/wine.sh), listed when
#   CTest runs them rather than when they are built, so that the build itself never starts Wine;
# - the data file and the icons are the native build's (SPINDROPPER_NATIVE_BUILD), byte for byte.

set(SPINDROPPER_BENCHMARKS OFF CACHE BOOL "Build the benchmarks" FORCE)
set(SPINDROPPER_FUZZ OFF CACHE BOOL "Build the libFuzzer targets (needs clang)" FORCE)
set(SPINDROPPER_NATIVE_BUILD "" CACHE PATH
  "The native build whose data file and icons the Windows build takes")
if(NOT SPINDROPPER_NATIVE_BUILD)
  message(FATAL_ERROR "The Windows build takes the data file of a native build: "
    "-DSPINDROPPER_NATIVE_BUILD=FOLDER (make windows passes it)")
endif()

enable_language(RC)
add_link_options(-static)
# The stack guard's checks come from GCC's libssp, which the compiler links only when told.
if(NOT SPINDROPPER_SANITIZE)
  add_link_options(-fstack-protector-strong)
endif()
# Unicode Windows: the wide (W) forms of the system's calls are the ones that take any name.
# localtime_r and the other thread-safe POSIX functions that mingw-w64 provides.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# The header-only libraries of Debian's packages, CLI11, nlohmann's JSON and toml++ (toml++ used
# header-only, as the library Debian builds of it is Linux's), each through a folder of its own in
# the build tree that holds a link to its headers alone: all of /usr/include would bring Linux's C
# library with them.
function(spindropper_debian_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/debian-headers/${target})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: make windows installs its package")
  endif()
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK /usr/include/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${root})
endfunction()
spindropper_debian_headers(CLI11::CLI11 CLI)
spindropper_debian_headers(tomlplusplus::tomlplusplus toml++)
spindropper_debian_headers(nlohmann_json::nlohmann_json nlohmann)

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# The build's programs run under Wine, in the build's own prefix, with SDL2.dll found in SDL2's
# prefix, through a command of one word (CMake's test discovery takes the emulator's words as
# one).
find_package(SDL2 REQUIRED)
get_target_property(SPINDROPPER_SDL2_DLL SDL2::SDL2 IMPORTED_LOCATION_RELEASE)
if(NOT SPINDROPPER_SDL2_DLL)
  get_target_property(SPINDROPPER_SDL2_DLL SDL2::SDL2 IMPORTED_LOCATION)
endif()
get_filename_component(sdl2Folder ${SPINDROPPER_SDL2_DLL} DIRECTORY)
set(SPINDROPPER_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
file(WRITE ${CMAKE_BINARY_DIR}/wine-run
  "#!/bin/sh\nWINEPATH='Z:${sdl2Folder}' exec '${CMAKE_SOURCE_DIR}/tools/windows/wine.sh' "
  "'${SPINDROPPER_WINE_PREFIX}' \"$@\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/wine-run
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# How a shell line starts one of the build's programs: through Wine.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " SPINDROPPER_PROGRAM_LAUNCHER)
