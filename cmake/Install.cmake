# Install rules: the library with its public header, the stand-in device
# network SDK, its in-process login with the simulated device behind it, its
# ONVIF login (network builds), the
# kxconfig and kxdevice programs, an exported CMake package
# (ConfigDevice::ConfigDevice, ConfigDevice::DeviceNetSdk,
# ConfigDevice::DeviceNetSdkSim, ConfigDevice::SimDevice,
# ConfigDevice::DeviceNetSdkOnvif) and pkg-config files.
#
# Files belong to one of two components, which become the two Debian
# packages: Runtime (shared objects, kxconfig, kxdevice, device profile) and
# Development (headers, linker names, CMake package, .pc files).
#
# Every header goes to one directory, include/ConfigDevice/, so that the
# installed headers include one another as they do in the source tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CONFIGDEVICE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/ConfigDevice)
set(CONFIGDEVICE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ConfigDevice)
set(CONFIGDEVICE_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(CONFIGDEVICE_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/ConfigDevice)

# Shared objects are named after the project version; the SONAME carries the
# major version (libConfigDevice.so.0). The version script of ConfigDevice
# names no version node, so its symbols stay unversioned under the SONAME.
# The ONVIF login comes with network builds alone.
set(CONFIGDEVICE_INSTALL_LIBRARIES ConfigDevice DeviceNetSdk DeviceNetSdkSim SimDevice)
if(TARGET DeviceNetSdkOnvif)
  list(APPEND CONFIGDEVICE_INSTALL_LIBRARIES DeviceNetSdkOnvif)
  set_target_properties(DeviceNetSdkOnvif PROPERTIES PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/onvif/include/DeviceNetSdkOnvif.h)
endif()
set_target_properties(${CONFIGDEVICE_INSTALL_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
# The libraries need one another (ConfigDevice -> DeviceNetSdk;
# DeviceNetSdkSim -> DeviceNetSdk, SimDevice; DeviceNetSdkOnvif -> DeviceNetSdk)
# and find each other beside themselves, so that a tree installed under any
# prefix runs without LD_LIBRARY_PATH.
set_target_properties(${CONFIGDEVICE_INSTALL_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")

set_target_properties(ConfigDevice PROPERTIES PUBLIC_HEADER
  "${PROJECT_SOURCE_DIR}/include/ConfigDevice.h;${PROJECT_SOURCE_DIR}/include/ConfigDeviceItems.h")
set_target_properties(DeviceNetSdk PROPERTIES PUBLIC_HEADER
  "${PROJECT_SOURCE_DIR}/sdk/include/DeviceNetSdk.h;${PROJECT_SOURCE_DIR}/sdk/include/DeviceNetSdkEndpoint.h")
set_target_properties(DeviceNetSdkSim PROPERTIES PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/inprocess/include/DeviceNetSdkSim.h)
set_target_properties(SimDevice PROPERTIES PUBLIC_HEADER
  "${PROJECT_SOURCE_DIR}/simdevice/include/SimDevice.h;${PROJECT_SOURCE_DIR}/simdevice/include/SimFaults.h;${PROJECT_SOURCE_DIR}/simdevice/include/SimDeviceExport.h")

install(TARGETS ${CONFIGDEVICE_INSTALL_LIBRARIES}
  EXPORT ConfigDeviceTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT Runtime
    NAMELINK_COMPONENT Development
  PUBLIC_HEADER DESTINATION ${CONFIGDEVICE_INSTALL_INCLUDEDIR}
    COMPONENT Development
  INCLUDES DESTINATION ${CONFIGDEVICE_INSTALL_INCLUDEDIR})

install(FILES simdevice/profiles/default.json
  DESTINATION ${CONFIGDEVICE_INSTALL_DATADIR}/profiles
  COMPONENT Runtime)

# kxconfig and kxdevice live in tools/, which may be added after this file is
# included: their rules are made once the whole top-level directory has been
# read. They find the libraries relative to themselves, as the libraries find
# one another.
function(configdevice_install_tools)
  file(RELATIVE_PATH bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  foreach(program kxconfig kxdevice)
    if(TARGET ${program})
      set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL configdevice_install_tools)

install(EXPORT ConfigDeviceTargets
  NAMESPACE ConfigDevice::
  DESTINATION ${CONFIGDEVICE_INSTALL_CMAKEDIR}
  COMPONENT Development)

configure_package_config_file(cmake/ConfigDeviceConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/package/ConfigDeviceConfig.cmake
  INSTALL_DESTINATION ${CONFIGDEVICE_INSTALL_CMAKEDIR})
# 0.x releases keep one ABI per major version, as the SONAME says.
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/package/ConfigDeviceConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/package/ConfigDeviceConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/package/ConfigDeviceConfigVersion.cmake
  DESTINATION ${CONFIGDEVICE_INSTALL_CMAKEDIR}
  COMPONENT Development)

# The .pc files find the prefix from their own place (${pcfiledir}), so a
# tree installed with DESTDIR or unpacked elsewhere works as well.
if(IS_ABSOLUTE "${CONFIGDEVICE_INSTALL_PKGCONFIGDIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_LIBDIR must be relative to the prefix for the .pc files")
endif()
file(RELATIVE_PATH CONFIGDEVICE_PC_TO_PREFIX
  /prefix/${CONFIGDEVICE_INSTALL_PKGCONFIGDIR} /prefix)
foreach(pc configdevice devicenetsdk)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${pc}.pc
    DESTINATION ${CONFIGDEVICE_INSTALL_PKGCONFIGDIR}
    COMPONENT Development)
endforeach()
