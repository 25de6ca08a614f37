// The signals that end a run (interrupt, termination, hang-up, a closed pipe). The command's
// own thread alone takes them: it owns the files in progress and can hold the signals off while
// it creates one and marks it for removal. A thread the tool starts leaves them to it.
#pragma once

#ifndef _WIN32
#include <csignal>
#include <pthread.h>
#endif

namespace archive {

#ifndef _WIN32
inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

inline sigset_t EndingSignalSet() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : kEndingSignals) sigaddset(&ending, s);
    return ending;
}
#endif

// Called first by a thread the tool starts.
inline void LeaveEndingSignalsToTheCommandThread() {
#ifndef _WIN32
    const sigset_t ending = EndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
#endif
}

}  // namespace archive
