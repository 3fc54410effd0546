/*
 * Runs macro lines as commands on the current project and leaves a text reply in FItemText.
 * executeMacro takes the lines in order; runLine parses each one, compares it with the known
 * commands and either answers it directly or calls a helper such as sendFrame or addLayer. Each
 * recognised line overwrites the reply, so the last one's answer remains. FCurrentFrame is the
 * macro's own frame position, separate from the frame on display, and FPluginPlane is the plane
 * that frame transfers use. Both carry over from one macro to the next, so executeMacro checks
 * them against the project first.
 */
#include "ui/mainwindow/macro_interpreter.h"

#include <QDir>

#include <algorithm>
#include <utility>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/commands/frame_delay_change.h"
#include "model/commands/layer_utils.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/imaging/bitmap_conversion.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "model/project/time_line.h"
#include "model/selection/frame_clipboard.h"
#include "model/selection/operation_util.h"
#include "projectio/project_manager.h"
#include "ui/mainwindow/frame_count_change.h"

namespace {

// The largest width or height NEW accepts; checked before the project manager is asked for a
// project.
constexpr int32_t MaxNewSide = 32000;
constexpr int32_t MaxNewFrames = 9999;
// The largest value of uint16_t, to which SETCURRENTDELAY casts the delay.
constexpr int32_t MaxDelay = 65535;
// SETCURRENTFILENAME( and at least a few characters of a name.
constexpr int32_t MinFileNameLineLength = 21;

QString Number(int64_t value)
{
    return QString::number(value);
}

QString Truth(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A decimal integer, or -1 for anything else.
int32_t IntegerArgument(const QString& text)
{
    // The whole text has to be a number: "12A", an empty text and a number too large for 32 bits
    // all give -1. A written -1 looks the same, and callers refuse both.
    bool ok = false;
    const int32_t value = text.toInt(&ok, 10);
    return ok ? value : -1;
}

// Without an event queue the event is dropped. The callers pass temporaries, which end with the
// calling statement.
void Send(TAppEvent&& event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(&event, false);
}

// Fields split at commas; a field that starts with a double quotation mark
// runs to the next lone one, and a doubled one inside stands for itself.
QStringList SplitArguments(const QString& text)
{
    // For example, A,"B,""C""",D gives three fields: A, then B,"C" with its comma and inner marks,
    // then D. An empty text gives one empty field, not none.
    QStringList fields;
    QString field;
    qsizetype i = 0;
    while (true) {
        field.clear();
        if (i < text.size() && text[i] == u'"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == u'"') {
                    // A doubled mark adds one mark and the quoted part goes on; a lone one ends it
                    // below.
                    if (i + 1 < text.size() && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        }
        // Also runs after a closing mark, so "A"B becomes AB. For an unquoted field it reads the
        // whole field.
        while (i < text.size() && text[i] != u',')
            field += text[i++];
        fields << field;
        if (i >= text.size())
            break;
        // After a trailing comma the loop runs once more and adds an empty last field.
        ++i; // the comma
    }
    return fields;
}

// Zero-based position of the layer by identity, or -1 if it is null or not in this stack.
int32_t LayerIndex(const TProjectLayerStack& stack, const TProjectLayer* layer)
{
    for (int32_t i = 0; i < stack.count(); ++i)
        if (stack.layer(i) == layer)
            return i;
    return -1;
}

} // namespace

TMacroInterpreter::TMacroInterpreter(IMacroHost& host) : FHost(host) {}

void TMacroInterpreter::openConversation()
{
    // A conversation starts at the first frame. The chosen plane is not reset here; executeMacro
    // does that when the project changes.
    FCurrentFrame = 1;
}

// Only tells the host; the frame position, the plane and the last reply stay as they are.
void TMacroInterpreter::closeConversation()
{
    FHost.conversationClosed();
}

TMacroInterpreter::TParsedLine TMacroInterpreter::parse(const QString& line)
{
    TParsedLine parsed;
    // Makes commands independent of case, but the arguments are raised as well. A command that
    // needs the original spelling must go back to the line as it was sent.
    parsed.line = line.toUpper();
    const qsizetype open = parsed.line.indexOf(u'(');
    parsed.hasOpeningBracket = open >= 0;
    // For "SelectLayer(2)" the command is SELECTLAYER and the arguments are one field, 2. Without
    // a bracket the command is the whole line.
    parsed.command = open >= 0 ? parsed.line.left(open) : parsed.line;
    // A line that ends in its opening bracket has no arguments, while "()" gives one empty
    // argument. Commands that count their arguments treat the two differently.
    if (open >= 0 && open + 1 < parsed.line.size()) {
        const qsizetype close = parsed.line.indexOf(u')', open + 1);
        // A length of -1 takes the rest of the line when the closing bracket is absent.
        const QString inside = parsed.line.mid(open + 1, close >= 0 ? close - open - 1 : -1);
        parsed.arguments = SplitArguments(inside);
    }
    return parsed;
}

// Reads a fixed number of digit groups by position. For NEW(3,64,48) the groups start at 4, 6 and
// 9 and give 3, 64 and 48. A group without digits gives emptyValue, so the result has as many
// entries as runs asks for.
QList<int32_t> TMacroInterpreter::digitRuns(const QString& line, const QString& name, int32_t runs, int32_t emptyValue)
{
    QList<int32_t> values;
    // The line needs its closing bracket as the last character: GOTOFRAME(12 would read as 1.
    const qsizetype end = line.size() - 1; // the last character is never read
    // Skips the name and the opening bracket, whose presence the caller has checked.
    qsizetype position = name.size() + 1;
    for (int32_t run = 0; run < runs; ++run) {
        const qsizetype start = position;
        int64_t value = 0;
        while (position < end && line[position].isDigit() && line[position].unicode() < 128) {
            // Stops at the largest 32-bit value, so a long row of digits cannot overflow and is
            // refused later by the range checks.
            value = std::min<int64_t>(value * 10 + (line[position].unicode() - u'0'), INT32_MAX);
            ++position;
        }
        values << (position == start ? emptyValue : int32_t(value));
        // A space after a comma counts as a separator of its own: NEW(3, 64,48) reads as 3, empty
        // and 64.
        ++position; // exactly one separator
    }
    return values;
}

void TMacroInterpreter::executeMacro(const QStringList& lines)
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FHost.isReadyForMacros()) {
        // The reply when there is no project or the host is not ready; no line is run.
        FItemText = QStringLiteral("EXIT");
        return;
    }
    // The position may come from an earlier macro on a project with more frames. Frame numbers run
    // from 1 to the frame count.
    if (FCurrentFrame < 1 || FCurrentFrame > project->getFrameCount())
        FCurrentFrame = 1;
    bool anyMatched = false;
    for (const QString& line : lines) {
        // A macro may switch projects: later lines work on the new current one.
        project = CurrentProject;
        // A line may also have left no current project; the rest of the macro is then dropped.
        if (project == nullptr)
            break;
        // The plane choice belongs to one project. Another one may have no alpha plane, so the
        // choice goes back to the color plane.
        if (project->uid() != FPlaneProjectUid) {
            FPlaneProjectUid = project->uid();
            FPluginPlane = fctIndexedColor;
        }
        // runLine stands first so that it is called for each line; with the operands swapped, the
        // first match would keep later lines from running.
        anyMatched = runLine(line, *project) || anyMatched;
    }
    // Only a macro without a single known command is reported, by its last line. Otherwise an
    // unknown line is passed over and the reply of the last known one stays.
    if (!anyMatched && !lines.isEmpty()) {
        const TParsedLine last = parse(lines.back());
        // Both texts go in with one arg call, so a percent sign inside the command is not taken
        // for another placeholder.
        FItemText = QStringLiteral("unhandled: \"%1\" (full command: \"%2\")").arg(last.command, last.line);
    }
}

