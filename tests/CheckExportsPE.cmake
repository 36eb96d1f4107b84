# Checks the PE tables of the DLL (LIB) with OBJDUMP: every exported name
# belongs to CKXConfigDevice, and the three SDK calls are imported from
# SDK_DLL. Names in the export table are mangled; CKXConfigDevice's all
# contain "15CKXConfigDevice" (its length-prefixed name).
execute_process(COMMAND ${OBJDUMP} -p ${LIB} OUTPUT_VARIABLE tables RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIB}")
endif()

# The name pointer table: lines "\t[ n] +base[ ord] name" after its header.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)" names "${tables}")
if(names STREQUAL "")
  message(FATAL_ERROR "${LIB} has no export name table:\n${tables}")
endif()
string(REPLACE "\n" ";" lines "${CMAKE_MATCH_1}")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^\t\\[ *[0-9]+\\] (\\+base\\[ *[0-9]+\\] [0-9a-fA-F]+ )?(.+)$")
    break()
  endif()
  string(REGEX REPLACE "^.*\\] " "" symbol "${line}")
  string(REGEX REPLACE "^[0-9a-fA-F]+ " "" symbol "${symbol}")
  if(symbol MATCHES "15CKXConfigDevice")
    math(EXPR count "${count} + 1")
  else()
    message(FATAL_ERROR "unexpected exported symbol: ${symbol}")
  endif()
endforeach()
if(count LESS 6)
  message(FATAL_ERROR "CKXConfigDevice is not exported:\n${tables}")
endif()

# The import tables: "DLL Name: X", a header line, then one line per name.
string(REGEX MATCH "DLL Name: ${SDK_DLL}\n[^\n]*\n(([^\n]+\n)*)" imports "${tables}")
if(imports STREQUAL "")
  message(FATAL_ERROR "${LIB} imports nothing from ${SDK_DLL}:\n${tables}")
endif()
set(names "${CMAKE_MATCH_1}")
foreach(sym SdkTransmitJson SdkIsMethodSupported SdkGetLastError)
  if(NOT names MATCHES "[0-9]+ +${sym}\n")
    message(FATAL_ERROR "${sym} is not imported from ${SDK_DLL} by ${LIB}:\n${imports}")
  endif()
endforeach()
message(STATUS "exports: ${count} CKXConfigDevice symbols; SDK calls imported from ${SDK_DLL}")
