# The Debian package (scripts/package.sh). CPack's DEB generator packs exactly what the install
# rules put in place, so the package and `cmake --install` share one description of the layout,
# and the version comes from project() alone.
#
# LUMBRA_PACKAGING adds what only a system-wide install has: the browsers' native messaging
# manifests under /etc and /usr/lib/mozilla, and the Debian documentation files. It needs
# CMAKE_INSTALL_PREFIX=/usr.
if(NOT LUMBRA_PACKAGING)
  return()
endif()
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "LUMBRA_PACKAGING needs CMAKE_INSTALL_PREFIX=/usr")
endif()

set(_deb ${PROJECT_SOURCE_DIR}/packaging/deb)
set(LUMBRA_PACKAGE_NAME lumbra)

# Debian's documentation files: the copyright notice and the changelog (gzip -n keeps the
# archive free of time stamps).
configure_file(${_deb}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
find_program(LUMBRA_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${LUMBRA_GZIP} -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_target(LumbraPackageChangelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${_deb}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${LUMBRA_PACKAGE_NAME})
install(FILES ${_deb}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${LUMBRA_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LUMBRA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The manifests have absolute destinations (/etc, /usr/lib/mozilla): stage through DESTDIR so
# that they land in the package, never in the building machine's own /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGE_CONTACT "Lumbra developers <lumbra@vell.jp>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checks CSV files for the Korin tax-filing service")
# CPack writes the summary as the synopsis and indents these lines; an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lumbra checks, on the user's own machine, the CSV files that Japanese
companies prepare for the online tax-filing service Korin (account-title
breakdown statements, corporation tax return schedules and financial
statements) and answers the service's web page through a browser extension.

The package holds the host program woken by Lumbra:// URLs, the native
messaging host of the browser extension (registered for Chromium, Google
Chrome and Firefox), the command-line checker quarvel-check, the conversion
and shared-container libraries with their headers and pkg-config files, and
the definition files of the forms.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The dependencies come from the binaries: dpkg-shlibdeps, with the package's own libraries
# looked up in its staging tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "usr/${CMAKE_INSTALL_LIBDIR}")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The desktop database (x-scheme-handler/lumbra) is rebuilt by desktop-file-utils' trigger on
# /usr/share/applications; xdg-open is what hands Lumbra:// URLs to the desktop entry.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium | firefox-esr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_deb}/conffiles ${_deb}/triggers)

include(CPack)
