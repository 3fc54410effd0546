#pragma once

// The daily check for a newer version and for the maker's news. At most once
// per calendar day it fetches the version file and the news document from
// the maker's web site and keeps both in the settings folder
// ("latestVersion.cfg", "news.rtf"), so that the home screen shows the last
// known state on every start. Failed checks in a row are counted in the
// settings ("Updater": "lastRemoteCheck", "errors").

#include "platform/url_data_retriever.h"

#include <QDate>
#include <QString>

#include <functional>

class TUpdateChecker : public TBasicUrlDataRetriever
{
public:
    // More failed checks in a row than this raise the question whether to
    // switch the check off.
    static constexpr int PermanentErrorLimit = 5;

    // siteAddress: the web site the files are fetched from. Reads the
    // stored results.
    explicit TUpdateChecker(const QString& siteAddress);

    // The daily check; true when nothing failed, also when no check was due
    // or no connection is present.
    bool refresh();

    bool newerVersionAvailable() const { return FNewerVersionAvailable; }
    QString latestVersion() const { return FLatestVersion; }
    // The download page from the version file; empty unless it is an
    // http or https address, so a file can never hand the desktop anything else.
    QString downloadUrl() const;
    bool remoteCheckCausedPermanentErrors() const { return FRemoteCheckCausedPermanentErrors; }

    QString getLatestVersionFilePath() const;
    // "00008.00000.00011.00000".
    static QString getAppVersion();
    // The day number stored as "lastRemoteCheck": days since 30 December 1899.
    static int dayNumber(const QDate& date);

    // The local date; tests replace it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

private:
    void readStoredResults();
    bool downloadVersionInfo();
    bool downloadNews();
    bool saveFile(const QString& fileName, const QByteArray& content);

    QString FSiteAddress;
    bool FNewerVersionAvailable = false;
    QString FLatestVersion;
    QString FDownloadUrl;
    bool FRemoteCheckCausedPermanentErrors = false;
    int FErrorCounter = 0;
};

// The program's one checker, from start-up to shut-down; null outside.
TUpdateChecker* GlobalUpdateChecker();
void SetGlobalUpdateChecker(TUpdateChecker* checker);

// The start-up check: runs when the preference `checkForUpdates` is on; after
// a run of failures asks whether to switch it off.
void CheckForUpdatesAtStart();
