/*
 * Lets the user pick a halftone pattern from the folder that the pattern manager has loaded.
 * fillPatternList rebuilds one entry widget per shown pattern, and the entries report presses and
 * double clicks back through callbacks that the dialog installs. A rebuild discards the selection,
 * so the steps that should keep it call selectCurrentPattern afterwards. While execute runs, a
 * timer compares the manager's folder counter with the one noted at the last rebuild and refills
 * the list when they differ. The choice reaches selectedHalftonePattern only through OK.
 */
#include "ui/dialogs/dlg_halftone_pattern_management.h"

#include "core/file_utils.h"
#include "core/text_table.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "core/message_dialog_types.h"
#include "ui/common/screen_dpi_watcher.h"
#include "ui/controls/halftone_pattern_slot_renderer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

const QColor SelectedBackground(55, 132, 168);

// A fixed pattern is shown as two tiles each way, scaled by the pixel size with a floor of 1. An 8
// by 8 pattern at pixel size 1 by 2 gives 16 by 32, and a pixel size of 0 counts as 1. Other types
// have no tile to repeat here and get one common strip size.
QSize PreviewSize(THalftonePattern& pattern, QPoint pixelSize)
{
    if (pattern.patternType() == ptFixed)
        return {pattern.width() * 2 * std::max(1, pixelSize.x()), pattern.height() * 2 * std::max(1, pixelSize.y())};
    return {512, 48};
}

} // namespace

// Returns manager indices in manager order, not positions in the shown list. A pattern of a wanted
// type is included whatever the flags say; another one needs allowNonMatching set and onlyMatching
// clear. With types holding only ptFixed, a fixed pattern at 0 and another type at 1, the result
// is 0 and 1 for true and false, and just 0 for the other three combinations.
std::vector<int32_t> ShownHalftonePatterns(const THalftonePatternManager& manager, const TPatternTypes& types,
                                           bool allowNonMatching, bool onlyMatching)
{
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < manager.count(); ++i) {
        const bool matching = types.count(manager.pattern(i)->pattern().patternType()) > 0;
        if (matching || (allowNonMatching && !onlyMatching))
            shown.push_back(i);
    }
    return shown;
}

// --- Entry -------------------------------------------------------------------

TFrameHalftonePatternManagementEntry::TFrameHalftonePatternManagementEntry(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameHalftonePatternManagementEntry"));
    // Needed for setSelected, which marks the entry through the palette's Window colour; without
    // the fill that colour would not be painted.
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 8);
    LabelName = new QLabel(this);
    imagePatternPreview = new QLabel(this);
    layout->addWidget(LabelName);
    layout->addWidget(imagePatternPreview);
    // Clicks on the label and the preview count as clicks on the entry.
    LabelName->setAttribute(Qt::WA_TransparentForMouseEvents);
    imagePatternPreview->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Keeps the pointer without owning the pattern, so an entry is good only as long as the manager's
// pattern is. The preview is rendered once into a pixmap; a change of pixel size or screen density
// needs a new call.
void TFrameHalftonePatternManagementEntry::initialize(TManagedHalftonePattern* pattern, QPoint pixelSize)
{
    FManagedHalftonePattern = pattern;
    FPixelSize = pixelSize;
    LabelName->setText(pattern->title());
    const QSize size = PreviewSize(pattern->pattern(), pixelSize);
    QImage image;
    THalftonePatternSlotRenderer::renderPreview(image, size, pattern->pattern(), pixelSize, 2);
    imagePatternPreview->setFixedSize(size);
    imagePatternPreview->setPixmap(QPixmap::fromImage(image));
    setSelected(false);
}

void TFrameHalftonePatternManagementEntry::setSelected(bool selected)
{
    FSelected = selected;
    // Starts from the entry's own palette so that other colour roles survive. The plain colours
    // are read from the application palette each time, since the entry's own may still hold the
    // selected ones.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, selected ? SelectedBackground : QApplication::palette().color(QPalette::Button));
    colors.setColor(QPalette::WindowText, selected ? QApplication::palette().color(QPalette::HighlightedText)
                                                   : QApplication::palette().color(QPalette::ButtonText));
    setPalette(colors);
}

void TFrameHalftonePatternManagementEntry::mousePressEvent(QMouseEvent* event)
{
    if (onSelection)
        onSelection(this);
    event->accept();
}

// Qt delivers an ordinary press before the double click, so onSelection has normally run by the
// time this is called.
void TFrameHalftonePatternManagementEntry::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (onDoubleClick)
        onDoubleClick(this);
    event->accept();
}

