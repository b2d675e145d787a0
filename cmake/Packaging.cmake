# The Debian packages: `cmake --build build --target package` packs, in one
# run, what `cmake --install` installs under /usr into two packages by install
# component: tainoslov (the window, component `window`) and tainoslov-cli (the
# command line, component `cli`), each with the dependencies that
# dpkg-shlibdeps finds in its binaries, so the command line pulls in Qt Core
# but no Qt Gui, Widgets or display libraries.
include(GNUInstallDirs)

set(TAINOSLOV_DEBIAN_REVISION 1)
# Debian wants the changelog compressed without a time stamp, so that two
# builds give the same bytes.
set(TAINOSLOV_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
    OUTPUT ${TAINOSLOV_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${TAINOSLOV_CHANGELOG}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
    VERBATIM)
add_custom_target(tainoslov_changelog ALL DEPENDS ${TAINOSLOV_CHANGELOG})
set(TAINOSLOV_PACKAGES tainoslov tainoslov-cli)
set(TAINOSLOV_PACKAGE_COMPONENTS window cli)
foreach(package component IN ZIP_LISTS TAINOSLOV_PACKAGES TAINOSLOV_PACKAGE_COMPONENTS)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${TAINOSLOV_CHANGELOG}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/${package}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
            COMPONENT ${component})
    # Each description's first line is the package's synopsis.
    string(TOUPPER ${component} component)
    set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package})
    file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/${package}.description description)
    string(STRIP "${description}" CPACK_DEBIAN_${component}_DESCRIPTION)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${TAINOSLOV_PACKAGE_COMPONENTS})
set(CPACK_PACKAGE_NAME tainoslov)
set(CPACK_PACKAGE_VERSION ${TAINOSLOV_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAINOSLOV_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "${TAINOSLOV_MAKER}")
set(CPACK_PACKAGE_CONTACT "${TAINOSLOV_MAKER} <${TAINOSLOV_EMAIL}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Loaded at run time, so invisible to dpkg-shlibdeps: the SVG plugins that draw
# the button pictures and the icon, and, less needed, the Wayland platform and
# the Russian texts of Qt's own dialogs.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS "tainoslov-cli")
# Directories the packages create get the modes Debian expects, whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Manual pages go into the packages compressed, whoever installs them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManualPages.cmake)

include(CPack)
