# The Debian package, built from the same install as `cmake --install`:
#   cmake --build build --target package   ->  build/perchlight_<version>_<arch>.deb
# Its runtime dependencies are read from the installed programs and library
# (dpkg-shlibdeps), so they follow what the build links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME perchlight)
set(CPACK_PACKAGE_VENDOR "Perchlight")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small floating panel in a corner of the screen")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Perchlight developers <support@perchlight.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps must not look for the app's own private libraries among the
# system's: the program loads its library by path, and that library and the
# desktop calendars' module find the shared calendar code beside them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src)
# A session bus serves single instance, notifications, the tray and MPRIS.
# (Qt's X11 platform plugin ships in libqt6gui6, which the library links.)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session | dbus-x11")
set(CPACK_PACKAGE_DESCRIPTION "Perchlight keeps a small floating panel in a bottom corner of one display, \
showing one card at a time: now playing, Pomodoro, timer, reminders, calendar, system statistics, \
AI command-line usage and coding agents.")
include(CPack)
