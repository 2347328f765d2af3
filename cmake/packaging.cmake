# packaging.cmake -- install rules (the binary and its manual page) and the
# Debian package built with CPack (the binary, its manual page, copyright
# file and changelog):
#   cmake --install BUILD --prefix PREFIX
#   cpack --config BUILD/CPackConfig.cmake -G DEB -B OUTDIR
include(GNUInstallDirs)

# Installing and packaging take the tree as it is built: `make install` and
# cpack do not rebuild every target (the tests among them) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Two sets of files, as install components:
#   program  what `cmake --install` installs: the program as built (linked
#            statically where it can be) and the manual page;
#   deb      what the Debian package holds, laid out as Debian policy asks:
#            the program linked against the shared libraries (Debian does
#            not ship static programs: a fix to the C library must reach
#            every program), stripped by cpack; the manual page compressed;
#            the copyright file and the changelog in /usr/share/doc.
# The deb component is installed only by cpack (CPACK_INSTALL_CMAKE_PROJECTS).
if(TARGET cadscribe)
  install(TARGETS cadscribe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

  # cadscribe_deb: the same sources and libraries as cadscribe, none of its
  # link options, written as deb/cadscribe.
  get_target_property(cadscribe_sources cadscribe SOURCES)
  get_target_property(cadscribe_source_dir cadscribe SOURCE_DIR)
  get_target_property(cadscribe_libraries cadscribe LINK_LIBRARIES)
  set(cadscribe_deb_sources "")
  foreach(src ${cadscribe_sources})
    if(IS_ABSOLUTE ${src})
      list(APPEND cadscribe_deb_sources ${src})
    else()
      list(APPEND cadscribe_deb_sources ${cadscribe_source_dir}/${src})
    endif()
  endforeach()
  add_executable(cadscribe_deb ${cadscribe_deb_sources})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(value cadscribe ${property})
    if(value)
      set_property(TARGET cadscribe_deb PROPERTY ${property} ${value})
    endif()
  endforeach()
  target_link_libraries(cadscribe_deb PRIVATE ${cadscribe_libraries})
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
    # Debian's hardening: relocations resolved at start, then read-only.
    target_link_options(cadscribe_deb PRIVATE -Wl,-z,relro -Wl,-z,now)
  endif()
  set_target_properties(cadscribe_deb PROPERTIES OUTPUT_NAME cadscribe
                        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/deb)
  install(TARGETS cadscribe_deb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT deb EXCLUDE_FROM_ALL)
endif()

# The page carries the project version; the configured copy is the one that
# is installed and the one tests/test_manpage.sh checks.
set(CADSCRIBE_MANPAGE ${PROJECT_BINARY_DIR}/man/cadscribe.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/cadscribe.1.in ${CADSCRIBE_MANPAGE} @ONLY)
install(FILES ${CADSCRIBE_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)

set(CADSCRIBE_MAINTAINER "cadscribe maintainers <maintainers@cadscribe.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

# The package's documents. gzip -9n: the best compression and no name or
# time stamp inside, so the same sources give the same package.
set(cadscribe_deb_docs ${PROJECT_BINARY_DIR}/deb/doc)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE cadscribe_license)
# The copyright file's License paragraph: the licence text after its
# copyright line, every line indented by one space, empty lines as " .".
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" cadscribe_license_body "${cadscribe_license}")
string(REGEX REPLACE "\n+$" "" cadscribe_license_body "${cadscribe_license_body}")
string(REGEX REPLACE "\n\n" "\n.\n" cadscribe_license_body "${cadscribe_license_body}")
string(REGEX REPLACE "\n" "\n " cadscribe_license_body " ${cadscribe_license_body}")
set(CADSCRIBE_LICENSE_BODY "${cadscribe_license_body}")
configure_file(${PROJECT_SOURCE_DIR}/docs/debian/copyright.in ${cadscribe_deb_docs}/copyright @ONLY)
install(FILES ${cadscribe_deb_docs}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb
        EXCLUDE_FROM_ALL)

find_program(CADSCRIBE_GZIP gzip)
if(CADSCRIBE_GZIP)
  add_custom_command(OUTPUT ${cadscribe_deb_docs}/changelog.gz
    COMMAND ${CADSCRIBE_GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/debian/changelog > ${cadscribe_deb_docs}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/debian/changelog VERBATIM)
  add_custom_command(OUTPUT ${cadscribe_deb_docs}/cadscribe.1.gz
    COMMAND ${CADSCRIBE_GZIP} -9nc ${CADSCRIBE_MANPAGE} > ${cadscribe_deb_docs}/cadscribe.1.gz
    DEPENDS ${CADSCRIBE_MANPAGE} VERBATIM)
  add_custom_target(cadscribe_deb_docs ALL
    DEPENDS ${cadscribe_deb_docs}/changelog.gz ${cadscribe_deb_docs}/cadscribe.1.gz)
  install(FILES ${cadscribe_deb_docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${cadscribe_deb_docs}/cadscribe.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT deb EXCLUDE_FROM_ALL)
else()
  message(STATUS "gzip not found: the Debian package holds no changelog and an uncompressed manual page")
  install(FILES ${CADSCRIBE_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT deb
          EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};deb;/")
set(CPACK_STRIP_FILES ON)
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
# dpkg-dev). Without it, name what a g++ build of cadscribe_deb loads: the
# C library (with libm), the C++ library and the GCC runtime; the sanitizer
# build also the sanitizer runtimes.
find_program(CADSCRIBE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CADSCRIBE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
  if(CADSCRIBE_SANITIZED) # g++ 12's runtimes
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libasan8, libubsan1")
  endif()
endif()

include(CPack)
