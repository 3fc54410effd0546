/*
 * Holds the installed input as a plain pointer and never frees it.
 */
#include "canvas/canvas_input.h"

namespace {
ICanvasInput* GCanvasInput = nullptr;
}

void SetCanvasInput(ICanvasInput* input)
{
    GCanvasInput = input;
}

ICanvasInput* CanvasInput()
{
    return GCanvasInput;
}
