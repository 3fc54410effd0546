// Every command of the menu that writes a file, on the program's real services
// with the file gate armed over the test's folder: a first run into an empty
// folder shows which files the command writes; a second run into a folder
// where each of those files already exists (the user's bytes), Yes to every
// question, must change or remove only files its questions named, or, for a
// save without its dialog, the files its own confirmed save wrote before. A
// command the gate refused shows its error: no command may show one here.
// The workspace saves write the program's settings, no file of the user's.

#include <gtest/gtest.h>

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_gate.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/project_manager.h"
#include "support/modal_dialog_answer.h"
#include "ui/dialogs/dlg_tile_mapping_data_export.h"
#include "ui/dialogs/tile_set_export.h"
#include "ui/mainwindow/main_form.h"

#include "main_form_test_support.h"

namespace {

// The command under test and what it needs.
struct TSaveCommand
{
    const char* what;
    const char* item;
    // The save with its dialog that names the file first; the command then
    // runs without its dialog. None: the command asks for the file itself.
    const char* namedBy;
    // The name typed in the dialog.
    const char* typed;
    int32_t frames;
    // The brush the command saves, ..., given the folder it saves into.
    std::function<void(TProject&, const QString&)> prepare;
    // A command that gives it something to save, such as a selection.
    const char* before = nullptr;
    // Files the command removes when they are there, put there before its
    // second run, separated by spaces.
    const char* removes = "";
    // Answers the command's own dialog once it opens.
    void (*answerDialog)() = nullptr;
};

void PressExportTiles()
{
    WhenModalOpen<TDlgExportTileLibrary>([](TDlgExportTileLibrary& dialog) { dialog.ExportClick(); });
}

void PressExportAll()
{
    WhenModalOpen<TDlgTileMappingDataExport>([](TDlgTileMappingDataExport& dialog) { dialog.accept(); });
}

void PictureBrush(TProject&, const QString&)
{
    TBitmapBrush& brush = *CurrentBitmapBrush;
    ASSERT_TRUE(brush.resize(3, 2, 3, TPlaneTypeSet{fctIndexedColor}));
    brush.setBrushType(BtPicture);
    for (int32_t frame = 1; frame <= 3; ++frame)
        brush.getFrame(fctIndexedColor, frame)->setPixel(frame - 1, 0, 6);
}

void Nothing(TProject&, const QString&) {}

// A tile-map project whose tile set goes with every save, a file per tile.
void TileSetWithProject(TProject& project, const QString& folder)
{
    project.projectType = ptTileMap;
    ASSERT_TRUE(project.initTileMappingEnine(4, 4));
    TTileMapEngine& engine = *TTileMapEngine::of(project);
    ITileLibrary& library = *engine.tileLibrary();
    auto tile = library.createEmptyTile();
    tile->colorFrame()->fill(5);
    tile->resetHashes();
    library.addTile(std::move(tile));
    TExportSettings settings = engine.exportSettings();
    settings.oneImageFilePerTile = true;
    settings.tileLibraryFileType = QStringLiteral("png");
    settings.tileLibraryFileName = QDir(folder).filePath(QStringLiteral("set.png"));
    settings.destinationDirectory = folder;
    settings.baseFileName = QStringLiteral("world");
    settings.tileMapFileType = QStringLiteral("csv");
    settings.autoSaveTileLibraryOnProjectSave = true;
    engine.setExportSettings(settings);
}

const TSaveCommand Commands[] = {
    {"project as", "miSaveProjectas", nullptr, "level", 2, Nothing, nullptr, "level.tsd level.tsb"},
    {"project by name", "miSaveProject", "miSaveProjectas", "level", 2, Nothing, nullptr, "level.tsd level.tsb"},
    {"project copy", "miSaveProjectCopy", nullptr, "copy", 2, Nothing, nullptr, "copy.tsd copy.tsb"},
    {"all modified", "miSaveModifiedProjects", "miSaveProjectas", "level", 2, Nothing},
    {"project with its tile set", "miSaveProjectas", nullptr, "tiled", 1, TileSetWithProject},
    {"project with its tile set by name", "miSaveProject", "miSaveProjectas", "tiled", 1, TileSetWithProject},
    {"tile set", "miExportTiles", nullptr, "set", 1, TileSetWithProject, nullptr, "", PressExportTiles},
    {"tile maps", "miTileMapDataExport", nullptr, "", 1, TileSetWithProject, nullptr, "", PressExportAll},
    {"image as", "miSaveImageAs", nullptr, "shot.png", 1, Nothing},
    {"image by name", "miSaveImage", "miSaveImageAs", "shot.png", 1, Nothing},
    {"animation as", "miSaveAnimationAs", nullptr, "walk.gif", 3, Nothing},
    {"animation by name", "miSaveAnimation", "miSaveAnimationAs", "walk.gif", 3, Nothing},
    {"single images", "miSaveAnimationAsSingleImages", nullptr, "", 3, Nothing},
    {"brush", "miSaveBrush", nullptr, "pen.png", 1, PictureBrush},
    {"anim brush", "miSaveAnimBrush", nullptr, "pens.gif", 1, PictureBrush},
    {"palette", "miSaveColorPalette", nullptr, "colours.pal", 1, Nothing},
    {"selection", "miSaveSelection", nullptr, "area", 1, Nothing, "miSelectAll"},
};

using TChecksums = QMap<QString, QByteArray>;

TChecksums ChecksumsOf(const QString& folder)
{
    TChecksums sums;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        QFile file(dir.filePath(name));
        sums.insert(name, file.open(QIODevice::ReadOnly)
                              ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                              : QByteArray("unreadable"));
    }
    return sums;
}

