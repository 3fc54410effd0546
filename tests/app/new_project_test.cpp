// A new project made from a preset: it starts with the program's default
// palette (or the preset's palette file), which the global colour table then
// shows, and the views show it and take strokes on it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <set>

#include "app/application_services.h"
#include "app/main_window_setup.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/screen_bitmap.h"
#include "core/preferences.h"
#include "core/current_project.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "model/color/color_processing.h"
#include "model/color/color_table.h"
#include "model/color/default_palette.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/global_palette.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "platform/known_folders.h"
#include "projectio/preset_projects.h"
#include "projectio/project_configurations.h"
#include "projectio/project_manager.h"
#include "projectio/project_preset.h"
#include "tools/framework/tool_manager.h"
#include <QPushButton>

#include "support/modal_dialog_answer.h"
#include "ui/common/dialog_presenters.h"
#include "ui/dialogs/dlg_create_project.h"
#include "ui/mainwindow/main_form.h"

namespace {

const QStringList PlainStart{QStringLiteral("tessary")};

// Layers count from 0 but frames from 1, so this is the palette of the layer's first frame. It is
// a reference and not a copy: use it only while the project lives.
const TRGBTable8& FramePalette(const TProject& project, int32_t layer)
{
    return *project.layerStack()->layer(layer)->framePlanes()->getFrame(fctIndexedColor, 1)->getRgbTablePtr();
}

// The colours a view shows inside and outside the project's area.
struct TShownColors
{
    // Colours without their alpha byte; mask a colour with 0xffffff before looking it up here.
    std::set<QRgb> inside;
    std::set<QRgb> outside;
};

// Samples every third pixel in both directions of the visible canvas and sorts each by whether it
// lies in the project's area. A colour found only between the samples is missed, and an area under
// three pixels wide or high may give no inside sample.
TShownColors ShownColors(const TDrawingAreaFrame& view)
{
    const QImage shown = view.screenBitmap().image();
    const TRectangle area = view.projectToCanvas(view.visibleProjectArea());
    const TRectangle visible = view.getVisibleCanvasArea();
    TShownColors colors;
    for (int y = visible.top; y < visible.top + visible.height; y += 3)
        for (int x = visible.left; x < visible.left + visible.width; x += 3) {
            // The right and bottom edges are exclusive: an area with left 10 and width 16 holds x
            // from 10 to 25.
            const bool inside = x >= area.left && x < area.left + area.width && y >= area.top
                                && y < area.top + area.height;
            (inside ? colors.inside : colors.outside).insert(shown.pixel(x, y) & 0xffffffu);
        }
    return colors;
}

class NewProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // When this fails, the test body is skipped but TearDown still runs, with `services` and
        // `window` still null.
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        // Both folders are redirected before the services and the window are made, so that what
        // these read or write there stays in the temporary folders.
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        services = std::make_unique<TApplicationServices>(PlainStart);
        // The start-up tips would wait for an answer.
        Preferences.showStartupTips = false;
        // Answers every message with OK at once, so that no box waits for a user. The lambda keeps
        // `this`, which is why TearDown has to take it away again.
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return int32_t{mrOk};
        });
        window = CreateMainWindow(PlainStart);
        window->resize(1024, 768);
        window->show();
        // No event loop runs during SetUp, so the idle work and the events left by resize() and
        // show() are handled by hand before the test looks at the views.
        window->appOnIdle();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes first, while the services and the message presenter it may still call
        // are in place.
        window.reset();
        // This global outlives the fixture; the next test must not find a project of this one in
        // it.
        CurrentProject = nullptr;
        SetMessagePresenter({});
        services.reset();
        // The folders are given back only after the services are gone, so that anything written
        // while they shut down still lands in the temporary ones.
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    // A preset of the smallest shipped kind with the given palette file.
    static std::unique_ptr<TProjectPreset> SmallPreset(const QString& paletteFile)
    {
        auto preset = std::make_unique<TProjectPreset>();
        preset->title = QStringLiteral("Small");
        preset->canvasWidth = 16;
        preset->canvasHeight = 8;
        preset->frameCount = 1;
        // Only the name is kept here. The colours come into `paletteData` when the test calls
        // ResolvePresetPalette.
        preset->paletteFile = paletteFile;
        return preset;
    }

    // Returns the full path, or an empty string if the file can't be opened or is written only in
    // part. The QFile closes on return, so a reader finds the whole content.
    QString writeFile(const QString& name, const QByteArray& content) const
    {
        const QString path = QDir(documents.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TMainForm> window;
    QStringList messages;
};

} // namespace

