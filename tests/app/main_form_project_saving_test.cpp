// Saving projects on the program's real services and formats: the name the
// project save dialog proposes, the ".tsr" ending every project file gets,
// names it refuses, the overwrite question, the names the questions give
// projects, saves at the close that fail, and projects that their image or
// animation file cannot hold whole.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_gate.h"
#include "base/enumerations.h"
#include "base/geometry_types.h"
#include "core/safe_file_writer.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/brush_container.h"
#include "projectio/project_manager.h"
#include "ui/mainwindow/main_form.h"

#include "main_form_test_support.h"
#include "support/read_only_folder.h"

namespace {

class MainFormProjectSavingTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        MainFormFixture::SetUp();
        TMainFormDialogSlots dialogs = form->dialogSlots();
        dialogs.saveAllOptions = [this] { return option; };
        form->setDialogSlots(dialogs);
    }
    void beforeFormCreated() override
    {
        ui->messageAnswer = mrYes;
        messageAnswer = mrYes;
    }
    void TearDown() override
    {
        SetInjectedWriteErrorForTesting(0);
        MainFormFixture::TearDown();
    }

    QString path(const QString& name) const { return files.filePath(name); }
    void trigger(const char* name) const
    {
        form->menuAction(QString::fromLatin1(name))->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    void triggerWithFile(const char* name, const QString& file)
    {
        chosenFiles = {file};
        trigger(name);
    }
    // The gate as the program arms it, the test's folder outside the program's
    // own folders (it lies under the temporary folder, which is one of them).
    void armGateOverTheTestsFolder() { ArmFileGate({configRoot.path(), documents.path()}); }
    // The command as the program runs it: what its questions confirmed ends with it.
    void command(const char* name)
    {
        const TFileCommandScope scope;
        trigger(name);
    }
    void writeFile(const QString& file, const QByteArray& bytes) const
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    QStringList overwriteQuestions() const
    {
        QStringList texts;
        for (const TFakeUiServices::TShownMessage& message : ui->shownMessages)
            texts << message.text;
        return texts;
    }

    // A pixel of the active frame changed, as a stroke leaves it.
    static TProject* stroke(TProject& project)
    {
        TFrame* color = project.layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor,
                                                                                     project.getActiveFrameIndex());
        color->setPixel(1, 1, 7);
        project.setUnsavedChanges(true);
        return &project;
    }
    // An indexed 8 x 4 picture, opened as a new project.
    TProject* openPicture(const QString& name)
    {
        QImage image(8, 4, QImage::Format_Indexed8);
        image.setColorTable({qRgb(255, 255, 255), qRgb(255, 0, 0)});
        image.fill(0);
        EXPECT_TRUE(image.save(path(name)));
        EXPECT_TRUE(form->LoadImage(false, true, path(name)));
        return CurrentProject;
    }
    // A new project named as the program names new ones.
    TProject* openNewProject(int32_t frames = 1)
    {
        TProject* project = ProjectManager()->createNewProject(8, 4, frames, false, false);
        project->setFileName(project->untitledName());
        form->switchProject(project, false);
        return project;
    }
    QByteArray bytesOf(const QString& file) const
    {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }
    // The project file opened again, beside the projects already open.
    TProject* reopened(const QString& file) const { return ProjectManager()->load(file, false); }
    static uint8_t strokePixel(const TProject& project)
    {
        return project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1)->getPixel(1, 1);
    }
    QStringList proposedNames() const
    {
        QStringList names;
        for (const TFileDialogRequest& request : requests)
            names << request.title + u':' + request.fileName;
        return names;
    }

    QTemporaryDir files;
    std::optional<TSaveProjectOption> option = spCreateProject;
};

