/*
 * Lets the user choose frames, a way of sizing them and a page, shows the resulting layout live
 * and prints it. The controls and FPageLayout are the only inputs: printLayout() packs them into a
 * request, and both the labels and the printing work from the TPrintLayout built from it. One
 * printer object is created on first use and then kept; preparedPrinter() writes the chosen page
 * into it before a system dialog opens, and an accepted dialog's page is read back into
 * FPageLayout. `project` has to be set before the dialog is shown, since FormShow() takes the
 * frame limits from it.
 */
#include "ui/dialogs/dlg_print.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMarginsF>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>

#include <cmath>

#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "model/project/project.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/project_frame_printer.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

bool ShowSystemPrintDialog(QWidget* owner, QPrinter& printer)
{
    // The dialog edits the caller's printer through the pointer, so the caller reads the user's
    // choices from that same object afterwards.
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

bool ShowSystemPageSetupDialog(QWidget* owner, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

int32_t Hundredths(double millimetres)
{
    // Rounding matters because products of decimals can fall just short: 0.29 * 100 is 28.999...,
    // which a plain cast would turn into 28 instead of 29.
    return static_cast<int32_t>(std::lround(millimetres * 100));
}

// The page in hundredths of a millimetre.
TPrintPage PrintPageOf(const QPageLayout& pageLayout)
{
    // fullRect is the whole sheet including its margins, so A4 portrait gives 21000 x 29700, with
    // the margins passed separately, 25 mm as 2500.
    const QRectF paper = pageLayout.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = pageLayout.margins(QPageLayout::Millimeter);
    TPrintPage page;
    page.width = Hundredths(paper.width());
    page.height = Hundredths(paper.height());
    page.marginLeft = Hundredths(margins.left());
    page.marginTop = Hundredths(margins.top());
    page.marginRight = Hundredths(margins.right());
    page.marginBottom = Hundredths(margins.bottom());
    return page;
}

} // namespace

TDlgPrint::TDlgPrint(QWidget* parent)
    : TBaseDialog(parent),
      FPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter,
                  QMarginsF(0, 0, 0, 0)),
      FPrintDialog(ShowSystemPrintDialog),
      FPageSetupDialog(ShowSystemPageSetupDialog)
{
    setObjectName(QStringLiteral("DlgPrint"));
    setWindowTitle(QStringLiteral("Print Image/Animation"));
    auto* layout = new QGridLayout(this);
    // The last widget of each grid line advances `row` with row++, so a control inserted into a
    // line must go before that one.
    int row = 0;
    layout->addWidget(new QLabel(QStringLiteral("First Frame"), this), row, 0);
    spinEditFirstFrame = NamedSpinEdit(this, "spinEditFirstFrame", 1, 9999, 1);
    layout->addWidget(spinEditFirstFrame, row, 1);
    layout->addWidget(new QLabel(QStringLiteral("Last Frame"), this), row, 2);
    spinEditLastFrame = NamedSpinEdit(this, "spinEditLastFrame", 1, 9999, 1);
    layout->addWidget(spinEditLastFrame, row++, 3);

    radioByWidth = NamedRadioButton(this, "radioByWidth", QStringLiteral("Image Width (mm):"), {});
    // Checked before any signal is connected: updateLayout() uses labels and buttons that do not
    // exist yet at this point.
    radioByWidth->setChecked(true);
    spinEditImageWidth = NamedSpinEdit(this, "spinEditImageWidth", 10, 9999, 70);
    layout->addWidget(radioByWidth, row, 0, 1, 2);
    layout->addWidget(spinEditImageWidth, row++, 2);
    radioByResolution = NamedRadioButton(this, "radioByResolution", QStringLiteral("Resolution:"), {});
    spinEditDpi = NamedSpinEdit(this, "spinEditDpi", 10, 5000, 80);
    layout->addWidget(radioByResolution, row, 0, 1, 2);
    layout->addWidget(spinEditDpi, row, 2);
    layout->addWidget(new QLabel(QStringLiteral("DPI"), this), row++, 3);
    radioByFramesPerRow = NamedRadioButton(this, "radioByFramesPerRow", QStringLiteral("Frames per Row:"), {});
    spinEditFramesPerRow = NamedSpinEdit(this, "spinEditFramesPerRow", 1, 50, 5);
    layout->addWidget(radioByFramesPerRow, row, 0, 1, 2);
    layout->addWidget(spinEditFramesPerRow, row++, 2);

    // Adds one caption and value line and moves `row` on through the reference capture;
    // updateLayout() fills the empty value label.
    const auto info = [&](const char* name, const QString& caption) {
        layout->addWidget(new QLabel(caption, this), row, 0, 1, 2);
        QLabel* value = NamedLabel(this, name, QString());
        layout->addWidget(value, row++, 2, 1, 2);
        return value;
    };
    lblImageSize = info("lblImageSize", QStringLiteral("Frame Size (mm):"));
    lblFramesPerPage = info("lblFramesPerPage", QStringLiteral("Frames per Page:"));
    lblNumPages = info("lblNumPages", QStringLiteral("Pages:"));
    lblPageSize = info("lblPageSize", QStringLiteral("Page Size (mm):"));

    btnPageSetup = NamedButton(this, "btnPageSetup", QStringLiteral("Page Setup..."));
    // Without this the button would become the default one while it has the focus, and Enter would
    // open the page setup instead of printing.
    btnPageSetup->setAutoDefault(false);
    layout->addWidget(btnPageSetup, row++, 0, 1, 2);
    btnPreviewPrint = NamedButton(this, "btnPreviewPrint", QStringLiteral("Print"));
    btnPreviewPrint->setDefault(true);
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(btnPreviewPrint, btnCancel), row, 0, 1, 4);

    // A change of choice emits toggled twice, from the button switched off and from the one
    // switched on, so the layout is computed twice and the last run settles the labels.
    for (QRadioButton* radio : {radioByWidth, radioByResolution, radioByFramesPerRow})
        connect(radio, &QRadioButton::toggled, this, [this] { updateLayout(); });
    for (QSpinBox* spin :
         {spinEditFirstFrame, spinEditLastFrame, spinEditImageWidth, spinEditDpi, spinEditFramesPerRow}) {
        connect(spin, &QSpinBox::valueChanged, this, [this] { updateLayout(); });
        spin->installEventFilter(this);
        AttachTrackBarDecorator(spin);
    }
    // A double click in the number lands on the line edit inside the spin box, not on the box
    // itself, so the filter has to watch both.
    spinEditLastFrame->findChild<QLineEdit*>()->installEventFilter(this);
    connect(btnPageSetup, &QPushButton::clicked, this, [this] { btnPageSetupClick(); });
    connect(btnPreviewPrint, &QPushButton::clicked, this, [this] { btnPreviewPrintClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

TDlgPrint::~TDlgPrint()
{
    // The spin boxes are child widgets that the base destructor deletes later, so they are still
    // alive here; each decorator attached in the constructor is detached.
    for (QSpinBox* spin : {spinEditFirstFrame, spinEditLastFrame, spinEditImageWidth, spinEditDpi, spinEditFramesPerRow})
        DetachTrackBarDecorator(spin);
}

void TDlgPrint::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; running FormShow() then would load the stored settings over the user's current
    // input.
    if (!event->spontaneous())
        FormShow();
}

void TDlgPrint::FormShow()
{
    loadFromRegistry(QString());
    // Lowering the maximum also cuts the current value: with 12 frames in the project, a last
    // frame of 40 becomes 12.
    const int32_t frames = project != nullptr ? project->getFrameCount() : 1;
    spinEditFirstFrame->setMaximum(frames);
    spinEditLastFrame->setMaximum(frames);
    // Needed even when no value was cut, because then no valueChanged arrives, yet the project may
    // differ from the one shown before.
    updateLayout();
}

bool TDlgPrint::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a spin edit chooses the way of sizing it belongs to.
    if (event->type() == QEvent::FocusIn) {
        if (watched == spinEditImageWidth)
            radioByWidth->setChecked(true);
        else if (watched == spinEditDpi)
            radioByResolution->setChecked(true);
        else if (watched == spinEditFramesPerRow)
            radioByFramesPerRow->setChecked(true);
    } else if (event->type() == QEvent::MouseButtonDblClick && project != nullptr &&
               (watched == spinEditLastFrame || watched == spinEditLastFrame->findChild<QLineEdit*>())) {
        // Consuming the event keeps the line edit from selecting the text by its own double-click
        // handling. The focus events above are passed on, as the spin box still needs them.
        spinEditLastFrame->setValue(project->getFrameCount());
        return true;
    }
    return TBaseDialog::eventFilter(watched, event);
}

