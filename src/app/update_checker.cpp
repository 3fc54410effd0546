/*
 * Runs the daily update check in two halves: fetchAnswers does the requests and changes no stored
 * result, storeAnswers writes files, settings and the fields shown to the user. refresh runs both
 * in a row, while startRefresh puts the first half on a worker thread and takes the second back to
 * the starting thread through the finished signal. FFetched is the hand-over between the threads
 * and is read only after the worker has ended. The day of the last check, kept in the settings,
 * decides whether a check is due.
 */
#include "app/update_checker.h"

#include "core/build_settings.h"
#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "core/ui_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

namespace {

const QString UpdaterSection = QStringLiteral("Updater");
const QString LastCheckValue = QStringLiteral("lastRemoteCheck");
const QString ErrorsValue = QStringLiteral("errors");
// Julian day of 30 December 1899, day 0 of the stored numbering.
constexpr qint64 DayZero = 2415019;

TUpdateChecker* Global = nullptr;

// The changing query makes each address new, so that a cache on the way does not answer with an
// older copy.
QString WithTick(const QString& address)
{
    return address + u'?' + QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

TUpdateChecker::TUpdateChecker(const QString& siteAddress)
    : FSiteAddress(siteAddress)
{
    setConnectTimeout(2000);
    setReadTimeout(2000);
    setMaxBodySize(AnswerSizeLimit);
    readStoredResults();
}

TUpdateChecker::~TUpdateChecker()
{
    stopBackgroundCheck();
}

// Raises the cancel flag before waiting, so that a running request can end early. The finished
// handler has the thread object as its context; deleting the object therefore also drops a handler
// still queued, and nothing is stored.
void TUpdateChecker::stopBackgroundCheck()
{
    if (!FWorker)
        return;
    FCancel.store(true);
    FWorker->wait();
    // Its queued end goes with it.
    FWorker.reset();
    FRunning = false;
}

int TUpdateChecker::dayNumber(const QDate& date)
{
    return int(date.toJulianDay() - DayZero);
}

QString TUpdateChecker::getAppVersion()
{
    const QString version = GetFileVersionText(QCoreApplication::applicationFilePath());
    // Never empty: an empty version would rank every stored one as newer.
    return version.isEmpty() ? FormatFileVersion(BuildVersion()) : version;
}

QString TUpdateChecker::getLatestVersionFilePath() const
{
    return CombinePath(GetSettingsFolder(), QStringLiteral("latestVersion.cfg"));
}

QString TUpdateChecker::downloadUrl() const
{
    const QUrl url(FDownloadUrl);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        return QString();
    return FDownloadUrl;
}

void TUpdateChecker::readStoredResults()
{
    const TMemIniFile file(getLatestVersionFilePath(), std::nullopt, false, TMemIniFile::ownFileRules());
    FLatestVersion = file.ReadString(QStringLiteral("version"), QStringLiteral("latest"), QString()).trimmed();
    FDownloadUrl = file.ReadString(QStringLiteral("config"), QStringLiteral("downloadUrl"), QString()).trimmed();
    // This compares text, not numbers. It ranks versions rightly because the groups are padded to
    // equal width: "00008" sorts before "00010", whereas "8" would sort after "10".
    FNewerVersionAvailable = !FLatestVersion.isEmpty() && getAppVersion() < FLatestVersion;
}

bool TUpdateChecker::saveFile(const QString& fileName, const QByteArray& content)
{
    // The program's own files, written straight through whatever command runs.
    const TOwnFilesScope ownFiles;
    TSafeFileWriter writer(fileName);
    if (!writer.open() || !writer.write(content))
        return false;
    return writer.commit().isEmpty();
}

// Tests for a different day, not a later one, so a clock that was set back also makes a check due.
bool TUpdateChecker::checkDue() const
{
    return ReadRegistryInteger(UpdaterSection, LastCheckValue, 0) != dayNumber(today());
}

TUpdateAnswers TUpdateChecker::fetchAnswers()
{
    TUpdateAnswers answers;
    answers.online = internetPresent();
    if (!answers.online)
        return answers;
    const QDeadlineTimer deadline(checkTimeLimitMs);
    const auto fetch = [&](const QString& path, QByteArray& body) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        // The second request gets what the first left over: with a limit of 10000 ms and 7000 ms
        // spent on the version file, the news have 3000 ms.
        setTotalTimeout(int(left));
        QString errorText;
        return downloadData(WithTick(FSiteAddress + path), body, errorText);
    };
    answers.versionReceived = fetch(QStringLiteral("/tessary/updater.cfg"), answers.versionFile);
    if (answers.versionReceived)
        answers.newsReceived = fetch(QStringLiteral("/tessary/news.rtf"), answers.news);
    return answers;
}

bool TUpdateChecker::storeAnswers(const TUpdateAnswers& answers)
{
    // Being offline is no failure: neither the day nor the error count is written, so the check
    // stays due today.
    if (!answers.online) {
        readStoredResults();
        return true;
    }
    // A failed check is not tried again the same day.
    WriteRegistryInteger(UpdaterSection, LastCheckValue, dayNumber(today()));
    FErrorCounter = ReadRegistryInteger(UpdaterSection, ErrorsValue, 0);
    // A file is replaced only by an answer that came; a version file stays
    // replaced when the news then fail.
    bool ok = answers.versionReceived && saveFile(getLatestVersionFilePath(), answers.versionFile);
    if (ok)
        ok = answers.newsReceived && saveFile(GetNewsFilePath(), answers.news);
    if (ok) {
        FErrorCounter = 0;
    } else {
        // With a limit of 5 the sixth failure in a row sets the flag; a success in between starts
        // the count at 0 again.
        ++FErrorCounter;
        FRemoteCheckCausedPermanentErrors = FErrorCounter > PermanentErrorLimit;
    }
    WriteRegistryInteger(UpdaterSection, ErrorsValue, FErrorCounter);
    readStoredResults();
    return ok;
}

bool TUpdateChecker::refresh()
{
    // Checked today already: no need to ask the system for its network state.
    if (!checkDue())
        return true;
    return storeAnswers(fetchAnswers());
}

// When this returns false, `finished` is not called.
bool TUpdateChecker::startRefresh(std::function<void(bool ok)> finished)
{
    if (FRunning || !checkDue())
        return false;
    // Clears away the thread object of an earlier, ended check, which its own finished handler
    // could not delete while running on it.
    stopBackgroundCheck();
    FCancel.store(false);
    setCancelFlag(&FCancel);
    FRunning = true;
    FWorker.reset(QThread::create([this] { FFetched = fetchAnswers(); }));
    QThread* worker = FWorker.get();
    // The thread object lives on this thread: its end is taken over here.
    QObject::connect(worker, &QThread::finished, worker, [this, worker, finished = std::move(finished)] {
        // The signal is sent shortly before the thread has really ended; waiting here makes sure
        // of the end before FFetched is read.
        worker->wait();
        FRunning = false;
        const bool ok = storeAnswers(FFetched);
        if (onResultsStored)
            onResultsStored();
        if (finished)
            finished(ok);
    });
    worker->start(QThread::LowPriority);
    return true;
}

TUpdateChecker* GlobalUpdateChecker()
{
    return Global;
}

void SetGlobalUpdateChecker(TUpdateChecker* checker)
{
    Global = checker;
}

namespace {

void AskToSwitchTheCheckOff()
{
    IUiServices* services = InstalledUiServices();
    if (services == nullptr)
        return;
    if (services->showMessageDialog(GetText(QStringLiteral("STRING_CONST.updater.error.remoteCheckFailed")), mtWarning,
                                    {mbYes, mbNo})
        == mrYes) {
        Preferences.checkForUpdates = false;
        SavePreferences();
    }
}

} // namespace

void CheckForUpdatesAtStart()
{
    TUpdateChecker* checker = GlobalUpdateChecker();
    if (checker == nullptr || !Preferences.checkForUpdates)
        return;
    // The raw pointer is sound in the handler because the handler belongs to the worker, which the
    // checker destroys with itself.
    checker->startRefresh([checker](bool ok) {
        if (!ok && checker->remoteCheckCausedPermanentErrors())
            AskToSwitchTheCheckOff();
    });
}
