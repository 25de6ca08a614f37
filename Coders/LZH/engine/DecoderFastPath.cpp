// Placeholder fast path: decodes nothing, the resumable loop does all the work.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

bool LZHCoderFrozen::DecodeItemsFast() { return true; }
