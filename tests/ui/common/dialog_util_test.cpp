/*
 * Exercises the small dialog helpers: setters that leave signals silent, file filter conversion,
 * path shortening, the layer combo driver and the replaceable presenters. Signal spies and direct
 * reads of the widgets check the simple helpers. The last two tests run a real file dialog and
 * drive it from a timer that fires inside its modal loop. They compare paint counts taken at the
 * moment of closing with those after the call returns, to prove that the windows beneath were
 * redrawn in between.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/text_table.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/dialog_util.h"

TEST(DialogUtil, SettersDoNotRunTheControlsHandlers)
{
    QSpinBox spin;
    spin.setRange(0, 100);
    // The spy is attached after setRange, so it records nothing but what the setter causes.
    QSignalSpy changed(&spin, &QSpinBox::valueChanged);
    SetSpinValueWithoutEvent(&spin, 42);
    EXPECT_EQ(spin.value(), 42);
    EXPECT_EQ(changed.count(), 0);

    QScrollBar bar;
    bar.setRange(0, 100);
    bar.setPageStep(10);
    // The bar starts disabled to show that setting its position does not enable it as a side
    // effect.
    bar.setEnabled(false);
    SetScrollPositionWithoutEvent(&bar, 30);
    EXPECT_EQ(bar.value(), 30);
    EXPECT_FALSE(bar.isEnabled());
    // The highest position is the maximum less one page: 100 - 10 = 90, so 95 is cut to 90.
    SetScrollPositionClamped(&bar, 95);
    EXPECT_EQ(bar.value(), 90);

    QSlider track;
    track.setRange(0, 10);
    QSignalSpy moved(&track, &QSlider::valueChanged);
    SetTrackPositionWithoutEvent(&track, 4);
    EXPECT_EQ(track.value(), 4);
    QRadioButton radio;
    QSignalSpy toggled(&radio, &QRadioButton::toggled);
    SetRadioCheckedWithoutEvent(&radio, true);
    EXPECT_TRUE(radio.isChecked());
    QLineEdit edit;
    QSignalSpy edited(&edit, &QLineEdit::textChanged);
    SetEditTextWithoutEvent(&edit, QStringLiteral("name"));
    EXPECT_EQ(edit.text(), QStringLiteral("name"));
    // Counts cannot be negative, so a sum of 0 means that each of the three spies stayed silent.
    EXPECT_EQ(moved.count() + toggled.count() + edited.count(), 0);
}

TEST(DialogUtil, FileDialogFiltersComeInPairs)
{
    EXPECT_EQ(FileDialogNameFilters(QStringLiteral("Images|*.png;*.bmp|All Files|*.*")),
              (QStringList{QStringLiteral("Images (*.png *.bmp)"), QStringLiteral("All Files (*.*)")}));
    // A trailing unpaired part is left out.
    EXPECT_EQ(FileDialogNameFilters(QStringLiteral("Images|*.png|Odd")).size(), 1);

    QFileDialog dialog;
    // An earlier filter, to show that filling replaces the list rather than adding to it.
    dialog.setNameFilters({QStringLiteral("Old (*.old)")});
    TDialogUtil::fillFileDialogFilter(&dialog, QStringLiteral("Palettes|*.pal|Odd"));
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Palettes (*.pal)")});
}

TEST(DialogUtil, ShortenedPathsKeepTheFileNameAndTheRoot)
{
    // The width is measured in pixels with this font, so the checks below look at the limit and at
    // both ends of the path, not at one exact text, which could differ with the installed fonts.
    const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 9));
    const QString path = QStringLiteral("/home/user/projects/very/deep/folder/structure/of/sprites/hero_walk.tsr");
    const QString shortened = ShortenPathToWidth(path, metrics, 200);
    EXPECT_LE(metrics.horizontalAdvance(shortened), 200);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("/.../hero_walk.tsr"))) << shortened.toStdString();
    EXPECT_TRUE(shortened.startsWith(QStringLiteral("/home"))) << shortened.toStdString();
    // A path that already fits must come back unchanged, without an ellipsis.
    const QString fits = QStringLiteral("/tmp/a.tsr");
    EXPECT_EQ(ShortenPathToWidth(fits, metrics, 300), fits);
}

TEST(DialogUtil, LayerComboOffersThePredefinedLayerOnlyWhenAllowed)
{
    // The folder is not meant to exist, so the item texts checked here do not depend on a language
    // file.
    InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
    QComboBox plain;
    TLayerComboboxDriver plainDriver(&plain, false);
    EXPECT_EQ(plain.count(), 4);
    EXPECT_EQ(plain.itemText(0), QStringLiteral("All Layers"));
    // The driver was built without the predefined layer, so asking for it reads back as flsAll
    // instead of leaving no valid choice.
    plainDriver.setSelection(flsPredefined);
    EXPECT_EQ(plainDriver.selection(), flsAll);
    plainDriver.setSelection(flsCurrent);
    EXPECT_EQ(plainDriver.selection(), flsCurrent);

    QComboBox predefined;
    TLayerComboboxDriver predefinedDriver(&predefined, true);
    predefinedDriver.setSelection(flsPredefined);
    EXPECT_EQ(predefinedDriver.selection(), flsPredefined);
    // Forbidding changes disables the combo itself; the selection was set before that through the
    // driver.
    predefinedDriver.setAllowChange(false);
    EXPECT_FALSE(predefined.isEnabled());
    TearDownTextResources();
}

TEST(DialogUtil, PresentersAnswerInPlaceOfTheUser)
{
    // The presenter is shared by the whole program. While it is set, ExecuteMessage returns its
    // answer without waiting for a user.
    SetMessagePresenter([](const QString&, TMsgDlgType, TMsgDlgButtons) { return int32_t{mrYes}; });
    EXPECT_EQ(ExecuteMessage(QStringLiteral("Sure?"), mtConfirmation, {mbYes, mbNo}), mrYes);
    // An empty function takes the presenter out again, so that later tests do not get this answer.
    SetMessagePresenter({});
    SetFileDialogPresenter([](QWidget*, const TFileDialogRequest& request) -> std::optional<QString> {
        // The answer is built from the request, so the expected path also proves that the request
        // reached the presenter unchanged.
        return request.folder + QStringLiteral("/x.tsr");
    });
    TFileDialogRequest request;
    request.folder = QStringLiteral("/tmp");
    EXPECT_EQ(ExecuteFileDialog(nullptr, request), QStringLiteral("/tmp/x.tsr"));
    SetFileDialogPresenter({});
}

namespace {

// Counts its paint events and draws nothing; the rise in the count is what the test looks at.
class TPaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

// The work after a chosen file may hold the event loop for seconds: by then
// the windows the dialog covered have drawn themselves again.
TEST(DialogUtil, WindowsUnderAClosedFileDialogAreDrawnBeforeTheFileIsHandedBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("level.png"));
    // An empty file is enough, since just its name is chosen. The temporary QFile closes it at the
    // end of the statement.
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    TPaintCounter window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Works off the paints still pending from showing the window, so that they are not counted as
    // repaints after the dialog.
    QCoreApplication::processEvents();

    // Stays -1 if the timer never gets to the end. A failed ASSERT inside the lambda leaves just
    // the lambda, so the outer test checks this value again.
    int paintsAtClose = -1;
    // Must be queued before ExecuteFileDialog, which blocks until the dialog closes; the timer
    // then fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(file);
        // accept is a protected slot of QFileDialog, so it is called by name through the meta
        // object.
        QMetaObject::invokeMethod(dialog, "accept");
        // Taken right after accept, before control returns to the event loop. A later, higher
        // count therefore comes from a paint after closing.
        paintsAtClose = window.paints;
    });
    TFileDialogRequest request;
    request.folder = folder.path();
    EXPECT_EQ(ExecuteFileDialog(&window, request), QFileInfo(file).absoluteFilePath());
    ASSERT_GE(paintsAtClose, 0);
    EXPECT_GT(window.paints, paintsAtClose);
}

namespace {

// Records whether the completion list was on the screen when the window drew.
class TPaintWitness : public QWidget
{
public:
    // The list belongs to the dialog and may be deleted with it. QPointer then turns null, so a
    // later paint does not follow a dangling pointer.
    QPointer<QWidget> completionList;
    // Overwritten at each paint, so at the end it tells about the last paint alone.
    bool drawnWhileListShown = false;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        drawnWhileListShown = completionList != nullptr && completionList->isVisible();
    }
};

} // namespace

// The name field's completion list is a window of its own: when the dialog
// closes while it shows, it goes too, before the windows under it draw.
TEST(DialogUtil, TheNameCompletionListIsGoneBeforeTheWindowsUnderTheDialogDraw)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("walk.gif"));
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    TPaintWitness window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    int paintsAtClose = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Qt's own file dialog gives its name field this object name; a native dialog of the
        // platform would have no such child.
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        ASSERT_NE(nameField->completer(), nullptr);
        QWidget* list = nameField->completer()->popup();
        // Shown by hand, since no typing happens here that would bring the list up.
        list->show();
        ASSERT_TRUE(list->isVisible());
        // Set just before closing, so the paints that follow are judged against this list.
        window.completionList = list;
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, "accept");
        paintsAtClose = window.paints;
    });
    TFileDialogRequest request;
    request.folder = folder.path();
    EXPECT_EQ(ExecuteFileDialog(&window, request), QFileInfo(file).absoluteFilePath());
    ASSERT_GE(paintsAtClose, 0);
    // Without this check the next one could pass simply because the window had not been painted
    // since the dialog closed.
    EXPECT_GT(window.paints, paintsAtClose);
    EXPECT_FALSE(window.drawnWhileListShown);
}
