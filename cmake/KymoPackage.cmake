# The Debian package: `cpack -G DEB` in the build folder makes kymo_<version>_<arch>.deb from
# the install rules (so no test program or test library is in it). Its Depends are computed
# from the binaries by dpkg-shlibdeps (package dpkg-dev), which finds the private libraries
# through their $ORIGIN RUNPATHs inside the package; the font the text falls back to is named.

# A packager sets the maintainer at configure time (-DKYMO_PACKAGE_MAINTAINER="Name <address>");
# it also signs the changelog. The default is a placeholder that lintian calls bogus.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kymo)
set(CPACK_PACKAGE_VENDOR "The Kymo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KYMO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop bar of REXX-scripted scrolling graph widgets")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KYMO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary line above it and indents it for the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"kymobar is a small desktop bar that loads widget modules written against the
OS/2 Presentation Manager interfaces. Its module QUAVLET gives the widget
class REXX Kymo: each widget runs a REXX script of the user every few seconds
and shows the up to three values it hands back as a scrolling graph, with
text, colours, tooltip, background picture and a double-click script.

The bar runs on an X display or headless (virtual clock, PNG snapshots).
Example scripts for CPU, memory, network and load are included.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# Without the postinst and postrm scripts that CPack writes to run ldconfig for our private
# libraries (lib/kymo): see KymoDebNoLdconfig.cmake.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/KymoDebNoLdconfig.cmake)

include(CPack)
