#pragma once

// TDlgPrint ("Print Image/Animation"): prints a range of the project's
// frames side by side in rows on as many pages as needed. The frame size on
// paper follows a width in millimetres, a resolution or a number of frames
// per row; the page comes from "Page Setup..." (A4 with 25 mm margins at
// first). Without a printer of the system, Qt's PDF output is the printer.
// The opener sets `project` and shows the dialog modally when
// ensureSelectedPaper agrees; the dialog is kept between uses.

#include <QPageLayout>

#include <functional>
#include <memory>

#include "ui/common/base_dialog.h"
#include "ui/dialogs/print_layout.h"

class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QSpinBox;
class TProject;

class TDlgPrint : public TBaseDialog
{
    Q_OBJECT

public:
    // Shows a dialog about the printer; true to go on.
    using TPrinterQuestion = std::function<bool(QWidget* owner, QPrinter& printer)>;

    explicit TDlgPrint(QWidget* parent = nullptr);
    ~TDlgPrint() override;

    TProject* project = nullptr;

    // The system's print dialog and page setup dialog (replaced by tests).
    void setPrintDialog(TPrinterQuestion question) { FPrintDialog = std::move(question); }
    void setPageSetupDialog(TPrinterQuestion question) { FPageSetupDialog = std::move(question); }

    // True when a page is chosen; otherwise the page setup dialog asks for one.
    bool ensureSelectedPaper();
    const QPageLayout& pageLayout() const { return FPageLayout; }
    // The layout the controls give now.
    TPrintLayout printLayout() const;

    QSpinBox* spinEditFirstFrame;
    QSpinBox* spinEditLastFrame;
    QRadioButton* radioByWidth;
    QSpinBox* spinEditImageWidth;
    QRadioButton* radioByResolution;
    QSpinBox* spinEditDpi;
    QRadioButton* radioByFramesPerRow;
    QSpinBox* spinEditFramesPerRow;
    QLabel* lblImageSize;
    QLabel* lblFramesPerPage;
    QLabel* lblNumPages;
    QLabel* lblPageSize;
    QPushButton* btnPageSetup;
    QPushButton* btnPreviewPrint;
    QPushButton* btnCancel;

    void FormShow();
    void updateLayout();
    void btnPageSetupClick();
    void btnPreviewPrintClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The printer set to the chosen page, its origin at the paper's corner.
    QPrinter& preparedPrinter();

    QPageLayout FPageLayout;
    std::unique_ptr<QPrinter> FPrinter;
    TPrinterQuestion FPrintDialog;
    TPrinterQuestion FPageSetupDialog;
};
