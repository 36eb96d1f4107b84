# Runs itemsdoc (PROGRAM) and writes its output to DOC (MODE=write), or
# compares it with DOC (MODE=check) and fails with a diff when they differ;
# OUT keeps the program's output for a look. EMULATOR runs a cross-built
# program (wine); a Windows program ends its lines with CR LF, which count
# as LF here.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} OUTPUT_VARIABLE generated RESULT_VARIABLE rc ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "itemsdoc failed (${rc}):\n${errors}")
endif()
string(REPLACE "\r\n" "\n" generated "${generated}")

if(MODE STREQUAL "write")
  file(WRITE ${DOC} "${generated}")
  return()
endif()

file(READ ${DOC} checked_in)
if(generated STREQUAL checked_in)
  message(STATUS "docs/items.md matches the library")
  return()
endif()
file(WRITE ${OUT} "${generated}")
# The diff goes straight to the output, unwrapped.
execute_process(COMMAND diff -u ${DOC} ${OUT})
message(FATAL_ERROR "docs/items.md differs from what itemsdoc prints (diff above); "
  "run `make docs` and review the change")
