# What `cmake --install` puts beside the two programs, and the Debian package
# of it all (`cpack -G DEB` in the build directory).
set(TARVELL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvell)
install(FILES docs/man/tarvell.1 docs/man/tarvdump.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB tarvell_guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES README.md ${tarvell_guides} DESTINATION ${TARVELL_DOC_DIR})
install(FILES contrib/door.cfg DESTINATION ${TARVELL_DOC_DIR}/examples)
install(FILES contrib/systemd/door.cfg contrib/systemd/DOOR32.SYS DESTINATION ${TARVELL_DOC_DIR}/examples/systemd)
# systemd looks here under /usr and /usr/local alike.
install(FILES contrib/systemd/tarvell.socket contrib/systemd/tarvell@.service DESTINATION lib/systemd/system)

set(CPACK_PACKAGE_NAME tarvell)
set(CPACK_PACKAGE_VENDOR "Tarvell")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door keeping a shared list of boards, and its exporter")
set(CPACK_PACKAGE_CONTACT "Tarvell maintainers <tarvell@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
