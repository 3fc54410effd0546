#pragma once

// The one QApplication of the benchmark program, for the benchmarks that
// need widgets or fonts. It is made on first use on the offscreen platform
// and ended by main after the last benchmark: an application left to the
// static destructors ends after Qt's own global objects (its pointing
// device list among them) and crashes the program at exit.

#include <functional>

class QApplication;

QApplication& BenchApplication();

// Runs `end` after the last benchmark, before the application ends (the last
// one given runs first): for objects kept across benchmarks that need the
// application or the program's services.
void AtBenchmarksEnd(std::function<void()> end);

// Called by main once the benchmarks are done.
void EndBenchApplication();
