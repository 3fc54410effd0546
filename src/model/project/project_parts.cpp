/*
 * Holds the one process-wide set of part factories; installing a set replaces the previous one as
 * a whole.
 */
#include "model/project/project_parts.h"

#include <utility>

namespace
{
TProjectPartFactories& InstalledFactories()
{
    static TProjectPartFactories factories;
    return factories;
}
} // namespace

void SetProjectPartFactories(TProjectPartFactories factories)
{
    InstalledFactories() = std::move(factories);
}

const TProjectPartFactories& ProjectPartFactories()
{
    return InstalledFactories();
}
