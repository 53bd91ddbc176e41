# tw_add_library(NAME DIR [DEPS ...]): one library from every .cpp under DIR.
# Components register themselves with static registrars, which a static archive would
# drop when nothing names them. The libraries are therefore object libraries, and an
# executable lists every one it needs (tw_link_libraries) so all their objects link.
function(tw_add_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    if(NOT sources)
        # A subsystem with no sources yet still exists for those that name it.
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE tw_options ${ARG_DEPS})
        return()
    endif()
    add_library(${name} OBJECT ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC tw_options ${ARG_DEPS})
endfunction()

function(tw_link_whole target)
    target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()
