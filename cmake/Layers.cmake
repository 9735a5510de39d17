# Each library exports only its own headers. kestrova_sources(TARGET FILES...) adds the files to the
# target and links each one's header (X.h beside X.cpp, or a header named outright) into
# build/include/TARGET/<path below src>, the target's one public include folder. A lower layer that
# includes a higher one's header therefore does not build: that header is in no folder it can see.
# Headers are included by their path below src ("kit/ui/Button.h"), never by a bare name, so the
# including file's own folder (which the compiler searches first) does not open a way around this.
#
# A configure leaves a link that is already right as it is and removes, at its end, only the links it
# did not make (a header deleted or moved), so a configure with nothing changed rebuilds nothing.
set(KESTROVA_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)
set_property(GLOBAL PROPERTY KESTROVA_INCLUDE_LINKS "")

function(kestrova_prune_include_links)
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${KESTROVA_INCLUDE_ROOT}/*)
  get_property(made GLOBAL PROPERTY KESTROVA_INCLUDE_LINKS)
  foreach(file IN LISTS present)
    if(IS_SYMLINK ${file} AND NOT file IN_LIST made)
      file(REMOVE ${file})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kestrova_prune_include_links)

function(kestrova_exports target)
  target_include_directories(${target} PUBLIC ${KESTROVA_INCLUDE_ROOT}/${target})
  file(MAKE_DIRECTORY ${KESTROVA_INCLUDE_ROOT}/${target})
endfunction()

function(kestrova_sources target)
  foreach(file IN LISTS ARGN)
    get_filename_component(path ${file} ABSOLUTE)
    target_sources(${target} PRIVATE ${path})
    string(REGEX REPLACE "\\.cpp$" ".h" header ${path})
    if(NOT EXISTS ${header} OR NOT header MATCHES "\\.h$")
      continue()
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${header})
    set(link ${KESTROVA_INCLUDE_ROOT}/${target}/${relative})
    get_filename_component(folder ${link} DIRECTORY)
    set_property(GLOBAL APPEND PROPERTY KESTROVA_INCLUDE_LINKS ${link})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(current STREQUAL header)
        continue()
      endif()
    endif()
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${link} SYMBOLIC)
  endforeach()
endfunction()