// The names of the files of `before` that changed or went by `after`.
QStringList Changed(const TChecksums& before, const TChecksums& after)
{
    QStringList names;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            names << it.key();
    return names;
}

// The same and the files that came.
QStringList Written(const TChecksums& before, const TChecksums& after)
{
    QStringList names = Changed(before, after);
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            names << it.key();
    return names;
}

class MainFormSaveCommandsTest : public MainFormFixture
{
protected:
    void beforeFormCreated() override
    {
        ui->messageAnswer = mrYes;
        messageAnswer = mrYes;
    }
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // The tile dialogs as the program installs them.
        TMainFormDialogSlots dialogs = form->dialogSlots();
        dialogs.exportTiles = [this](TProject& project) { ExportTileSet(form.get(), project); };
        dialogs.exportTileMappingData = [this](TProject& project) {
            TDlgTileMappingDataExport dialog(form.get());
            dialog.project = &project;
            dialog.exec();
        };
        form->setDialogSlots(dialogs);
    }

    // A project of `frames` frames with a stroke in each, the current one.
    TProject* openProject(int32_t frames)
    {
        TProject* project = ProjectManager()->createNewProject(8, 4, frames, false, false);
        for (int32_t frame = 1; frame <= frames; ++frame)
            project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, frame)->setPixel(
                frame, 1, static_cast<uint8_t>(frame + 2));
        project->setFileName(project->untitledName());
        project->setUnsavedChanges(true);
        form->switchProject(project, false);
        project->backupActiveFrameData();
        return project;
    }

    // Runs the menu item as the program runs a command, the dialog answered
    // with the file typed in `folder`; what its questions asked is kept.
    void run(const char* item, const QString& folder, const char* typed)
    {
        TMainFormDialogSlots dialogs = form->dialogSlots();
        dialogs.saveAsSingleImages = [folder](TProject& project) -> std::optional<QString> {
            project.frameExportSettings.imageSeriesExportFolder = folder;
            project.frameExportSettings.imageSeriesFileNamePrefix = QStringLiteral("frame");
            project.frameExportSettings.imageSeriesFileNameStartIndex = QStringLiteral("1");
            return QStringLiteral("png");
        };
        form->setDialogSlots(dialogs);
        chosenFiles = {QDir(folder).filePath(QString::fromLatin1(typed))};
        chosenFile.reset();
        ui->shownMessages.clear();
        messages.clear();
        {
            const TFileCommandScope command;
            QAction* action = form->menuAction(QString::fromLatin1(item));
            ASSERT_NE(action, nullptr) << item;
            ASSERT_TRUE(action->isEnabled()) << item;
            action->trigger();
            AppEventQueue()->processQueuedEvents();
        }
        const QString overwrite = GetText(QStringLiteral("STRING_CONST.0149"));
        for (const TFakeUiServices::TShownMessage& message : ui->shownMessages) {
            if (message.text.endsWith(overwrite))
                questions << message.text;
            else
                errors << message.text;
        }
        errors << messages;
    }

    // Sets the project up and runs the command (after the save that names
    // its file, when it has one) into the folder.
    void runCommand(const TSaveCommand& command, const QString& folder)
    {
        // The projects of the commands before are no part of this one.
        for (int32_t i = 0; i < ProjectManager()->getCount(); ++i)
            ProjectManager()->getProject(i)->setUnsavedChanges(false);
        form->closeAllProjects();
        TProject* project = openProject(command.frames);
        command.prepare(*project, folder);
        if (command.before != nullptr) {
            form->menuAction(QString::fromLatin1(command.before))->trigger();
            AppEventQueue()->processQueuedEvents();
        }
        if (command.namedBy != nullptr) {
            const TChecksums before = ChecksumsOf(folder);
            run(command.namedBy, folder, command.typed);
            // What the save with its dialog wrote, the save by name may replace.
            namedBefore = Written(before, ChecksumsOf(folder));
            // Changed since, as a user's next stroke changes it.
            project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(0, 0, 9);
            project->setUnsavedChanges(true);
        }
        questionsBefore = questions.size();
        if (command.answerDialog != nullptr)
            command.answerDialog();
        run(command.item, folder, command.typed);
    }

    bool named(const QString& file) const
    {
        const QRegularExpression asked(QStringLiteral("(^|[\\s\"])") + QRegularExpression::escape(file)
                                       + QStringLiteral("($|[\\s\",!])"), QRegularExpression::MultilineOption);
        for (qsizetype i = questionsBefore; i < questions.size(); ++i)
            if (asked.match(questions[i]).hasMatch())
                return true;
        return false;
    }

    QTemporaryDir files;
    QStringList questions;
    qsizetype questionsBefore = 0;
    QStringList errors;
    QStringList namedBefore;
};

} // namespace

