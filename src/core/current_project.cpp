/*
 * Holds the process-wide project pointer, ready flag and query object; the alpha question answers
 * false while either pointer is null.
 */
#include "core/current_project.h"

TProject* CurrentProject = nullptr;
bool ApplicationReady = false;

namespace {
ICurrentProjectQueries* Queries = nullptr;
}

void SetCurrentProjectQueries(ICurrentProjectQueries* queries)
{
    Queries = queries;
}

ICurrentProjectQueries* CurrentProjectQueries()
{
    return Queries;
}

bool IsCurrentProjectEditingAlpha()
{
    return CurrentProject && Queries && Queries->isAlphaPlaneEdited(*CurrentProject);
}
