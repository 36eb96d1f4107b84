// What the simulated device's library exports.
#ifndef SIMDEVICE_SIMDEVICEEXPORT_H
#define SIMDEVICE_SIMDEVICEEXPORT_H

#if defined(_WIN32)
#if defined(SIMDEVICE_BUILDING)
#define SIMDEVICE_API __declspec(dllexport)
#else
#define SIMDEVICE_API __declspec(dllimport)
#endif
#else
#define SIMDEVICE_API __attribute__((visibility("default")))
#endif

#endif
