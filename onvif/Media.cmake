# The media side of the ONVIF endpoint: the Media service (ver10) and Media2
# read into a snapshot and written back, over any SOAP channel.
add_library(OnvifMedia STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/MediaClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MediaReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/Media2Reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/Media10Reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/OptionsReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ConfigFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ConfigReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ConfigWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MediaApply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MediaCall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MediaNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MediaValues.cpp)
target_include_directories(OnvifMedia PUBLIC
  $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}/src>
  $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}/include>)
# It goes into the shared ONVIF library.
set_target_properties(OnvifMedia PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(OnvifMedia PUBLIC OnvifXml ConfigDevice::DeviceNetSdk PRIVATE configdevice_warnings)