// --- Dialog ------------------------------------------------------------------

TDlgHalftonePatternManagement::TDlgHalftonePatternManagement(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgHalftonePatternManagement"));
    setWindowTitle(QStringLiteral("Patterns"));
    auto* layout = new QVBoxLayout(this);
    LabelFolder = new QLabel(this);
    LabelFolder->setMinimumWidth(300);
    layout->addWidget(LabelFolder);
    auto* folderRow = new QHBoxLayout;
    btnChooseFolder = new QPushButton(QStringLiteral("Choose Folder..."), this);
    btnOpenExplorerFolder = new QPushButton(QStringLiteral("Open Explorer..."), this);
    btnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    checkBoxOnlyShowMatching = new QCheckBox(QStringLiteral("Show matching only"), this);
    checkBoxOnlyShowMatching->setChecked(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{btnChooseFolder, btnOpenExplorerFolder, btnRefresh,
                                                           checkBoxOnlyShowMatching})
        folderRow->addWidget(widget);
    folderRow->addStretch();
    layout->addLayout(folderRow);

    scrollBox = new QScrollArea(this);
    scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox->setWidgetResizable(true);
    auto* listHost = new QWidget(scrollBox);
    FListLayout = new QVBoxLayout(listHost);
    FListLayout->setContentsMargins(0, 0, 0, 0);
    FListLayout->setSpacing(0);
    // The stretch stays the last item and pushes the entries to the top; fillPatternList relies on
    // it being there.
    FListLayout->addStretch();
    scrollBox->setWidget(listHost);
    scrollBox->setMinimumSize(560, 360);
    scrollBox->verticalScrollBar()->setSingleStep(40);
    layout->addWidget(scrollBox, 1);
    labelNoPaletteFileFound = new QLabel(QStringLiteral("No Pattern File found in selected Folder!"), this);
    layout->addWidget(labelNoPaletteFileFound);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    timerAsyncPatternUpdate = new QTimer(this);
    // Polls every two seconds, but the list is rebuilt only if the folder counter has moved since
    // the last fill. An unchanged folder thus costs one comparison and leaves the scroll position
    // and the selection alone.
    timerAsyncPatternUpdate->setInterval(2000);
    connect(timerAsyncPatternUpdate, &QTimer::timeout, this, [this] {
        const THalftonePatternManager* manager = HalftonePatternManager();
        if (manager && manager->folderUpdateCounter() != FPatternFolderUpdateCounter)
            fillPatternList();
    });
    connect(btnChooseFolder, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(btnOpenExplorerFolder, &QPushButton::clicked, this, [] {
        if (const THalftonePatternManager* manager = HalftonePatternManager())
            QDesktopServices::openUrl(QUrl::fromLocalFile(manager->folder()));
    });
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        if (THalftonePatternManager* manager = HalftonePatternManager())
            manager->loadPatterns(QString());
        fillPatternList();
    });
    connect(checkBoxOnlyShowMatching, &QCheckBox::clicked, this, [this] {
        // The refill deletes the entries and their selection, so the current pattern has to be
        // looked up again among the new ones.
        fillPatternList();
        selectCurrentPattern();
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // Written only here, so after Cancel the field still holds what the caller put in.
        if (!FSelectedEntry)
            return;
        selectedHalftonePattern = FSelectedEntry->managedPattern();
        done(mrOk);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    OKBtn->setEnabled(false);
    // The previews are drawn in device pixels: a new density redraws them.
    new TScreenDpiWatcher(*this, [this] {
        // A hidden dialog can skip this, because showEvent builds the list afresh anyway.
        if (!isVisible())
            return;
        fillPatternList();
        selectCurrentPattern();
    });
}

TDlgHalftonePatternManagement::~TDlgHalftonePatternManagement() = default;

// One handler shared by all instances of the dialog. It is returned by reference so that it can be
// installed by assignment, and it stays empty until then, which chooseFolder tests for.
std::function<void(const QString&)>& TDlgHalftonePatternManagement::folderChosenHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

int TDlgHalftonePatternManagement::execute()
{
    // The timer runs only around the modal loop, so a dialog that is not open does not poll the
    // folder.
    timerAsyncPatternUpdate->start();
    const int result = exec();
    timerAsyncPatternUpdate->stop();
    return result;
}

void TDlgHalftonePatternManagement::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    loadPosition();
    showFolder();
    // When other types are not allowed, the box could not change the list, as
    // ShownHalftonePatterns then leaves them out either way.
    checkBoxOnlyShowMatching->setVisible(allowNonMatching);
    fillPatternList();
    // Has to follow the fill, because it searches the entries that the fill creates.
    selectCurrentPattern();
}