TPrintLayout TDlgPrint::printLayout() const
{
    TPrintRequest request;
    request.page = PrintPageOf(FPageLayout);
    if (project != nullptr) {
        request.projectWidth = project->getWidth();
        request.projectHeight = project->getHeight();
    }
    // Width is the fallback when neither of the other two buttons is checked. The values of all
    // three ways go into the request regardless of the choice.
    request.sizing = radioByResolution->isChecked()     ? TPrintFrameSizing::ByResolution
                     : radioByFramesPerRow->isChecked() ? TPrintFrameSizing::ByFramesPerRow
                                                        : TPrintFrameSizing::ByWidth;
    request.imageWidthMm = spinEditImageWidth->value();
    request.dpi = spinEditDpi->value();
    request.framesPerRow = spinEditFramesPerRow->value();
    request.firstFrame = spinEditFirstFrame->value();
    request.lastFrame = spinEditLastFrame->value();
    return TPrintLayout(request);
}

void TDlgPrint::updateLayout()
{
    // The four labels and the Print button come from this one layout, so they cannot contradict
    // each other.
    const TPrintLayout current = printLayout();
    lblImageSize->setText(current.frameSizeText());
    lblFramesPerPage->setText(QString::number(current.framesPerPage()));
    lblNumPages->setText(QString::number(current.pageCount()));
    lblPageSize->setText(current.pageSizeText());
    // A frame without width or height on paper cannot be printed.
    btnPreviewPrint->setEnabled(current.canPrint());
}

