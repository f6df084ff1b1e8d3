# spindropper_folder_library(NAME PUBLIC_DEPENDENCIES...): the library of one folder, made of
# every .cpp file in it. A folder whose sources are not written yet gives a header-only library.
function(spindropper_folder_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARGN} PRIVATE spindropper_warnings)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
