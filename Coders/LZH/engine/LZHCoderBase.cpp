/*
 * Destroying an engine discards the tags and values of any suspended run.
 */
#include "Coders/LZH/engine/LZHCoderBase.h"

LZHCoderBase::~LZHCoderBase() { EmptyStacks(); }
