/*
 * Sets up the surroundings a command needs to run in a test, and takes them down again. SetUp()
 * prepares the cache folder, the event queue and the history factory, after which makeProject()
 * can build projects. While a command runs, the queue's handler answers message boxes with the
 * value of answer and stores what it received. Tests usually take a snapshot() before and after a
 * command and compare the two. The writers at the end can be handed out by a writer factory to
 * make recording fail.
 */
#pragma once

// Shared by the command tests: projects with an undo history, the event bus
// with a recorder of message boxes (answered as told) and UI updates, pixel
// painting and a snapshot of the whole layer tree to compare states.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <vector>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "platform/private_work_folder.h"

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Googletest makes a new fixture object for each test, so folder, projects and recorded events are
// not carried from one test to the next.
class CommandsTestBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown() still runs.
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        InitializeAppEventQueue();
        // This has to happen before a project is made, since historyOf() dereferences the history
        // without a check.
        TOperationHistory::installProjectHistoryFactory();
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // Other event types are refused here, which leaves them to handlers that a test adds
        // itself.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr
                   || dynamic_cast<const TUiUpdateEvent*>(&event) != nullptr;
        };
        // The handler holds a pointer to the fixture, so the queue must be gone before the fixture
        // is; TearDown() sees to that. The cast in the else branch relies on the filter above,
        // which lets through just two types.
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (auto* popup = dynamic_cast<TMessagePopupEvent*>(&event)) {
                popups.push_back(popup->text());
                popup->setMsgDlgResult(answer);
            } else {
                uiUpdates.push_back(static_cast<TUiUpdateEvent&>(event).elements());
            }
        };
        AppEventQueue()->addHandler(std::move(handler));
    }
    void TearDown() override
    {
        // Projects go first, while the queue, the factories and the cache folder they may have
        // used are still there.
        FProjects.clear();
        UndoDataFiles::setWriterFactory(nullptr);
        UndoDataFiles::setReaderFactory(nullptr);
        SetProjectHistoryFactory(nullptr);
        TearDownAppEventQueue();
        // The work folder is removed before the override is cleared, so that the cache path is
        // still the one the test ran with.
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    // A project of the size with one animation layer.
    TProject& makeProject(int32_t width, int32_t height, int32_t frames)
    {
        // The projects are held by pointer, so references returned earlier stay valid when the
        // vector grows.
        FProjects.push_back(std::make_unique<TProject>());
        TProject& project = *FProjects.back();
        // An ASSERT cannot be used in a function that returns a value, so a failure is noted and
        // the project is returned all the same.
        EXPECT_TRUE(project.setSize(width, height, frames));
        return project;
    }

    static TOperationHistory& historyOf(TProject& project) { return *TOperationHistory::of(project); }

    // Every pixel of every frame of the layer gets a value made from the seed.
    static void paint(TProjectLayer& layer, int32_t seed)
    {
        // Frames count from 1, and planes the layer does not have are skipped. With seed 1, frame
        // 1, x = 2 and y = 1 the pixel is 31 + 7 + 2 + 3 = 43 plus the plane's number; larger sums
        // wrap at 256.
        TFramePlanes& planes = *layer.framePlanes();
        for (int32_t f = 1; f <= planes.frameCount(); ++f)
            for (TFrameContainerType plane : AllFrameContainerTypes)
                if (TFrame* frame = planes.getFrame(plane, f))
                    for (int32_t y = 0; y < frame->height(); ++y)
                        for (int32_t x = 0; x < frame->width(); ++x)
                            frame->setPixel(x, y, static_cast<uint8_t>(seed * 31 + f * 7 + x + y * 3 + plane));
    }

    // Condenses the pixels and palettes of all planes and frames into one value, so that a
    // snapshot stays short and still changes with a single pixel.
    static QByteArray pixelHash(const TProjectLayer& layer)
    {
        // Layers without frames must leave before the planes are dereferenced; they count as an
        // empty hash.
        if (!layer.hasFrames())
            return {};
        QCryptographicHash hash(QCryptographicHash::Md5);
        const TFramePlanes& planes = *layer.framePlanes();
        for (int32_t f = 1; f <= planes.frameCount(); ++f)
            for (TFrameContainerType plane : AllFrameContainerTypes)
                if (const TFrame* frame = planes.getFrame(plane, f)) {
                    // The pixels go in row by row, followed by the frame's table as 256 entries of
                    // four bytes, so a change in the fourth byte shows as well.
                    for (int32_t y = 0; y < frame->height(); ++y)
                        for (int32_t x = 0; x < frame->width(); ++x) {
                            const char pixel = static_cast<char>(frame->getPixel(x, y));
                            hash.addData(QByteArrayView(&pixel, 1));
                        }
                    hash.addData(QByteArrayView(reinterpret_cast<const char*>(frame->getRgbTablePtr()->data()), 1024));
                }
        return hash.result();
    }

    // The layer tree as a comparable text: order, ids, parents, types, flags, settings, pixels.
    static QStringList snapshot(const TProject& project)
    {
        QStringList lines;
        for (const TProjectLayer* layer : project.layerStack()->layers())
            lines.append(QStringLiteral("%1|%2|%3|o%4v%5l%6s%7|%8|%9|t%10|%11")
                             .arg(layer->id(), layer->parentId())
                             .arg(layer->layerType())
                             .arg(layer->isOpened())
                             .arg(layer->isVisible())
                             .arg(layer->isLocked())
                             .arg(layer->isSelected())
                             .arg(layer->caption())
                             .arg(layer->opacity)
                             .arg(layer->transparentColor())
                             .arg(QString::fromLatin1(pixelHash(*layer).toHex())));
        // Without an active layer the text after the word is empty, so losing the active layer
        // also makes two snapshots differ.
        lines.append(QStringLiteral("active %1").arg(project.layerStack()->activeLayer() != nullptr
                                                         ? project.layerStack()->activeLayer()->id()
                                                         : QString()));
        return lines;
    }

    // Layers not in the list are deselected. The stack reads the states afterwards, since it would
    // otherwise still go by the old selection.
    static void select(TProject& project, const std::vector<TProjectLayer*>& layers)
    {
        for (TProjectLayer* layer : project.layerStack()->layers())
            layer->setSelected(std::find(layers.begin(), layers.end(), layer) != layers.end());
        project.layerStack()->readSelectionStatesFromLayers();
    }

    // Texts and updates are appended in the order they arrive and are not cleared between
    // commands; a test that runs several has to clear them itself.
    std::vector<QString> popups;
    std::vector<TUiUpdateElementsSet> uiUpdates;
    // The handler reads this when a message box arrives, so a test must set it before it runs the
    // command.
    int32_t answer = mrYes;

private:
    // The folder is deleted together with the fixture, which is after TearDown().
    QTemporaryDir FCache;
    std::vector<std::unique_ptr<TProject>> FProjects;
};

// A writer whose writes fail: the disk is full.
class TFailingWriter : public TFileWriter
{
public:
    // Opening succeeds, so the failure comes later, when the command is already recording.
    bool openFile(const QString&, bool) override { return true; }
    bool write(const void*, int32_t) override { return false; }
    bool flush() override { return false; }
    bool seek(int64_t) override { return true; }
    bool seekToEnd() override { return true; }
    int64_t getPosition() override { return 0; }
    QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }
};

// A writer that cannot open its file.
class TUnopenableWriter : public TFailingWriter
{
public:
    // Here recording fails at the very start; the remaining calls behave as in the base class.
    bool openFile(const QString&, bool) override { return false; }
    QString getLatestErrorMessage() override { return QStringLiteral("cannot open"); }
};
