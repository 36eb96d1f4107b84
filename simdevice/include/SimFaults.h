// Scripted faults of a simulated device: what a client of a real device
// meets on a bad day (slow answers, error replies, broken bodies, dropped
// connections, devices that ignore or clamp what is written). One fault is
// one description (method, kind, argument, how many calls), written
// "METHOD=KIND[:ARG]". CFaultyDevice (SimDevice.h) keeps the faults in
// front of a device and carries out the device's kinds itself; the kinds
// that only a connection can show it hands, in each reply, to whatever
// carries the requests (a network server), which carries them out.
#ifndef SIMDEVICE_SIMFAULTS_H
#define SIMDEVICE_SIMFAULTS_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "SimDeviceExport.h"

namespace simdevice {

enum class FaultKind {
    Delay,        // the reply comes ARG ms late
    Error,        // the call fails with error code ARG, unanswered by the device
    Garbage,      // the reply's body is replaced by text that is no JSON
    Truncate,     // the body is cut to its first half, with its true length
    Close,        // the whole body is announced, half of it sent, the connection closed
    Unsupported,  // the device does not know the method, and says so when asked
    Huge,         // a JSON reply is padded to ARG bytes
    Drop,         // ARG percent of the calls are held past the caller's time-out and closed unanswered
    Ignore,       // a write is answered with success and not stored
    Adapt,        // a write's numbers outside the device's limits are clamped
    Offline,      // for ARG seconds from when it is added, every call is closed unanswered
    Replace,      // the call is answered with the text ARG, unanswered by the device
    // The ONVIF face's own, for the whole device:
    ClockSkew,  // the device's clock is ARG seconds off (GetSystemDateAndTime, the UsernameToken window)
    SoapFault,  // the ONVIF operation ARG (or * for all) is answered with a SOAP fault
    NoMedia2,   // the device has Media ver10 alone: no Media2 service
};

enum class FaultArgument { None, Number, Text };

// Who carries a kind out: the fault wrapper in front of the device, or the
// carrier of the requests, as only a connection misbehaves that way. A
// carrier in this process has no connection: it hands the reply over whole.
// The ONVIF face of a network server carries out the Onvif kinds; the
// device and the JSON face pass them by.
enum class FaultCarrier { Device, Connection, Onvif };

struct SIMDEVICE_API FaultKindInfo {
    FaultKind kind;
    const char* name;  // KIND in "METHOD=KIND[:ARG]"
    FaultArgument argument;
    long low;  // a Number argument's smallest and largest values
    long high;
    FaultCarrier carrier;
    bool writesOnly;   // only for configManager.setConfig (or "*")
    bool wholeDevice;  // of no method: written KIND[:ARG] (or *=KIND[:ARG])
};

// Bounds of the arguments, so that a script can neither stall nor exhaust a
// server.
const long kMaxDelayMs = 60000;
const long kMaxHugeBytes = 64L << 20;
const long kMaxOfflineSeconds = 3600;
const long kMaxClockSkewSeconds = 366L * 24 * 3600;

struct SIMDEVICE_API Fault {
    std::string method;  // a method name, or "*" for every method
    FaultKind kind = FaultKind::Delay;
    long arg = 0;      // a Number argument: ms, error code, bytes, percent or seconds, by kind
    std::string text;  // a Text argument: the reply
    int count = -1;    // the calls it affects; negative: every call until the faults are cleared
};

// Every kind, in the order their names are listed.
SIMDEVICE_API const std::vector<FaultKindInfo>& FaultKinds();
SIMDEVICE_API const FaultKindInfo& KindInfo(FaultKind kind);

// Throws std::invalid_argument with the reason when the argument is outside
// its kind's bounds, or the kind does not apply to the method.
SIMDEVICE_API void CheckFault(const Fault& fault);
// Parses "METHOD=KIND[:ARG]" (or "KIND[:ARG]" of a kind for the whole
// device, whose method is "*") into a fault of every call. Throws
// std::invalid_argument with the reason, naming the methods the device has
// when METHOD is none of them (nor "*").
SIMDEVICE_API Fault ParseFault(const std::string& text);
// "METHOD=KIND[:ARG]", or "KIND[:ARG]" for the whole device, as ParseFault
// reads it; the count is not part of it.
SIMDEVICE_API std::string FaultText(const Fault& fault);

// The time and the chance that faults go by: an outage's end, a drop's draw.
// Tests hand their own to a CFaultyDevice to decide both.
class SIMDEVICE_API IFaultEnv {
public:
    virtual ~IFaultEnv();
    virtual std::chrono::steady_clock::time_point Now() = 0;
    // A whole number in [0, 100), every one equally likely.
    virtual int Percent() = 0;
};

// The steady clock and a pseudo-random draw; safe to share between devices
// and threads.
SIMDEVICE_API std::shared_ptr<IFaultEnv> SystemFaultEnv();

}  // namespace simdevice

#endif
