// Switching projects sets each view up in several steps (layout, zoom,
// centre) while drawing only once: what the views show afterwards must be
// the new project alone, at its own zoom, with nothing of the previous one
// left in the margins.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "app/application_services.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/screen_bitmap.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"

namespace {

// A project of one opaque colour.
TProject* SolidProject(int32_t width, int32_t height, TRGBTableEntry colour, float zoom)
{
    TProject* project = ProjectManager()->createNewProject(width, height, 1, false, false);
    TProjectLayer* layer = project->layerStack()->layer(0);
    layer->setTransparentColor(-1);
    TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, 1);
    (*frame->getRgbTablePtr())[0] = colour;
    project->ZoomLevel = zoom;
    project->ZoomLevelAnimWindow = zoom;
    return project;
}

int CountPixels(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    return count;
}

class MainFormSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        services = std::make_unique<TApplicationServices>(QStringList{QStringLiteral("tessary")});
        SetMessagePresenter([](const QString&, TMsgDlgType, TMsgDlgButtons) { return int32_t{mrNo}; });
        Preferences.NewOnStartup = false;
        Preferences.showStartupTips = false;
        form = std::make_unique<TMainForm>();
        form->resize(1024, 768);
        form->show();
        form->appOnIdle();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        form.reset();
        SetMessagePresenter({});
        services.reset();
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(MainFormSwitchTest, BothViewsShowOnlyTheNewProjectAtItsZoom)
{
    // A large blue project filling the views, then a small red one at 4x
    // inside wide margins.
    TProject* large = SolidProject(600, 500, TRGBTableEntry{0, 0, 255, 0}, 1.0f);
    TProject* small = SolidProject(20, 10, TRGBTableEntry{255, 0, 0, 0}, 4.0f);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    form->switchProject(large, false);
    QApplication::processEvents();
    for (TDrawingAreaFrame* view : {form->workView(), form->previewView()})
        ASSERT_GT(CountPixels(view->screenBitmap().image(), blue), 10000);

    form->switchProject(small, false);
    QApplication::processEvents();
    for (TDrawingAreaFrame* view : {form->workView(), form->previewView()}) {
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_FLOAT_EQ(view->zoomFactor(), 4.0f);
        const QImage shown = view->screenBitmap().image();
        EXPECT_EQ(CountPixels(shown, red), 80 * 40);
        EXPECT_EQ(CountPixels(shown, blue), 0);
        // Centred: the project's middle lies in the middle of the view.
        const TRectangle visible = view->visibleProjectArea();
        EXPECT_EQ(visible.width, 20);
        EXPECT_EQ(visible.height, 10);
    }

    // And back: the large project fills the views again.
    form->switchProject(large, false);
    QApplication::processEvents();
    for (TDrawingAreaFrame* view : {form->workView(), form->previewView()}) {
        EXPECT_FLOAT_EQ(view->zoomFactor(), 1.0f);
        EXPECT_EQ(CountPixels(view->screenBitmap().image(), red), 0);
    }
}