// A project save refused by the file it would replace (one the user may not
// write) says why and brings "Save Project" back with the name given, where
// Cancel ends it. The tile set saved with the project is put in place before
// the project file: the refusal names the tile set's files that were written.
TEST_F(MainFormProjectSavingTest, ARefusedProjectSaveSaysWhyAndBringsItsDialogBack)
{
    armGateOverTheTestsFolder();
    TProject* project = ProjectManager()->createNewProject(16, 8, 1, false, false);
    project->projectType = ptTileMap;
    ASSERT_TRUE(project->initTileMappingEnine(8, 8));
    form->switchProject(project, false);
    TTileMapEngine& engine = *TTileMapEngine::of(*project);
    auto tile = engine.tileLibrary()->createEmptyTile();
    tile->colorFrame()->fill(3);
    tile->resetHashes();
    engine.tileLibrary()->addTile(std::move(tile));
    TExportSettings settings = engine.exportSettings();
    settings.oneImageFilePerTile = true;
    settings.tileLibraryFileType = QStringLiteral("png");
    settings.tileLibraryFileName = path(QStringLiteral("set.png"));
    settings.destinationDirectory = files.path();
    settings.autoSaveTileLibraryOnProjectSave = true;
    engine.setExportSettings(settings);

    const QString file = path(QStringLiteral("ro.tsr"));
    writeFile(file, "the user's own");
    {
        const TReadOnlyFile readOnly(file);
        ui->messageAnswer = mrYes;
        messages.clear();
        dialogTitles.clear();
        chosenFiles = {file};
        chosenFile.reset();
        command("miSaveProjectas");
    }
    EXPECT_EQ(dialogTitles, QStringList({QStringLiteral("Save Project"), QStringLiteral("Save Project")}));
    ASSERT_EQ(requests.size() >= 2 ? requests.back().fileName : QString(), QStringLiteral("ro.tsr"))
        << "the dialog comes back with the name given";
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    const QString error = messages.front();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << error.toStdString();
    const QString told = QStringLiteral("The Project File was not saved, but its Tile Set was, as these Files:\r\n");
    ASSERT_TRUE(error.contains(told)) << error.toStdString();
    const QStringList tileFiles = error.mid(error.indexOf(told) + told.size()).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(tileFiles.contains(path(QStringLiteral("set0000.png")))) << error.toStdString();
    for (const QString& tileFile : tileFiles)
        EXPECT_TRUE(QFile::exists(tileFile)) << tileFile.toStdString();
    EXPECT_EQ(bytesOf(file), QByteArray("the user's own"));
    EXPECT_NE(project->fileName(), file);
}

} // namespace

// The close's save dialog and Save Project propose the name the tab shows,
// without the unsaved mark, the image beside an animation and the other
// file's ending; what they write opens again as a project.
TEST_F(MainFormProjectSavingTest, TheSaveDialogsProposeTheProjectsNameAndWriteProjectsThatOpenAgain)
{
    struct TProposal
    {
        TProject* project;
        QString expected;
    };
    TProject* picture = stroke(*openPicture(QStringLiteral("red-square.png")));
    TProject* gifExported = openNewProject(3);
    triggerWithFile("miSaveAnimationAs", path(QStringLiteral("anim.gif")));
    stroke(*gifExported);
    TProject* layered = openPicture(QStringLiteral("red-square.png"));
    triggerWithFile("miSaveAnimationAs", path(QStringLiteral("ml.gif")));
    stroke(*layered);
    ASSERT_NE(layered->layerStack()->appendLayer(TProjectLayer::ltMultiFrame), nullptr);
    TProject* fresh = stroke(*openNewProject());
    ASSERT_EQ(layered->getFilenameShortLabel(fnlmImageAnimIfNoProject), QStringLiteral("ml.gif|red-square.png*"));
    const TProposal proposals[] = {{picture, QStringLiteral("red-square")},
                                   {gifExported, QStringLiteral("anim")},
                                   {layered, QStringLiteral("ml")},
                                   {fresh, fresh->untitledName()}};

    // Save Project, cancelled.
    for (const TProposal& proposal : proposals) {
        requests.clear();
        form->switchProject(proposal.project, false);
        trigger("miSaveProject");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().fileName.toStdString(), proposal.expected.toStdString());
    }

    // The close's question, each proposal taken as it is.
    requests.clear();
    for (const TProposal& proposal : proposals)
        chosenFiles << path(proposal.expected);
    EXPECT_TRUE(form->askToSaveModifiedProjects(false, true)) << messages.join(u'\n').toStdString();
    QStringList expected;
    for (const TProposal& proposal : proposals)
        expected << QStringLiteral("Save Project:") + proposal.expected;
    EXPECT_EQ(proposedNames().join(u' ').toStdString(), expected.join(u' ').toStdString());
    for (const TProposal& proposal : proposals) {
        SCOPED_TRACE(proposal.expected.toStdString());
        const QString written = path(proposal.expected + QStringLiteral(".tsr"));
        EXPECT_EQ(proposal.project->fileName(), written);
        EXPECT_FALSE(proposal.project->unsavedChanges());
        const TProject* again = reopened(written);
        ASSERT_NE(again, nullptr) << messages.join(u'\n').toStdString();
        EXPECT_EQ(strokePixel(*again), 7);
    }
    EXPECT_EQ(reopened(path(QStringLiteral("ml.tsr")))->layerStack()->count(), 2);
}