// The frame at the macro's position, on the chosen plane of the selected layer. It is null when
// the layer has no container for that plane, so callers check it.
TFrame* TMacroInterpreter::macroFrame(TProject& project) const
{
    TFrameContainer* container = project.getSelectedLayerFrameContainer(FPluginPlane);
    return container != nullptr ? container->getFrame(FCurrentFrame) : nullptr;
}

// For changes to what the displayed frame shows: its pixels, its palette or which frame it is.
void TMacroInterpreter::sendFrameDisplayUpdate() const
{
    Send(TUiUpdateEvent(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes}));
}

void TMacroInterpreter::sendLayerChange() const
{
    Send(TUiUpdateEvent(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueForegroundColorSelector,
                                             ueBackgroundColorSelector, ueLayers, ueLayerSelection,
                                             ueColorPalettes}));
}

// The widest of the three updates, sent after alpha has been enabled.
void TMacroInterpreter::sendProjectElements() const
{
    Send(TUiUpdateEvent(TUiUpdateElementsSet{
        ueActiveFramePixelDisplay, ueForegroundColorSelector, ueBackgroundColorSelector, ueDimensions,
        ueAnimationSettings, ueOpacitySelector, ueQuickSigns, uePixelSelectionChanged, ueLayers,
        uePlaneEditModeChanged, ueColorPalettes, ueProjectAttributes, ueBrushContainer, ueTileLibrary}));
}

