# The installed layout (GNU folders under any prefix):
#   bin/kymobar
#   lib/kymo/                the platform libraries, private: off the system's library path,
#                            so that their OS/2 names clash with nothing
#   lib/kymo/plugins/        the widget modules and their help libraries
#   share/kymo/              the example bar
#   share/doc/kymo/          README, licence, example scripts
#   share/man/man1/          kymobar.1
# Installed binaries find the private libraries through RUNPATHs relative to $ORIGIN, so the
# tree works at any prefix and after a copy. The build tree keeps its absolute build RPATH.
include(GNUInstallDirs)

set(KYMO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kymo)
set(KYMO_INSTALL_PLUGINDIR ${KYMO_INSTALL_LIBDIR}/plugins)
set(KYMO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/kymo)
set(KYMO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/kymo)

# The platform libraries carry versioned SONAMEs (libpmwin.so.0 ...).
set(KYMO_SOVERSION ${PROJECT_VERSION_MAJOR})

# Absolute form of an install folder (relative ones are under the prefix), for relative paths.
function(kymo_full_install_dir out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

# kymo_relative_install_path(<out> <from-dir> <to-dir>): the path from one install folder to
# another ("." when they are the same), e.g. bin -> lib/kymo gives ../lib/kymo.
function(kymo_relative_install_path out from to)
    kymo_full_install_dir(from_full "${from}")
    kymo_full_install_dir(to_full "${to}")
    file(RELATIVE_PATH rel "${from_full}" "${to_full}")
    string(REGEX REPLACE "/$" "" rel "${rel}")
    if(rel STREQUAL "")
        set(rel ".")
    endif()
    set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# kymo_install_rpath(<target> <install-dir>): the installed <target>, placed in <install-dir>,
# finds the private libraries through $ORIGIN.
function(kymo_install_rpath target dir)
    kymo_relative_install_path(rel "${dir}" "${KYMO_INSTALL_LIBDIR}")
    if(rel STREQUAL ".")
        set(rpath "$ORIGIN")
    else()
        set(rpath "$ORIGIN/${rel}")
    endif()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
endfunction()
