# The Debian package: "cpack -G DEB" in the build directory writes
# zonalis_VERSION_ARCH.deb with everything "cmake --install" puts under /usr.
set(ZONALIS_MAINTAINER "Zonalis developers <zonalis-devel@example.org>")

# Debian wants the copyright file and a compressed changelog in the
# package's documentation folder.
set(ZONALIS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zonalis)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/src/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/debian/src/changelog
          ${PROJECT_BINARY_DIR}/debian/changelog
  COMMAND ${ZONALIS_GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/debian/src/changelog
  VERBATIM)
add_custom_target(zonalis-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${ZONALIS_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zonalis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zonalis")
set(CPACK_PACKAGE_CONTACT ${ZONALIS_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "climatology overlays for the Plotara chart plotter")
# CPack puts the summary first and indents these lines as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zonalis draws monthly climatology over the chart of the Plotara chart
plotter: wind and current roses, arrows and barbs, sea-level pressure
isobars, sea and air temperature, cloud cover, precipitation, humidity,
depth and historical tropical cyclone tracks, with values under the
cursor.

The package holds the plug-in in Plotara's plug-in folder, its data folder
with the information page, its translations, the zonalis-viewer chart
window with its host library, and the tools zonalis-query,
zonalis-sample-data and zonalis-convert.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only what the project installs; the build tree's tests, benchmarks and
# test plug-in stay out.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