// Returns whether the command is known, not whether it worked; a refused one returns true and says
// so in FItemText. Tests on the whole line allow no brackets at all, tests on the command ignore
// what they do not read, and tests through digits insist on an opening bracket.
bool TMacroInterpreter::runLine(const QString& originalLine, TProject& project)
{
    const TParsedLine parsed = parse(originalLine);
    const QString& line = parsed.line;
    const QString& command = parsed.command;
    TProjectLayerStack& stack = *project.layerStack();
    TProjectManager* projects = ProjectManager();
    // Read once before the command runs, so it is the count from before any change this line
    // makes.
    const int32_t frameCount = project.getFrameCount();
    const auto digits = [&](const char* name) {
        const QString text = QString::fromLatin1(name);
        return command == text && line.size() > text.size() && line[text.size()] == u'(';
    };
    // Any number of arguments other than one gives -1, just like an argument that is not a number.
    const auto oneArgument = [&]() { return parsed.arguments.size() == 1 ? IntegerArgument(parsed.arguments[0]) : -1; };
    // Layer indexes start at 0, unlike frame and project positions. The -1 of a bad argument ends
    // up as null here.
    const auto layerAt = [&](int32_t index) { return index >= 0 && index < stack.count() ? stack.layer(index) : nullptr; };

    if (line == u"GETFRAMECOUNT") {
        FItemText = Number(frameCount);
    } else if (line == u"GETFRAMEWIDTH") {
        FItemText = Number(project.getWidth());
    } else if (line == u"GETFRAMEHEIGHT") {
        FItemText = Number(project.getHeight());
    } else if (line == u"GOTOFIRSTFRAME") {
        // Moves the macro's position only; the frame on display stays.
        FCurrentFrame = 1;
        FItemText = QStringLiteral("OK");
    } else if (line == u"GETFIRSTSELECTEDFRAME") {
        // The reply is the playback range's start, not the frames selected in the time line.
        FItemText = Number(project.timeLine()->getPlaybackRangeStart());
    } else if (line == u"GETLASTSELECTEDFRAME") {
        FItemText = Number(project.timeLine()->getPlaybackRangeEnd());
    } else if (line == u"GETCURRENTFRAMENUMBER") {
        FItemText = Number(FCurrentFrame);
    } else if (line == u"GETDISPLAYFRAMENUMBER") {
        FItemText = Number(project.getActiveFrameIndex());
    } else if (command == u"SETDISPLAYFRAMENUMBER") {
        // Changes the frame on display and leaves FCurrentFrame where it is.
        const int32_t frame = oneArgument();
        if (frame >= 1 && frame <= frameCount) {
            project.setActiveFrameIndex(frame);
            sendFrameDisplayUpdate();
            FItemText = Number(frame);
        } else {
            FItemText = QStringLiteral("-1");
        }
    } else if (line == u"GETCURRENTDELAY") {
        // The frame number is the index into the delays as it stands.
        FItemText = Number(project.delays[size_t(FCurrentFrame)]);
    } else if (digits("SETCURRENTDELAY")) {
        // A missing number becomes -1 and is refused, because 0 is a valid delay. A minus sign is
        // no digit, so negative numbers end up the same way.
        const int32_t delay = digitRuns(line, QStringLiteral("SETCURRENTDELAY"), 1, -1)[0];
        if (delay >= 0 && delay <= MaxDelay) {
            SetFrameDelays(project, {FCurrentFrame}, uint16_t(delay));
            FItemText = Number(delay);
        } else {
            FItemText = QStringLiteral("-1");
        }
    } else if (line == u"GOTONEXTFRAME") {
        // Wraps around: in a project of 5 frames the frame after 5 is 1, and below the frame
        // before 1 is 5.
        FCurrentFrame = FCurrentFrame >= frameCount ? 1 : FCurrentFrame + 1;
        FItemText = Number(FCurrentFrame);
    } else if (line == u"GOTOPREVIOUSFRAME") {
        FCurrentFrame = FCurrentFrame <= 1 ? frameCount : FCurrentFrame - 1;
        FItemText = Number(FCurrentFrame);
    } else if (line == u"PALETTESEQUAL") {
        // With fewer than two frames there is nothing to compare, so the answer is true without
        // asking the stack.
        FItemText = Truth(frameCount < 2 || stack.isLayerColorPalettesEqual());
    } else if (line == u"SENDFRAME") {
        FItemText = sendFrame(project);
    } else if (line == u"RECEIVEFRAME") {
        FItemText = receiveFrame(project);
    } else if (digits("NEW")) {
        // The order is frames, width, height. A missing number becomes 0, which the lower bounds
        // below refuse.
        const QList<int32_t> values = digitRuns(line, QStringLiteral("NEW"), 3, 0);
        const int32_t frames = values[0];
        const int32_t width = values[1];
        const int32_t height = values[2];
        TProject* created = nullptr;
        if (projects != nullptr && width >= 1 && width <= MaxNewSide && height >= 1 && height <= MaxNewSide
            && frames >= 1 && frames <= MaxNewFrames)
            created = projects->createNewProject(width, height, frames, false, false);
        if (created != nullptr) {
            FCurrentFrame = 1;
            // Makes the new project current, so the macro's following lines work on it.
            FHost.switchToProject(created);
            // Project positions in replies start at 1, while the manager's indexes start at 0.
            FItemText = Number(projects->indexOf(created) + 1);
        } else {
            FItemText = QStringLiteral("-1");
        }
    } else if (digits("SETFRAMECOUNT")) {
        const int32_t count = digitRuns(line, QStringLiteral("SETFRAMECOUNT"), 1, 0)[0];
        // A count below 1 is refused before ChangeFrameCount is called, and any result but
        // fccChanged is answered with -1.
        const bool changed = count >= 1 && ChangeFrameCount(project, count) == fccChanged;
        sendFrameDisplayUpdate();
        FHost.refreshCursor();
        FItemText = changed ? Number(count) : QStringLiteral("-1");
    } else if (digits("GOTOFRAME")) {
        const int32_t frame = digitRuns(line, QStringLiteral("GOTOFRAME"), 1, 0)[0];
        if (frame >= 1 && frame <= frameCount) {
            FCurrentFrame = frame;
            FItemText = Number(frame);
        } else {
            FItemText = QStringLiteral("-1");
        }
    } else if (line == u"GETCURRENTFILENAME") {
        // The displayed frame's own image file wins; the animation's name is used only when that
        // is empty. GETIMAGEFILEPATH further down has no such fallback.
        const TFrameSettings* settings = project.getActiveFrameSettings();
        const QString imageFile = settings != nullptr ? settings->imageFileName : QString();
        const QString name = !project.animationFileName.isEmpty() && imageFile.isEmpty() ? project.animationFileName
                                                                                          : imageFile;
        FItemText = name.isEmpty() ? QStringLiteral("none") : name;
    } else if (command == u"SETCURRENTFILENAME" && parsed.hasOpeningBracket
               && line.size() >= MinFileNameLineLength) {
        // The name keeps the case it was sent in: paths are case-sensitive here.
        const qsizetype open = originalLine.indexOf(u'(');
        // Both brackets are searched again in the original line, since upper-casing can change the
        // length of a text ("ß" becomes "SS") and shift the positions.
        const qsizetype close = originalLine.indexOf(u')', open + 1);
        const QString name = originalLine.mid(open + 1, close >= 0 ? close - open - 1 : -1);
        // The name goes to the frame on display, not to the macro's own position, and to the
        // animation as well.
        if (TFrameSettings* settings = project.getActiveFrameSettings())
            settings->imageFileName = name;
        project.animationFileName = name;
        Send(TProjectEvent(TProjectEventElementsSet{peProjectFileNamingChanged}, &project));
        FItemText = QStringLiteral("OK");
    } else if (line == u"GETCURRENTBGCOLOR") {
        FItemText = Number(SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->backgroundColor() : 0);
    } else if (line == u"GETCURRENTFGCOLOR") {
        FItemText = Number(SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->foregroundColor() : 0);
    } else if (line == u"GETCURRENTPROJECT") {
        FItemText = Number(projects != nullptr ? projects->indexOf(&project) + 1 : 0);
    } else if (digits("SETCURRENTPROJECT")) {
        const int32_t position = digitRuns(line, QStringLiteral("SETCURRENTPROJECT"), 1, 0)[0];
        const bool valid = projects != nullptr && position >= 1 && position <= projects->getCount();
        if (valid)
            FHost.switchToProject(projects->getProject(position - 1));
        // The position returns to frame 1 even when the project number was refused.
        FCurrentFrame = 1;
        // A position no project has is refused, not echoed as if it worked.
        FItemText = valid ? Number(position) : QStringLiteral("-1");
    } else if (line == u"GETFREEPROJECT") {
        // The position after the last open project; nothing is created or reserved.
        FItemText = Number(projects != nullptr ? projects->getCount() + 1 : 1);
    } else if (line == u"SELECTALPHALAYER") {
        // Without alpha the plane chosen before stays in force.
        if (project.isAlphaEnabled()) {
            FPluginPlane = fctAlpha;
            FItemText = QStringLiteral("OK");
        } else {
            FItemText = QStringLiteral("false");
        }
    } else if (line == u"SELECTCOLORLAYER") {
        FPluginPlane = fctIndexedColor;
        FItemText = QStringLiteral("OK");
    } else if (line == u"GETACTIVELAYERNUMBER") {
        // Zero-based like the other layer commands, and -1 when no layer is active.
        FItemText = Number(LayerIndex(stack, stack.activeLayer()));
    } else if (command == u"ADDANIMATIONLAYER") {
        FItemText = addLayer(project, parsed, true);
    } else if (command == u"GETNUMBEROFLAYERS") {
        FItemText = Number(stack.count());
    } else if (command == u"GETTRANSPARENTCOLOR") {
        const TProjectLayer* active = stack.activeLayer();
        // With alpha enabled the reply is -1 whatever the layer holds.
        FItemText = Number(project.isAlphaEnabled() || active == nullptr ? -1 : active->transparentColor());
    } else if (command == u"SELECTLAYER") {
        const int32_t index = oneArgument();
        if (TProjectLayer* layer = layerAt(index)) {
            stack.setActiveLayer(layer, true);
            sendLayerChange();
            FItemText = Number(index);
        } else {
            FItemText = QStringLiteral("-1");
        }
    } else if (command == u"GETLAYERTYPE") {
        // An index no layer has is answered with "false", where SELECTLAYER and GETLAYERNAME
        // answer -1.
        const TProjectLayer* layer = layerAt(oneArgument());
        if (layer == nullptr)
            FItemText = QStringLiteral("false");
        else if (layer->layerType() == TProjectLayer::ltMultiFrame)
            FItemText = QStringLiteral("animation");
        else if (layer->layerType() == TProjectLayer::ltSingleFrame)
            FItemText = QStringLiteral("image");
        else
            FItemText = QStringLiteral("group");
    } else if (command == u"GETLAYERNAME") {
        // Only the first argument counts and further ones are ignored, unlike the commands that go
        // through oneArgument.
        const TProjectLayer* layer =
            parsed.arguments.isEmpty() ? nullptr : layerAt(IntegerArgument(parsed.arguments[0]));
        FItemText = layer != nullptr ? layer->caption() : QStringLiteral("-1");
    } else if (command == u"GETLAYERVISIBILITY") {
        // An invalid index gives the same "false" as a hidden layer.
        const TProjectLayer* layer = layerAt(oneArgument());
        FItemText = Truth(layer != nullptr && layer->isVisible());
    } else if (command == u"ADDIMAGELAYER") {
        FItemText = addLayer(project, parsed, false);
    } else if (command == u"ENABLEALPHA") {
        // ENABLEALPHA without brackets has no argument and is refused. ENABLEALPHA() has one empty
        // argument, which is not a number and so means 8 bits.
        if (parsed.arguments.size() != 1) {
            FItemText = QStringLiteral("false");
        } else {
            bool numeric = false;
            int32_t bits = parsed.arguments[0].toInt(&numeric, 10);
            if (!numeric)
                bits = 8;
            // Alpha that is already on is left unchanged; the reply is OK only if its depth is the
            // one asked for.
            if (project.isAlphaEnabled()) {
                FItemText = QStringLiteral("OK");
                if (project.projectSettings()->channels().alphaBits != bits)
                    FItemText = QStringLiteral("false");
            } else if (project.enableAlpha(true, bits)) {
                project.backupActiveFrameData();
                sendProjectElements();
                FItemText = QStringLiteral("OK");
            } else {
                FItemText = QStringLiteral("false");
            }
        }
    } else if (line == u"ALPHABITS") {
        // 0 stands for a project without alpha.
        FItemText = Number(project.isAlphaEnabled() ? project.projectSettings()->channels().alphaBits : 0);
    } else if (line == u"SENDPALETTE") {
        FItemText = sendPalette(project);
    } else if (line == u"RECEIVEPALETTE") {
        FItemText = receivePalette(project);
    } else if (line == u"GETIMAGEFILEPATH") {
        const TFrameSettings* settings = project.getActiveFrameSettings();
        const QString name = settings != nullptr ? settings->imageFileName : QString();
        FItemText = name.isEmpty() ? QStringLiteral("none") : name;
    } else if (line == u"GETANIMATIONFILEPATH") {
        FItemText = project.animationFileName.isEmpty() ? QStringLiteral("none") : project.animationFileName;
    } else if (line == u"GETPROJECTFILEPATH") {
        // A project that has a place on disk; new ones carry a bare name.
        FItemText = QDir::isAbsolutePath(project.fileName()) ? project.fileName() : QStringLiteral("none");
    } else {
        // No branch matched. A SETCURRENTFILENAME line that is too short ends here too and counts
        // as unknown.
        return false;
    }
    return true;
}

