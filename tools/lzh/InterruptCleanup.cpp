/*
 * Keeps a static table of files that a signal handler unlinks before the process dies. Mark claims
 * a slot, fills it and publishes it through the slot's atomic state, and Release frees it; the
 * handler acts only on published slots. InterruptsHeld blocks the ending signals on the calling
 * thread, so that creating a file and marking it are not split by one.
 */
#include "tools/lzh/InterruptCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#include "tools/archive/EndingSignals.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif

namespace lzh {

#ifdef _WIN32
const int RemoveOnInterrupt::kCurrentDirectory = -1;
#else
const int RemoveOnInterrupt::kCurrentDirectory = AT_FDCWD;
#endif

namespace {

// Enough for the extraction workers and the temporary archive at once; a file that finds no
// free slot is simply not removed on interruption.
constexpr int kSlots = 64;
constexpr size_t kNameSize = 4096;

// A slot goes from kFree through kFilling to kMarked and back to kFree; kFilling reserves it for
// one thread while the handler still passes over the half-written name.
enum SlotState : int { kFree = 0, kFilling = 1, kMarked = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    int directory = 0;
    char name[kNameSize];
};

Slot slots[kSlots];

#ifndef _WIN32
extern "C" void RemoveMarkedAndDie(int signalNumber) {
    for (Slot& slot : slots) {
        if (slot.state.load() == kMarked) unlinkat(slot.directory, slot.name, 0);
    }
    // The signal is blocked while its handler runs, so the raised one takes effect on return, now
    // with the default action, and the process ends as killed by it.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}
#endif

void InstallHandlerOnce() {
#ifndef _WIN32
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (int s : archive::kEndingSignals) {
            struct sigaction action {};
            action.sa_handler = RemoveMarkedAndDie;
            sigemptyset(&action.sa_mask);
            sigaction(s, &action, nullptr);
        }
    });
#endif
}

}  // namespace

void RemoveOnInterrupt::Mark(int directory, const std::string& name) {
    Release();
    // The terminating zero must fit too, so 4095 bytes is the longest name; a longer one leaves
    // the object unmarked.
    if (name.size() >= kNameSize) return;
    InstallHandlerOnce();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        slots[i].directory = directory;
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].state.store(kMarked);
        slot = i;
        return;
    }
}

#ifndef _WIN32
InterruptsHeld::InterruptsHeld() {
    InstallHandlerOnce();
    const sigset_t ending = archive::EndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
}

InterruptsHeld::~InterruptsHeld() {
    // Restoring the saved mask instead of unblocking lets holds nest; a signal that came meanwhile
    // is delivered once the outermost hold ends.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
#else
InterruptsHeld::InterruptsHeld() = default;
InterruptsHeld::~InterruptsHeld() = default;
#endif

void RemoveOnInterrupt::Release() {
    if (slot < 0) return;
    slots[slot].state.store(kFree);
    slot = -1;
}

}  // namespace lzh
