#pragma once

class TColorTable;
class TFrame;

// The global colour table, kept in step with the palette of the active
// project whenever somebody asks for it. The project's palette is that of its
// selected frame plane (ICurrentProjectQueries); without one, the default palette.

// Created after the preferences at start-up, freed at shut-down.
void InitializeGlobalColorTable();
void TearDownGlobalColorTable();

// Loads the active palette (the current project's, else the default palette)
// into the global table and returns it; null before initialisation. Do not
// keep the result across changes of the active project: ask again.
TColorTable* GetActiveColorTable();
