#pragma once

// TProjectQueries: the answers to what code below the project asks of a
// project (core/current_project.h). The application installs one instance at
// start-up.

#include "core/current_project.h"

class TProjectQueries : public ICurrentProjectQueries
{
public:
    bool isAlphaPlaneEdited(const TProject& project) const override;
    bool isIndexTransparent(const TProject& project, uint8_t index) const override;
    void followGradientColor(TProject& project, int32_t colorIndex) override;
    int32_t alphaBitDepth(const TProject& project) const override;
    const TFrame* selectedFramePlane(const TProject& project) const override;
    TFrameModificationProjectInfo frameModificationInfo(const TProject& project) const override;
};
