#pragma once

#include <cstdint>

// Progress reporting to the main window. A module draws its job number once;
// it reports 1..99 while it works and 100 (or 0) when it is done. Jobs of
// different modules may overlap.

// Numbers start at 1.
int32_t CreateProgressId();
// The progress display's answer (core/ui_services.h); 0 and nothing sent
// before the application installs it.
int32_t ReportProgress(int32_t jobId, int32_t percent);
