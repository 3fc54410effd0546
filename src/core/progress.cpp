/*
 * Hands out job numbers and passes progress reports, unscaled, to the installed UI services. Live
 * shares form a stack linked through InnermostShare, which shown() walks to map a job's percentage
 * onto the whole bar.
 */
#include "core/progress.h"

#include "platform/termination_signal_guard.h"

#include "core/ui_services.h"

#include <algorithm>

namespace {

uint32_t LastProgressId = 0;
TProgressShare* InnermostShare = nullptr;

} // namespace

int32_t CreateProgressId()
{
    ++LastProgressId;
    // The mask keeps the number non-negative once the counter passes 0x7FFFFFFF.
    return static_cast<int32_t>(LastProgressId & 0x7FFFFFFFu);
}

int32_t ReportProgress(int32_t jobId, int32_t percent)
{
    // Between two steps of long work the end of the session is met at once.
    SaveNowIfTerminationPending();
    IUiServices* services = InstalledUiServices();
    return services ? services->reportProgress(jobId, percent) : 0;
}

void SetProgressCancellable(int32_t jobId, bool cancellable)
{
    if (IUiServices* services = InstalledUiServices())
        services->setProgressCancellable(jobId, cancellable);
}

TProgressShare::TProgressShare(int32_t from, int32_t to)
    : FFrom(std::clamp(from, 0, 100)), FTo(std::clamp(to, FFrom, 100)), FOuter(InnermostShare)
{
    InnermostShare = this;
}

TProgressShare::~TProgressShare()
{
    // Ending shares out of order would leave this pointing at a destroyed one.
    InnermostShare = FOuter;
}

int32_t TProgressShare::shown(int32_t percent)
{
    int32_t shown = std::clamp(percent, 0, 100);
    // Works outwards: 40 in a 0..50 share inside a 50..100 share gives 20, then 60.
    for (const TProgressShare* share = InnermostShare; share != nullptr; share = share->FOuter)
        shown = share->FFrom + shown * (share->FTo - share->FFrom) / 100;
    return shown;
}
