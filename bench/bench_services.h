#pragma once

// The program-wide services the benchmarks reach for, each installed only
// when it is missing. Benchmarks call these at the start of every run, not
// once per program: a benchmark through the main window starts the
// program's services with its window and ends all of them with its run.

// The event bus and the built-in texts (no language file).
void EnsureEventBusAndTexts();

// The colour blend modes (on the formula library) and the layer effect stacks
// of new layers.
void EnsureBlendModesAndEffectStacks();
