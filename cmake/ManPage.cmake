# The man page of a program, made at build time by help2man from the
# program's own --help and --version, so that it says what the program
# says, and installed with it. Without help2man, or when the program cannot
# run where it is built, there is none.
include(GNUInstallDirs)
find_program(HELP2MAN_PROGRAM help2man)

function(configdevice_man_page target description)
  if(NOT HELP2MAN_PROGRAM OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${HELP2MAN_PROGRAM} --no-info --section=1 --name=${description} --output=${page}
      $<TARGET_FILE:${target}>
    DEPENDS ${target}
    COMMENT "Writing the man page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
endfunction()
