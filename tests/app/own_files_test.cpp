// The files the program reads at start or on its own: with a named pipe in
// the place of any of them, the reader refuses it at once (with the reason,
// where it tells one) instead of waiting on the pipe, which would hold the
// start, the window or the hand-over to a second start up for good.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <functional>

#include "app/documents_folder_setup.h"
#include "app/update_checker.h"
#include "base/string_map.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/plugin_settings.h"
#include "core/registry_tools.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "platform/known_folders.h"
#include "projectio/project_configurations.h"
#include "support/fake_ui_services.h"
#include "support/special_files.h"
#include "ui/panels/home_screen.h"

namespace {

// Must match the readers' wording to the letter: some cases compare the whole text, others look
// for it within a message.
const QString PipeReason = QStringLiteral("It is a named Pipe, not a File.");
const QString SettingsKey = QStringLiteral("\\Software\\Velnara\\Tessary 8");

class OwnFilesTest : public ::testing::Test
{
protected:
    // No language file is found in this folder, so the messages don't depend on a translation
    // installed on the machine.
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid() && desktop.isValid() && work.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        savedData = qgetenv("XDG_DATA_HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        // The desktop entry and the list of default applications are located through these two
        // variables; without the change, the test would remove and rewrite the user's own files.
        qputenv("XDG_DATA_HOME", QFile::encodeName(desktop.filePath(QStringLiteral("share"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktop.filePath(QStringLiteral("config"))));
        TRegistryTools::setProgramFile(QStringLiteral("/opt/tessary/tessary"));
    }
    void TearDown() override
    {
        TRegistryTools::setProgramFile(QString());
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    QTemporaryDir desktop;
    QTemporaryDir work;
    QByteArray savedData;
    QByteArray savedConfig;
    TFakeUiServices ui;
};

// One reader and the file it opens. `reader` only labels a failure, while `file` and `read` are
// called in turn by the loop at the end of the test, with the pipe made in between.
struct TReaderCase
{
    const char* reader;
    // A function and not a ready path, so that it is worked out when its turn comes; the pattern
    // case also creates its folder here.
    std::function<QString()> file;
    // Reads what lies at the file's place; checks what the reader says about it.
    std::function<void(const QString& file)> read;
};

} // namespace

TEST_F(OwnFilesTest, APipeInThePlaceOfAnOwnFileIsRefusedWithoutWaiting)
{
    const std::vector<TReaderCase> cases{
        {"settings", [] { return TSettingsStore::treeFileName(SettingsKey); },
         [this](const QString& file) {
             // This reader returns no reason, so it is looked for in the one message that it
             // shows.
             TSettingsStore::tree(SettingsKey);
             ASSERT_EQ(ui.shownMessages.size(), 1u);
             EXPECT_TRUE(ui.shownMessages.front().text.contains(PipeReason)) << ui.shownMessages.front().text.toStdString();
             // Never written over.
             EXPECT_FALSE(TSettingsStore::flush(SettingsKey));
             // A pipe is no regular file, so this would turn true if flush() had put a settings
             // file in its place.
             EXPECT_FALSE(QFileInfo(file).isFile());
         }},
        {"presets", [] { return TProjectConfigurations::userPresetsFileName(); },
         [](const QString&) {
             TProjectConfigurations presets;
             // Here the bare reason is the return value, so the whole text is compared.
             EXPECT_EQ(presets.loadPresets(), PipeReason);
         }},
        {"preset merge at start", [] { return TProjectConfigurations::userPresetsFileName(); },
         [this](const QString& file) {
             MergeProjectPresets(work.path());
             ASSERT_EQ(ui.shownMessages.size(), 1u);
             EXPECT_TRUE(ui.shownMessages.front().text.contains(PipeReason)) << ui.shownMessages.front().text.toStdString();
             // Asks exists() and not isFile(), because a pipe moved to this name is still no
             // regular file.
             EXPECT_TRUE(QFileInfo(file + QStringLiteral(".damaged")).exists());
         }},
        {"plug-in list", [this] { return work.filePath(QStringLiteral("plugins.ini")); },
         [](const QString& file) {
             TPluginSettings settings;
             LoadPluginSettings(settings, file);
             EXPECT_EQ(settings.pplugincount, 0);
         }},
        {"version file", [] { return CombinePath(GetSettingsFolder(), QStringLiteral("latestVersion.cfg")); },
         [](const QString&) {
             const TUpdateChecker checker(QStringLiteral("http://127.0.0.1:9"));
             EXPECT_FALSE(checker.newerVersionAvailable());
         }},
        {"session", [] { return CombinePath(GetUserDataFolder(), QStringLiteral("session.cfg")); },
         [](const QString& file) {
             const TPreviousSession session = ReadPreviousSession(file);
             EXPECT_EQ(session.count, 0);
             // The caller gets the complete message, made of the headline, the path and the
             // reason.
             EXPECT_EQ(session.error, FileErrorText(QStringLiteral("Error opening File!"), file, PipeReason));
         }},
        {"news", [] { return GetNewsFilePath(); },
         [](const QString&) {
             TFrameHomeScreen home(nullptr);
             // Taken before initialize(), so that the check holds whatever text the display starts
             // with.
             const QString before = home.newsDisplay()->toPlainText();
             home.initialize();
             EXPECT_EQ(home.newsDisplay()->toPlainText(), before);
         }},
        {"pattern settings",
         [this] {
             QDir().mkpath(work.filePath(QStringLiteral("patterns")));
             return work.filePath(QStringLiteral("patterns/") + QString::fromLatin1(THalftonePatternManager::SettingsFileName));
         },
         [this](const QString&) {
             // The reload at every start reads the settings and saves what it read.
             THalftonePatternManager patterns;
             // No result is compared here: the case passes if neither load waits on the pipe.
             patterns.loadPatterns(work.filePath(QStringLiteral("patterns")));
             patterns.loadPatterns(QString());
         }},
        {"language file", [this] { return work.filePath(QStringLiteral("tessary.lang")); },
         [](const QString& file) {
             TStringMap texts;
             EXPECT_FALSE(texts.load(file).isEmpty());
         }},
        {"desktop entry", [] { return TRegistryTools::desktopEntryFileName(); },
         [](const QString& file) {
             TRegistryTools::applyDefaultFileTypeRegistration();
             // Unlike the settings, which must not be written over, the entry has to end up as a
             // regular file.
             EXPECT_TRUE(QFileInfo(file).isFile()) << "the entry is written in the pipe's place";
         }},
        {"default applications", [] { return TRegistryTools::mimeAppsFileName(); },
         [](const QString&) { TRegistryTools::applyDefaultFileTypeRegistration(); }},
    };
    for (const TReaderCase& c : cases) {
        SCOPED_TRACE(c.reader);
        // Settings cached by an earlier case would be served from memory, and the pipe would never
        // be opened.
        TSettingsStore::discardCache();
        // Makes a count of one message mean one from this reader alone.
        ui.shownMessages.clear();
        const QString file = c.file();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        // A pipe can't be made at a path that is already taken.
        QFile::remove(file);
        ASSERT_TRUE(special_files::MakeNamedPipe(file));
        {
            // Watches the pipe only during the read, and is gone before the file is removed. A
            // reader that does wait is released by the check below, so it fails the case instead
            // of hanging the run.
            const special_files::TPipeWatch watch(file);
            c.read(file);
            EXPECT_FALSE(watch.letAWaitingReaderGo()) << "the reader waited on the pipe";
        }
        // Two cases use the same presets file, and the merge leaves a copy under the second name;
        // neither may reach the next case.
        QFile::remove(file);
        QFile::remove(file + QStringLiteral(".damaged"));
    }
}

// Presets that cannot be read (larger than any preset file, or bytes that are
// no text) are neither merged into nor written over: they are kept under
// another name, the presets that come with the program take their place,
// and the start goes on with a message.
TEST_F(OwnFilesTest, UnreadablePresetsAreKeptAsideAndTheShippedOnesServe)
{
    // Version 2, against version 1 in both damaged files, and a single preset whose id tells it
    // from the user's `mine.1`.
    const QByteArray shipped = "[.info]\r\nversion=2\r\n[shipped.1]\r\ntitle=Shipped\r\n";
    {
        // `work` plays the folder of the presets that come with the program. The block closes the
        // file, so its content is on disk before the merge reads it.
        QFile factory(work.filePath(ProjectPresetsFileName));
        ASSERT_TRUE(factory.open(QIODevice::WriteOnly));
        factory.write(shipped);
    }
    QByteArray oversized = "[.info]\r\nversion=1\r\n[mine.1]\r\n";
    // Each turn adds 1008 bytes (6 + 1000 + 2), so the loop stops at most that far above the
    // limit.
    while (oversized.size() <= OwnIniFileSizeLimit)
        oversized += "notes=" + QByteArray(1000, 'n') + "\r\n";
    // The length 33 is given because the text has 30 bytes and three zero bytes follow; without it
    // the array would end at the first zero and be a sound file.
    const std::pair<const char*, QByteArray> damages[] = {
        {"no text", QByteArray("[.info]\r\nversion=1\r\n[mine.1]\r\n\0\0\0", 33)},
        {"oversized", oversized},
    };
    const QString userPresets = TProjectConfigurations::userPresetsFileName();
    const QString keptAs = userPresets + QStringLiteral(".damaged");
    for (const auto& [kind, bytes] : damages) {
        SCOPED_TRACE(kind);
        // Clears the copy of the round before, so that the one read below comes from this round.
        QFile::remove(keptAs);
        {
            QFile file(userPresets);
            // From the second round on, this replaces the presets that the previous merge put
            // here.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        ui.shownMessages.clear();
        MergeProjectPresets(work.path());
        QFile kept(keptAs);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compared as a truth value, so that a failure doesn't print the whole oversized content.
        EXPECT_TRUE(kept.readAll() == bytes);
        ASSERT_EQ(ui.shownMessages.size(), 1u);
        EXPECT_TRUE(ui.shownMessages.front().text.contains(keptAs)) << ui.shownMessages.front().text.toStdString();
        EXPECT_TRUE(CheckProjectPresets());
        TProjectConfigurations presets;
        EXPECT_EQ(presets.loadPresets(), QString());
        // Just one preset: `mine.1` was not merged in, and the `.info` section does not count as a
        // preset.
        ASSERT_EQ(presets.presets().size(), 1u);
        EXPECT_EQ(presets.presets().front()->id, QStringLiteral("shipped.1"));
    }
}
