#pragma once

// The macro channel of the running program: the socket external tools
// connect to, the interpreter of their macros, and what only the main window
// can do for it. Made after the main window, freed before it.

#include <QString>

#include <memory>

#include "platform/macro_channel.h"
#include "ui/mainwindow/macro_interpreter.h"

class TMainForm;

class TMacroService : public IMacroHost
{
public:
    explicit TMacroService(TMainForm& form);
    ~TMacroService() override;

    // Listens in the folder (the hand-over folder); false when it cannot.
    bool listen(const QString& folder);
    QString socketName() const { return FServer.socketName(); }
    TMacroInterpreter& interpreter() { return FInterpreter; }

    bool isReadyForMacros() const override;
    void switchToProject(TProject* project) override;
    void refreshCursor() override;
    void conversationClosed() override;
    void runPaste(const std::function<void()>& paste) override;

private:
    TMainForm& FForm;
    TMacroInterpreter FInterpreter;
    TMacroServer FServer;
};