// Whatever name is typed, a project file ends in ".tsr" and the program opens
// it as a project; the picture the project came from stays as it was.
TEST_F(MainFormProjectSavingTest, EveryProjectSaveGivesTheTypedNameTheProjectEnding)
{
    struct TTypedName
    {
        const char* typed;
        const char* written;
    };
    const TTypedName names[] = {{"x.png", "x.png.tsr"},
                                {"plain", "plain.tsr"},
                                {"UPPER.TSR", "UPPER.TSR"},
                                {"red-square.png", "red-square.png.tsr"}};
    struct TCommand
    {
        const char* item; // none: the close's dialog
        bool takesTheName;
    };
    const TCommand commands[] = {
        {"miSaveProject", true}, {"miSaveProjectas", true}, {"miSaveProjectCopy", false}, {nullptr, true}};
    for (const TCommand& command : commands) {
        for (const TTypedName& name : names) {
            const std::string trace = std::string(command.item != nullptr ? command.item : "close") + " " + name.typed;
            SCOPED_TRACE(trace);
            TProject* project = stroke(*openPicture(QStringLiteral("red-square.png")));
            const QByteArray picture = bytesOf(path(QStringLiteral("red-square.png")));
            const QString written = path(QString::fromLatin1(name.written));
            QFile::remove(written);
            chosenFiles = {path(QString::fromLatin1(name.typed))};
            if (command.item != nullptr)
                trigger(command.item);
            else
                EXPECT_TRUE(form->askToSaveModifiedProjects(false, true));

            EXPECT_EQ(bytesOf(path(QStringLiteral("red-square.png"))), picture);
            const QString typed = QString::fromLatin1(name.typed);
            if (typed != QString::fromLatin1(name.written) && typed != QStringLiteral("red-square.png")) {
                EXPECT_FALSE(QFile::exists(path(typed)));
            }
            const TProject* again = reopened(written);
            ASSERT_NE(again, nullptr) << messages.join(u'\n').toStdString();
            EXPECT_EQ(strokePixel(*again), 7);
            EXPECT_EQ(project->fileName() == written, command.takesTheName);
            EXPECT_EQ(project->unsavedChanges(), !command.takesTheName);
            project->setUnsavedChanges(false);
            form->closeAllProjects();
            ASSERT_EQ(ProjectManager()->getCount(), 0);
        }
    }
}

// The brush container saved at the close replaces a file only after Yes to
// the question that names it; No brings its dialog back, Cancel there saves
// nothing.
TEST_F(MainFormProjectSavingTest, TheBrushContainerSavedAtTheCloseAsksBeforeReplacingAFile)
{
    const QString kept = path(QStringLiteral("brushes.brc"));
    QFile existing(kept);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("someone else's file");
    existing.close();
    GlobalBrushContainer()->setUnsavedChanges(true);

    answers = {mrYes}; // save the brushes
    ui->shownMessages.clear();
    ui->messageAnswer = mrNo; // the overwrite question
    chosenFiles = {kept};
    EXPECT_TRUE(form->askToSaveModifiedProjects(false, true));
    ASSERT_EQ(ui->shownMessages.size(), 1u);
    EXPECT_TRUE(ui->shownMessages.front().text.startsWith(kept + QStringLiteral(" exists!")))
        << ui->shownMessages.front().text.toStdString();
    // No brought the dialog back; Cancel there ended the save.
    EXPECT_EQ(dialogTitles, QStringList(2, QStringLiteral("Save Brush Container")));
    EXPECT_EQ(bytesOf(kept), QByteArray("someone else's file"));

    answers = {mrYes};
    ui->messageAnswer = mrYes;
    chosenFiles = {kept};
    EXPECT_TRUE(form->askToSaveModifiedProjects(false, true));
    EXPECT_NE(bytesOf(kept), QByteArray("someone else's file"));
    GlobalBrushContainer()->setUnsavedChanges(false);
}

