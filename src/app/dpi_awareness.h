#pragma once

#include "core/preference_records.h"

// The stored DPI choice, read on its own before the application object
// exists (a change applies at the next start).
TDpiAwareness StoredDpiAwareness();

// Sets Qt's scaling for the choice; must run before the application object
// is created. Off: no scaling; per screen: each screen's own factor;
// whole factors: each factor rounded to a whole number.
void ApplyDpiAwareness(TDpiAwareness awareness);
