# make windows-package: what a Windows player downloads, in BUILD:
#   spindropper-VERSION-win64.zip        the folder Spindropper/ to unpack anywhere and play from:
#                                        spindropper.exe (stripped), SDL2.dll, SPINDRP.DAT,
#                                        README.md, LICENSE and licences/ (SDL2's, and those of
#                                        the C and C++ run-times linked into the program)
#   spindropper-VERSION-win64-setup.exe  the same files installed for the player alone, with a
#                                        Start menu entry and an uninstaller (dist/windows/
#                                        installer.nsi, Debian's NSIS)
# Both are made from the one folder BUILD/package/Spindropper.

find_program(SPINDROPPER_MAKENSIS makensis REQUIRED)
find_program(SPINDROPPER_WINDOWS_STRIP ${SPINDROPPER_MINGW}-strip REQUIRED)

set(stage ${CMAKE_BINARY_DIR}/package/Spindropper)
set(packageName spindropper-${PROJECT_VERSION}-win64)
set(SPINDROPPER_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${packageName}.zip)
set(SPINDROPPER_WINDOWS_INSTALLER ${CMAKE_BINARY_DIR}/${packageName}-setup.exe)
get_filename_component(sdl2Prefix ${sdl2Folder} DIRECTORY)

add_custom_command(
  OUTPUT ${SPINDROPPER_WINDOWS_ZIP} ${SPINDROPPER_WINDOWS_INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/licences
  COMMAND ${SPINDROPPER_WINDOWS_STRIP} -o ${stage}/spindropper.exe $<TARGET_FILE:spindropper>
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:SDL2::SDL2> ${CMAKE_BINARY_DIR}/run/SPINDRP.DAT
    ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${sdl2Prefix}/SDL2-LICENSE.txt ${stage}/licences/SDL2.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/gcc-mingw-w64-base/copyright
    ${stage}/licences/GCC-run-time.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/mingw-w64-common/copyright
    ${stage}/licences/mingw-w64-run-time.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/icons/spindropper.ico
    ${CMAKE_BINARY_DIR}/package
  COMMAND ${CMAKE_COMMAND} -E rm -f ${SPINDROPPER_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
    ${CMAKE_COMMAND} -E tar cf ${SPINDROPPER_WINDOWS_ZIP} --format=zip Spindropper
  COMMAND ${SPINDROPPER_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage}
    -DOUTFILE=${SPINDROPPER_WINDOWS_INSTALLER} ${CMAKE_SOURCE_DIR}/dist/windows/installer.nsi
  DEPENDS spindropper ${CMAKE_BINARY_DIR}/run/SPINDRP.DAT ${CMAKE_BINARY_DIR}/icons/spindropper.ico
    ${CMAKE_SOURCE_DIR}/dist/windows/installer.nsi ${CMAKE_SOURCE_DIR}/README.md
    ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Packing ${packageName}.zip and ${packageName}-setup.exe"
  VERBATIM)
add_custom_target(spindropper_windows_package
  DEPENDS ${SPINDROPPER_WINDOWS_ZIP} ${SPINDROPPER_WINDOWS_INSTALLER})
