// Names of the engine's failure reasons, so that a test that expected one reason and met
// another says which.
#pragma once

#include <ostream>

#include "Coders/LZH/engine/FailureReason.h"

inline const char* FailureReasonName(FailureReason reason) {
    switch (reason) {
    case FailureReason::None: return "None";
    case FailureReason::AuxLengthTooLong: return "AuxLengthTooLong";
    case FailureReason::TooManyAuxLengths: return "TooManyAuxLengths";
    case FailureReason::TooManySymbolLengths: return "TooManySymbolLengths";
    case FailureReason::CorruptTable: return "CorruptTable";
    case FailureReason::NoSuchLengthCode: return "NoSuchLengthCode";
    case FailureReason::NoSuchSymbol: return "NoSuchSymbol";
    case FailureReason::NoSuchPosition: return "NoSuchPosition";
    case FailureReason::BlocksEndShort: return "BlocksEndShort";
    case FailureReason::InputEndsShort: return "InputEndsShort";
    case FailureReason::StackFull: return "StackFull";
    case FailureReason::UnknownResumeTag: return "UnknownResumeTag";
    }
    return "(not a reason)";
}

// GoogleTest prints a reason by its name.
inline void PrintTo(FailureReason reason, std::ostream* os) { *os << FailureReasonName(reason); }
