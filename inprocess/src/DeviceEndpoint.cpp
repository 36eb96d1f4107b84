// The in-process endpoint, and logins into devices of this process.
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "DeviceNetSdkSim.h"

namespace devicenetsdk {

namespace {

int ErrorOf(const simdevice::Reply& reply) {
    switch (reply.status) {
        case simdevice::Status::Ok: return SDK_OK;
        case simdevice::Status::BadRequest: return SDK_ERR_BAD_REQUEST;
        case simdevice::Status::UnknownMethod: return SDK_ERR_UNKNOWN_METHOD;
        case simdevice::Status::BadChannel: return SDK_ERR_BAD_CHANNEL;
        case simdevice::Status::Refused: return SDK_ERR_REFUSED;
        case simdevice::Status::Conflict: return SDK_ERR_CONFLICT;
        case simdevice::Status::Failed: return reply.errorCode;
        // The caller would wait for the answer until its time-out.
        case simdevice::Status::Unanswered: return SDK_ERR_TIMEOUT;
    }
    // Reached only when status holds a value outside the cases above.
    return SDK_ERR_BAD_REPLY;
}

}  // namespace

CDeviceEndpoint::CDeviceEndpoint(std::shared_ptr<simdevice::IDevice> device) : m_device(std::move(device)) {
    // Tests the member, because the parameter is already empty after the move.
    if (!m_device) throw std::invalid_argument("CDeviceEndpoint needs a device");
}

int CDeviceEndpoint::Transmit(const SdkCall& call, const std::string& request, std::string& reply) {
    simdevice::Request sent;
    sent.text = request;
    sent.timeoutMs = call.timeoutMs;
    sent.replySize = call.replySize;
    sent.loginHandle = call.loginHandle;
    // The device handles the request before the delay is compared, so a call that returns
    // SDK_ERR_TIMEOUT may still have changed the device. A delay equal to the time-out still
    // counts as answered: 500 against 500 passes, 501 does not.
    simdevice::Reply answer = m_device->Answer(sent);
    // The device answers at once in this process; its scripted delay only
    // decides whether the caller would still have been waiting.
    if (answer.delayMs > call.timeoutMs) return SDK_ERR_TIMEOUT;
    const int error = ErrorOf(answer);
    // On any error the caller's reply keeps its former content.
    if (error == SDK_OK) reply = std::move(answer.text);
    return error;
}

int CDeviceEndpoint::IsMethodSupported(const SdkCall& call, const std::string& method, bool& supported) {
    std::string answer;
    // Going through Transmit gives this query the same time-out and status mapping as any other
    // request; those errors are returned unchanged, before the answer is parsed.
    const int error = Transmit(call, SupportQueryText(method), answer);
    if (error != SDK_OK) return error;
    return ReadSupportReply(answer, supported) ? SDK_OK : SDK_ERR_BAD_REPLY;
}

}  // namespace devicenetsdk

long SdkLoginDevice(std::shared_ptr<simdevice::IDevice> device) {
    // A null device must be turned away here, since the CDeviceEndpoint constructor would throw
    // instead of letting the login return 0.
    if (!device) return SdkLoginEndpoint(nullptr);
    return SdkLoginEndpoint(std::make_shared<devicenetsdk::CDeviceEndpoint>(std::move(device)));
}

long SdkLoginSimulated(const char* profileJson) {
    std::shared_ptr<simdevice::CSimDevice> device;
    // Parsing the profile and building the device both sit inside the try, so a std::exception
    // from either becomes a failed login and does not leave this C-linkage function. The login
    // itself runs after the try, so its errors are not reported as a bad profile.
    try {
        const Json::Value profile = profileJson == nullptr ? simdevice::CSimDevice::BuiltInProfile()
                                                           : simdevice::CSimDevice::ParseProfile(profileJson);
        device = std::make_shared<simdevice::CSimDevice>(profile);
    } catch (const std::exception&) {
        return devicenetsdk::FailLogin(SDK_ERR_BAD_PROFILE);
    }
    return SdkLoginDevice(device);
}
