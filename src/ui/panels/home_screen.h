#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QUrl;

// The recent-files list split for the home screen, each in the list's order:
// ".tsr" files in any letter case are projects, everything else other files.
struct TRecentFileLists
{
    QStringList projects;
    QStringList otherFiles;
};
TRecentFileLists SplitRecentFiles(const QStringList& recentFiles);

// What "session.cfg" asks to reopen: per position the first non-empty of its
// project file, animation and image, positions without any skipped; and the
// brush container file, empty for none. The text's encoding comes from its
// byte-order mark; without one it is UTF-16, as the writer always puts one.
struct TPreviousSession
{
    // "count" of the projects; 0 when missing.
    int32_t count = 0;
    QStringList files;
    QString brushContainer;
    // Why the file could not be read (it names the file); empty when it was.
    QString error;
};
TPreviousSession ReadPreviousSession(const QString& fileName);

// The news text with the colour table entry "\red10\green10\blue10" (the
// text colour the news is written with) replaced by the given colour; an
// entry that goes on with more digits ("\blue100") is another colour and stays.
QString RecolorNewsText(const QString& rtf, const QColor& textColor);

// What the home screen asks of the main window; unset entries do nothing.
struct THomeScreenActions
{
    std::function<void()> openNewProjectDialog;
    std::function<void()> openLoadProjectDialog;
    // Each reports its own failure; false when the file was not opened.
    std::function<bool(const QString&)> loadProject;
    std::function<bool(const QString&)> loadFile;
    // The update check: whether it found a newer version, and where to get it.
    std::function<bool()> newerVersionAvailable;
    std::function<QString()> downloadUrl;
    // Hands an address to the desktop; unset: QDesktopServices.
    std::function<void(const QUrl&)> openUrl;
};

// The home screen the work window shows while no project is current: create
// and load buttons, the recently used projects and other files, a button
// that reopens the previous session, the news and the link to a newer
// version. initialize() refreshes all of it.
class TFrameHomeScreen : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameHomeScreen(QWidget* parent);

    void setActions(THomeScreenActions actions) { FActions = std::move(actions); }
    // For filling in single entries later (the update check's two).
    THomeScreenActions& actions() { return FActions; }
    void initialize();
    // The news and the link to a newer version alone, as the update check
    // left them; initialize() does this too.
    void showUpdateState();

    // "session.cfg" in the program's documents folder.
    static QString getSessionFileName();

    // Opens what the previous session held; the file goes once every file
    // and the brush container opened, so a failed session can be tried again.
    void loadPreviousSession();
    void loadSelectedProjects();
    void loadSelectedOtherFiles();

    const QStringList& recentProjectFiles() const { return FRecentProjectFiles; }
    const QStringList& recentOtherFiles() const { return FRecentOtherFiles; }

    QListWidget* listBoxRecentProjects() const { return FListBoxRecentProjects; }
    QListWidget* listBoxRecentOtherFiles() const { return FListBoxRecentOtherFiles; }
    QPushButton* btnLoadSelectedProjects() const { return FBtnLoadSelectedProjects; }
    QPushButton* btnLoadSelectedOtherFiles() const { return FBtnLoadSelectedOtherFiles; }
    QPushButton* btnLoadPreviousSession() const { return FBtnLoadPreviousSession; }
    QPushButton* panelNewVersionAvailable() const { return FPanelNewVersionAvailable; }
    QTextBrowser* newsDisplay() const { return FNewsDisplay; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    QWidget* createRecentArea(const char* name, const QString& caption, QListWidget*& list, QPushButton*& load);
    void loadNews();
    void fillRecentFiles();
    void fillList(QListWidget* list, const QStringList& files);
    void shortenEntries(QListWidget* list, const QStringList& files);
    void openUrl(const QUrl& url) const;

    THomeScreenActions FActions;
    QStringList FRecentProjectFiles;
    QStringList FRecentOtherFiles;

    QPushButton* FBtnNewProject = nullptr;
    QPushButton* FBtnLoadProject = nullptr;
    QPushButton* FBtnLoadPreviousSession = nullptr;
    QPushButton* FPanelNewVersionAvailable = nullptr;
    QListWidget* FListBoxRecentProjects = nullptr;
    QListWidget* FListBoxRecentOtherFiles = nullptr;
    QPushButton* FBtnLoadSelectedProjects = nullptr;
    QPushButton* FBtnLoadSelectedOtherFiles = nullptr;
    QTextBrowser* FNewsDisplay = nullptr;
};
