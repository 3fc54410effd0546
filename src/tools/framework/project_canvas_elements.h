#pragma once

// The canvas elements every project carries: the start-up installs a factory
// that gives each new (not hidden) project a TCanvasElementStack holding the
// thirteen standard elements, from the focused rectangle (z-order 100) to the
// temporary tool interoperator (z-order 100000, created disabled).

#include <memory>

class TCanvasElementStack;
class TProject;

// The project's element stack; null without a project or without elements.
TCanvasElementStack* CanvasElementStackOf(const TProject* project);

// A stack with the standard elements of the project, added in their fixed
// order and then sorted once.
std::unique_ptr<TCanvasElementStack> CreateStandardCanvasElements(TProject& project);

// Sets and clears the canvasElements member of the installed project part
// factories (the other members stay as they are).
void InstallCanvasElementFactory();
void RemoveCanvasElementFactory();
