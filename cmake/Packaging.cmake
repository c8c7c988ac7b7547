# What `cmake --install` puts beside the two programs, and the Debian package
# of it all (`cpack -G DEB` in the build directory).
set(TARVELL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvell)

# Manual pages are installed compressed, as man reads them; gzip -n leaves
# the time and name out, so the same page gives the same bytes.
set(man_pages "")
foreach(page tarvell.1 tarvdump.1)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
                     COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${compressed}
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page} VERBATIM)
  list(APPEND man_pages ${compressed})
endforeach()
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/contrib/debian/changelog > ${changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/contrib/debian/changelog VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${man_pages} ${changelog})

install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB tarvell_guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES README.md ${tarvell_guides} DESTINATION ${TARVELL_DOC_DIR})
install(FILES contrib/debian/copyright ${changelog} DESTINATION ${TARVELL_DOC_DIR})
install(FILES contrib/door.cfg DESTINATION ${TARVELL_DOC_DIR}/examples)
install(FILES contrib/systemd/door.cfg contrib/systemd/DOOR32.SYS DESTINATION ${TARVELL_DOC_DIR}/examples/systemd)
# systemd looks here under /usr and /usr/local alike.
install(FILES contrib/systemd/tarvell.socket contrib/systemd/tarvell@.service contrib/systemd/tarvell-check.service
              contrib/systemd/tarvell-check.timer DESTINATION lib/systemd/system)
install(FILES contrib/systemd/tarvell.sysusers DESTINATION lib/sysusers.d RENAME tarvell.conf)
install(FILES contrib/systemd/tarvell.tmpfiles DESTINATION lib/tmpfiles.d RENAME tarvell.conf)

set(CPACK_PACKAGE_NAME tarvell)
set(CPACK_PACKAGE_VENDOR "Tarvell")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door keeping a shared list of boards, and its exporter")
# The summary is the first line of the description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvell is a door for bulletin-board systems on Linux: callers reaching the
board by modem or telnet keep a shared list of other boards in it. They list
and search the boards, add new ones and change the entries they added; the
sysop changes and deletes any entry, and may watch every running node.
.
Tarvdump exports the list as ASCII, ANSI and Maximus display files. The
package also holds systemd units that run the door as a telnet service of its
own, without a board.")
set(CPACK_PACKAGE_CONTACT "Tarvell maintainers <tarvell@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's programs are stripped; the build tree keeps their debug information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/contrib/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
