#include "app/update_checker.h"

#include "core/build_settings.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "core/ui_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString UpdaterSection = QStringLiteral("Updater");
const QString LastCheckValue = QStringLiteral("lastRemoteCheck");
const QString ErrorsValue = QStringLiteral("errors");
// Julian day of 30 December 1899, day 0 of the stored numbering.
constexpr qint64 DayZero = 2415019;

TUpdateChecker* Global = nullptr;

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
    readStoredResults();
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
    FNewerVersionAvailable = !FLatestVersion.isEmpty() && getAppVersion() < FLatestVersion;
}

bool TUpdateChecker::saveFile(const QString& fileName, const QByteArray& content)
{
    TSafeFileWriter writer(fileName);
    if (!writer.open() || !writer.write(content))
        return false;
    return writer.commit().isEmpty();
}

bool TUpdateChecker::downloadVersionInfo()
{
    if (!internetPresent())
        return false;
    FLatestVersion.clear();
    QByteArray data;
    QString errorText;
    if (!downloadData(WithTick(FSiteAddress + QStringLiteral("/tessary/updater.cfg")), data, errorText))
        return false;
    return saveFile(getLatestVersionFilePath(), data);
}

bool TUpdateChecker::downloadNews()
{
    if (!internetPresent())
        return false;
    QByteArray data;
    QString errorText;
    if (!downloadData(WithTick(FSiteAddress + QStringLiteral("/tessary/news.rtf")), data, errorText))
        return false;
    if (!saveFile(GetNewsFilePath(), data))
        return false;
    FErrorCounter = 0;
    return true;
}

bool TUpdateChecker::refresh()
{
    // Checked today already: no need to ask the system for its network state.
    const int todayNumber = dayNumber(today());
    if (ReadRegistryInteger(UpdaterSection, LastCheckValue, 0) == todayNumber)
        return true;
    if (!internetPresent()) {
        readStoredResults();
        return true;
    }
    // Written first: a failed check is not tried again the same day.
    WriteRegistryInteger(UpdaterSection, LastCheckValue, todayNumber);
    FErrorCounter = ReadRegistryInteger(UpdaterSection, ErrorsValue, 0);

    bool ok = downloadVersionInfo();
    if (ok)
        ok = downloadNews();
    if (ok) {
        FErrorCounter = 0;
    } else {
        ++FErrorCounter;
        FRemoteCheckCausedPermanentErrors = FErrorCounter > PermanentErrorLimit;
    }
    WriteRegistryInteger(UpdaterSection, ErrorsValue, FErrorCounter);
    readStoredResults();
    return ok;
}

TUpdateChecker* GlobalUpdateChecker()
{
    return Global;
}

void SetGlobalUpdateChecker(TUpdateChecker* checker)
{
    Global = checker;
}

void CheckForUpdatesAtStart()
{
    TUpdateChecker* checker = GlobalUpdateChecker();
    if (checker == nullptr || !Preferences.checkForUpdates)
        return;
    if (checker->refresh() || !checker->remoteCheckCausedPermanentErrors())
        return;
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
