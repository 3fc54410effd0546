#pragma once

// Fills the tool manager's creation table with every tool class of the set.

class TToolCreationTable;

void RegisterCanvasTools(TToolCreationTable& table);
