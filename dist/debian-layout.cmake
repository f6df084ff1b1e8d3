# Run by CPack once the install is staged, before the Debian package is made of it: Debian keeps a
# game's program in /usr/games, so it moves there. The program finds its data file from its own
# folder (../share/spindropper), which is the same from /usr/games as from /usr/bin.
file(GLOB staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${staged})
  if(EXISTS ${root}/usr/bin/spindropper)
    file(MAKE_DIRECTORY ${root}/usr/games)
    file(RENAME ${root}/usr/bin/spindropper ${root}/usr/games/spindropper)
    file(REMOVE_RECURSE ${root}/usr/bin)
  endif()
endforeach()