// An existing file is replaced only after Yes to the question that names it;
// No keeps it and brings the name dialog back, in the folder and with the
// name chosen: Cancel there stops the close, another name is saved.
TEST_F(MainFormProjectSavingTest, NoToOverwritingAtTheCloseAsksForTheNameAgain)
{
    const QString kept = path(QStringLiteral("keep.tsr"));
    QFile existing(kept);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("someone else's file");
    existing.close();
    TProject* project = stroke(*openNewProject());

    ui->shownMessages.clear();
    ui->messageAnswer = mrNo; // the overwrite question
    chosenFiles = {path(QStringLiteral("keep"))};
    EXPECT_FALSE(form->askToSaveModifiedProjects(false, true));
    ASSERT_EQ(ui->shownMessages.size(), 1u);
    EXPECT_TRUE(ui->shownMessages.front().text.startsWith(kept + QStringLiteral(" exists!")))
        << ui->shownMessages.front().text.toStdString();
    EXPECT_EQ(proposedNames().join(u' ').toStdString(),
              "Save Project:" + project->untitledName().toStdString() + " Save Project:keep.tsr");
    EXPECT_EQ(requests.back().folder, files.path());
    EXPECT_EQ(bytesOf(kept), QByteArray("someone else's file"));
    EXPECT_TRUE(project->unsavedChanges());

    chosenFiles = {path(QStringLiteral("keep")), path(QStringLiteral("other"))};
    EXPECT_TRUE(form->askToSaveModifiedProjects(false, true));
    EXPECT_EQ(bytesOf(kept), QByteArray("someone else's file"));
    EXPECT_EQ(project->fileName(), path(QStringLiteral("other.tsr")));
    EXPECT_FALSE(project->unsavedChanges());

    stroke(*project);
    project->setFileName(project->untitledName());
    ui->messageAnswer = mrYes;
    chosenFiles = {path(QStringLiteral("keep"))};
    EXPECT_TRUE(form->askToSaveModifiedProjects(false, true));
    EXPECT_FALSE(project->unsavedChanges());
    ASSERT_NE(reopened(kept), nullptr);
}

// A blank name or the name of a folder is refused with its reason and the
// dialog asks again; nothing is written, nothing offered for overwriting.
TEST_F(MainFormProjectSavingTest, TheProjectSaveDialogRefusesBlankNamesAndFolders)
{
    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("pics.tsr")));
    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("pics")));
    struct TRefusal
    {
        const char* typed;
        const char* reason;
    };
    const TRefusal refusals[] = {{" ", "Its Name is blank."},
                                 {".tsr", "Its Name is blank."},
                                 {"pics.tsr", "It is a Folder, not a File."},
                                 {"pics", "It is a Folder, not a File."}};
    // Save Project as, and the close's dialog.
    for (const char* item : {"miSaveProjectas", static_cast<const char*>(nullptr)}) {
        for (const TRefusal& refusal : refusals) {
            SCOPED_TRACE(std::string(item != nullptr ? item : "close") + " \"" + refusal.typed + '"');
            TProject* project = stroke(*openNewProject());
            messages.clear();
            ui->shownMessages.clear();
            requests.clear();
            const QStringList before = QDir(files.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            chosenFiles = {files.path() + u'/' + QString::fromLatin1(refusal.typed), path(QStringLiteral("good"))};
            if (item != nullptr)
                trigger(item);
            else
                EXPECT_TRUE(form->askToSaveModifiedProjects(false, true));

            EXPECT_EQ(requests.size(), 2u);
            const QStringList refused = messages.filter(QStringLiteral("The Project File could not be saved."));
            ASSERT_EQ(refused.size(), 1) << messages.join(u'\n').toStdString();
            EXPECT_TRUE(refused.front().endsWith(QString::fromLatin1(refusal.reason))) << refused.front().toStdString();
            EXPECT_TRUE(ui->shownMessages.empty()); // no overwrite question
            EXPECT_EQ(project->fileName(), path(QStringLiteral("good.tsr")));
            QStringList after = QDir(files.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            after.removeOne(QStringLiteral("good.tsr"));
            EXPECT_EQ(after, before);
            QFile::remove(path(QStringLiteral("good.tsr")));
            project->setUnsavedChanges(false);
            form->closeAllProjects();
        }
    }
}

// Every question and report names a project as its tab does, without the
// unsaved mark: a picture by its file, a new project by its title.
TEST_F(MainFormProjectSavingTest, TheQuestionsNameEachProjectAsItsTabDoes)
{
    TProject* square = stroke(*openPicture(QStringLiteral("red-square.png")));
    TProject* sheet = stroke(*openPicture(QStringLiteral("sheet.png")));
    TProject* fresh = stroke(*openNewProject());
    ASSERT_EQ(sheet->getFilenameShortLabel(fnlmImageAnimIfNoProject), QStringLiteral("sheet.png*"));
    const QString all = QStringLiteral("\nProject red-square.png\nProject sheet.png\nProject ") + fresh->untitledName();
    struct TPath
    {
        const char* what;
        std::function<void()> run;
        QString named;
    };
    const TPath paths[] = {
        {"closing the program", [this] { form->close(); }, all},
        {"Close all", [this] { trigger("miCloseAllProjects"); }, all},
        {"Close other", [this] { trigger("miCloseOtherProjects"); }, all},
        {"Close (Ctrl+W)",
         [this, sheet] {
             form->switchProject(sheet, false);
             trigger("miCloseProject");
         },
         QStringLiteral("Project sheet.png contains")},
        {"the tab's close button",
         [this, square] {
             form->switchProject(square, false);
             form->closeProject(square);
         },
         QStringLiteral("Project red-square.png contains")},
    };
    messageAnswer = mrCancel;
    for (const TPath& run : paths) {
        SCOPED_TRACE(run.what);
        messages.clear();
        run.run();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.front().contains(run.named)) << messages.front().toStdString();
        EXPECT_FALSE(messages.front().contains(QStringLiteral("*")));
        EXPECT_EQ(ProjectManager()->getCount(), 3);
    }
}

