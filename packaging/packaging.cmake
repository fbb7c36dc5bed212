# Installing and packaging: `cmake --install` puts the program in bin/ and its
# manual in share/man/man1/; `cpack -G DEB` builds a Debian package of exactly
# those two files and the copyright and changelog files Debian asks for.
include(GNUInstallDirs)

# Manual pages are installed compressed, as man expects them on Debian.
set(BRIMSTAVE_MANUAL ${CMAKE_BINARY_DIR}/brimstave.1.gz)
add_custom_command(OUTPUT ${BRIMSTAVE_MANUAL}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/doc/brimstave.1 > ${BRIMSTAVE_MANUAL}
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/brimstave.1 VERBATIM)
set(BRIMSTAVE_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${BRIMSTAVE_CHANGELOG}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${BRIMSTAVE_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(brimstave_manual ALL DEPENDS ${BRIMSTAVE_MANUAL} ${BRIMSTAVE_CHANGELOG})
add_dependencies(brimstave brimstave_manual)

# The program is installed stripped, as `cmake --install --strip` would install it:
# its debugging symbols are ten times the program itself.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)" COMPONENT program)
install(TARGETS brimstave RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${BRIMSTAVE_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
# Only the package carries Debian's own files; a plain install leaves them out.
install(FILES packaging/copyright ${BRIMSTAVE_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/brimstave COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME brimstave)
set(CPACK_PACKAGE_VERSION 3.52)
set(CPACK_PACKAGE_CONTACT "The Brimstave developers <brimstave@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-window file manager with DOS semantics for the terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Brimstave shows two directory windows side by side on an 80x25 text\nscreen and copies, moves, deletes, renames, views and protects files\nwith DOS semantics: drive letters, 8.3 names and DOS attributes.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the shared libraries the program links, not from a written list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
include(CPack)

add_test(NAME Packaging.ManualInstallAndDebianPackage
  COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/package_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(Packaging.ManualInstallAndDebianPackage PROPERTIES TIMEOUT 120)
