# Turns the page of kxconfig serve (HTML, CSS, JS) into a C++ source that
# returns each text, so that the program serves them without reading files.
function(embed_text VAR FILE FUNCTION)
  file(READ ${FILE} TEXT)
  if(TEXT MATCHES "\\)page\"")
    message(FATAL_ERROR "${FILE} holds the raw string's end mark )page\"")
  endif()
  set(${VAR} "${${VAR}}const char* kxconfig::${FUNCTION}() {\n    return R\"page(${TEXT})page\";\n}\n" PARENT_SCOPE)
endfunction()

string(CONCAT SOURCE "// Generated from ${HTML}, ${CSS} and ${JS}; edit those, not this file.\n"
  "#include \"serve/PageAssets.h\"\n")
embed_text(SOURCE ${HTML} PageHtml)
embed_text(SOURCE ${CSS} PageCss)
embed_text(SOURCE ${JS} PageScript)
file(WRITE ${OUT} "${SOURCE}")
