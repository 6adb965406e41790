/*
 * Counts one tick per call, compiled apart from the measured loop.
 */
#include "PlainTicker.h"

void PlainTicker::Update() { ++ticks; }
