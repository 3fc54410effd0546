// The text-brush dialog: per-font spacing presets, the preview size limit,
// refusing blank text, and one preview redraw after a burst of typing.

#include "ui/dialogs/dlg_create_text_brush.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "core/text_table.h"
#include "fileformats/file_accessor_manager.h"
#include "model/paint/bitmap_font.h"
#include "core/current_project.h"
#include "model/project/project.h"
#include "projectio/font_manager.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"

namespace {

// Exercises the text-brush dialog through its public widgets: a test builds the dialog, calls
// refresh or show, sets controls, and then reads the widgets, the dialog result and
// selectedBitmapFont. Each test gets its own temporary folder for both the settings and one
// generated bitmap font, so the font list is known and a preset stored by one dialog can be read
// by the next, but not by another test. Text resources and file accessors are set up before the
// font manager and released after it. The fake services record messages, so a refusal can be
// checked without a visible box.
class CreateTextBrushTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        CreateFileAccessorManager({});
        // One font, "pixel.bmp": two characters of 2 x 3 pixels.
        QImage image(7, 4, QImage::Format_Indexed8);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 255)});
        // Everything starts as index 1; only row 0 then gets markers, which leaves rows 1 to 3 as
        // the three-pixel character height.
        image.fill(1);
        // Separators of index 2 at x 0, 3 and 6 leave columns 1-2 and 4-5 between them, hence two
        // characters, each two pixels wide.
        for (int x : {0, 3, 6})
            image.setPixel(x, 0, 2);
        image.setPixel(1, 0, 0);
        image.setPixel(4, 0, 0);
        ASSERT_TRUE(image.save(folder.filePath(QStringLiteral("pixel.bmp")), "BMP"));
        // The font file has to be on disk before the manager is given the folder, because the
        // tests expect it in the list from the first refresh.
        InitializeFontManager(folder.path());
    }
    void TearDown() override
    {
        FinalizeFontManager();
        FreeFileAccessorManager();
        TearDownTextResources();
    }

    QTemporaryDir folder;
    TFakeUiServices services;
};

TEST_F(CreateTextBrushTest, SpacingPresetsDefaultAndAreRememberedPerFont)
{
    {
        // The first dialog lives in its own block, so it is destroyed before the second one is
        // built; the value 7 can then only come from what was stored.
        TDlgCreateTextBrush dialog;
        dialog.refresh();
        ASSERT_EQ(dialog.comboBoxBitmapFonts->count(), 1);
        EXPECT_EQ(dialog.comboBoxBitmapFonts->currentText(), QStringLiteral("pixel.bmp"));
        // With nothing stored yet, 2 and 4 are the presets the dialog offers for this font of 2 x
        // 3 pixel characters.
        EXPECT_EQ(dialog.spinEditBitmapFontSpaceSize->value(), 2);
        EXPECT_EQ(dialog.spinEditBitmapFontLineDistance->value(), 4);
        dialog.spinEditBitmapFontSpaceSize->setValue(7);
        // QSpinBox::setValue does not emit editingFinished, so the test emits it by hand to stand
        // for a user leaving the field.
        emit dialog.spinEditBitmapFontSpaceSize->editingFinished();
    }
    TDlgCreateTextBrush again;
    again.refresh();
    EXPECT_EQ(again.spinEditBitmapFontSpaceSize->value(), 7);
    // The line distance was not edited and must still show its default, so storing one value may
    // not disturb the other.
    EXPECT_EQ(again.spinEditBitmapFontLineDistance->value(), 4);
}