TEST_F(NewProjectTest, EveryShippedPresetGivesTheDefaultPaletteAndShowsItsArea)
{
    TProjectConfigurations configurations;
    // loadPresets() returns the reason for a failure, so an empty text means success. The next
    // check keeps the loop from passing without a single preset.
    ASSERT_TRUE(configurations.loadPresets().isEmpty());
    ASSERT_FALSE(configurations.presets().empty());
    // Pins a colour that is not zero, so that the comparisons below can't succeed between two
    // palettes that were never filled.
    ASSERT_EQ(DefaultPalette[0], (TRGBTableEntry{64, 64, 64, 0}));
    for (const std::unique_ptr<TProjectPreset>& preset : configurations.presets()) {
        SCOPED_TRACE(preset->title.toStdString());
        // Has to run before the project is made, as it fills the `paletteData` that the project
        // then takes over.
        EXPECT_TRUE(ResolvePresetPalette(*preset).isEmpty());
        TProject* project = CreateProjectFromPreset(*ProjectManager(), *preset);
        ASSERT_NE(project, nullptr);
        // The global colour table and the views follow the project that the window shows, not the
        // one last created; the events processed next let the views draw it before their bitmaps
        // are read.
        window->switchProject(project, false);
        QApplication::processEvents();

        ASSERT_GT(project->layerStack()->count(), 0);
        for (int32_t layer = 0; layer < project->layerStack()->count(); ++layer)
            EXPECT_TRUE(FramePalette(*project, layer) == DefaultPalette) << layer;
        const TColorTable* global = GetActiveColorTable();
        ASSERT_NE(global, nullptr);
        EXPECT_TRUE(global->rgbTable() == DefaultPalette);
        EXPECT_EQ(project->projectSettings()->pixelSize(), (TPoint{1, 1}));

        // Each view shows some of the project, in colours of its own: none
        // of them is the workspace colour the view shows around it.
        for (TDrawingAreaFrame* view : {window->workView(), window->previewView()}) {
            SCOPED_TRACE(view->objectName().toStdString());
            EXPECT_GT(view->visibleProjectArea().width, 0);
            EXPECT_GT(view->visibleProjectArea().height, 0);
            const TShownColors colors = ShownColors(*view);
            // Without a sample from inside the area, the checks below would pass with nothing
            // compared.
            ASSERT_FALSE(colors.inside.empty());
            // Masked in the same way as the samples, otherwise the alpha byte would keep the two
            // from ever matching.
            const QRgb workspace = view->palette().color(QPalette::Window).rgb() & 0xffffffu;
            EXPECT_EQ(colors.inside.count(workspace), 0u);
            for (const QRgb outside : colors.outside)
                EXPECT_EQ(colors.inside.count(outside), 0u) << std::hex << outside;
        }
    }
}

