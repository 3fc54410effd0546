#pragma once

#include <memory>

#include "core/ui_services.h"

class TKeyStateTracker;

// The window-system answers behind IUiServices, on Qt: an application-wide key
// tracker for Escape, the keyboard modifiers for Ctrl, the cursor position.
class TQtUiServices final : public IUiServices
{
public:
    TQtUiServices();
    ~TQtUiServices() override;

    bool isEscapeKeyDown() const override;
    bool isControlKeyDown() const override;
    void refreshMouseCursor() override;

private:
    std::unique_ptr<TKeyStateTracker> FKeyStateTracker;
};
