# The Regina REXX interpreter that the bar runs: its own copy, built by tools/build-regina from
# Debian's source package with three fixes (third_party/regina/README.md), never the system's.
# Configuring builds it when it is missing or out of date (quick when it is not), copies
# libregina.so.3 and its RexxUtil libregutil.so into build/lib beside the platform libraries,
# and installs both into lib/kymo/. The sanitizer build uses the variant built with
# AddressSanitizer and without the interpreter's free lists.
#
# Sets REGINA_LIBRARY (the copy in build/lib, for target_link_libraries), REGINA_INCLUDE_DIR
# (rexxsaa.h, also on every target's include path as a system folder: after the -I folders, so
# that platform/include's wrapper <rexxsaa.h> still comes first and its #include_next lands here,
# and before /usr/include, where the system's copy may be) and KYMO_REGINA_RELEASE_LIBRARY
# (the release variant in its prefix, for programs built apart with another compiler's runtime).

set(KYMO_REGINA_ROOT ${PROJECT_SOURCE_DIR}/build-deps/regina CACHE PATH
    "Where tools/build-regina puts the private interpreter")
if(KYMO_SANITIZE)
    set(KYMO_REGINA_VARIANT asan)
else()
    set(KYMO_REGINA_VARIANT release)
endif()
set(variants ${KYMO_REGINA_VARIANT})
list(APPEND variants release)
list(REMOVE_DUPLICATES variants)

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KYMO_REGINA_ROOT=${KYMO_REGINA_ROOT}
            ${PROJECT_SOURCE_DIR}/tools/build-regina ${variants}
    RESULT_VARIABLE regina_result)
if(NOT regina_result EQUAL 0)
    message(FATAL_ERROR "tools/build-regina ${variants} failed (tools/setup installs what it needs)")
endif()

set(prefix ${KYMO_REGINA_ROOT}/${KYMO_REGINA_VARIANT})
# A changed patch, source sum or build script builds the interpreter again at the next build.
file(GLOB regina_patches ${PROJECT_SOURCE_DIR}/third_party/regina/patches/*.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tools/build-regina ${PROJECT_SOURCE_DIR}/third_party/regina/SHA256SUMS
    ${regina_patches} ${prefix}/stamp)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
foreach(lib libregina.so.3 libregutil.so)
    file(COPY_FILE ${prefix}/lib/${lib} ${CMAKE_BINARY_DIR}/lib/${lib} ONLY_IF_DIFFERENT)
endforeach()

set(REGINA_LIBRARY ${CMAKE_BINARY_DIR}/lib/libregina.so.3)
set(REGINA_INCLUDE_DIR ${prefix}/include)
set(KYMO_REGINA_RELEASE_LIBRARY ${KYMO_REGINA_ROOT}/release/lib/libregina.so.3)
include_directories(SYSTEM ${REGINA_INCLUDE_DIR})
message(STATUS "Regina: the private ${KYMO_REGINA_VARIANT} interpreter from ${prefix}")

# Installed beside the platform libraries; RexxUtil keeps the name that RxFuncAdd's module
# name 'regutil' becomes (libregutil.so). Regina's licence (LGPL), RexxUtil's (MPL) and the
# patches go with them.
# Shared libraries are not executables (0644, as Debian's policy asks); built apart from CMake's
# targets, they are stripped here when the install strips (cpack, cmake --install --strip).
install(FILES ${CMAKE_BINARY_DIR}/lib/libregina.so.3 ${CMAKE_BINARY_DIR}/lib/libregutil.so
        DESTINATION ${KYMO_INSTALL_LIBDIR})
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    foreach(lib libregina.so.3 libregutil.so)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KYMO_INSTALL_LIBDIR}/\${lib}\")
    endforeach()
endif()")
install(FILES ${PROJECT_SOURCE_DIR}/third_party/regina/README.md
              ${PROJECT_SOURCE_DIR}/third_party/regina/COPYING-LIB
              ${PROJECT_SOURCE_DIR}/third_party/regina/MPL-1.0.txt
              ${PROJECT_SOURCE_DIR}/third_party/regina/debian-copyright
              ${PROJECT_SOURCE_DIR}/third_party/regina/SHA256SUMS
        DESTINATION ${KYMO_INSTALL_DOCDIR}/regina)
install(FILES ${regina_patches} DESTINATION ${KYMO_INSTALL_DOCDIR}/regina/patches)
unset(prefix)
unset(variants)
