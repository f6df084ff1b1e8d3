# What `make install` (cmake --install, with PREFIX and DESTDIR) and `make package` (CPack, a
# Debian package) put where, in the install's own layout:
#   bin/spindropper                                   the game
#   share/spindropper/SPINDRP.DAT                     its data file, found from the program's folder
#   share/applications/ID.desktop                     the menu entry
#   share/icons/hicolor/NxN/apps/ID.png               the icons drawn from the data file's spiders
#   share/metainfo/ID.metainfo.xml                    what software centres show
#   share/man/man6/spindropper.6.gz                   the manual page
#   share/doc/spindropper/                            README, LICENSE, copyright, changelog
include(GNUInstallDirs)

set(SPINDROPPER_APP_ID "org.example.spindropper" CACHE STRING
  "Reverse-DNS name of the program for the desktop: menu entry, icons and metainfo")
set(SPINDROPPER_HOMEPAGE_URL "https://spindropper.example.org/" CACHE STRING
  "Home page named by the metainfo and the package")
set(SPINDROPPER_SCREENSHOT_URL "https://spindropper.example.org/images" CACHE STRING
  "Where the metainfo's screenshots, the README's title.png and play.png, are published")

set(dist ${CMAKE_BINARY_DIR}/dist)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/spindropper)
configure_file(${CMAKE_SOURCE_DIR}/dist/spindropper.desktop.in ${dist}/${SPINDROPPER_APP_ID}.desktop
  @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/spindropper.metainfo.xml.in
  ${dist}/${SPINDROPPER_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/copyright.in ${dist}/copyright @ONLY)

# The manual page, its options from the program's table of settings; compressed, as are the
# changelog, in the way Debian asks (gzip -9 without a name or a time in the header).
find_program(SPINDROPPER_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${dist}/spindropper.6 ${dist}/spindropper.6.gz
  COMMAND spindropper-man-page ${CMAKE_SOURCE_DIR}/dist/spindropper.6.in ${dist}/spindropper.6
    ${PROJECT_VERSION}
  COMMAND ${SPINDROPPER_GZIP} -9nf -k ${dist}/spindropper.6
  DEPENDS spindropper-man-page ${CMAKE_SOURCE_DIR}/dist/spindropper.6.in
  COMMENT "Writing the manual page" VERBATIM)
add_custom_command(
  OUTPUT ${dist}/changelog.gz
  COMMAND ${SPINDROPPER_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/dist/changelog > ${dist}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog VERBATIM)
add_custom_target(spindropper_install_files ALL
  DEPENDS ${dist}/spindropper.6.gz ${dist}/changelog.gz)

install(TARGETS spindropper RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/run/SPINDRP.DAT DESTINATION ${CMAKE_INSTALL_DATADIR}/spindropper)
install(FILES ${dist}/${SPINDROPPER_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/${SPINDROPPER_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_BINARY_DIR}/icons/spindropper-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${SPINDROPPER_APP_ID}.png)
endforeach()
install(FILES ${dist}/spindropper.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${dist}/copyright
  ${dist}/changelog.gz DESTINATION ${docdir})

# The Debian package: installed under /usr whatever CMAKE_INSTALL_PREFIX is (the program finds
# its data file from its own folder), the program in /usr/games, its dependencies worked out by
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spindropper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Spindropper developers")
set(CPACK_PACKAGE_CONTACT "The Spindropper developers <${SPINDROPPER_CONTACT_ADDRESS}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: shoot the spiders back up their threads")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Seventeen spiders hang on their threads across the top of the screen and
drop towards the floor at random; your cannon runs along the floor and fires
straight up, knocking them back up their threads. Eight spiders on the floor
and the game is over, and the time you survived goes into a table of the ten
best. A port of a DOS arcade game, played with the keyboard or a gamepad.

The code is under the GNU GPL, version 3 or later; the art and the data file
under Creative Commons Attribution-ShareAlike 4.0.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SPINDROPPER_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The world table's client opens libcurl only when the player names a server (a setting that is
# off by default), so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcurl4)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The program in /usr/games, as Debian keeps games (dist/debian-layout.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/dist/debian-layout.cmake)
include(CPack)
