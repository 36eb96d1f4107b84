// StopSignals on Windows: Ctrl-C, Ctrl-Break and the closing of the console
// come to a console control handler, which Windows runs on a thread of its
// own; the first of them runs the program's stop.
#include "common/StopSignals.h"

#include <mutex>

#include <windows.h>

namespace kxcommon {

namespace {

std::mutex g_mutex;
StopSignals* g_watching = nullptr;
std::function<void()>* g_onStop = nullptr;
bool g_stopped = false;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_onStop != nullptr && !g_stopped) {
        g_stopped = true;
        (*g_onStop)();
    }
    // Taken, even with no one watching: the program ends by its own stop.
    return TRUE;
}

}  // namespace

StopSignals::StopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

StopSignals::~StopSignals() { StopWatching(); }

void StopSignals::Watch(std::function<void()> onStop) {
    m_onStop = std::move(onStop);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_watching = this;
    g_onStop = &m_onStop;
}

void StopSignals::StopWatching() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_watching != this) return;
    g_watching = nullptr;
    g_onStop = nullptr;
}

void StopSignals::Take() {}

}  // namespace kxcommon
