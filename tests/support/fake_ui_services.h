#pragma once

#include "core/ui_services.h"

// Window-system answers a test sets by hand; installed while it lives.
class TFakeUiServices final : public IUiServices
{
public:
    TFakeUiServices() { SetUiServices(this); }
    ~TFakeUiServices() override { SetUiServices(nullptr); }

    bool isEscapeKeyDown() const override { return escapeDown; }
    bool isControlKeyDown() const override { return controlDown; }
    void refreshMouseCursor() override { ++cursorRefreshes; }

    bool escapeDown = false;
    bool controlDown = false;
    int cursorRefreshes = 0;
};