QString TMacroInterpreter::addLayer(TProject& project, const TParsedLine& parsed, bool animation)
{
    // With no argument or several, the name is empty. The argument comes from the upper-cased
    // line, so the layer's name is in capitals.
    const QString name = parsed.arguments.size() == 1 ? parsed.arguments[0] : QString();
    // The step announces the new layer itself.
    if (TLayerUtils::appendLayer(project, animation ? TProjectLayer::ltMultiFrame : TProjectLayer::ltSingleFrame, name)
        == nullptr)
        return QStringLiteral("-1");
    // The reply is the zero-based index of the last layer in the stack, read after the append.
    return Number(project.layerStack()->count() - 1);
}

// Puts the macro's frame on the clipboard as an image and answers with its frame number. A missing
// frame or UI service, or an empty conversion, gives -1 and leaves the clipboard alone.
QString TMacroInterpreter::sendFrame(TProject& project)
{
    const TFrame* frame = macroFrame(project);
    IUiServices* ui = InstalledUiServices();
    if (frame == nullptr || ui == nullptr)
        return QStringLiteral("-1");
    const QByteArray dib = TBitmapUtils::createDib(*frame, nullptr, -1);
    if (dib.isEmpty())
        return QStringLiteral("-1");
    ui->setClipboardImage(dib, QString());
    return Number(FCurrentFrame);
}

