# packaging.cmake -- install rules (the binary and its manual page) and the
# Debian package built from them with CPack:
#   cmake --install BUILD --prefix PREFIX
#   cpack --config BUILD/CPackConfig.cmake -G DEB -B OUTDIR
include(GNUInstallDirs)

# Installing and packaging take the tree as it is built: `make install` and
# cpack do not rebuild every target (the tests among them) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

if(TARGET cadscribe)
  install(TARGETS cadscribe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The page carries the project version; the configured copy is the one that
# is installed and the one tests/test_manpage.sh checks.
set(CADSCRIBE_MANPAGE ${PROJECT_BINARY_DIR}/man/cadscribe.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/cadscribe.1.in ${CADSCRIBE_MANPAGE} @ONLY)
install(FILES ${CADSCRIBE_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CADSCRIBE_MAINTAINER "cadscribe maintainers <maintainers@cadscribe.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cadscribe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CADSCRIBE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AutoCAD DXF drawing to GEO geometry script translator")
set(CPACK_DEBIAN_PACKAGE_NAME cadscribe)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CADSCRIBE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The control file's Description: the summary above, then this text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "cadscribe reads the ENTITIES section of an ASCII DXF drawing and writes a
geometry script for a mesh generator: numbered points, straight lines and
circular arcs, with end points that lie within a tolerance of each other
merged into one point, optionally rotated and translated.")

# Dependencies are computed from the binary by dpkg-shlibdeps (package
# dpkg-dev): none for the statically linked binary. Without it, name what a
# g++ build links: nothing when linked statically, else the C library (with
# libm); the sanitizer build also loads the C++ library, the GCC runtime and
# the sanitizer runtimes (the others link the first two in).
find_program(CADSCRIBE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CADSCRIBE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(CADSCRIBE_STATIC_PIE AND NOT CADSCRIBE_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
  if(CADSCRIBE_SANITIZE) # g++ 12's runtimes
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libgcc-s1 (>= 3.0), libstdc++6 (>= 12), libasan8, libubsan1")
  endif()
endif()

include(CPack)
