# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix): the
# compilers of the posix thread model, so that std::thread and std::mutex are there, and
# windres for the program's resources. `make windows` passes this file for both the game and
# SDL2 (tools/windows/build-sdl2.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SPINDROPPER_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SPINDROPPER_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPINDROPPER_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${SPINDROPPER_MINGW}-windres)

# Libraries and headers of Windows from mingw-w64's own root and from the prefixes given (SDL2's,
# built from Debian's source); programs of the build machine from its own folders.
set(CMAKE_FIND_ROOT_PATH /usr/${SPINDROPPER_MINGW} ${SPINDROPPER_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
