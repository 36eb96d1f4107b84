# Debian packages made by `cpack -G DEB` in the build directory:
#   libconfigdevice0     shared objects, kxconfig, kxdevice and the device profile
#   libconfigdevice-dev  headers, linker names, CMake package and .pc files
# The runtime package's dependencies come from dpkg-shlibdeps, so they name
# the packages that hold the libraries it links (libjsoncpp25, libstdc++6, ...).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME configdevice)
set(CPACK_PACKAGE_VENDOR "ConfigDevice maintainers")
set(CPACK_PACKAGE_CONTACT "ConfigDevice maintainers <maintainers@configdevice.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Reads, edits and commits the encode settings of network video devices item by item")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build tree.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libconfigdevice${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# The package's own libraries need one another; dpkg-shlibdeps finds them
# in the package tree instead of asking which installed package holds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
# A shlibs file, so that packages built against this one depend on it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# One ABI per SONAME: any later 0.x release serves.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libconfigdevice-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The headers include JsonCpp's, and the CMake package finds it through
# pkg-config.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libjsoncpp-dev, pkg-config")

include(CPack)
