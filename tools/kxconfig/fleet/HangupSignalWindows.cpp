// Windows has no SIGHUP: the closing of the console is one of the stop
// events that kxcommon::StopSignals takes, so nothing is watched here.
#include "fleet/HangupSignal.h"

namespace kxconfig {

HangupSignal::HangupSignal() = default;

HangupSignal::~HangupSignal() = default;

void HangupSignal::Watch(std::function<void()> onHangup) { m_onHangup = std::move(onHangup); }

void HangupSignal::Take() {}

}  // namespace kxconfig
