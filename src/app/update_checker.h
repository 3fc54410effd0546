#pragma once

// The daily check for a newer version and for the maker's news. At most once
// per calendar day it fetches the version file and the news document from
// the maker's web site and keeps both in the settings folder
// ("latestVersion.cfg", "news.rtf"), so that the home screen shows the last
// known state on every start. Failed checks in a row are counted in the
// settings ("Updater": "lastRemoteCheck", "errors"). At start-up the requests
// run behind the windows and the home screen follows when they end.

#include "platform/url_data_retriever.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// What the maker's site answered in one check.
struct TUpdateAnswers
{
    // Whether the system reported a connection; without one nothing was asked.
    bool online = true;
    bool versionReceived = false;
    QByteArray versionFile;
    // Asked only after the version file came.
    bool newsReceived = false;
    QByteArray news;
};

class TUpdateChecker : public TBasicUrlDataRetriever
{
public:
    // More failed checks in a row than this raise the question whether to
    // switch the check off.
    static constexpr int PermanentErrorLimit = 5;
    // Both requests of a check together end within this time, however the
    // server answers, and neither answer may be larger than this (the home
    // screen shows at most 256000 characters of news).
    static constexpr int CheckTimeLimitMs = 10000;
    static constexpr int64_t AnswerSizeLimit = 1024 * 1024;

    // siteAddress: the web site the files are fetched from. Reads the
    // stored results.
    explicit TUpdateChecker(const QString& siteAddress);
    // Stops a check that runs in the background; its answers are dropped.
    ~TUpdateChecker() override;

    // The daily check on the calling thread; true when nothing failed, also
    // when no check was due or no connection is present.
    bool refresh();
    // The daily check with its requests on a thread of their own, so that no
    // server can hold the windows: returns at once, false when no check is due
    // or one runs already. The answers are stored on the calling thread, whose
    // event loop then calls `onResultsStored` and `finished` with refresh's result.
    bool startRefresh(std::function<void(bool ok)> finished = {});
    bool refreshRunning() const { return FRunning; }
    // Called on the user-interface thread whenever a background check stored its results.
    std::function<void()> onResultsStored;

    // The two halves of a check. Whether one is due today ("lastRemoteCheck"
    // is not today); the requests, which store nothing and may run on any
    // thread; and the storing of their answers, on the user-interface thread.
    bool checkDue() const;
    TUpdateAnswers fetchAnswers();
    bool storeAnswers(const TUpdateAnswers& answers);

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
    // The time both requests of a check get; CheckTimeLimitMs unless a test shortens it.
    int checkTimeLimitMs = CheckTimeLimitMs;

private:
    void readStoredResults();
    bool saveFile(const QString& fileName, const QByteArray& content);
    void stopBackgroundCheck();

    QString FSiteAddress;
    bool FNewerVersionAvailable = false;
    QString FLatestVersion;
    QString FDownloadUrl;
    bool FRemoteCheckCausedPermanentErrors = false;
    int FErrorCounter = 0;

    // The background check: its thread, what it fetched, and the flag that stops it.
    std::unique_ptr<QThread> FWorker;
    TUpdateAnswers FFetched;
    std::atomic<bool> FCancel{false};
    bool FRunning = false;
};

// The program's one checker, from start-up to shut-down; null outside.
TUpdateChecker* GlobalUpdateChecker();
void SetGlobalUpdateChecker(TUpdateChecker* checker);

// The start-up check, once the main window is up: runs in the background when
// the preference `checkForUpdates` is on; after a run of failures asks
// whether to switch it off.
void CheckForUpdatesAtStart();
