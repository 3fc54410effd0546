/*
 * Lists the colour palette files of one folder as selectable rows and hands the chosen file name
 * back in selectedPaletteFile. Showing the dialog picks a folder, loads its palettes through the
 * manager, builds a row for each and then selects the row of the file set by the opener. Rows
 * report clicks through callbacks to selectEntry, which keeps the highlight, the selected entry
 * and the OK button in step. The rows only borrow their palettes from the manager, so they have to
 * be rebuilt whenever it loads anew.
 */
#include "ui/dialogs/dlg_palette_management.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "core/ui_services.h"
#include "ui/controls/color_slot_renderer.h"

// --- One row -------------------------------------------------------------------------------

TFramePaletteManagementEntry::TFramePaletteManagementEntry(QWidget* parent) : QWidget(parent)
{
    // The size is fixed because the dialog stacks the rows by hand at multiples of RowHeight.
    setFixedSize(RowWidth, RowHeight);
    setAutoFillBackground(true);
    LabelName = new QLabel(this);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    LabelName->move(6, 6);
    LabelName->resize(RowWidth - 12, 18);
    imagePalettePreview = new QLabel(this);
    imagePalettePreview->setObjectName(QStringLiteral("imagePalettePreview"));
    imagePalettePreview->setGeometry(6, 26, PreviewWidth, PreviewHeight);
    // Clicks on the name and the bar count as clicks on the row.
    LabelName->setAttribute(Qt::WA_TransparentForMouseEvents);
    imagePalettePreview->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* separator = new QWidget(this);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setGeometry(0, RowHeight - 1, RowWidth, 1);
    separator->setAutoFillBackground(true);
    QPalette line = separator->palette();
    // A plain widget paints nothing but its background, so the line gets its colour through the
    // Window role.
    line.setColor(QPalette::Window, line.color(QPalette::Mid));
    separator->setPalette(line);
}

// Keeps the pointer without owning it, so the palette must outlive the row. The pointer is stored
// before setSelected, which draws the preview bar from it.
void TFramePaletteManagementEntry::initialize(const TManagedColorPalette* palette)
{
    FManagedColorPalette = palette;
    LabelName->setText(palette != nullptr ? palette->title : QString());
    setSelected(false);
}

void TFramePaletteManagementEntry::setSelected(bool flag)
{
    FSelected = flag;
    QPalette colors = palette();
    // The unselected colours come from the application's palette, not from the row's own, which
    // may still hold the highlight of an earlier selection.
    const QPalette system = QApplication::palette();
    colors.setColor(QPalette::Window, flag ? QColor(55, 132, 168) : system.color(QPalette::Button));
    colors.setColor(QPalette::WindowText, flag ? system.color(QPalette::HighlightedText) : system.color(QPalette::ButtonText));
    setPalette(colors);
    LabelName->setPalette(colors);
    // The bar is drawn on every call, so the first call, from initialize, is also what makes it
    // appear.
    QImage bar(PreviewWidth, PreviewHeight, QImage::Format_RGB32);
    if (FManagedColorPalette != nullptr)
        TColorSlotRenderer::renderMinimalTableBar(FManagedColorPalette->RGBTable, bar, system.color(QPalette::Base),
                                                  PreviewWidth, PreviewHeight);
    imagePalettePreview->setPixmap(QPixmap::fromImage(bar));
}

// The callback must not rebuild the list, as that would delete the row whose handler is still
// running. Accepting the event keeps it from travelling on to the parent widgets.
void TFramePaletteManagementEntry::mousePressEvent(QMouseEvent* event)
{
    if (onSelection)
        onSelection(this);
    event->accept();
}

void TFramePaletteManagementEntry::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (onDoubleClick)
        onDoubleClick(this);
    event->accept();
}

// --- The dialog ----------------------------------------------------------------------------

