# Installation under the prefix and the Debian package.
include(GNUInstallDirs)

set(QUILLON_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quillon)

install(TARGETS vlx vlx-fulltext RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quillon)
  install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Generated data: the help file and the demo book, when the build makes them.
install(FILES ${PROJECT_BINARY_DIR}/VELRD.hlp ${PROJECT_BINARY_DIR}/demo.vlx
  DESTINATION ${QUILLON_DATA_DIR} OPTIONAL)

install(FILES docs/man/quillon.1 docs/man/vlx.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The documents the manual pages point to.
install(FILES docs/book-source.md docs/book-format.md docs/help-source.md docs/importing.md
  docs/script-mode.md docs/dict-server.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillon)

# vlx serve under systemd: the service, its socket and its settings.
configure_file(resources/systemd/vlx-serve.service.in
  ${PROJECT_BINARY_DIR}/vlx-serve.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vlx-serve.service resources/systemd/vlx-serve.socket
  DESTINATION lib/systemd/system)
install(FILES resources/systemd/serve.conf
  DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/quillon)

install(FILES resources/desktop/quillon.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/desktop/quillon-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME quillon.xml)
install(FILES resources/icons/quillon.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES resources/icons/quillon-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME quillon.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "Quillon Developers")
set(CPACK_PACKAGE_CONTACT "Quillon Developers <dev@quillon.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop reader for electronic dictionaries")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries found by dpkg-shlibdeps are added to these. Qt loads its
# window-system plugin at run time, so no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
