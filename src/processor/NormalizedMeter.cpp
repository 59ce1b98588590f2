/*
 * Sets the fixed category and the meter's first reading.
 */
#include "processor/NormalizedMeter.h"

NormalizedMeter::NormalizedMeter (Category c, float initialValue) : category (c), value (initialValue) {}
