// The signals that end a run (interrupt, termination, hang-up, a closed pipe) are taken by the
// command's own thread only: it owns the files in progress and can hold the signals off while
// it creates one and marks it for removal. A thread the tool starts calls this first.
#pragma once

#ifndef _WIN32
#include <csignal>
#include <pthread.h>
#endif

namespace archive {

inline void LeaveEndingSignalsToTheCommandThread() {
#ifndef _WIN32
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&ending, s);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
#endif
}

}  // namespace archive