// Replaces the macro's frame with the clipboard image. Failures are answered with an empty text,
// not with -1.
QString TMacroInterpreter::receiveFrame(TProject& project)
{
    TFrame* frame = macroFrame(project);
    const TProjectLayer* layer = project.layerStack()->activeLayerWithFrames();
    const TFrameClipboard* clipboard = FrameClipboard();
    if (frame == nullptr || layer == nullptr || clipboard == nullptr)
        return QString();
    // Read aside first (a clipboard without a usable image records no
    // step), as the Edit menu's pastes read; the frame then takes the
    // result without a copy.
    TFrame incoming(*frame);
    // Set inside the paste callback; it stays false if the host does not run it.
    bool read = false;
    FHost.runPaste([&] {
        // The width check catches a copy of the frame that did not get its size, before the
        // clipboard image is read into it.
        read = incoming.width() == frame->width()
               && clipboard->getImageDataFromWindowsClipboard(incoming, nullptr, 0, 0, 0, -1);
    });
    // The undo data must be saved while the frame still has its old content. If saving fails, the
    // frame stays untouched.
    if (!read || !TOperationUtil::saveFrameData(project, layer->id(), FCurrentFrame, false))
        return QString();
    frame->exchangeContent(incoming);
    // The backup and the repaint concern the frame on display, so a change to another frame needs
    // neither.
    if (FCurrentFrame == project.getActiveFrameIndex()) {
        project.backupActiveFrameData();
        sendFrameDisplayUpdate();
    }
    return QStringLiteral("OK");
}

