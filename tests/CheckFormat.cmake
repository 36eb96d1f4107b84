# Fails when a C++ file of the tree is not laid out as .clang-format says.
# Skipped where clang-format is missing or the tree is no git checkout.
find_program(CLANG_FORMAT clang-format)
find_program(GIT git)
if(NOT CLANG_FORMAT OR NOT GIT)
  message("skipped: clang-format or git not found")
  return()
endif()
execute_process(COMMAND ${GIT} ls-files "*.cpp" "*.h" "*.cc"
  WORKING_DIRECTORY ${ROOT} OUTPUT_VARIABLE files RESULT_VARIABLE listed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT listed EQUAL 0)
  message("skipped: not a git checkout")
  return()
endif()
string(REPLACE "\n" ";" files "${files}")
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
  WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "not laid out as .clang-format says (clang-format -i FILE mends it):\n${errors}")
endif()
