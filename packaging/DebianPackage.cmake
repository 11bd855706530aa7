# Installation in the standard places and the Debian package.
#   cmake --install build --prefix /usr/local     the programs, the demo, the desktop entry, the icon,
#                                                 the manual pages, quorvanectl's bash completion,
#                                                 the systemd user units of quorvanectl serve
#   cpack --config build/CPackConfig.cmake         build/quorvane_<version>_<arch>.deb
include(GNUInstallDirs)

install(PROGRAMS quorvane-demo DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES quorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/about/icons/quorvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
install(FILES ${PROJECT_SOURCE_DIR}/about/icons/quorvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES quorvanectl.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quorvanectl)

# The systemd user units of quorvanectl serve, for the settings' port and for port N
# (quorvane-serve@N), in lib/systemd/user, where systemd looks under /usr and /usr/local alike.
# Each names quorvanectl where the installation puts it, so the unit is written at install time.
foreach(unit quorvane-serve.service quorvane-serve@.service)
    set(unit_file ${CMAKE_CURRENT_BINARY_DIR}/systemd/${unit})
    install(CODE "
        set(QUORVANECTL \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvanectl\")
        configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/${unit}.in\" \"${unit_file}\" @ONLY)
        file(INSTALL \"${unit_file}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")")
endforeach()

# The package's copyright file and changelog, where Debian looks for them. The program comes with
# no licence: the copyright file says so. A package whose version has no Debian revision is a
# native one, whose changelog is changelog.gz; its date is that of the configuration, or
# SOURCE_DATE_EPOCH where that is set.
set(QUORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorvane)
install(FILES copyright DESTINATION ${QUORVANE_DOC_DIR})
string(TIMESTAMP QUORVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR Sandvale)
set(CPACK_PACKAGE_CONTACT "Sandvale <quorvane@sandvale.invalid>")
configure_file(changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nkf ${CMAKE_CURRENT_BINARY_DIR}/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
    VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${QUORVANE_DOC_DIR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "operator's desk for up to sixteen planetarium projectors on one RS-232 line")
set(CPACK_PACKAGE_DESCRIPTION [[
Quorvane drives up to sixteen Barco 708 projectors, each at its own address,
on one serial line: remote-control keys, beam and on-screen text, brightness,
contrast and colour setup, the data blocks of sources 3 and 93 as text files,
backup and restore of every projector, and the Digistar 3.1 and 2.32 block
sets in one click or unattended (quorvane /V3).
quorvanectl drives the same line from scripts and scheduled tasks.
quorvane-sim simulates an installation on a pseudo-terminal; quorvane-demo
runs the program on six simulated projectors.]])
# All four parts of the version, as the program reports it.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the window system plugins of Qt.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
