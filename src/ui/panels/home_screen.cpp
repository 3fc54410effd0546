/*
 * Builds the start page with its buttons, two lists of recent files and a news display, and turns
 * clicks and keys into calls of the FActions callbacks, each tested before it is called. The
 * constructor creates the controls; initialize then fills them from the news file, the recent
 * files and the presence of a session file. The list rows show shortened paths, so the full names
 * are kept in two string lists with the same row order, and loading reads those. Restoring a
 * session reads its file, opens what it names and removes it once everything has opened.
 */
#include "ui/panels/home_screen.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/recent_files.h"
#include "core/text_table.h"
#include "projectio/brush_container.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/dialog_util.h"
#include "ui/controls/flow_layout.h"
#include "ui/panels/rtf_to_html.h"

namespace {

// The most bytes read from the news file; the rest of a longer file is ignored.
constexpr int32_t NewsMaxLength = 256000;
// The list boxes' entries leave room for the scroll bar.
constexpr int32_t ListTextMargin = 30;
const QString ProjectSection = QStringLiteral("projects");

// The test ignores case and looks only at the last suffix: "Scene.TSR" is a project,
// "scene.tsr.bak" is not.
bool IsProjectFile(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower() == u"tsr";
}

QString DesignNewsText()
{
    return QStringLiteral("No news available.\n\nPlease check if option \"Check for Updates and News on Startup\" is "
                          "enabled in the \npreferences.");
}

} // namespace

// Each name goes to exactly one of the two lists, and both keep the order of the input.
TRecentFileLists SplitRecentFiles(const QStringList& recentFiles)
{
    TRecentFileLists lists;
    for (const QString& fileName : recentFiles)
        (IsProjectFile(fileName) ? lists.projects : lists.otherFiles).append(fileName);
    return lists;
}

// On failure the result carries an error text and no files. On success the error is empty, and
// files may hold fewer entries than count says, because positions without a value are skipped.
TPreviousSession ReadPreviousSession(const QString& fileName)
{
    TPreviousSession session;
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty()) {
        session.error = FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), fileName, refusal);
        return session;
    }
    // Three bytes hold the longest of the marks tested below, the UTF-8 one; the two UTF-16 marks
    // take two. A shorter file just yields fewer bytes and counts as unmarked, which means it is
    // read as UTF-16.
    const QByteArray start = file.read(3);
    file.close();
    const bool marked = start.startsWith("\xEF\xBB\xBF") || start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF");
    // A marked file is read by its mark; the writer always puts one.
    const TMemIniFile ini(fileName, marked ? TMemIniFile::TEncoding() : TMemIniFile::TEncoding(QStringConverter::Utf16),
                          false, TMemIniFile::TLoadRules{OwnIniFileSizeLimit, false});
    if (!ini.loadError().isEmpty()) {
        session.error = FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), fileName, ini.loadError());
        return session;
    }
    // A missing count reads as 0, so the loop adds no files.
    session.count = ini.ReadInteger(ProjectSection, QStringLiteral("count"), 0);
    for (int32_t i = 0; i < session.count; ++i) {
        const QString position = QString::number(i);
        // The order of the keys is their rank, and the first one with a value wins. For position
        // 2, "project.file.2" is tried first, then "project.animation.2", then "project.image.2",
        // so a position never adds more than one file.
        for (const char* key : {"project.file.", "project.animation.", "project.image."}) {
            const QString value = ini.ReadString(ProjectSection, QString::fromLatin1(key) + position, QString());
            if (!value.isEmpty()) {
                session.files.append(value);
                break;
            }
        }
    }
    session.brushContainer = ini.ReadString(QStringLiteral("brushes"), QStringLiteral("brushContainer"), QString());
    return session;
}

// Replaces the news text's own dark colour entry, so that the text stays readable on the current
// palette. With a white text colour, "\red10\green10\blue10;" becomes "\red255\green255\blue255;";
// other colour entries stay as they are.
QString RecolorNewsText(const QString& rtf, const QColor& textColor)
{
    const QString entry = QStringLiteral("\\red%1\\green%2\\blue%3").arg(textColor.red()).arg(textColor.green()).arg(textColor.blue());
    // "\blue100" is another colour: only the whole entry is the text colour.
    static const QRegularExpression textColorEntry(QStringLiteral("\\\\red10\\\\green10\\\\blue10(?![0-9])"));
    QString text = rtf;
    // In a replacement string a backslash followed by a digit would mean a captured group. Here
    // letters follow each backslash, so the entry is inserted literally.
    text.replace(textColorEntry, entry);
    return text;
}

TFrameHomeScreen::TFrameHomeScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameHomeScreen"));
    createControls();
}

