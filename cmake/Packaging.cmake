# Installing like a desktop program, and the Debian package.
#   cmake --install build [--prefix /usr/local]    the program, its .desktop file and its icon
#   cd build && cpack -G DEB                         quorvex_<version>_<arch>.deb
include(GNUInstallDirs)

install(TARGETS quorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "Quorvex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bulk text replacement in files")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program that replaces text in many files at once: plain text in any common
encoding, DOCX, XLSX and PPTX documents, file names, with a preview of every occurrence,
a queue of replacements, a backup of the last run and a command line for scripts.")
set(CPACK_PACKAGE_CONTACT "Quorvex developers <quorvex@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# The libraries the program links and the platform plugins Qt needs to show a window.
# dpkg-shlibdeps reads them from the program itself, so the list cannot fall behind the links.
find_program(QUORVEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT QUORVEX_DPKG_SHLIBDEPS)
  message(STATUS "dpkg-shlibdeps (Debian package dpkg-dev) not found: cpack -G DEB will fail until it is installed")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
# Office documents through LibreOffice, the upload through lftp or a Windows client under wine.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice, lftp, wine")
include(CPack)
