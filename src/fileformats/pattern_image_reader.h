#pragma once

// Lets halftone patterns read their image files through the program's file
// formats: the registry's matching image reader, found by file content.

class TFileAccessorManager;

// Installs the lookup for the registry; null removes it.
void InstallPatternImageReader(TFileAccessorManager* registry);
