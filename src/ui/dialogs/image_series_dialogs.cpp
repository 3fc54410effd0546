/*
 * Builds two modal dialogs in code and moves their values to and from the project and the
 * application presets. The saving dialog fills its fields from the project's export settings when
 * it is shown and writes them back only when OK passes its checks. The loading dialog keeps a
 * folder tree, a file type box and a file list in step: a change of folder or type refills the
 * list. In both, a combo box index doubles as the index into a parallel vector, so the two must be
 * filled together and in the same order. Callers read the results from the public members and
 * getters after mrOk.
 */
#include "ui/dialogs/image_series_dialogs.h"

#include <QFrame>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

#include <climits>

#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "model/project/project.h"
#include "ui/dialogs/color_conversion_dialogs.h"
#include "ui/dialogs/frame_export_settings.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Dropped from the prefix: it names files inside the chosen folder only.
QString WithoutFolderSeparators(QString text)
{
    text.remove(u'/');
    text.remove(u'\\');
    return text;
}

// "*.bmp;*.png" gives two patterns. Empty parts are skipped, so an empty text gives an empty list
// and not a list with one empty pattern.
QStringList SplitPatterns(const QString& patterns)
{
    return patterns.split(u';', Qt::SkipEmptyParts);
}

} // namespace

// --- Saving -------------------------------------------------------------------------------------

