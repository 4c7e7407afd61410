#include "platform/UStopSignals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

std::atomic<int> gReceived{0};

// Slots of temporary files for the second signal, which may only call what
// is safe in a handler: a slot is written while taken (1) and read once ready (2).
constexpr int kSlots = 64;
constexpr size_t kPathSize = 1024;
std::atomic<int> gSlotState[kSlots];
char gSlotPath[kSlots][kPathSize];

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int signal) {
    int none = 0;
    if (gReceived.compare_exchange_strong(none, signal))
        return;  // the first: the run stops at its next step
    for (int i = 0; i < kSlots; ++i)
        if (gSlotState[i].load() == 2)
            ::unlink(gSlotPath[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

namespace StopSignals {

void Install() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls go on after the handler: the run looks at the flag itself.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

int Received() { return gReceived.load(); }

QString Name(int signal) {
    switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("signal ") + QString::number(signal);
    }
}

int KeepTemporary(const QByteArray& path) {
    if (size_t(path.size()) >= kPathSize)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int free = 0;
        if (!gSlotState[i].compare_exchange_strong(free, 1))
            continue;
        std::memcpy(gSlotPath[i], path.constData(), size_t(path.size()) + 1);
        gSlotState[i].store(2);
        return i;
    }
    return -1;
}

void ForgetTemporary(int slot) {
    if (slot >= 0 && slot < kSlots)
        gSlotState[slot].store(0);
}

}  // namespace StopSignals