void TDlgHalftonePatternManagement::done(int result)
{
    // Only a shown window has a placement worth keeping.
    if (isVisible())
        savePosition();
    // Comes after saving, since ending the dialog hides the window.
    TBaseDialog::done(result);
}

void TDlgHalftonePatternManagement::showFolder()
{
    const THalftonePatternManager* manager = HalftonePatternManager();
    const QString folder = manager ? manager->folder() : QString();
    // Shortened in the middle to the label's width, so the start and the end of a long path stay
    // readable; the tooltip carries the full path.
    LabelFolder->setText(LabelFolder->fontMetrics().elidedText(folder, Qt::ElideMiddle, LabelFolder->width()));
    LabelFolder->setToolTip(folder);
}

// Rebuilds the list from the manager's present patterns and leaves nothing selected. It deletes
// the entry widgets, so it must not be called from within an entry's own callback. Without a
// manager the list ends up empty and the message label takes its place.
void TDlgHalftonePatternManagement::fillPatternList()
{
    scrollBox->verticalScrollBar()->setValue(0);
    for (TFrameHalftonePatternManagementEntry* entry : FEntries)
        delete entry;
    FEntries.clear();
    // The pointer referred to one of the entries just deleted, and the OK handler would otherwise
    // read through it.
    FSelectedEntry = nullptr;
    const THalftonePatternManager* manager = HalftonePatternManager();
    if (manager) {
        for (int32_t i : ShownHalftonePatterns(*manager, patternTypes, allowNonMatching,
                                               checkBoxOnlyShowMatching->isChecked())) {
            auto* entry = new TFrameHalftonePatternManagementEntry(scrollBox->widget());
            entry->setObjectName(QStringLiteral("FrameHalftonePatternManagementEntry%1").arg(i));
            entry->initialize(manager->pattern(i), pixelSize);
            entry->onSelection = [this](TFrameHalftonePatternManagementEntry* e) { selectPatternEntry(e); };
            entry->onDoubleClick = [this](TFrameHalftonePatternManagementEntry* e) {
                // Selects first because the OK handler takes its result from FSelectedEntry.
                selectPatternEntry(e);
                OKBtn->click();
            };
            // Inserts just before the closing stretch: with three entries and the stretch the
            // count is 4, so the new one goes in at index 3 and the order of the indices is kept.
            FListLayout->insertWidget(FListLayout->count() - 1, entry);
            FEntries.push_back(entry);
        }
        // Noted at each fill, so the timer does not rebuild the list for a load that is already
        // shown.
        FPatternFolderUpdateCounter = manager->folderUpdateCounter();
    }
    OKBtn->setEnabled(false);
    scrollBox->setVisible(!FEntries.empty());
    labelNoPaletteFileFound->setVisible(FEntries.empty());
}

// Sole place where an entry becomes the selected one. Going through all entries clears the
// previous mark, and null clears them all and disables OK.
void TDlgHalftonePatternManagement::selectPatternEntry(TFrameHalftonePatternManagementEntry* entry)
{
    for (TFrameHalftonePatternManagementEntry* e : FEntries)
        e->setSelected(e == entry);
    FSelectedEntry = entry;
    OKBtn->setEnabled(entry != nullptr);
}

void TDlgHalftonePatternManagement::selectCurrentPattern()
{
    if (!selectedHalftonePattern)
        return;
    // Compares file names, not pointers, so the match does not depend on both sides being the same
    // object. The first hit wins; if the pattern is filtered out or gone, nothing is selected and
    // OK stays disabled after the fill.
    for (TFrameHalftonePatternManagementEntry* entry : FEntries)
        if (entry->managedPattern()->fileName() == selectedHalftonePattern->fileName()) {
            selectPatternEntry(entry);
            scrollBox->ensureWidgetVisible(entry);
            return;
        }
}

void TDlgHalftonePatternManagement::chooseFolder()
{
    THalftonePatternManager* manager = HalftonePatternManager();
    if (!manager)
        return;
    QString folder = manager->folder();
    // The folder variable goes in with the present folder and is used afterwards as the chosen
    // one. Cancelling leaves the manager and the list as they were.
    if (!SelectFolder(this, QString(), folder))
        return;
    manager->loadPatterns(folder);
    // Follows the load because it shows the folder that the manager reports, not the local
    // variable.
    showFolder();
    if (folderChosenHandler())
        folderChosenHandler()(folder);
    fillPatternList();
}