// "Save Image and Animation Files where specified, otherwise ask": a file
// that cannot hold its project whole is written, the close stops and a box
// tells which project, which file and what it could not hold; the next try
// tells it again.
TEST_F(MainFormProjectSavingTest, AStopWithoutProjectsSaysWhatTheFileCannotHold)
{
    struct TCase
    {
        const char* what;
        std::function<TProject*()> make;
        const char* file;
        const char* lost;
    };
    const TCase cases[] = {
        {"a picture of two layers",
         [this] {
             TProject* project = openPicture(QStringLiteral("layers.png"));
             EXPECT_NE(project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame), nullptr);
             return stroke(*project);
         },
         "layers.png", "Layers"},
        {"a picture with added frames",
         [this] {
             TProject* project = openPicture(QStringLiteral("frames.png"));
             EXPECT_TRUE(project->setFrameCount(3));
             return stroke(*project);
         },
         "frames.png", "Frames"},
        {"a tile map from a picture",
         [this] {
             TProject* project = openPicture(QStringLiteral("map.png"));
             project->projectType = ptTileMap;
             EXPECT_TRUE(project->initTileMappingEnine(4, 4));
             return stroke(*project);
         },
         "map.png", "Tile Map"},
        {"a picture whose only change is a brush of its own",
         [this] {
             TProject* project = openPicture(QStringLiteral("brushes.png"));
             auto* brushes = dynamic_cast<TBrushContainer*>(project->brushContainer());
             TBitmapBrush brush;
             brush.createRectangle(2, 2);
             EXPECT_NE(brushes != nullptr ? brushes->insertBrush(0, brush) : nullptr, nullptr);
             return project;
         },
         "brushes.png", "Brushes"},
        {"a new project of two layers, named in the dialog",
         [this] {
             TProject* project = openNewProject();
             EXPECT_NE(project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame), nullptr);
             chosenFiles = {path(QStringLiteral("named.png"))};
             return stroke(*project);
         },
         "named.png", "Layers"},
    };
    option = spNoProjects;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.what);
        TProject* project = test.make();
        const QString file = path(QString::fromLatin1(test.file));
        const QString expected = QStringLiteral("Project %1 stays open with its unsaved Changes: its File %2 can not "
                                                "hold its %3.\r\nSave it as a Project to keep it whole.")
                                     .arg(QString::fromLatin1(test.file), QString::fromLatin1(test.file),
                                          QString::fromLatin1(test.lost));
        for (const bool saveAll : {false, true}) {
            SCOPED_TRACE(saveAll ? "Save all modified" : "closing the program");
            messages.clear();
            QFile::remove(file);
            if (saveAll)
                trigger("miSaveModifiedProjects");
            else
                EXPECT_FALSE(form->close());
            EXPECT_TRUE(QFile::exists(file));
            EXPECT_EQ(messages.filter(QStringLiteral("stays open")), QStringList{expected});
            EXPECT_TRUE(project->unsavedChanges());
            EXPECT_EQ(ProjectManager()->getCount(), 1);
        }
        project->setUnsavedChanges(false);
        if (auto* brushes = dynamic_cast<TBrushContainer*>(project->brushContainer()))
            brushes->setUnsavedChanges(false);
        form->closeAllProjects();
    }
}