TEST_F(NewProjectTest, ANewProjectTakesAPencilStrokeInItsWorkView)
{
    // The creation dialog, taken as it opens.
    WhenModalOpen<TDlgCreateProject>([](TDlgCreateProject& dialog) { dialog.OKBtn->click(); });
    // The answer above is set up before this call, because the modal dialog holds it until the
    // dialog closes.
    window->menuAction(QStringLiteral("miCreateProject"))->trigger();
    QApplication::processEvents();
    TProject* project = CurrentProject;
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(FramePalette(*project, 0) == DefaultPalette);
    EXPECT_TRUE(GetActiveColorTable()->rgbTable() == DefaultPalette);

    ToolManager()->setActiveTool(tlPaintContinuous);
    TDrawingAreaFrame& view = *window->workView();
    // A stroke of five pixels in the middle of what the view shows.
    const TRectangle shown = view.visibleProjectArea();
    // Two pixels left of the middle, so that the stroke from `left` to `left + 4` is centred. With
    // a shown area of 16 by 8 at the origin, `left` is 6, the stroke covers 6 to 10 and `row` is
    // 4.
    const int32_t left = shown.left + shown.width / 2 - 2;
    const int32_t row = shown.top + shown.height / 2;
    // A reference to the project's own frame, so the reads after the stroke see what the tool has
    // drawn.
    const TFrame& pixels = *project->layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1);
    const uint8_t background = pixels.getPixel(left, row);
    // The next palette entry becomes the first colour, of the brush too.
    window->menuAction(QStringLiteral("shortCutSelectNextColor"))->trigger();
    const int32_t colour = SharedGlobalUIValues->foregroundDrawingColor();
    // A stroke in the background's colour would change no pixel and prove nothing.
    ASSERT_NE(colour, background);

    // Aims at the centre of a project pixel, so that rounding can't reach its neighbour. If a
    // pixel were 10 canvas pixels wide and the origin at 0, x = 6 would give 65, midway between 60
    // and 70.
    const auto at = [&view](int32_t x, int32_t y) {
        const TPoint point = view.projectToCanvas(TFloatPoint(x + 0.5, y + 0.5));
        return QPoint(point.x, point.y);
    };
    // Where the pointer is, the view says so in project pixels.
    const QPoint middle = at(left, row);
    EXPECT_EQ(view.canvasToProject(TPoint{middle.x(), middle.y()}).intPoint(false), (TPoint{left, row}));
    // No real pointer enters the widget, so the event that comes before a press is sent by hand.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(view.paintBox(), &enter);
    QTest::mousePress(view.paintBox(), Qt::LeftButton, Qt::NoModifier, at(left, row));
    // A single move jumps four pixels, so the tool itself has to fill the three pixels between
    // press and move.
    QTest::mouseMove(view.paintBox(), at(left + 4, row));
    QTest::mouseRelease(view.paintBox(), Qt::LeftButton, Qt::NoModifier, at(left + 4, row));
    for (int32_t x = left; x <= left + 4; ++x)
        EXPECT_EQ(pixels.getPixel(x, row), colour) << x;
    // The row below keeps its background, so the stroke has not spread downwards.
    EXPECT_EQ(pixels.getPixel(left, row + 1), background);
}

