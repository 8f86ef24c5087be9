# Client code of Wayland protocols, made by wayland-scanner in the build: the stable and
# unstable ones from wayland-protocols, the layer shell from its vendored file here (no Debian
# package ships it). kymo_wayland_protocols(TARGET XML...) makes a static library TARGET of the
# protocols' glue code whose include directory holds NAME-client-protocol.h for each.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(KYMO_WL_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT KYMO_WL_PROTOCOLS_DIR)
    message(FATAL_ERROR "wayland-protocols not found (pkg-config wayland-protocols)")
endif()

function(kymo_wayland_protocols target)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(MAKE_DIRECTORY ${dir})
    set(sources)
    foreach(xml ${ARGN})
        get_filename_component(name ${xml} NAME_WE)
        add_custom_command(
            OUTPUT ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c
            COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${dir}/${name}-client-protocol.h
            COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}-protocol.c
            DEPENDS ${xml}
            COMMENT "wayland-scanner ${name}")
        list(APPEND sources ${dir}/${name}-protocol.c ${dir}/${name}-client-protocol.h)
    endforeach()
    add_library(${target} STATIC ${sources})
    set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden
                          POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target} PUBLIC ${dir})
    pkg_check_modules(KYMO_WL_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
    target_link_libraries(${target} PUBLIC PkgConfig::KYMO_WL_CLIENT)
endfunction()