// Uses the selected frame plane of the project, not the macro's position. The reply is OK even
// when nothing could be sent.
QString TMacroInterpreter::sendPalette(TProject& project)
{
    const TFrame* edited = project.getSelectedFramePlane();
    IUiServices* ui = InstalledUiServices();
    TFrame carrier;
    // The palette travels as part of an image, so a frame of one pixel is made to carry it.
    if (edited != nullptr && ui != nullptr && carrier.resize(1, 1)) {
        carrier.setPalette(*edited->getRgbTablePtr(), fpsOverrideBackup);
        const QByteArray dib = TBitmapUtils::createDib(carrier, nullptr, -1);
        if (!dib.isEmpty())
            ui->setClipboardImage(dib, QString());
    }
    return QStringLiteral("OK");
}

QString TMacroInterpreter::receivePalette(TProject& project)
{
    // Called without a plane, so the choice made by SELECTALPHALAYER plays no part here, unlike in
    // macroFrame.
    TFrameContainer* container = project.getSelectedLayerFrameContainer();
    TFrame* target = container != nullptr ? container->getFrame(FCurrentFrame) : nullptr;
    const TProjectLayer* layer = project.layerStack()->activeLayerWithFrames();
    const TFrameClipboard* clipboard = FrameClipboard();
    TFrame carrier;
    // The carrier gets its size before the clipboard is read into it, which the left-to-right
    // order of the tests guarantees. A failure anywhere leaves the target's palette unchanged.
    if (target == nullptr || layer == nullptr || clipboard == nullptr || !carrier.resize(1, 1)
        || !clipboard->getImageDataFromWindowsClipboard(carrier, nullptr, 0, 0, 0, -1))
        return QString();
    // Must come before setPalette, so that the undo step holds the old palette.
    TOperationUtil::savePaletteOperation(project, layer->id(), FCurrentFrame, false);
    target->setPalette(*carrier.getRgbTablePtr(), fpsOverrideBackup);
    project.setUnsavedChanges(true);
    if (FCurrentFrame == project.getActiveFrameIndex()) {
        project.backupActiveFrameData();
        sendFrameDisplayUpdate();
    }
    return QStringLiteral("OK");
}