TEST_F(NewProjectTest, APresetsPaletteFileAndChannelDepthsShapeThePalette)
{
    // The file announces two colours, which makes entry 2 the first one it does not supply.
    const QString jasc = writeFile(QStringLiteral("two.pal"), "JASC-PAL\r\n0100\r\n2\r\n10 20 30\r\n200 150 100\r\n");
    const QString headerOnly = writeFile(QStringLiteral("broken.pal"), "JASC-PAL\r\n");
    const QString text = writeFile(QStringLiteral("notes.txt"), "no palette here\n");
    ASSERT_FALSE(jasc.isEmpty() || headerOnly.isEmpty() || text.isEmpty());

    // The file's colours, and black where it has none.
    auto fromFile = SmallPreset(QFileInfo(jasc).fileName());
    // A bare file name is looked up in this folder; the unreadable files further down are given
    // with their full path instead.
    fromFile->paletteFolder = documents.path();
    EXPECT_TRUE(ResolvePresetPalette(*fromFile).isEmpty());
    EXPECT_EQ(fromFile->paletteData[0], (TRGBTableEntry{10, 20, 30, 0}));
    EXPECT_EQ(fromFile->paletteData[1], (TRGBTableEntry{200, 150, 100, 0}));
    EXPECT_EQ(fromFile->paletteData[2], (TRGBTableEntry{0, 0, 0, 0}));
    TProject* project = CreateProjectFromPreset(*ProjectManager(), *fromFile);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(FramePalette(*project, 0) == fromFile->paletteData);

    // A file that cannot give a palette says why, and the default palette stays.
    for (const QString& path : {headerOnly, text, QDir(documents.path()).filePath(QStringLiteral("missing.pal"))}) {
        SCOPED_TRACE(path.toStdString());
        auto unreadable = SmallPreset(path);
        // A marker that is in neither file: if the failed load left the palette untouched, this
        // entry would still differ from the default.
        unreadable->paletteData[0] = TRGBTableEntry{1, 2, 3, 0};
        EXPECT_FALSE(ResolvePresetPalette(*unreadable).isEmpty());
        EXPECT_TRUE(unreadable->paletteData == DefaultPalette);
    }

    // Depths of 5, 6 and 5 bits reduce the red, green and blue of every entry.
    auto reduced = SmallPreset(QString());
    // With no palette file the depths act on the default palette. Red and blue get 5 bits and
    // green 6, so a mix-up of green with another channel shows.
    reduced->channelBitDepthSettings = {5, 6, 5, 8};
    EXPECT_TRUE(ResolvePresetPalette(*reduced).isEmpty());
    for (size_t i = 0; i < DefaultPalette.size(); ++i) {
        const TRGBTableEntry& entry = reduced->paletteData[i];
        // The expected value comes from rebit() too, so this checks which depth goes to which
        // channel and not the rounding itself.
        EXPECT_EQ(entry.red, TColorProcessing::rebit(DefaultPalette[i].red, 5)) << i;
        EXPECT_EQ(entry.green, TColorProcessing::rebit(DefaultPalette[i].green, 6)) << i;
        EXPECT_EQ(entry.blue, TColorProcessing::rebit(DefaultPalette[i].blue, 5)) << i;
    }
}

TEST_F(NewProjectTest, ResetToTheDefaultPaletteShowsInTheViewWhileTheLoopRuns)
{
    TProject* project = ProjectManager()->createNewProject(32, 32, 1, false, false);
    ASSERT_NE(project, nullptr);
    TRGBTable8 green{};
    // With every entry green, the view shows green whatever index a pixel holds.
    green.fill(TRGBTableEntry{0, 255, 0, 0});
    project->setColorPalette(QString(), 1, green, fpsOverrideBackup);
    // No index counts as transparent now, so the view shows each pixel in its palette colour.
    project->layerStack()->layer(0)->setTransparentColor(-1);
    window->switchProject(project, false);
    QApplication::processEvents();
    TDrawingAreaFrame& view = *window->workView();
    // Reads the view's bitmap anew at each call, at the centre of project pixel (10, 10), so that
    // the timer below can watch it change.
    const auto shown = [&view] {
        const TPoint point = view.projectToCanvas(TFloatPoint(10.5, 10.5));
        return view.screenBitmap().image().pixel(point.x, point.y) & 0xffffffu;
    };
    // The view has to be green first; only then does the later grey prove that it followed the
    // command.
    ASSERT_EQ(shown(), 0x00ff00u);

    // The view follows the command's refresh, which waits for an idle moment,
    // while something else keeps waking the loop every few milliseconds.
    window->menuAction(QStringLiteral("miResetColorPaletteToDefault"))->trigger();
    // The frame's palette has changed by the time trigger() returns; only the view may lag behind.
    ASSERT_TRUE(FramePalette(*project, 0) == DefaultPalette);
    // The default palette's first colour, 0x404040 once the mask has removed the alpha byte that
    // qRgb() sets.
    const QRgb dark = qRgb(64, 64, 64) & 0xffffffu;
    QEventLoop loop;
    QTimer ticker;
    // One timer does both jobs: it keeps the loop busy and looks whether the view has followed.
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (shown() == dark)
            loop.quit();
    });
    ticker.start(5);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // only a view that never follows waits this out
    loop.exec();
    // Checked again after the loop, since the time limit ends it as well.
    EXPECT_EQ(shown(), dark);
    EXPECT_TRUE(GetActiveColorTable()->rgbTable() == DefaultPalette);
}