TEST_F(MainFormSaveCommandsTest, EverySaveReplacesOrRemovesOnlyTheFilesItsQuestionNamed)
{
    ASSERT_TRUE(files.isValid());
    // The test's folder lies under the temporary folder, one of the program's own.
    ArmFileGate({configRoot.path(), documents.path()});
    for (const TSaveCommand& command : Commands) {
        SCOPED_TRACE(command.what);
        // Into an empty folder: the files the command writes.
        const QString empty = files.filePath(QString::fromLatin1(command.what) + QStringLiteral(" empty"));
        ASSERT_TRUE(QDir().mkpath(empty));
        errors.clear();
        runCommand(command, empty);
        const QStringList writes = ChecksumsOf(empty).keys();
        ASSERT_FALSE(writes.isEmpty()) << "wrote nothing: " << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

        // Into a folder where every one of them is the user's.
        const QString taken = files.filePath(QString::fromLatin1(command.what) + QStringLiteral(" taken"));
        ASSERT_TRUE(QDir().mkpath(taken));
        QStringList there = writes;
        there << QString::fromLatin1(command.removes).split(u' ', Qt::SkipEmptyParts);
        for (const QString& name : std::as_const(there)) {
            QFile users(QDir(taken).filePath(name));
            ASSERT_TRUE(users.open(QIODevice::WriteOnly));
            users.write("the user's own " + name.toUtf8());
        }
        errors.clear();
        questions.clear();
        namedBefore.clear();
        const TChecksums before = ChecksumsOf(taken);
        runCommand(command, taken);
        const TChecksums after = ChecksumsOf(taken);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        const QStringList changed = Changed(before, after);
        EXPECT_FALSE(changed.isEmpty()) << "Yes to every question changed no file";
        for (const QString& name : changed) {
            const QString file = QDir(taken).filePath(name);
            EXPECT_TRUE(named(file) || namedBefore.contains(name))
                << name.toStdString() << " changed unasked; asked:\n"
                << questions.mid(questionsBefore).join(QStringLiteral("\n--\n")).toStdString();
        }
    }
    DisarmFileGate();
}
