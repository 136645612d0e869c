# "cpack -G DEB" in the build tree: one package with the four programs and
# everything "cmake --install" puts in place, under /usr.
set(CPACK_PACKAGE_NAME hvx5170util)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quarnex)
set(CPACK_PACKAGE_CONTACT "hvx5170util developers <hvx5170util@quarnex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service utility for HVX-5170B satellite-receiver modules")
set(CPACK_PACKAGE_DESCRIPTION
"Reads the properties, receiver settings, status, statistics and satellite
information of an HVX-5170B DVB-S/S2/S2X receiver module (and of its HVX-5130
and HVX-5150 siblings) over an RS-232 line, changes and stores its settings,
and uploads new firmware.
.
The package holds the dialog program hvx5170util, the command-line tool
hvx5170ctl, the Prometheus exporter hvx5170-exporter with its systemd
service, and hvx5170-sim, an imitation of the module on a pseudo-terminal
for trying the tools without one.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library packages come from what the programs link, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# hvx5170ctl opens Nettle itself (tools/ctl), which dpkg-shlibdeps cannot see:
# its package is the one that holds the file of that soname here. CPack adds
# what dpkg-shlibdeps finds after it.
execute_process(COMMAND dpkg-query --search ${HVX_NETTLE_FILE} OUTPUT_VARIABLE nettle_owner
                RESULT_VARIABLE nettle_query OUTPUT_STRIP_TRAILING_WHITESPACE)
if(nettle_query EQUAL 0 AND nettle_owner MATCHES "^([^:, ]+)")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${CMAKE_MATCH_1})
else()
  message(WARNING "no Debian package holds ${HVX_NETTLE_FILE}: a package built here will not name Nettle")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The exporter's /etc/default file is the administrator's once installed.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
include(CPack)
