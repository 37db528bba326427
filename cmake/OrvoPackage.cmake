# `make package` (cpack -G DEB): one Debian package with the three programs, stripped, its
# dependencies computed from the libraries they link.
set(ORVO_PACKAGE_MAINTAINER "Orvo Configure maintainers <maintainers@quillonworks.example>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvo-configure)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillon Works, Inc")
set(CPACK_PACKAGE_CONTACT "${ORVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for Orvo fuel-station consoles")
# Lines of at most 72 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
  "Orvo Configure keeps one file per fuel station, edits the whole
configuration of the station's Orvo console offline (products, tanks,
prices, pumps and hoses, receipt header, console setup, keypad codes,
blend ratios) and exchanges it with the console over a serial cable or
a Hayes modem. It also sets the console's passwords, date and time, and
writes a plain-text report.

The package holds the desktop program orvo-configure, the command-line
tool orvoconf and orvo-sim, a simulated console for training and
demonstrations.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillonworks.example/orvo-configure/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SVG icons and a Wayland session need Qt plugins the programs do not link.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE OFF)
# Directories the install creates get the usual modes, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
