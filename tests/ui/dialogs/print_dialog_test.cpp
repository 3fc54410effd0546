// The print dialog: the layout arithmetic on paper, the values the dialog
// shows for it, and the pages a print into Qt's PDF output gets.

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "core/message_dialog_types.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "support/layer_tree_fixture.h"
#include "ui/dialogs/dlg_print.h"
#include "ui/dialogs/print_layout.h"
#include "ui/dialogs/project_frame_printer.h"

namespace {

// Only the project size and the last frame are set; paper, margins, sizing and first frame keep
// the defaults of TPrintRequest. The tests below rely on those defaults being A4, 25 mm margins,
// frames 70 mm wide and a first frame of 1.
TPrintRequest A4Request(int32_t projectWidth, int32_t projectHeight, int32_t lastFrame)
{
    TPrintRequest request;
    request.projectWidth = projectWidth;
    request.projectHeight = projectHeight;
    request.lastFrame = lastFrame;
    return request;
}

// Paper positions are in hundredths of a millimetre, the size texts in whole millimetres. The
// margins leave 160 x 247 mm. A 70 x 35 mm frame with its 2 mm gap takes 72 x 37, and the last gap
// in a row or column is not needed, so (160 + 2) / 72 gives 2 columns and (247 + 2) / 37 gives 6
// rows. At 12 frames a page, 25 frames need 3 pages.
TEST(PrintLayoutTest, SeventyMillimetreFramesOfA64By32ProjectFillTwoColumnsOfSixRowsOnA4)
{
    const TPrintLayout layout(A4Request(64, 32, 25));
    EXPECT_EQ(layout.frameSizeText(), QStringLiteral("70x35"));
    EXPECT_EQ(layout.pageSizeText(), QStringLiteral("210x297"));
    EXPECT_EQ(layout.columns(), 2);
    EXPECT_EQ(layout.rows(), 6);
    EXPECT_EQ(layout.framesPerPage(), 12);
    EXPECT_EQ(layout.pageCount(), 3);
    struct Case
    {
        // The number passed to placement counts from 0 at the first printed frame, and the page
        // also counts from 0. Frames run along a row first: 1 lies at 2500 + 7200 = 9700, and 2
        // starts the next row at 2500 + 3700 = 6200.
        int32_t n;
        int32_t page, left, top;
    };
    // 2 mm apart from the margins' corner; frame 13 opens page 2, frame 25 page 3.
    for (const Case& c : {Case{0, 0, 2500, 2500}, Case{1, 0, 9700, 2500}, Case{2, 0, 2500, 6200},
                          Case{11, 0, 9700, 2500 + 5 * 3700}, Case{12, 1, 2500, 2500}, Case{24, 2, 2500, 2500}}) {
        const TPrintPlacement place = layout.placement(c.n);
        EXPECT_EQ(place.page, c.page) << c.n;
        EXPECT_EQ(place.left, c.left) << c.n;
        EXPECT_EQ(place.top, c.top) << c.n;
    }
}

// Sizes are cut down to whole millimetres before the columns and rows are counted. At 80 dpi, 64
// pixels are 20.32 mm and become 20, so 162 / 22 gives 7 columns and 249 / 12 gives 20 rows. Five
// per row share 160 - 4 * 2 = 152 mm, which is 30.4 each and becomes 30. A side that comes out as
// 0 leaves no frames on a page and turns printing off.
TEST(PrintLayoutTest, EachSizingGivesItsFrameSizeAndImpossibleSizesDisablePrinting)
{
    struct Case
    {
        const char* what;
        TPrintFrameSizing sizing;
        int32_t value;
        int32_t projectWidth, projectHeight;
        int32_t pageWidth;
        const char* frameSize;
        int32_t perPage;
        bool canPrint;
    };
    // A frame too large for the printable area in either direction still gets a page to itself: 70
    // x 280 mm would fit twice across, but it is higher than the 247 mm available, so the count is
    // 1 and not 2. With 50 per row on 90 mm, the 49 gaps alone take 98 mm, so no width is left and
    // the size is 0x0.
    const Case cases[] = {
        {"80 dpi: whole millimetres", TPrintFrameSizing::ByResolution, 80, 64, 32, 21000, "20x10", 7 * 20, true},
        {"5 per row", TPrintFrameSizing::ByFramesPerRow, 5, 64, 32, 21000, "30x15", 5 * 14, true},
        {"wider than the page: one per page", TPrintFrameSizing::ByWidth, 200, 64, 32, 21000, "200x100", 1, true},
        {"higher than the page: one per page", TPrintFrameSizing::ByWidth, 70, 32, 128, 21000, "70x280", 1, true},
        {"below a millimetre of height", TPrintFrameSizing::ByWidth, 10, 2000, 1, 21000, "10x0", 0, false},
        {"below a millimetre at 5000 dpi", TPrintFrameSizing::ByResolution, 5000, 64, 32, 21000, "0x0", 0, false},
        {"50 per row on a narrow page", TPrintFrameSizing::ByFramesPerRow, 50, 64, 32, 9000, "0x0", 0, false},
    };
    for (const Case& c : cases) {
        TPrintRequest request = A4Request(c.projectWidth, c.projectHeight, 3);
        request.page.width = c.pageWidth;
        // The narrow page gets its full 90 mm, so the 0x0 result comes from the gaps between the
        // frames and not from the margins.
        if (c.pageWidth < 21000)
            request.page.marginLeft = request.page.marginRight = 0;
        request.sizing = c.sizing;
        // The same number goes into all three fields, and the sizing decides which one counts. A
        // layout that read the wrong field would give another size: the case of 5 per row would
        // come out 5 mm wide instead of 30.
        request.imageWidthMm = c.value;
        request.dpi = c.value;
        request.framesPerRow = c.value;
        const TPrintLayout layout(request);
        EXPECT_EQ(layout.frameSizeText(), QString::fromLatin1(c.frameSize)) << c.what;
        EXPECT_EQ(layout.framesPerPage(), c.perPage) << c.what;
        EXPECT_EQ(layout.canPrint(), c.canPrint) << c.what;
    }
    // Frames 200 mm wide on A4 with 25 mm margins: each on a page of its own, at the margins' corner.
    TPrintRequest wide = A4Request(64, 32, 3);
    wide.imageWidthMm = 200;
    const TPrintLayout wideLayout(wide);
    EXPECT_EQ(wideLayout.pageCount(), 3);
    for (int32_t n = 0; n < 3; ++n) {
        const TPrintPlacement place = wideLayout.placement(n);
        EXPECT_EQ(place.page, n);
        EXPECT_EQ(place.left, 2500);
        EXPECT_EQ(place.top, 2500);
    }

    // A first frame after the last: nothing to print.
    TPrintRequest reversed = A4Request(64, 32, 2);
    reversed.firstFrame = 3;
    EXPECT_EQ(TPrintLayout(reversed).pageCount(), 0);
    EXPECT_FALSE(TPrintLayout(reversed).canPrint());
}

// Runs the dialog on a project built by the layer tree fixture. The size matches the one in the
// layout tests, so the labels can be checked against the same numbers.
class PrintDialogTest : public LayerTreeFixture
{
protected:
    // 64 x 32 with 25 frames.
    TProject& makeAnimation()
    {
        TProject& project = makeProject(25);
        EXPECT_TRUE(project.setSize(64, 32, 25));
        return project;
    }
};

TEST_F(PrintDialogTest, TheDialogShowsTheLayoutOfA4WithTwentyFiveMillimetreMargins)
{
    TProject& project = makeAnimation();
    TDlgPrint dialog;
    // The project is assigned and the paper settled before the dialog is shown, because the frame
    // limit and the labels are read straight after show.
    dialog.project = &project;
    EXPECT_TRUE(dialog.ensureSelectedPaper());
    dialog.show();
    EXPECT_EQ(dialog.spinEditLastFrame->maximum(), 25);
    EXPECT_EQ(dialog.lblImageSize->text(), QStringLiteral("70x35"));
    EXPECT_EQ(dialog.lblFramesPerPage->text(), QStringLiteral("12"));
    EXPECT_EQ(dialog.lblPageSize->text(), QStringLiteral("210x297"));
    // One page means that the last frame does not start out at 25, which would need three. The
    // double click below therefore has a visible effect.
    EXPECT_EQ(dialog.lblNumPages->text(), QStringLiteral("1"));
    // A double click on "Last Frame" takes the frame count.
    QTest::mouseDClick(dialog.spinEditLastFrame, Qt::LeftButton);
    EXPECT_EQ(dialog.spinEditLastFrame->value(), 25);
    EXPECT_EQ(dialog.lblNumPages->text(), QStringLiteral("3"));
    // Entering the resolution chooses it; at 5000 dpi a frame is below a millimetre.
    QFocusEvent entered(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(dialog.spinEditDpi, &entered);
    EXPECT_TRUE(dialog.radioByResolution->isChecked());
    // 64 pixels at 5000 dpi are about 0.33 mm, which is cut to 0, so the button goes off. Setting
    // 80 dpi afterwards shows that it comes back on.
    dialog.spinEditDpi->setValue(5000);
    EXPECT_FALSE(dialog.btnPreviewPrint->isEnabled());
    dialog.spinEditDpi->setValue(80);
    EXPECT_EQ(dialog.lblImageSize->text(), QStringLiteral("20x10"));
    EXPECT_TRUE(dialog.btnPreviewPrint->isEnabled());
    dialog.btnCancel->click();
}

TEST_F(PrintDialogTest, PrintingTwentyFiveFramesIntoPdfGivesThreeA4Pages)
{
    TProject& project = makeAnimation();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pdf = folder.filePath(QStringLiteral("frames.pdf"));
    TDlgPrint dialog;
    dialog.project = &project;
    int asked = 0;
    // Takes the place of the system print dialog, which would wait for a user. It sends the
    // printer's output to a PDF in the temporary folder and returns true, which counts as
    // accepting.
    dialog.setPrintDialog([&](QWidget*, QPrinter& printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    // Unlike exec, show returns at once, so the test can go on to work the controls. The modality
    // has to be set first, since Qt does not apply a change to a window already visible.
    dialog.setModal(true);
    dialog.show();
    dialog.spinEditLastFrame->setValue(25);
    dialog.btnPreviewPrint->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.result(), int(mrOk));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Latin-1 turns each byte into one character, so the binary streams in the PDF cannot upset
    // the search.
    const QString text = QString::fromLatin1(file.readAll());
    // The character after "Page" must not be an s, or the "/Type /Pages" node of the page tree
    // would be counted along with the three pages.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 3);
    // A4 in points.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/MediaBox \\[0 0 595(\\.\\d+)? 84[12](\\.\\d+)?\\]"))), 3) << text.left(2000).toStdString();
}

TEST_F(PrintDialogTest, ACancelledPrintDialogPrintsNothingAndKeepsTheDialogOpen)
{
    TProject& project = makeAnimation();
    TDlgPrint dialog;
    dialog.project = &project;
    // Returning false stands for the user cancelling the system dialog. The print dialog must then
    // stay visible so that the settings can be changed or the print tried again.
    dialog.setPrintDialog([](QWidget*, QPrinter&) { return false; });
    dialog.setModal(true);
    dialog.show();
    dialog.btnPreviewPrint->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.btnCancel->click();
}

TEST_F(PrintDialogTest, TheBackgroundUnderThePrintedFramesIsAlwaysOpaque)
{
    TProject& project = makeAnimation();
    TProjectLayerStack& stack = *project.layerStack();
    TFrame* frame = stack.layer(0)->framePlanes()->getFrame(fctIndexedColor, 1);
    TRGBTable8 palette = *frame->getRgbTablePtr();
    // The fourth value is 0, yet the colour expected at the end is QColor(10, 20, 30), whose alpha
    // is 255. QColor compares alpha too, so an entry passed on as transparent would fail.
    palette[7] = TRGBTableEntry{10, 20, 30, 0};
    frame->setPalette(palette, fpsOverrideBackup);
    stack.backGroundMode = lbmTransparencyPattern;
    // A transparency pattern is not printed; the paper colour white takes its place.
    EXPECT_EQ(PrintBackgroundColor(project), QColor(Qt::white));
    stack.backGroundMode = lbmColor;
    // Red, green and blue are read from the lower three bytes, from high to low: 0x12, 0x34, 0x56.
    stack.backgroundColor = 0xFF123456u;
    EXPECT_EQ(PrintBackgroundColor(project), QColor(0x12, 0x34, 0x56));
    stack.backGroundMode = lbmPaletteIndex;
    stack.backgroundColorIndex = 7;
    EXPECT_EQ(PrintBackgroundColor(project), QColor(10, 20, 30));
}

} // namespace
