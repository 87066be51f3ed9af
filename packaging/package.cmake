# The Debian package: `cpack -G DEB` in the build directory of the package preset. Its dependencies are
# found by dpkg-shlibdeps from the program and its modules, and the font named below.
set(CPACK_PACKAGE_NAME ira60)
set(CPACK_PACKAGE_VENDOR "ira60 team")
set(CPACK_PACKAGE_CONTACT "ira60 team <ira60@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "retirement account calculator for the text terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ira60 projects the value of a retirement account at age 60, with a deposit
on the first day of every year and interest compounded monthly. It runs on
an 80 x 25 screen in the terminal, prints a yearly report to a file, a
printer device or the print spooler, and computes totals and reports for
scripts from its command line.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font PDF documents are drawn in; found by its path, so no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
