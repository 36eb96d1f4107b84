# The translation between the library's JSON documents and an ONVIF
# device's media, for the ONVIF login to link.
add_library(OnvifTranslation STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/Translation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationApplied.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationAudio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationDiff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationQuality.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationShared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationStreams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationVideo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TranslationVideoResolve.cpp)
target_include_directories(OnvifTranslation PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
# The SDK's error codes; the calls are the login's to link.
target_link_libraries(OnvifTranslation PUBLIC PkgConfig::JSONCPP ConfigDevice::DeviceNetSdk PRIVATE configdevice_warnings)
set_target_properties(OnvifTranslation PROPERTIES POSITION_INDEPENDENT_CODE ON)