// Runs once, from the constructor. The connections come last because they need every control to
// exist, including the lists and load buttons that createRecentArea stores in the members.
void TFrameHomeScreen::createControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("panelTopArea"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    const auto button = [](QWidget* parent, const char* name, const QString& caption) {
        auto* created = new QPushButton(caption, parent);
        created->setObjectName(QString::fromLatin1(name));
        return created;
    };
    FBtnNewProject = button(top, "btnNewProject", QStringLiteral("New Project..."));
    FBtnLoadProject = button(top, "btnLoadProject", QStringLiteral("Load Project..."));
    FBtnLoadPreviousSession = button(top, "btnLoadPreviousSession", QStringLiteral("Load previous Session"));
    FPanelNewVersionAvailable = button(top, "panelNewVersionAvailable", QStringLiteral("Download new Version..."));
    FPanelNewVersionAvailable->setFlat(true);
    FPanelNewVersionAvailable->setAutoFillBackground(true);
    FPanelNewVersionAvailable->setCursor(Qt::PointingHandCursor);
    FPanelNewVersionAvailable->setToolTip(
        QStringLiteral("There is a new Version available for download. Click to go to Download Page."));
    // Stays hidden until showUpdateState learns of a newer version.
    FPanelNewVersionAvailable->hide();
    // The buttons wrap to further rows in a narrow work window rather than
    // cutting their captions.
    auto* buttons = new QWidget(top);
    auto* buttonsLayout = new TFlowLayout(buttons, topLayout->spacing());
    for (QPushButton* widget : {FBtnNewProject, FBtnLoadProject, FBtnLoadPreviousSession}) {
        // The buttons were created as children of the top panel and move to the wrapping
        // container, whose layout then places them.
        widget->setParent(buttons);
        buttonsLayout->addWidget(widget);
    }
    topLayout->addWidget(buttons, 1);
    topLayout->addWidget(FPanelNewVersionAvailable, 0, Qt::AlignTop);
    layout->addWidget(top);

    // Left and right halves; the two recent-file areas share the left one evenly.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("panelClientArea"));
    auto* clientLayout = new QHBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QWidget(client);
    left->setObjectName(QStringLiteral("panelClientLeftArea"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(createRecentArea("panelRecentProjectsArea", QStringLiteral("Recent Projects"),
                                           FListBoxRecentProjects, FBtnLoadSelectedProjects), 1);
    leftLayout->addWidget(createRecentArea("panelRecentOtherFilesArea", QStringLiteral("Recent other Files"),
                                           FListBoxRecentOtherFiles, FBtnLoadSelectedOtherFiles), 1);
    auto* right = new QWidget(client);
    right->setObjectName(QStringLiteral("panelClientRightArea"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(new QLabel(QStringLiteral("News"), right));
    FNewsDisplay = new QTextBrowser(right);
    FNewsDisplay->setObjectName(QStringLiteral("newsDisplay"));
    // Without this the browser would try to load a clicked link as its own page. Clicks arrive
    // through anchorClicked instead, and openUrl decides what to do with them.
    FNewsDisplay->setOpenLinks(false);
    FNewsDisplay->setContextMenuPolicy(Qt::NoContextMenu);
    FNewsDisplay->setAcceptDrops(false);
    FNewsDisplay->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Remains visible whenever loadNews finds no news file or cannot open it.
    FNewsDisplay->setPlainText(DesignNewsText());
    rightLayout->addWidget(FNewsDisplay, 1);
    clientLayout->addWidget(left, 1);
    clientLayout->addWidget(right, 1);
    layout->addWidget(client, 1);

    connect(FBtnNewProject, &QPushButton::clicked, this, [this] {
        if (FActions.openNewProjectDialog)
            FActions.openNewProjectDialog();
    });
    connect(FBtnLoadProject, &QPushButton::clicked, this, [this] {
        if (FActions.openLoadProjectDialog)
            FActions.openLoadProjectDialog();
    });
    connect(FBtnLoadPreviousSession, &QPushButton::clicked, this, &TFrameHomeScreen::loadPreviousSession);
    connect(FPanelNewVersionAvailable, &QPushButton::clicked, this, [this] {
        // Goes through openUrl, so the download address meets the same scheme check as the news
        // links.
        if (FActions.downloadUrl)
            openUrl(QUrl(FActions.downloadUrl()));
    });
    connect(FNewsDisplay, &QTextBrowser::anchorClicked, this, &TFrameHomeScreen::openUrl);
    connect(FBtnLoadSelectedProjects, &QPushButton::clicked, this, &TFrameHomeScreen::loadSelectedProjects);
    connect(FBtnLoadSelectedOtherFiles, &QPushButton::clicked, this, &TFrameHomeScreen::loadSelectedOtherFiles);
    // The slot ignores the clicked item and loads the whole selection, just as the button does.
    connect(FListBoxRecentProjects, &QListWidget::itemDoubleClicked, this, &TFrameHomeScreen::loadSelectedProjects);
    connect(FListBoxRecentOtherFiles, &QListWidget::itemDoubleClicked, this,
            &TFrameHomeScreen::loadSelectedOtherFiles);
}

// Builds a caption, a list and a load button. The list and load parameters are references to the
// caller's member pointers, which are set here, so the members are valid only after this call.
QWidget* TFrameHomeScreen::createRecentArea(const char* name, const QString& caption, QListWidget*& list,
                                            QPushButton*& load)
{
    auto* area = new QWidget(this);
    area->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, area));
    list = new QListWidget(area);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Both objects are watched because eventFilter expects key presses from the list itself but
    // size changes from its viewport.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    layout->addWidget(list, 1);
    load = new QPushButton(QStringLiteral("Load"), area);
    load->setEnabled(false);
    layout->addWidget(load, 0, Qt::AlignLeft);
    // The lambda below keeps its own copies of these pointers, so it does not depend on the
    // reference parameters after the return.
    QListWidget* const listBox = list;
    QPushButton* const button = load;
    // Clicks and keys alike: the button follows the selection.
    connect(list, &QListWidget::itemSelectionChanged, this,
            [listBox, button] { button->setEnabled(!listBox->selectedItems().isEmpty()); });
    return area;
}

QString TFrameHomeScreen::getSessionFileName()
{
    return CombinePath(GetUserDataFolder(), QStringLiteral("session.cfg"));
}

// Fills the controls that the constructor left empty. The recent files are pruned before the lists
// are filled, so the rows are built from the list as it stands afterwards.
void TFrameHomeScreen::initialize()
{
    // Only the background and text roles change, so the news blends into the window and the
    // display's other colours stay.
    QPalette colors = FNewsDisplay->palette();
    const QPalette style = QApplication::palette();
    colors.setColor(QPalette::Base, style.color(QPalette::Window));
    colors.setColor(QPalette::Text, style.color(QPalette::WindowText));
    FNewsDisplay->setPalette(colors);
    showUpdateState();
    FBtnLoadPreviousSession->setEnabled(QFileInfo::exists(getSessionFileName()));
    PruneRecentFiles();
    fillRecentFiles();
}

// Reloads the news and shows or hides the download button. Without a newerVersionAvailable
// callback the answer is no and the button is hidden.
void TFrameHomeScreen::showUpdateState()
{
    loadNews();
    const bool newerVersion = FActions.newerVersionAvailable && FActions.newerVersionAvailable();
    // Styled when first shown: most starts never show it, and a style sheet
    // gives the button a style of its own.
    if (newerVersion && FPanelNewVersionAvailable->styleSheet().isEmpty())
        // A push button paints a style sheet background only once its border is set too.
        FPanelNewVersionAvailable->setStyleSheet(
            QStringLiteral("background: #00a000; color: white; border: none; padding: 2px 8px;"));
    FPanelNewVersionAvailable->setVisible(newerVersion);
}

void TFrameHomeScreen::loadNews()
{
    const QString fileName = GetNewsFilePath();
    // Returning early leaves the text already displayed in place.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QFile file(fileName);
    // A pipe in the news file's place must not keep the window waiting.
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty()) {
        WriteLog(QStringLiteral("Home screen: cannot read the news \"%1\": %2").arg(fileName, refusal), false);
        return;
    }
    // Latin-1 turns each byte into one character, so no byte sequence can fail to decode and a cut
    // at the size limit cannot split a character.
    const QString rtf = QString::fromLatin1(file.read(NewsMaxLength));
    // The recolouring searches for RTF colour entries, so it has to happen before the conversion
    // to HTML.
    FNewsDisplay->setHtml(RtfToHtml(RecolorNewsText(rtf, QApplication::palette().color(QPalette::WindowText))));
}

void TFrameHomeScreen::fillRecentFiles()
{
    const TRecentFileLists lists = SplitRecentFiles(RecentFiles != nullptr ? *RecentFiles : QStringList());
    // The members are set before the rows, since filling a list can bring up a scroll bar and
    // resize the viewport, and eventFilter then shortens the rows from these names. A null
    // RecentFiles gives two empty lists.
    FRecentProjectFiles = lists.projects;
    FRecentOtherFiles = lists.otherFiles;
    fillList(FListBoxRecentProjects, FRecentProjectFiles);
    fillList(FListBoxRecentOtherFiles, FRecentOtherFiles);
}

void TFrameHomeScreen::fillList(QListWidget* list, const QStringList& files)
{
    list->clear();
    for (const QString& fileName : files)
        list->addItem(fileName);
    shortenEntries(list, files);
}

// Always starts from the full names, never from the text on display, so a list that grows wider
// shows more of each path again. The row test against both counts covers a list and names that
// differ in length for a moment.
void TFrameHomeScreen::shortenEntries(QListWidget* list, const QStringList& files)
{
    const QFontMetrics metrics(list->font());
    // A viewport 300 pixels wide leaves 270 for the text. At 50 pixels the difference would be 20,
    // so the minimum of 40 applies.
    const int32_t width = std::max(list->viewport()->width() - ListTextMargin, 40);
    for (int row = 0; row < list->count() && row < files.size(); ++row)
        list->item(row)->setText(ShortenPathToWidth(files[row], metrics, width));
}

namespace {

// The rows selected, in list order.
QList<int> SelectedRows(const QListWidget& list)
{
    // Walking the rows gives list order, whatever order the user selected them in.
    QList<int> rows;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->isSelected())
            rows.append(row);
    return rows;
}

} // namespace

