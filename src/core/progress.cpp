#include "core/progress.h"

#include "core/ui_services.h"

namespace {

uint32_t LastProgressId = 0;

} // namespace

int32_t CreateProgressId()
{
    ++LastProgressId;
    return static_cast<int32_t>(LastProgressId & 0x7FFFFFFFu);
}

int32_t ReportProgress(int32_t jobId, int32_t percent)
{
    IUiServices* services = InstalledUiServices();
    return services ? services->reportProgress(jobId, percent) : 0;
}

void SetProgressCancellable(int32_t jobId, bool cancellable)
{
    if (IUiServices* services = InstalledUiServices())
        services->setProgressCancellable(jobId, cancellable);
}
