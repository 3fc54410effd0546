#include "app/macro_service.h"

#include "tools/framework/drawing_framework.h"
#include "ui/mainwindow/main_form.h"

TMacroService::TMacroService(TMainForm& form) : FForm(form), FInterpreter(*this)
{
    FServer.setOpenHandler([this] { FInterpreter.openConversation(); });
    FServer.setCloseHandler([this] { FInterpreter.closeConversation(); });
    FServer.setMacroHandler([this](const QStringList& lines) {
        FInterpreter.executeMacro(lines);
        return FInterpreter.itemText();
    });
    // Before the first idle moment and once closing began the item says so.
    FServer.setReadHandler([this] { return isReadyForMacros() ? FInterpreter.itemText() : QStringLiteral("EXIT"); });
}

TMacroService::~TMacroService() = default;

bool TMacroService::listen(const QString& folder)
{
    return !folder.isEmpty() && FServer.listen(MacroSocketName(folder));
}

bool TMacroService::isReadyForMacros() const
{
    return ApplicationInitialized() && !FForm.isClosing();
}

void TMacroService::switchToProject(TProject* project)
{
    FForm.switchProject(project, false);
}

void TMacroService::runPaste(const std::function<void()>& paste)
{
    FForm.runPaste(paste);
}

void TMacroService::refreshCursor()
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}

void TMacroService::conversationClosed()
{
    // Only the session of a tool the Plugins menu started ends with it.
    FForm.endExternalToolSession();
}
