# How the libraries of the game and of the emulated PC are made.
#
# Every file includes the others by their paths from the repository's root ("graphics/display.h").
# A library of one of the layered folders (the game's folders, platform/'s layers and its seam)
# puts its folder into an include folder of its own in the build tree, a link to the source
# folder, and makes it public: the library and whoever links it see its headers, nobody else does.
# So an include across the layers that the links do not allow does not compile. The folders above
# every layer, app/, tools/, bench/, fuzz/ and tests/, see the whole tree (include_directories in
# their CMakeLists.txt).

# spindropper_headers(TARGET FOLDER...): TARGET and whoever links it see the headers of these
# folders of the source tree, under their paths from the root.
function(spindropper_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    set(link ${root}/${folder})
    set(source ${CMAKE_SOURCE_DIR}/${folder})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} linked)
      if(NOT linked STREQUAL source)
        file(REMOVE ${link})
      endif()
    endif()
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${source} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# spindropper_library(NAME SOURCES file.cpp... [LINKS library...] [FOLDER folder]): the static
# library of one folder (FOLDER from the repository's root; the current folder by default) made
# of the listed sources, linking the libraries below it publicly and seeing its own headers.
function(spindropper_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_FOLDER)
    file(RELATIVE_PATH ARG_FOLDER ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE spindropper_warnings)
  spindropper_headers(${name} ${ARG_FOLDER})
endfunction()