QPrinter& TDlgPrint::preparedPrinter()
{
    if (!FPrinter) {
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Without a printer of the system the pages go into a PDF file.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            FPrinter->setOutputFormat(QPrinter::PdfFormat);
    }
    // The order counts: setPageLayout() also replaces the page mode, so full-page mode must be
    // switched on after it.
    FPrinter->setPageLayout(FPageLayout);
    FPrinter->setFullPage(true);
    return *FPrinter;
}

bool TDlgPrint::ensureSelectedPaper()
{
    // The A4 page set in the constructor passes this test, so the setup dialog appears only if the
    // layout has become invalid or has no width.
    if (FPageLayout.isValid() && FPageLayout.fullRect().width() > 0)
        return true;
    QPrinter& printer = preparedPrinter();
    if (!FPageSetupDialog(this, printer))
        return false;
    FPageLayout = printer.pageLayout();
    return true;
}

void TDlgPrint::btnPageSetupClick()
{
    QPrinter& printer = preparedPrinter();
    // Cancelling leaves FPageLayout as it was, and the next preparedPrinter() call writes it into
    // the printer again.
    if (!FPageSetupDialog(this, printer))
        return;
    FPageLayout = printer.pageLayout();
    // preparedPrinter() put the printer into full-page mode, which comes back with its layout; the
    // kept layout returns to the standard mode it was constructed with.
    FPageLayout.setMode(QPageLayout::StandardMode);
    updateLayout();
}

void TDlgPrint::btnPreviewPrintClick()
{
    const TPrintLayout chosen = printLayout();
    // The button's enabled state depends on canPrint() alone, so a null project has to be stopped
    // here.
    if (project == nullptr || !chosen.canPrint())
        return;
    QPrinter& printer = preparedPrinter();
    // Only the last suffix is dropped: "walk.v2.png" gives the document name "walk.v2".
    const QString title = QFileInfo(project->getFilenameShortLabel(fnlmImageAnimIfNoProject)).completeBaseName();
    printer.setDocName(title.isEmpty() ? QStringLiteral("Tessary") : title);
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        const QString folder = AppPresets.userProjectFolder.isEmpty() ? QDir::homePath() : AppPresets.userProjectFolder;
        printer.setOutputFileName(QDir(folder).filePath(printer.docName() + QStringLiteral(".pdf")));
    }
    if (!FPrintDialog(this, printer))
        return;
    // The print dialog may have changed the paper: the frames go where the page shows them.
    FPageLayout = printer.pageLayout();
    FPageLayout.setMode(QPageLayout::StandardMode);
    // `chosen` was computed for the page before the dialog and served only as the check above; the
    // frames are placed by this new layout.
    const TPrintLayout printed = printLayout();
    // Set again because the layout may have changed in the dialog; positions count from the
    // paper's corner, not from the margins.
    printer.setFullPage(true);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Copies are made in one place only. For three copies, a printer that can repeat the job
    // itself gets the pages once, otherwise the count of 3 is handed on; doing both would give
    // nine.
    const QString error = PrintProjectFrames(*project, printed, printer,
                                             printer.supportsMultipleCopies() ? 1 : printer.copyCount());
    QGuiApplication::restoreOverrideCursor();
    // The wait cursor is already gone when the box appears, and the dialog stays open so the user
    // can change something and try again.
    if (!error.isEmpty()) {
        ShowErrorBox(error);
        return;
    }
    done(mrOk);
}

void TDlgPrint::done(int result)
{
    // Print and Cancel both end here, so the settings are stored even when the user cancels.
    storeToRegistry(QString());
    TBaseDialog::done(result);
}
