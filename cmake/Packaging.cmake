# The Debian package: `cmake --build build --target package` packs whatever
# `cmake --install` installs, under /usr, with the dependencies that
# dpkg-shlibdeps finds in the binaries.
include(GNUInstallDirs)

set(TAINOSLOV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tainoslov)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${TAINOSLOV_DOC_DIR})
# Debian wants the changelog compressed without a time stamp, so that two
# builds give the same bytes.
set(TAINOSLOV_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
    OUTPUT ${TAINOSLOV_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${TAINOSLOV_CHANGELOG}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
    VERBATIM)
add_custom_target(tainoslov_changelog ALL DEPENDS ${TAINOSLOV_CHANGELOG})
install(FILES ${TAINOSLOV_CHANGELOG} DESTINATION ${TAINOSLOV_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tainoslov)
set(CPACK_PACKAGE_VERSION ${TAINOSLOV_VERSION})
set(CPACK_PACKAGE_VENDOR "${TAINOSLOV_MAKER}")
set(CPACK_PACKAGE_CONTACT "${TAINOSLOV_MAKER} <${TAINOSLOV_EMAIL}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt and decrypt plain text with a key of your own")
# The summary is the synopsis; this is the long description below it.
file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/tainoslov)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so invisible to dpkg-shlibdeps: the SVG plugins that draw
# the button pictures and the icon, and, less needed, the Wayland platform and
# the Russian texts of Qt's own dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
# Directories the package creates get the modes Debian expects, whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Manual pages go into the package compressed, whoever installs them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManualPages.cmake)

include(CPack)
