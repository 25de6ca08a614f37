// Placeholder until the dictionary lands.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

void LZHCoderFrozen::ResetDictionary() {}
