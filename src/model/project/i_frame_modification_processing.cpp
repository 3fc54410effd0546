/*
 * Keeps one set of frame-processing services for the whole process. The setter replaces both
 * functions at once, and creation reads the set on each call, so a new installation counts from
 * the next call on.
 */
#include "model/project/i_frame_modification_processing.h"

#include <utility>

namespace
{
TFrameModificationServices& InstalledServices()
{
    static TFrameModificationServices services;
    return services;
}
} // namespace

void SetFrameModificationServices(TFrameModificationServices services)
{
    InstalledServices() = std::move(services);
}

const TFrameModificationServices& FrameModificationServices()
{
    return InstalledServices();
}

std::unique_ptr<IFrameModificationProcessing> CreateFrameModificationProcessing(TProject& project,
                                                                                bool recordUndoData,
                                                                                TPlaneTypeSet planesToEdit)
{
    // Calling an empty std::function throws std::bad_function_call, so emptiness is tested first
    // and answered with null.
    const FrameModificationProcessingFactory& factory = InstalledServices().createProcessing;
    return factory ? factory(project, recordUndoData, planesToEdit) : nullptr;
}
