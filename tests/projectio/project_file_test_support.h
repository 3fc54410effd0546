/*
 * Fixture for tests that open and save project files without a user at the screen. SetUp installs
 * process-wide services (event queue, part factories, tile-map broker) and TearDown removes them,
 * so one test cannot leave them to the next; the text tables last for the whole suite. Message
 * popups go through the queue to the recorder, which logs the text in the fixture and replies with
 * the answer set there.
 */
#pragma once

// Shared by the project-file tests: the bus with a recorder of message
// popups, layer effects, project brush containers, the PNG codec from the
// build folder, a project manager installed for the tile-map engine, and a
// runner for outside programs.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "model/render/layer_effect_stack.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "projectio/brush_container.h"
#include "projectio/project_file_formats.h"
#include "projectio/project_manager.h"

// Keeps plain pointers into the fixture, so the fixture must outlive the queue that owns this
// handler; TearDown ends the queue while those members still exist.
class TPopupRecorder : public TAppEventHandler
{
public:
    explicit TPopupRecorder(std::vector<QString>* texts, int32_t* answer) : FTexts(texts), FAnswer(answer) {}
    bool canProcess(const TAppEvent& event) override
    {
        return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
    }
    void process(TAppEvent& event) override
    {
        // The static cast relies on canProcess having accepted the event first.
        auto& popup = static_cast<TMessagePopupEvent&>(event);
        FTexts->push_back(popup.text());
        // Read at the moment of the popup, so a test can change the answer between two calls.
        popup.setMsgDlgResult(*FAnswer);
    }

private:
    std::vector<QString>* FTexts;
    int32_t* FAnswer;
};

class ProjectFileTestBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        InitializeAppEventQueue();
        AppEventQueue()->addHandler(std::make_unique<TPopupRecorder>(&popups, &answer));
        InstallLayerEffectStacks();
        InstallProjectBrushContainers();
        SetProjectFilePngLibraryFolder(QStringLiteral(TESSARY_PNGIO_DIR));
        manager = std::make_unique<TProjectManager>();
        manager->setEmergencyBackupFolder(folder.path());
        InitializeTileMapOperationBroker(manager.get());
    }
    void TearDown() override
    {
        // The manager goes first, so its destructor still finds the broker and the event queue in
        // place.
        manager.reset();
        TearDownTileMapOperationBroker();
        // Changes a copy and installs it again, so the other part factories stay as they are.
        TProjectPartFactories factories = ProjectPartFactories();
        factories.brushContainer = nullptr;
        SetProjectPartFactories(std::move(factories));
        SetLayerEffectStackFactory({});
        TearDownAppEventQueue();
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    static QByteArray readAll(const QString& file)
    {
        QFile input(file);
        // A file that cannot be opened gives the same empty result as an empty file.
        return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    }
    static void writeAll(const QString& file, const QByteArray& bytes)
    {
        QFile output(file);
        ASSERT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Truncate));
        output.write(bytes);
    }

    // Exit code and standard output of an outside program (-1 when it cannot run).
    static int32_t run(const QString& program, const QStringList& arguments, QString* output = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        // False both when the program fails to start and when it runs longer than 60 seconds.
        if (!process.waitForFinished(60000))
            return -1;
        // Standard error follows the whole standard output, so the order in which the two were
        // written is lost.
        if (output != nullptr)
            *output = QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    static int32_t python(const QString& script, const QStringList& arguments, QString* output = nullptr)
    {
        return run(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments, output);
    }

    QTemporaryDir folder;
    std::vector<QString> popups;
    int32_t answer = mrYes;
    std::unique_ptr<TProjectManager> manager;
};
