# rustwing_module(NAME DIR DEPENDENCIES...): a static library of every .cpp below DIR.
#
# A module sees its own headers and those of the modules it depends on, nothing else: each
# module's headers are reached through a directory of its own in the build tree that holds only
# a link to DIR under its usual path (engine/core, game/race, ...), so `#include "game/..."` in
# an engine module, or a header of a module not among the dependencies, fails to compile.
function(rustwing_module name dir)
  file(RELATIVE_PATH top ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(headers ${CMAKE_BINARY_DIR}/module-headers/${name})
  file(MAKE_DIRECTORY ${headers}/${top})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${headers}/${top}/${dir} SYMBOLIC)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${headers})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    # A module of headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${headers})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
