# Each library exports only its own headers. kestrova_sources(TARGET FILES...) adds the files to the
# target and links each one's header (X.h beside X.cpp, or a header named outright) into
# build/include/TARGET/<path below src>, the target's one public include folder. A lower layer that
# includes a higher one's header therefore does not build: that header is in no folder it can see.
# Headers are included by their path below src ("kit/ui/Button.h"), never by a bare name, so the
# including file's own folder (which the compiler searches first) does not open a way around this.
set(KESTROVA_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)
file(REMOVE_RECURSE ${KESTROVA_INCLUDE_ROOT})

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
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${link} SYMBOLIC)
  endforeach()
endfunction()
