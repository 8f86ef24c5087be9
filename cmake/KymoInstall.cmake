# Install rules of the files that belong to no component: documentation, examples, the
# example bar, the licence, the changelog, the man page, the desktop and autostart entries and
# the systemd user units. (The components install their own binaries.)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${KYMO_INSTALL_DOCDIR})
# Debian looks for the licence under this name.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${KYMO_INSTALL_DOCDIR} RENAME copyright)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KYMO_INSTALL_DOCDIR}/examples)
# The pictures and pages the README links to.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${KYMO_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
# The example bar, from which a user's first bar file is made.
install(FILES ${PROJECT_SOURCE_DIR}/examples/desktop.bar DESTINATION ${KYMO_INSTALL_DATADIR})

# The man page, compressed as Debian's policy asks (gzip -n: no name or time stamp inside,
# so the package is the same from build to build).
set(KYMO_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/kymobar.1)
find_program(KYMO_GZIP gzip)
if(KYMO_GZIP)
    set(man_gz ${CMAKE_BINARY_DIR}/man/kymobar.1.gz)
    add_custom_command(OUTPUT ${man_gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${KYMO_GZIP} -9 -n -c ${KYMO_MAN_PAGE} > ${man_gz}
        DEPENDS ${KYMO_MAN_PAGE}
        COMMENT "Compressing the man page kymobar.1")
    add_custom_target(kymo_man ALL DEPENDS ${man_gz})
    install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    install(FILES ${KYMO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Starting with the session: the menu entry; an autostart entry for the user to copy into
# ~/.config/autostart (not into /etc/xdg/autostart, which would start the bar for everyone);
# systemd user units (systemctl --user enable --now kymobar, or kymobar-export).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kymobar.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kymobar-autostart.desktop
        DESTINATION ${KYMO_INSTALL_DATADIR}/autostart RENAME kymobar.desktop)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kymobar.service
              ${PROJECT_SOURCE_DIR}/packaging/kymobar-export.service
        DESTINATION lib/systemd/user)

# The changelog of the package, in Debian's form (a native package: changelog.gz), signed by
# the package's maintainer; gzip -n as for the man page.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
if(KYMO_GZIP)
    set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
    add_custom_command(OUTPUT ${changelog_gz}
        COMMAND ${KYMO_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${changelog_gz}
        DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
        COMMENT "Compressing the changelog")
    add_custom_target(kymo_changelog ALL DEPENDS ${changelog_gz})
    install(FILES ${changelog_gz} DESTINATION ${KYMO_INSTALL_DOCDIR})
else()
    install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog DESTINATION ${KYMO_INSTALL_DOCDIR})
endif()
