/*
 * Holds one replaceable factory in a function-local static, so it can be set even during static
 * initialisation, and runs it for each project that asks for a history.
 */
#include "model/project/i_project_history.h"

#include <utility>

namespace
{
ProjectHistoryFactory& InstalledFactory()
{
    static ProjectHistoryFactory factory;
    return factory;
}
} // namespace

void SetProjectHistoryFactory(ProjectHistoryFactory factory)
{
    InstalledFactory() = std::move(factory);
}

bool IsProjectHistoryFactoryInstalled()
{
    return static_cast<bool>(InstalledFactory());
}

std::unique_ptr<IProjectHistory> CreateProjectHistory(TProject& project)
{
    if (!InstalledFactory())
        return nullptr;
    return InstalledFactory()(project);
}
