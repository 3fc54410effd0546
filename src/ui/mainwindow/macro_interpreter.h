#pragma once

// TMacroInterpreter: runs the macros external tools send over the macro
// channel. A macro is a list of lines such as "GOTOFRAME(2)" and "SENDFRAME";
// each line queries or changes the current project, and the last answer
// stays in the item text, which the tool reads. Frames and palettes travel
// through the system clipboard as device-independent bitmaps.
//
// The interpreter is free of widgets: what only the main window can do
// (switching projects, knowing whether it is ready) it asks of its host.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "model/image/plane_types.h"

class TFrame;
class TProject;

class IMacroHost
{
public:
    virtual ~IMacroHost() = default;
    // After the first idle moment and before the main window starts closing.
    virtual bool isReadyForMacros() const = 0;
    // Makes the project current with the whole project switch.
    virtual void switchToProject(TProject* project) = 0;
    virtual void refreshCursor() = 0;
    // The conversation of an external tool ended.
    virtual void conversationClosed() = 0;
    // Runs a paste from the clipboard as the Edit menu runs its pastes.
    virtual void runPaste(const std::function<void()>& paste) { paste(); }
};

class TMacroInterpreter
{
public:
    explicit TMacroInterpreter(IMacroHost& host);

    // A client connected: the frame macros start at frame 1.
    void openConversation();
    void closeConversation();
    // Runs every line and leaves the answer in the item text.
    void executeMacro(const QStringList& lines);

    const QString& itemText() const { return FItemText; }
    void setItemText(const QString& text) { FItemText = text; }

    int32_t currentFrame() const { return FCurrentFrame; }
    TFrameContainerType pluginPlane() const { return FPluginPlane; }

    // The macro line taken apart: upper-cased, the command before the first
    // "(", the arguments between it and the next ")" split at commas.
    struct TParsedLine
    {
        QString line;
        QString command;
        QStringList arguments;
        bool hasOpeningBracket = false;
    };
    static TParsedLine parse(const QString& line);
    // The runs of digits after "name(" (each run but the last followed by
    // one separator); the last character of the line is never read, so the
    // closing bracket is required. An empty run is emptyValue.
    static QList<int32_t> digitRuns(const QString& line, const QString& name, int32_t runs, int32_t emptyValue);

private:
    // True when the line matched a command.
    bool runLine(const QString& originalLine, TProject& project);
    TFrame* macroFrame(TProject& project) const;
    void sendFrameDisplayUpdate() const;
    void sendLayerChange() const;
    void sendProjectElements() const;
    QString addLayer(TProject& project, const TParsedLine& parsed, bool animation);
    QString sendFrame(TProject& project);
    QString receiveFrame(TProject& project);
    QString sendPalette(TProject& project);
    QString receivePalette(TProject& project);

    IMacroHost& FHost;
    QString FItemText;
    int32_t FCurrentFrame = 1;
    TFrameContainerType FPluginPlane = fctIndexedColor;
    // The project the plane was chosen in: another current project starts
    // on its colour plane.
    QString FPlaneProjectUid;
};
