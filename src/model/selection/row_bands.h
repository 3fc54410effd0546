#pragma once

// Row bands on the render workers: large per-pixel jobs over independent
// rows (building a transformation map, mapping pixels through it) are split
// into bands of rows that run on the render workers, the calling thread
// taking the first. The workers are started once and kept, which matters for
// a live preview that rebuilds its map on every mouse move.

#include <cstdint>
#include <functional>

// Calls processRows(firstRow, endRow) for bands covering rows 0 .. rows - 1
// and returns when all are done. Small jobs (rows x columns below about
// 128 K) and calls from inside a render task run in one piece on the
// calling thread, as the workers must never wait for one another.
void RunInRenderRowBands(int32_t rows, int32_t columns, const std::function<void(int32_t, int32_t)>& processRows);
