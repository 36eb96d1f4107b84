# Turns a JSON device profile into a C++ source that returns its text.
file(READ ${IN} PROFILE)
file(WRITE ${OUT} "// Generated from ${IN}; edit the profile, not this file.\n"
  "#include \"SimDevice.h\"\n"
  "const char* simdevice::CSimDevice::BuiltInProfileText() {\n"
  "    return R\"profile(${PROFILE})profile\";\n"
  "}\n")
