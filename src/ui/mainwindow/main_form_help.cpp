// The Help menu, and the help key in the main window and in dialogs.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QObject>
#include <QUrl>

#include "core/build_settings.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "ui/common/help_viewer.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/mainwindow/fixed_main_menu.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"

namespace {

// A modal dialog keeps the main window's keys from it: the help key is
// watched for application-wide while one is open.
class THelpKeyInDialogs : public QObject
{
public:
    THelpKeyInDialogs(QObject* owner, const QAction* helpItem)
        : QObject(owner), FHelpItem(helpItem)
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~THelpKeyInDialogs() override
    {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || QApplication::activeModalWidget() == nullptr)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const TShortCut helpKey = TFixedMainMenu::shortCutOf(FHelpItem);
        if (helpKey == 0 || key->isAutoRepeat() || ShortCutFromKeyEvent(*key) != helpKey)
            return QObject::eventFilter(watched, event);
        // Taken here, so that the key does not go on to the parents.
        ShowHelpForActiveWindow();
        return true;
    }

private:
    const QAction* FHelpItem;
};

void OpenMakerPage(const char* path)
{
    ShowOnlineHelpAddress(QUrl(MakerSiteAddress() + QString::fromLatin1(path)));
}

} // namespace

void TMainForm::connectHelpMenu()
{
    connect("miHelpContents", &TMainForm::helpContentsCommand);
    connect("miSearchHelp", &TMainForm::searchHelpCommand);
    connect("miSupport", &TMainForm::supportCommand);
    connect("miTutorialVideos", &TMainForm::tutorialVideosCommand);
    connect("miNews", &TMainForm::newsCommand);
    connect("shortCutOpenHelpTopic", &TMainForm::openHelpTopicCommand);
    // Enabled by its slot (applyDialogSlotStates).
    QObject::connect(menuAction(QStringLiteral("miAboutProgram")), &QAction::triggered, this, [this] {
        if (FDialogs.aboutBox)
            FDialogs.aboutBox();
    });
    // Online help has no index of its own.
    QAction* search = menuAction(QStringLiteral("miSearchHelp"));
    search->setVisible(!Preferences.useWebSiteHelp);
    QObject::connect(menu(QStringLiteral("miHelp")), &QMenu::aboutToShow, this,
                     [search] { search->setVisible(!Preferences.useWebSiteHelp); });
    new THelpKeyInDialogs(this, menuAction(QStringLiteral("shortCutOpenHelpTopic")));
}

void TMainForm::helpContentsCommand()
{
    ShowHelpContents();
}

void TMainForm::searchHelpCommand()
{
    ShowHelpIndex();
}

void TMainForm::supportCommand()
{
    OpenMakerPage("/community");
}

void TMainForm::tutorialVideosCommand()
{
    OpenMakerPage("/tessary/videos");
}

void TMainForm::newsCommand()
{
    OpenMakerPage("/tessary/news");
}

void TMainForm::openHelpTopicCommand()
{
    ShowHelpForActiveWindow();
}