TEST_F(CreateTextBrushTest, PreviewLimitShowsTenPointsButHandsOverTheSize)
{
    TDlgCreateTextBrush dialog;
    dialog.refresh();
    // Size 6 lies below the preview's 10 points, so the two sizes can be told apart: 10 while the
    // box is checked, 6 again after accept.
    dialog.spinEditFontSize->setValue(6);
    dialog.checkBoxLimitPreviewFontSize->setChecked(true);
    EXPECT_EQ(dialog.memoInputText->font().pointSize(), 10);
    dialog.memoInputText->setPlainText(QStringLiteral("Hi"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // accept puts the real size back into the memo's font; without that step a caller reading the
    // font would get the preview's 10 points.
    EXPECT_EQ(dialog.memoInputText->font().pointSize(), 6);
    EXPECT_EQ(dialog.selectedBitmapFont, nullptr);
}

TEST_F(CreateTextBrushTest, BlankTextIsRefused)
{
    TDlgCreateTextBrush dialog;
    dialog.refresh();
    // Spaces around a line break are not an empty string, so a check for emptiness alone would let
    // this text through.
    dialog.memoInputText->setPlainText(QStringLiteral("  \n  "));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The count is asserted first, since indexing an empty list of messages below would be
    // undefined behaviour.
    ASSERT_EQ(services.shownMessages.size(), 1u);
    EXPECT_EQ(services.shownMessages[0].text, QStringLiteral("Please enter some Text before proceeding."));
}

TEST_F(CreateTextBrushTest, TypingRedrawsTheBitmapPreviewOnceAfterTheLastKey)
{
    TDlgCreateTextBrush dialog;
    dialog.radioButtonBitmapFont->setChecked(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Showing the dialog may cause redraws of its own; they have to be over before the baseline
    // count is taken, or they would be counted as caused by typing.
    QTest::qWait(50);
    QApplication::processEvents();
    const int before = dialog.previewRenderCount();
    // A delay far longer than the typing, however slow the machine; each key
    // starts it again.
    dialog.previewTimer.setInterval(60000);
    // Each qWait runs the event loop for 10 ms, so a redraw wrongly tied to the key itself would
    // have its chance to show up in the count.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(dialog.memoInputText, Qt::Key_A);
        QTest::qWait(10);
    }
    EXPECT_TRUE(dialog.previewTimer.isActive());
    EXPECT_EQ(dialog.previewRenderCount(), before) << "nothing while typing";
    // Changing the interval of a running QTimer restarts it with the new value, so the pending
    // redraw comes after about 1 ms instead of a minute.
    dialog.previewTimer.setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.previewRenderCount() > before; }, 10000));
    // The wait above ends at the first redraw; this extra time would reveal a second one, which
    // the exact count below rules out.
    QTest::qWait(50);
    EXPECT_EQ(dialog.previewRenderCount(), before + 1);
    dialog.accept();
    EXPECT_EQ(dialog.selectedBitmapFont, FontManager()->fonts().front().get());
}

TEST_F(CreateTextBrushTest, OpenFontProjectsComeFirstAndTheCurrentProjectCanJoinThem)
{
    // Only this test needs a project manager, so it creates and frees one itself; TearDown does
    // not do it.
    CreateProjectManager();
    // Row 0: separators (2) at x 0 and 3, transparent colour 1 at x 1; one
    // 2-pixel character in a 4 x 3 frame.
    const auto project = [](const QString& fileName, TProjectType type) {
        // The manager takes ownership of the project, and the lambda returns the plain pointer
        // that stays usable until FreeProjectManager.
        auto made = std::make_unique<TProject>();
        EXPECT_TRUE(made->setSize(4, 3, 1));
        made->setFileName(fileName);
        made->projectType = type;
        made->setActiveFrameIndex(1);
        TFrame& frame = *made->getSelectedFramePlane(fctIndexedColor);
        // The fill already gives x 1 in row 0 the transparent colour 1, so only the two separators
        // are written afterwards.
        frame.fill(1);
        frame.setPixel(0, 0, 2);
        frame.setPixel(3, 0, 2);
        return ProjectManager()->addProject(std::move(made));
    };
    TProject* font = project(folder.filePath(QStringLiteral("glyphs.tsr")), ptBitmapFont);
    TProject* plain = project(folder.filePath(QStringLiteral("plain.tsr")), ptUnspecified);
    CurrentProject = plain;

    TDlgCreateTextBrush dialog;
    dialog.refresh();
    ASSERT_EQ(dialog.comboBoxBitmapFonts->count(), 2);
    EXPECT_EQ(dialog.comboBoxBitmapFonts->itemText(0), font->getFilenameShortLabel(fnlmProjectOnly));
    EXPECT_EQ(dialog.comboBoxBitmapFonts->itemText(1), QStringLiteral("pixel.bmp"));
    EXPECT_EQ(font->bitmapFont()->getCharCount(), 1) << "cut from the project's frame when listed";
    EXPECT_TRUE(dialog.btnUseCurrentProjectAsBitmapFont->isEnabled());

    // The flag is cleared right before the click, so that finding it set afterwards proves that
    // the click marked the project as changed.
    plain->setUnsavedChanges(false);
    dialog.btnUseCurrentProjectAsBitmapFont->click();
    EXPECT_TRUE(plain->isFontProject());
    EXPECT_TRUE(plain->unsavedChanges());
    // The list grows from two entries to three: both font projects and the file. The button then
    // has nothing left to do for this project and is disabled.
    EXPECT_EQ(dialog.comboBoxBitmapFonts->count(), 3);
    EXPECT_FALSE(dialog.btnUseCurrentProjectAsBitmapFont->isEnabled());

    dialog.radioButtonBitmapFont->setChecked(true);
    dialog.comboBoxBitmapFonts->setCurrentIndex(0);
    dialog.memoInputText->setPlainText(QStringLiteral("!"));
    dialog.accept();
    // Row 0 is still the project that was a font from the start, so the newly joined project has
    // not taken its place.
    EXPECT_EQ(dialog.selectedBitmapFont, font->bitmapFont());
    // The global pointer is cleared before the manager frees the projects, or it would point to a
    // destroyed one.
    CurrentProject = nullptr;
    FreeProjectManager();
}

} // namespace
