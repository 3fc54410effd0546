#pragma once

// What model and service code asks of the window system: held keys, the mouse
// cursor. The application installs the Qt implementation at start-up; tests
// install fakes. Without one, no key is held and cursor refreshes do nothing.
class IUiServices
{
public:
    virtual ~IUiServices() = default;

    // True while the Escape key is held; long loops poll it to cancel.
    virtual bool isEscapeKeyDown() const = 0;
    // True while a Ctrl key is held.
    virtual bool isControlKeyDown() const = 0;
    // Sets the cursor to its own position so that the window below sets its shape again.
    virtual void refreshMouseCursor() = 0;
};

// Null removes them. The caller keeps ownership.
void SetUiServices(IUiServices* services);
IUiServices* InstalledUiServices();

bool IsEscapeKeyDown();
bool IsControlKeyDown();
void RefreshMouseCursor();