void TFrameHomeScreen::loadSelectedProjects()
{
    // Opening a project changes the recent list under the rows: the names are taken first.
    QStringList files;
    for (int row : SelectedRows(*FListBoxRecentProjects))
        if (row < FRecentProjectFiles.size())
            files.append(FRecentProjectFiles[row]);
    for (const QString& fileName : std::as_const(files))
        if (FActions.loadProject)
            FActions.loadProject(fileName);
}

void TFrameHomeScreen::loadSelectedOtherFiles()
{
    // Names are collected before the first file is opened, as for projects. They come from the
    // full names, because the row texts may be shortened and could not be opened.
    QStringList files;
    for (int row : SelectedRows(*FListBoxRecentOtherFiles))
        if (row < FRecentOtherFiles.size())
            files.append(FRecentOtherFiles[row]);
    for (const QString& fileName : std::as_const(files))
        if (FActions.loadFile)
            FActions.loadFile(fileName);
}

// Opens the files of the saved session, then its brushes. The session file is removed only after
// complete success, so a session that failed in part can be tried again, which then opens all its
// files once more.
void TFrameHomeScreen::loadPreviousSession()
{
    const QString fileName = getSessionFileName();
    // The file may have gone since the button was enabled.
    if (!QFileInfo::exists(fileName))
        return;
    const TPreviousSession session = ReadPreviousSession(fileName);
    if (!session.error.isEmpty()) {
        ExecuteMessage(session.error, mtError, {mbOK});
        return;
    }
    if (session.count <= 0)
        return;
    // One failure does not stop the loop: with three files of which the second fails, the third is
    // still opened, but the session file stays. A missing loadFile callback counts as a failure.
    bool allOpened = true;
    for (const QString& file : session.files)
        if (!FActions.loadFile || !FActions.loadFile(file))
            allOpened = false;
    if (!session.brushContainer.isEmpty()) {
        if (TBrushContainer* brushes = GlobalBrushContainer()) {
            // An empty text means success. A failure here also keeps the session file, even if
            // every other file opened.
            const QString error = brushes->loadFromFile(session.brushContainer);
            if (!error.isEmpty()) {
                allOpened = false;
                ExecuteMessage(error, mtError, {mbOK});
            }
        }
    }
    if (allOpened)
        QFile::remove(fileName);
    // Asks the disk rather than allOpened, because the removal itself can fail.
    FBtnLoadPreviousSession->setEnabled(QFileInfo::exists(fileName));
}

void TFrameHomeScreen::openUrl(const QUrl& url) const
{
    // The news and the version file come from the network: only web
    // addresses go to the desktop, never files or programs.
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return;
    if (FActions.openUrl)
        FActions.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

// Refits the rows when a list's viewport changes size, and makes Return and Enter load the
// selection.
bool TFrameHomeScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The entries fit the width the list has now.
    if (event->type() == QEvent::Resize) {
        if (watched == FListBoxRecentProjects->viewport())
            shortenEntries(FListBoxRecentProjects, FRecentProjectFiles);
        else if (watched == FListBoxRecentOtherFiles->viewport())
            shortenEntries(FListBoxRecentOtherFiles, FRecentOtherFiles);
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == FListBoxRecentProjects) {
                loadSelectedProjects();
                // Returning true ends the key press here, so the list does not handle it as well.
                // That holds even when nothing is selected and nothing was loaded.
                return true;
            }
            if (watched == FListBoxRecentOtherFiles) {
                loadSelectedOtherFiles();
                return true;
            }
        }
    }
    // Resize events end up here too, so the viewport still receives them after the rows are
    // refitted.
    return QWidget::eventFilter(watched, event);
}