TDlgSaveAnimationAsSingleImages::TDlgSaveAnimationAsSingleImages(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgSaveAnimationAsSingleImages"));
    setWindowTitle(QStringLiteral("Save as Image Series"));
    auto* layout = new QVBoxLayout(this);
    FFrameFrameExportSettings = new TFrameFrameExportSettings(this);
    layout->addWidget(FFrameFrameExportSettings);
    auto* panelLowerArea = new QWidget(this);
    panelLowerArea->setObjectName(QStringLiteral("panelLowerArea"));
    auto* grid = new QGridLayout(panelLowerArea);
    DirLabel = new QLabel(panelLowerArea);
    DirLabel->setObjectName(QStringLiteral("DirLabel"));
    // The fixed width is what showFolder shortens the path to; without it a long path would widen
    // the dialog, whose size follows its layout.
    DirLabel->setFixedWidth(260);
    btnChooseFolder = NamedButton(panelLowerArea, "btnChooseFolder", QStringLiteral("Choose Folder"));
    editFileNamePrefix = new QLineEdit(panelLowerArea);
    editFileNamePrefix->setObjectName(QStringLiteral("editFileNamePrefix"));
    editFileNamePrefix->setMaxLength(255);
    editFileNamePrefix->setToolTip(QStringLiteral("Individual Prefix for Image File Names (optional)"));
    EditStartIndex = new QLineEdit(panelLowerArea);
    EditStartIndex->setObjectName(QStringLiteral("EditStartIndex"));
    EditStartIndex->setMaxLength(10);
    EditStartIndex->setToolTip(
        QStringLiteral("Define the Start Index that is appended to the Prefix, e.g. 0005 (optional)"));
    // Lets through digits or nothing, since the index is optional. The validator belongs to the
    // edit field and goes with it.
    EditStartIndex->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditStartIndex));
    Filters = new QComboBox(panelLowerArea);
    Filters->setObjectName(QStringLiteral("Filters"));
    Filters->setToolTip(QStringLiteral("File Type for Saving"));
    grid->addWidget(new QLabel(QStringLiteral("Destination"), panelLowerArea), 0, 0);
    grid->addWidget(DirLabel, 0, 1);
    grid->addWidget(btnChooseFolder, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Filename Prefix"), panelLowerArea), 1, 0);
    grid->addWidget(editFileNamePrefix, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Start Index"), panelLowerArea), 2, 0);
    grid->addWidget(EditStartIndex, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("File Type:"), panelLowerArea), 3, 0);
    grid->addWidget(Filters, 3, 1, 1, 2);
    layout->addWidget(panelLowerArea);
    layout->addWidget(Bevel(this));
    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("Ok"));
    OKBtn->setDefault(true);
    Button2 = NamedButton(this, "Button2", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OKBtn, Button2));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Typed or pasted, a separator never reaches the prefix.
    connect(editFileNamePrefix, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString cleaned = WithoutFolderSeparators(text);
        if (cleaned != text) {
            // Worked out before setText, which puts the cursor at the end. When "a/b" is pasted
            // into the empty field, the cursor is at 3 and one character goes, so it is set to 2.
            const int cursor = editFileNamePrefix->cursorPosition() - static_cast<int>(text.size() - cleaned.size());
            // This emits textChanged again, but the nested call finds nothing left to remove and
            // stops there.
            editFileNamePrefix->setText(cleaned);
            editFileNamePrefix->setCursorPosition(std::max(0, cursor));
        }
    });
    connect(btnChooseFolder, &QPushButton::clicked, this, [this] { btnChooseFolderClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgSaveAnimationAsSingleImages::showEvent(QShowEvent* event)
{
    // The fields are filled on showing and not in the constructor, because the caller can set the
    // project only after the dialog exists.
    TBaseDialog::showEvent(event);
    FormShow();
}

void TDlgSaveAnimationAsSingleImages::FormShow()
{
    if (project == nullptr)
        return;
    const TFrameExportSettings& settings = project->frameExportSettings;
    editFileNamePrefix->setText(settings.imageSeriesFileNamePrefix);
    EditStartIndex->setText(settings.imageSeriesFileNameStartIndex);
    // An empty folder would put the files wherever the program was started.
    FFolder = settings.imageSeriesExportFolder;
    // Each fallback applies only while the folder is still empty: the stored folder, then that of
    // the project file, then the last one used for any project, then the home directory. A project
    // that was never saved has no file name and skips the second.
    if (FFolder.isEmpty() && !project->fileName().isEmpty())
        FFolder = QFileInfo(project->fileName()).absolutePath();
    if (FFolder.isEmpty())
        FFolder = AppPresets.animationSaveAsSingleImagesFolder;
    if (FFolder.isEmpty())
        FFolder = QDir::homePath();
    showFolder();
    // Rebuilt together with the Filters entries below, one entry per writer in the same order;
    // OKBtnClick uses the box's index to find the writer.
    fileAccessors.clear();
    if (TFileAccessorManager* manager = FileAccessorManager()) {
        const TFileAccessorManager::TImageList& writers =
            manager->getMatchingImageAccessors(TImageFileUsage{ifuAnimationFrame}, false, true);
        fileAccessors.assign(writers.begin(), writers.end());
    }
    Filters->clear();
    int chosen = -1;
    for (size_t i = 0; i < fileAccessors.size(); ++i) {
        TImageFileAccessor* accessor = fileAccessors[i];
        Filters->addItem(accessor->getFileBoxDescription() + QStringLiteral(" (*.") + accessor->getFileExtension()
                         + u')');
        // The type is compared by its id, so the choice survives a change in the order of the
        // writers.
        if (accessor->getFileTypeId() == settings.imageSeriesExportFileType)
            chosen = static_cast<int>(i);
    }
    // A stored type no writer offers: the first one, so OK always has a writer.
    Filters->setCurrentIndex(chosen >= 0 ? chosen : (fileAccessors.empty() ? -1 : 0));
    FFrameFrameExportSettings->allowFrameRangeSelectionChange = true;
    FFrameFrameExportSettings->allowLayerSelectionChange = true;
    FFrameFrameExportSettings->initialize(project);
    FFrameFrameExportSettings->setFocus();
}

void TDlgSaveAnimationAsSingleImages::showFolder()
{
    // Shortened in the middle, so the start of the path and the last folder stay readable; the
    // tool tip holds the whole path.
    DirLabel->setText(DirLabel->fontMetrics().elidedText(QDir::toNativeSeparators(FFolder), Qt::ElideMiddle,
                                                         DirLabel->width()));
    DirLabel->setToolTip(FFolder);
}

void TDlgSaveAnimationAsSingleImages::btnChooseFolderClick()
{
    // The folder dialog works on a copy, so FFolder changes only when a folder was really chosen.
    QString folder = FFolder;
    if (SelectFolder(this, QStringLiteral("Choose Folder"), folder)) {
        FFolder = folder;
        showFolder();
    }
}

void TDlgSaveAnimationAsSingleImages::OKBtnClick()
{
    // With no writer on offer the index is -1, and OK does nothing but leave the dialog open.
    const int position = Filters->currentIndex();
    if (project == nullptr || position < 0 || position >= static_cast<int>(fileAccessors.size()))
        return;
    imageFileAccessor = fileAccessors[static_cast<size_t>(position)];
    // When the frame settings can't be taken over, the dialog stays open and none of the settings
    // below are written.
    if (!FFrameFrameExportSettings->finalize())
        return;
    TFrameExportSettings& settings = project->frameExportSettings;
    settings.imageSeriesFileNamePrefix = WithoutFolderSeparators(editFileNamePrefix->text());
    // Kept as text and not as a number, so leading zeros survive: "0005" stays four digits wide.
    settings.imageSeriesFileNameStartIndex = EditStartIndex->text();
    settings.imageSeriesExportFileType = imageFileAccessor->getFileTypeId();
    settings.imageSeriesExportFolder = FFolder;
    // Also remembered outside the project, where FormShow finds it for a project without a folder
    // of its own.
    AppPresets.animationSaveAsSingleImagesFolder = settings.imageSeriesExportFolder;
    done(mrOk);
}

// --- Loading ------------------------------------------------------------------------------------

QString TDlgLoadAnimationFromSingleImages::readerFilter()
{
    // Two texts grow side by side: entries gets a description and pattern for each suitable
    // reader, patterns the joined list for the entry that covers them all. Readers for BMP and PNG
    // give "*.bmp;*.png" in patterns and two pairs in entries.
    QString entries;
    QString patterns;
    if (TFileAccessorManager* manager = FileAccessorManager()) {
        for (TImageFileAccessor* accessor : manager->imageReadFileAccessors()) {
            // A reader counts when it handles animation frames or icons; the others are left out
            // of both texts.
            const TImageFileUsage usage = accessor->getImageFileUsage();
            if (!usage.contains(ifuAnimationFrame) && !usage.contains(ifuIcon))
                continue;
            const QString pattern = QStringLiteral("*.") + accessor->getFileExtension();
            entries += accessor->getFileBoxDescription() + QStringLiteral("|") + pattern + QStringLiteral("|");
            // Compares whole patterns, not substrings; otherwise "*.jp" would count as present
            // once "*.jpg" is there.
            if (!SplitPatterns(patterns).contains(pattern))
                patterns += (patterns.isEmpty() ? QString() : QStringLiteral(";")) + pattern;
        }
    }
    return GetText(QStringLiteral("STRING_CONST.102a")) + QStringLiteral("|") + patterns + QStringLiteral("|")
           + entries;
}

TDlgLoadAnimationFromSingleImages::TDlgLoadAnimationFromSingleImages(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgLoadAnimationFromSingleImages"));
    setWindowTitle(QStringLiteral("Load Animation as single Images"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    DirLabel = new QLabel(this);
    DirLabel->setObjectName(QStringLiteral("DirLabel"));
    FFolders = new QFileSystemModel(this);
    // Folders and drives only; the files of the current folder go into the list beside the tree.
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The model reads nothing from disk until it has a root path.
    FFolders->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setToolTip(QStringLiteral("Directory to load Images from"));
    DirectoryListBox1->setModel(FFolders);
    // Column 0 is the name; size, type and date are hidden.
    for (int column = 1; column < FFolders->columnCount(); ++column)
        DirectoryListBox1->hideColumn(column);
    DirectoryListBox1->header()->hide();
    DirectoryListBox1->setMinimumSize(220, 240);
    left->addWidget(DirLabel);
    left->addWidget(DirectoryListBox1);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setToolTip(
        QStringLiteral("Select Images. They will be loaded in alphabethical Order (as displayed)"));
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileListBox1->setMinimumSize(200, 240);
    lists->addLayout(left);
    lists->addWidget(FileListBox1);
    layout->addLayout(lists);

    auto* settings = new QGridLayout;
    FilterComboBox1 = new QComboBox(this);
    FilterComboBox1->setObjectName(QStringLiteral("FilterComboBox1"));
    FilterComboBox1->setToolTip(QStringLiteral("Image File Type"));
    const QStringList parts = readerFilter().split(u'|');
    // The parts come in pairs of description and patterns. The text ends with a separator, which
    // leaves one empty part at the end; the test for i + 1 skips it. Box entry and pattern list
    // share their index, which fillFileList relies on.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        FilterComboBox1->addItem(parts[i]);
        FFilterPatterns.push_back(SplitPatterns(parts[i + 1]));
    }
    // All supported files first.
    FilterComboBox1->setCurrentIndex(FilterComboBox1->count() > 1 ? 1 : 0);
    alignXSpinEdit = new QSpinBox(this);
    alignXSpinEdit->setObjectName(QStringLiteral("alignXSpinEdit"));
    // A spin box starts with a range of 0 to 99, which would rule out negative and larger
    // positions.
    alignXSpinEdit->setRange(INT_MIN, INT_MAX);
    alignXSpinEdit->setToolTip(QStringLiteral("Align images to this X position"));
    alignYSpinEdit = new QSpinBox(this);
    alignYSpinEdit->setObjectName(QStringLiteral("alignYSpinEdit"));
    alignYSpinEdit->setRange(INT_MIN, INT_MAX);
    alignYSpinEdit->setToolTip(QStringLiteral("Align images to this Y position"));
    Button1 = NamedButton(this, "Button1", QStringLiteral("True Color Images..."));
    Button1->setToolTip(QStringLiteral("Settings for 24Bit Import"));
    settings->addWidget(FilterComboBox1, 0, 0, 1, 3);
    settings->addWidget(new QLabel(QStringLiteral("Align at:"), this), 1, 0);
    settings->addWidget(alignXSpinEdit, 1, 1);
    settings->addWidget(alignYSpinEdit, 1, 2);
    settings->addWidget(Button1, 2, 0, 1, 3);
    layout->addLayout(settings);
    layout->addWidget(Bevel(this));
    btnOpen = NamedButton(this, "btnOpen", QStringLiteral("Open"));
    btnOpen->setDefault(true);
    Cancel = NamedButton(this, "Cancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(btnOpen, Cancel));

    // The selection model exists only after setModel, so this can't move further up. The
    // connections also follow the filling of the type box, whose first entries would otherwise
    // already trigger fillFileList.
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { setFolder(FFolders->filePath(current)); });
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, [this] { fillFileList(); });
    connect(Button1, &QPushButton::clicked, this, [this] {
        TDlgColorQuantization dialog(this);
        // The colour dialog edits its own copy, and Cancel there changes nothing. Its OK takes
        // effect at once, even when this dialog is cancelled later.
        dialog.presets = AppPresets.colorQuantizationPresets;
        if (dialog.exec() == mrOk)
            AppPresets.colorQuantizationPresets = dialog.presets;
    });
    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
    // Comes last because it uses the tree, the label, the type box and the file list.
    setFolder(AppPresets.animationLoadFolder.isEmpty() ? QDir::homePath() : AppPresets.animationLoadFolder);
}

void TDlgLoadAnimationFromSingleImages::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    loadFromRegistry(QString());
    // Read again on showing, so files that appeared since the constructor ran are listed too.
    fillFileList();
}

// Called both by code and by the tree's own signal. Setting the current index below makes the tree
// call this method again for the same folder; there the index is already current, so the nesting
// ends after one level.
void TDlgLoadAnimationFromSingleImages::setFolder(const QString& folder)
{
    FFolder = QDir(folder).absolutePath();
    DirLabel->setText(QDir::toNativeSeparators(FFolder));
    const QModelIndex index = FFolders->index(FFolder);
    if (index.isValid() && DirectoryListBox1->currentIndex() != index) {
        DirectoryListBox1->setCurrentIndex(index);
        DirectoryListBox1->scrollTo(index);
    }
    // Needed even though the nested call fills the list too: when the folder is already current in
    // the tree, or the model doesn't know it, no signal comes.
    fillFileList();
}

void TDlgLoadAnimationFromSingleImages::fillFileList()
{
    FileListBox1->clear();
    const int filter = FilterComboBox1->currentIndex();
    // An index outside the pattern lists, such as -1 for an empty box, falls back to "*.*".
    const QStringList patterns =
        filter >= 0 && filter < static_cast<int>(FFilterPatterns.size()) ? FFilterPatterns[static_cast<size_t>(filter)]
                                                                         : QStringList{QStringLiteral("*.*")};
    // Sorted by name without regard to case. This order is also the loading order, since
    // selectedFiles follows the rows.
    const QStringList names =
        QDir(FFolder).entryList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    FileListBox1->addItems(names);
}

// Goes through the rows from top to bottom, so the order of the clicks doesn't matter: picking the
// third file and then the first still gives the first one first. The names carry no path and have
// to be joined with folder().
QStringList TDlgLoadAnimationFromSingleImages::selectedFiles() const
{
    QStringList names;
    for (int row = 0; row < FileListBox1->count(); ++row)
        if (FileListBox1->item(row)->isSelected())
            names << FileListBox1->item(row)->text();
    return names;
}

void TDlgLoadAnimationFromSingleImages::btnOpenClick()
{
    // Copied into plain members, so the caller can read the alignment after the dialog closes
    // without asking the widgets.
    alignX = alignXSpinEdit->value();
    alignY = alignYSpinEdit->value();
    storeToRegistry(QString());
    AppPresets.animationLoadFolder = FFolder;
    done(mrOk);
}