// A save at the close that fails is reported and the other projects are
// still saved, but the program stays open with the unsaved work.
TEST_F(MainFormProjectSavingTest, ASaveThatFailsAtTheCloseKeepsTheProgramOpen)
{
    form->show();
    TProject* fresh = stroke(*openNewProject());
    TProject* saved = openNewProject();
    ASSERT_TRUE(form->saveProject(path(QStringLiteral("saved.tsr")), *saved, true));
    stroke(*saved);
    // A folder that is there but takes no new file, whoever runs the test (a
    // folder that is not there is refused in the dialog already).
    ASSERT_TRUE(QFileInfo(QStringLiteral("/sys")).isDir());
    messages.clear();
    chosenFiles = {QStringLiteral("/sys/fresh")};
    EXPECT_FALSE(form->close());
    EXPECT_FALSE(form->isClosing());
    ASSERT_EQ(messages.filter(QStringLiteral("Error writing File!")).size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(fresh->unsavedChanges());
    EXPECT_FALSE(saved->unsavedChanges());
    EXPECT_EQ(ProjectManager()->getCount(), 2);

    // A project file that cannot be written again, through Save all modified too.
    stroke(*saved);
    fresh->setUnsavedChanges(false);
    SetInjectedWriteErrorForTesting(ENOSPC);
    EXPECT_FALSE(form->askToSaveModifiedProjects(true, false));
    EXPECT_FALSE(form->close());
    SetInjectedWriteErrorForTesting(0);
    EXPECT_FALSE(form->isClosing());
    EXPECT_TRUE(saved->unsavedChanges());

    EXPECT_TRUE(form->close());
    EXPECT_TRUE(form->isClosing());
}

// "Save Image and Animation Files where specified": a project its file cannot
// hold whole keeps its unsaved mark after that file is written and is then
// saved as a project; without projects the close stops instead.
TEST_F(MainFormProjectSavingTest, ProjectsTheirImageOrAnimationFileCannotHoldAreSavedAsProjectsToo)
{
    TProject* whole = stroke(*openPicture(QStringLiteral("whole.png")));
    TProject* frames = openPicture(QStringLiteral("frames.png"));
    ASSERT_TRUE(frames->setFrameCount(4));
    stroke(*frames);
    TProject* layers = openNewProject(2);
    triggerWithFile("miSaveAnimationAs", path(QStringLiteral("layers.gif")));
    ASSERT_NE(layers->layerStack()->appendLayer(TProjectLayer::ltMultiFrame), nullptr);
    stroke(*layers);
    const QByteArray wholeBefore = bytesOf(path(QStringLiteral("whole.png")));
    const QByteArray framesBefore = bytesOf(path(QStringLiteral("frames.png")));
    const QByteArray layersBefore = bytesOf(path(QStringLiteral("layers.gif")));

    // Without projects: the first file is written, the second stops the close.
    option = spNoProjects;
    requests.clear();
    EXPECT_FALSE(form->askToSaveModifiedProjects(false, true));
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(whole->unsavedChanges());
    EXPECT_NE(bytesOf(path(QStringLiteral("whole.png"))), wholeBefore);
    EXPECT_TRUE(frames->unsavedChanges());
    EXPECT_NE(bytesOf(path(QStringLiteral("frames.png"))), framesBefore);
    EXPECT_TRUE(layers->unsavedChanges());

    option = spCreateProjectIfNeeded;
    chosenFiles = {path(QStringLiteral("frames")), path(QStringLiteral("layers"))};
    EXPECT_TRUE(form->askToSaveModifiedProjects(false, true)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(proposedNames().join(u' ').toStdString(), "Save Project:frames Save Project:layers");
    EXPECT_NE(bytesOf(path(QStringLiteral("layers.gif"))), layersBefore);
    EXPECT_FALSE(frames->unsavedChanges());
    EXPECT_FALSE(layers->unsavedChanges());
    const TProject* framesAgain = reopened(path(QStringLiteral("frames.tsr")));
    ASSERT_NE(framesAgain, nullptr);
    EXPECT_EQ(framesAgain->getFrameCount(), 4);
    const TProject* layersAgain = reopened(path(QStringLiteral("layers.tsr")));
    ASSERT_NE(layersAgain, nullptr);
    EXPECT_EQ(layersAgain->layerStack()->count(), 2);
}

// An export clears the unsaved mark only when its file holds the project as
// it is: not scaled, not merged onto the background, the layer at full
// opacity, every frame.
TEST_F(MainFormProjectSavingTest, AnExportThatChangesThePictureLeavesTheProjectUnsaved)
{
    struct TExportCase
    {
        const char* what;
        const char* command;
        int32_t frames;
        void (*change)(TProject&);
        bool holdsWhole;
    };
    const TExportCase cases[] = {
        {"as it is", "miSaveImageAs", 1, [](TProject&) {}, true},
        {"as it is, animated", "miSaveAnimationAs", 3, [](TProject&) {}, true},
        {"zoomed", "miSaveImageAs", 1, [](TProject& p) { p.frameExportSettings.zoomValue = 2; }, false},
        {"in pixels of 2 x 2", "miSaveAnimationAs", 3,
         [](TProject& p) { p.projectSettings()->setPixelSize(TPoint(2, 2)); }, false},
        {"merged onto the background", "miSaveImageAs", 1,
         [](TProject& p) {
             p.layerStack()->backGroundMode = lbmColor;
             p.frameExportSettings.flattenToBackgroundColor = true;
         },
         false},
        {"at half opacity", "miSaveAnimationAs", 3, [](TProject& p) { p.layerStack()->layer(0)->opacity = 50; },
         false},
        {"frame 1 of 3", "miSaveImageAs", 3, [](TProject&) {}, false},
    };
    for (const TExportCase& test : cases) {
        SCOPED_TRACE(test.what);
        TProject* project = stroke(*openNewProject(test.frames));
        test.change(*project);
        const QString file = path(QString::fromLatin1(test.what) + QString::fromLatin1(
                                                                       test.command == std::string("miSaveImageAs")
                                                                           ? ".png"
                                                                           : ".gif"));
        triggerWithFile(test.command, file);
        ASSERT_TRUE(QFile::exists(file)) << messages.join(u'\n').toStdString();
        EXPECT_EQ(project->unsavedChanges(), !test.holdsWhole);
    }
}

// Saving by its name replaces the file the project was opened from with no
// question, also with the gate armed; a legacy side file beside it that the
// opening did not read is asked about, and No keeps every file as it was.
TEST_F(MainFormProjectSavingTest, SaveByItsNameReplacesTheOpenedFileAndAsksOnlyAboutOtherFiles)
{
    armGateOverTheTestsFolder();
    TProject* made = openNewProject();
    const QString original = path(QStringLiteral("made.tsr"));
    ASSERT_EQ(ProjectManager()->save(*made, original, true), QString());
    // Opened under another name, so that only the opening knows the file.
    const QString file = path(QStringLiteral("opened.tsr"));
    ASSERT_TRUE(QFile::copy(original, file));
    TProject* project = reopened(file);
    ASSERT_NE(project, nullptr);
    form->switchProject(project, false);
    stroke(*project);

    ui->shownMessages.clear();
    command("miSaveProject");
    EXPECT_EQ(overwriteQuestions(), QStringList());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_FALSE(project->unsavedChanges());
    EXPECT_EQ(strokePixel(*reopened(file)), 7);

    const QString legacy = path(QStringLiteral("opened.tsd"));
    writeFile(legacy, "an old animation");
    stroke(*project);
    project->layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(1, 1, 5);
    const QByteArray saved = bytesOf(file);
    ui->messageAnswer = mrNo;
    command("miSaveProject");
    ASSERT_EQ(overwriteQuestions().size(), 1);
    EXPECT_TRUE(overwriteQuestions().front().startsWith(legacy + QStringLiteral(" exists!")))
        << overwriteQuestions().front().toStdString();
    EXPECT_EQ(bytesOf(file), saved);
    EXPECT_EQ(bytesOf(legacy), QByteArray("an old animation"));
    EXPECT_TRUE(project->unsavedChanges());

    ui->messageAnswer = mrYes;
    command("miSaveProject");
    EXPECT_FALSE(QFile::exists(legacy));
    EXPECT_FALSE(project->unsavedChanges());
    EXPECT_EQ(strokePixel(*reopened(file)), 5);
}

// The tile set saved with the project replaces the files its last save wrote
// untold; a tile added since writes a file of a new name, and a file of the
// user's under that name is asked about, one a line, by Save as and by the
// save by name alike. No writes nothing at all.
TEST_F(MainFormProjectSavingTest, TheTileSetSavedWithTheProjectAsksBeforeReplacingFilesItDidNotWrite)
{
    armGateOverTheTestsFolder();
    TProject* project = ProjectManager()->createNewProject(16, 8, 1, false, false);
    project->projectType = ptTileMap;
    ASSERT_TRUE(project->initTileMappingEnine(8, 8));
    form->switchProject(project, false);
    TTileMapEngine& engine = *TTileMapEngine::of(*project);
    const auto addTile = [&engine](uint8_t color) {
        ITileLibrary& library = *engine.tileLibrary();
        auto tile = library.createEmptyTile();
        tile->colorFrame()->fill(color);
        tile->resetHashes();
        library.addTile(std::move(tile));
    };
    addTile(3);
    TExportSettings settings = engine.exportSettings();
    settings.oneImageFilePerTile = true;
    settings.tileLibraryFileType = QStringLiteral("png");
    settings.tileLibraryFileName = path(QStringLiteral("set.png"));
    settings.destinationDirectory = files.path();
    settings.autoSaveTileLibraryOnProjectSave = true;
    engine.setExportSettings(settings);
    const int32_t written = engine.tileLibrary()->getTileCount();
    {
        // What Save Tile Set writes once its question passed.
        const TFileCommandScope scope;
        ASSERT_EQ(engine.exportTileLibrary(settings.tileLibraryFileName, nullptr), QString());
    }
    const auto tileFile = [this](int32_t tile) {
        return path(QStringLiteral("set%1.png").arg(tile, 4, 10, QLatin1Char('0')));
    };
    QStringList ownTiles;
    for (int32_t tile = 0; tile < written; ++tile) {
        ASSERT_TRUE(QFile::exists(tileFile(tile)));
        ownTiles << tileFile(tile);
    }

    // Save as: the new tile's name is taken by a file of the user's.
    addTile(4);
    const QString users = tileFile(written);
    writeFile(users, "the user's picture");
    const QString file = path(QStringLiteral("level.tsr"));
    const auto tileBytes = [&] {
        QList<QByteArray> all;
        for (const QString& tile : std::as_const(ownTiles))
            all << bytesOf(tile);
        return all;
    };
    const QList<QByteArray> before = tileBytes();
    ui->shownMessages.clear();
    ui->messageAnswer = mrNo;
    chosenFiles = {file};
    command("miSaveProjectas");
    ASSERT_EQ(overwriteQuestions().size(), 1);
    EXPECT_EQ(overwriteQuestions().front().split(u'\n').first(), users + QStringLiteral(" exists!"))
        << overwriteQuestions().front().toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(bytesOf(users), QByteArray("the user's picture"));
    EXPECT_EQ(tileBytes(), before);

    ui->messageAnswer = mrYes;
    chosenFiles = {file};
    command("miSaveProjectas");
    ASSERT_TRUE(QFile::exists(file)) << messages.join(u'\n').toStdString();
    EXPECT_NE(bytesOf(users), QByteArray("the user's picture"));
    ownTiles << users;

    // By its name: two more tiles, one name taken; only that one is named.
    addTile(5);
    addTile(6);
    const QString second = tileFile(written + 1);
    writeFile(second, "another picture");
    stroke(*project);
    const QByteArray projectBytes = bytesOf(file);
    const QList<QByteArray> savedTiles = tileBytes();
    ui->shownMessages.clear();
    ui->messageAnswer = mrNo;
    command("miSaveProject");
    ASSERT_EQ(overwriteQuestions().size(), 1);
    EXPECT_EQ(overwriteQuestions().front().split(u'\n').first(), second + QStringLiteral(" exists!"))
        << overwriteQuestions().front().toStdString();
    EXPECT_EQ(bytesOf(file), projectBytes);
    EXPECT_EQ(bytesOf(second), QByteArray("another picture"));
    EXPECT_EQ(tileBytes(), savedTiles);
    EXPECT_FALSE(QFile::exists(tileFile(written + 2)));
    EXPECT_TRUE(project->unsavedChanges());

    ui->messageAnswer = mrYes;
    command("miSaveProject");
    EXPECT_FALSE(project->unsavedChanges()) << messages.join(u'\n').toStdString();
    EXPECT_NE(bytesOf(second), QByteArray("another picture"));
    EXPECT_TRUE(QFile::exists(tileFile(written + 2)));
}