TDlgPaletteManagement::TDlgPaletteManagement(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgPaletteManagement"));
    setWindowTitle(QStringLiteral("Color Palettes"));
    auto* layout = new QVBoxLayout(this);
    LabelFolder = new QLabel(this);
    LabelFolder->setObjectName(QStringLiteral("LabelFolder"));
    LabelFolder->setMinimumWidth(TFramePaletteManagementEntry::RowWidth);
    layout->addWidget(LabelFolder);
    scrollBox = new QScrollArea(this);
    scrollBox->setObjectName(QStringLiteral("scrollBox"));
    scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox->setFixedWidth(TFramePaletteManagementEntry::RowWidth + 24);
    scrollBox->setMinimumHeight(8 * TFramePaletteManagementEntry::RowHeight);
    FRows = new QWidget(scrollBox);
    scrollBox->setWidget(FRows);
    layout->addWidget(scrollBox, 1);
    labelNoPaletteFileFound = new QLabel(QStringLiteral("No Color Palette File found in selected Folder!"), this);
    labelNoPaletteFileFound->setObjectName(QStringLiteral("labelNoPaletteFileFound"));
    labelNoPaletteFileFound->setAlignment(Qt::AlignCenter);
    // The same minimum height as the list, so the dialog keeps its room when the message takes the
    // list's place.
    labelNoPaletteFileFound->setMinimumHeight(8 * TFramePaletteManagementEntry::RowHeight);
    labelNoPaletteFileFound->hide();
    layout->addWidget(labelNoPaletteFileFound, 1);
    auto* buttons = new QHBoxLayout();
    btnChooseFolder = new QPushButton(QStringLiteral("Choose Folder..."), this);
    btnChooseFolder->setObjectName(QStringLiteral("btnChooseFolder"));
    // Otherwise this button would act as the default while it has the focus, and Enter would open
    // the folder chooser instead of pressing OK.
    btnChooseFolder->setAutoDefault(false);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(btnChooseFolder);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(btnChooseFolder, &QPushButton::clicked, this, [this] { btnChooseFolderClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TDlgPaletteManagement::~TDlgPaletteManagement() = default;

void TDlgPaletteManagement::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Reloading then would throw away the user's selection.
    if (!event->spontaneous())
        FormShow();
}

void TDlgPaletteManagement::FormShow()
{
    const QFileInfo preselected(selectedPaletteFile);
    // Starts in the folder of the preselected file if that file exists, otherwise in the standard
    // palettes folder. The rows must be built before preselect can look for the file among them.
    setFolder(!selectedPaletteFile.isEmpty() && preselected.isFile() ? preselected.absolutePath() : GetPalettesFolder());
    preselect();
}

void TDlgPaletteManagement::setFolder(const QString& folder)
{
    // A folder that does not exist is replaced by the standard one. The label may shorten the path
    // in the middle, so the tooltip carries it in full.
    FFolder = QFileInfo(folder).isDir() ? folder : GetPalettesFolder();
    const QFontMetrics metrics(LabelFolder->font());
    LabelFolder->setText(metrics.elidedText(FFolder, Qt::ElideMiddle, LabelFolder->width()));
    LabelFolder->setToolTip(FFolder);
    rebuildRows();
}

void TDlgPaletteManagement::rebuildRows()
{
    // Override cursors stack, so each path out of this method has to reach the restore at its end,
    // or the wait cursor stays.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FColorPaletteManager.loadPalettes(FFolder, MaxPaletteFiles);
    // Sorted before the rows are made, because a row's position follows from its palette's index
    // in the list.
    FColorPaletteManager.sort();
    scrollBox->verticalScrollBar()->setValue(0);
    // Cleared before the rows are deleted, so that it does not point to a row that is gone.
    FSelectedEntry = nullptr;
    for (TFramePaletteManagementEntry* entry : FColorPaletteEntries)
        delete entry;
    FColorPaletteEntries.clear();
    const auto& palettes = FColorPaletteManager.palettes();
    for (size_t i = 0; i < palettes.size(); ++i) {
        auto* entry = new TFramePaletteManagementEntry(FRows);
        entry->setObjectName(QStringLiteral("FramePaletteManagementEntry%1").arg(i));
        entry->move(0, static_cast<int>(i) * TFramePaletteManagementEntry::RowHeight);
        entry->initialize(palettes[i].get());
        entry->onSelection = [this](TFramePaletteManagementEntry* row) { selectEntry(row); };
        entry->onDoubleClick = [this](TFramePaletteManagementEntry* row) {
            // Selecting comes first because it enables the OK button, and click() does nothing on
            // a disabled one.
            selectEntry(row);
            OKBtn->click();
        };
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        entry->show();
        FColorPaletteEntries.push_back(entry);
    }
    // No layout manages the rows, so the scroll area learns the content height only from this
    // resize; with no palettes it is 0.
    FRows->resize(TFramePaletteManagementEntry::RowWidth,
                  static_cast<int>(palettes.size()) * TFramePaletteManagementEntry::RowHeight);
    // The new list has no selection yet, so OK stays disabled until selectEntry runs. Of the list
    // and the message, exactly one is made visible.
    OKBtn->setEnabled(false);
    scrollBox->setVisible(!FColorPaletteEntries.empty());
    labelNoPaletteFileFound->setVisible(FColorPaletteEntries.empty());
    QApplication::restoreOverrideCursor();
}

// Takes a row of the current list, which becomes the only highlighted one. A null entry clears the
// highlight and disables OK.
void TDlgPaletteManagement::selectEntry(TFramePaletteManagementEntry* entry)
{
    for (TFramePaletteManagementEntry* row : FColorPaletteEntries)
        row->setSelected(row == entry);
    FSelectedEntry = entry;
    OKBtn->setEnabled(entry != nullptr);
}

void TDlgPaletteManagement::preselect()
{
    if (selectedPaletteFile.isEmpty())
        return;
    // The names are compared as exact strings, so the same file written differently is not found.
    // In that case nothing is selected and OK remains disabled.
    for (TFramePaletteManagementEntry* entry : FColorPaletteEntries)
        if (entry->managedPalette()->fileName == selectedPaletteFile) {
            selectEntry(entry);
            scrollBox->ensureWidgetVisible(entry, 0, 0);
            return;
        }
}

void TDlgPaletteManagement::btnChooseFolderClick()
{
    IUiServices* services = InstalledUiServices();
    // The chooser works on a copy that starts at the current folder, so cancelling leaves FFolder
    // and the rows as they are. A new folder is not searched for the preselected file, so the user
    // has to pick a row.
    QString folder = FFolder;
    if (services != nullptr && services->selectFolder(this, QStringLiteral("Choose Folder..."), folder))
        setFolder(folder);
}

void TDlgPaletteManagement::OKBtnClick()
{
    // The only place here that changes selectedPaletteFile, so cancelling leaves the opener's
    // value as it was.
    if (FSelectedEntry != nullptr)
        selectedPaletteFile = FSelectedEntry->managedPalette()->fileName;
    done(mrOk);
}

void TDlgPaletteManagement::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch reports 120. Two notches towards the user give -240, thus -2, and the
    // bar moves down by 2 * WheelStep; setValue keeps the result within the bar's range.
    const int notches = event->angleDelta().y() / 120;
    QScrollBar* bar = scrollBox->verticalScrollBar();
    bar->setValue(bar->value() - notches * WheelStep);
    event->accept();
}
