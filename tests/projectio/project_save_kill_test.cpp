// A save killed at any moment: a child process saving a project over an
// earlier version of it, with two rotating backups, is killed with SIGKILL
// at 50 moments spread over the save. Afterwards the project file and each
// backup hold, byte for byte, either their content before the save or after
// it, and each loads as the version it claims to be. What the killed saves
// leave behind goes at the next start and the next open of the project.

#include "project_file_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <iostream>
#include <map>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "core/preferences.h"
#include "core/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t Layers = 4;
constexpr int32_t Frames = 6;
constexpr int32_t Width = 128;
constexpr int32_t Height = 96;

uint32_t Read32(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return uint32_t{static_cast<uint8_t>(bytes[at + i])}; };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}
uint16_t Read16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The file with the archive's date and time fields cleared: two saves of the
// same project differ only there, as the entries carry the moment they were
// written. Anything that does not parse comes back unchanged (and then
// compares unequal).
QByteArray WithoutEntryTimes(QByteArray bytes)
{
    const qsizetype base = bytes.startsWith("BM") && bytes.size() >= 6 ? Read32(bytes, 2) : 0;
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < base || end + 22 > bytes.size())
        return bytes;
    const QByteArray original = bytes;
    qsizetype entry = base + Read32(bytes, end + 16);
    for (int32_t i = 0; i < Read16(bytes, end + 10); ++i) {
        if (entry < base || entry + 46 > end || bytes.mid(entry, 4) != QByteArray("PK\x01\x02", 4))
            return original;
        const qsizetype local = base + Read32(bytes, entry + 42);
        if (local + 30 > end || bytes.mid(local, 4) != QByteArray("PK\x03\x04", 4))
            return original;
        for (qsizetype k = 0; k < 4; ++k) {
            bytes[entry + 12 + k] = 0;
            bytes[local + 10 + k] = 0;
        }
        entry += 46 + Read16(bytes, entry + 28) + Read16(bytes, entry + 30) + Read16(bytes, entry + 32);
    }
    return bytes;
}

QByteArray Digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// Sprites of dithered noise over stripes in every layer and frame, with alpha.
void Paint(TProject& project)
{
    uint32_t noise = 12345;
    for (TProjectLayer* layer : project.layerStack()->layers())
        for (int32_t frame = 1; frame <= Frames; ++frame) {
            TFrame& color = *layer->framePlanes()->getFrame(fctIndexedColor, frame);
            TFrame& alpha = *layer->framePlanes()->getFrame(fctAlpha, frame);
            for (int32_t y = 0; y < Height; ++y)
                for (int32_t x = 0; x < Width; ++x) {
                    noise = noise * 1103515245u + 12345u;
                    const bool sprite = (x - 4 * frame) % 40 < 16 && y % 30 < 20;
                    color.setPixel(x, y, static_cast<uint8_t>(sprite ? 100 + (noise >> 28) : (x / 8 + y / 8) % 16 + 1));
                    alpha.setPixel(x, y, static_cast<uint8_t>(sprite ? 255 : 128 + (noise >> 29)));
                }
        }
}

// The version a project carries: the first pixel of its first layer.
void SetVersion(TProject& project, uint8_t version)
{
    project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(0, 0, version);
}
uint8_t VersionOf(const TProject& project)
{
    return project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1)->getPixel(0, 0);
}

} // namespace

class ProjectSaveKillTest : public ProjectFileTestBase
{
protected:
    struct TChild
    {
        pid_t pid = -1;
        int ready = -1;
    };

    // Forks a child that saves the project over `target` and exits; it
    // writes one byte to the pipe just before the save starts.
    TChild startSave(TProject& project, const QString& target)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Private save folders go below the test folder, and rendering
            // stays on this thread (the parent's worker threads are not here).
            qputenv("TMPDIR", QFile::encodeName(childTemp()));
            Preferences.enableMultiThreading = false;
            const char byte = 1;
            const bool told = write(fds[1], &byte, 1) == 1;
            const QString error = manager->save(project, target, true);
            _exit(told && error.isEmpty() ? 0 : 1);
        }
        close(fds[1]);
        return TChild{pid, fds[0]};
    }

    // Waits until the child has started its save.
    static Clock::time_point awaitStart(const TChild& child)
    {
        char byte = 0;
        EXPECT_EQ(read(child.ready, &byte, 1), 1) << "the child died before saving";
        close(child.ready);
        return Clock::now();
    }

    QString childTemp() const { return path(QStringLiteral("tmp")); }

    // Back to the files before the save, and nothing else in the folder.
    void restore(const std::map<QString, QByteArray>& files)
    {
        QDir(childTemp()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(childTemp()));
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            if (files.count(path(name)) == 0)
                QFile::remove(path(name));
        for (const auto& [file, bytes] : files)
            writeAll(file, bytes);
    }

    // Loads the file and answers the version it holds; 0 when it does not load.
    int32_t loadedVersion(const QString& file)
    {
        popups.clear();
        TProject* project = manager->load(file, false);
        if (project == nullptr || !popups.empty())
            return 0;
        const int32_t version = VersionOf(*project);
        manager->deleteProject(project);
        return version;
    }
};

TEST_F(ProjectSaveKillTest, KilledSaveLeavesEveryFileWholeOldOrNew)
{
    TProject& project = *manager->createNewProject(Width, Height, Frames, true, false);
    for (int32_t i = 1; i < Layers; ++i)
        project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    Paint(project);
    project.projectSettings()->setStoreThumbnail(true);
    project.projectSettings()->setAutoBackupFiles(2);
    project.projectSettings()->setAutoBackupTime(0);

    const QString target = path(QStringLiteral("kill.tsr"));
    const QString backup1 = path(QStringLiteral("kill-backup#1.tsr"));
    const QString backup2 = path(QStringLiteral("kill-backup#2.tsr"));
    const QStringList names{target, backup1, backup2};
    // Versions 1 to 3 saved in turn leave the target at 3, backup 1 at 2, backup 2 at 1.
    for (uint8_t version = 1; version <= 3; ++version) {
        SetVersion(project, version);
        ASSERT_EQ(manager->save(project, target, true), QString());
    }
    std::map<QString, QByteArray> before;
    for (const QString& name : names)
        before[name] = readAll(name);
    const std::map<QString, int32_t> oldVersion{{target, 3}, {backup1, 2}, {backup2, 1}};
    const std::map<QString, int32_t> newVersion{{target, 4}, {backup1, 3}, {backup2, 2}};
    SetVersion(project, 4);

    // One save left alone gives the new files and the length of a save.
    restore(before);
    TChild child = startSave(project, target);
    const Clock::time_point start = awaitStart(child);
    int status = 0;
    // A child that hangs is killed after a minute and fails the test.
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        if (Clock::now() - start > std::chrono::minutes(1))
            kill(child.pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto saveTime = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's save failed";
    std::map<QString, QByteArray> after;
    for (const QString& name : names)
        after[name] = readAll(name);
    EXPECT_EQ(after[backup1], before[target]);
    EXPECT_EQ(after[backup2], before[backup1]);

    // The entries' times are there to clear.
    EXPECT_NE(WithoutEntryTimes(after[target]), after[target]);

    // Every state a file may be left in loads as its version (loaded once per content).
    std::map<QByteArray, int32_t> versionByDigest;
    const QString probe = path(QStringLiteral("probe.tsr"));
    for (const QString& name : names)
        for (const auto* state : {&before, &after}) {
            writeAll(probe, state->at(name));
            versionByDigest[Digest(WithoutEntryTimes(state->at(name)))] = loadedVersion(probe);
        }
    for (const QString& name : names) {
        EXPECT_EQ(versionByDigest[Digest(WithoutEntryTimes(before[name]))], oldVersion.at(name)) << name.toStdString();
        EXPECT_EQ(versionByDigest[Digest(WithoutEntryTimes(after[name]))], newVersion.at(name)) << name.toStdString();
    }

    // 45 kills spread over the save, then 5 after it should have ended (up
    // to 2.25 times its length, for a machine that has become slower).
    constexpr int32_t Rounds = 50;
    int32_t killedMidway = 0;
    int32_t oldTargets = 0;
    int32_t newTargets = 0;
    int32_t backupsAheadOfTarget = 0;
    for (int32_t round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        restore(before);
        const TChild save = startSave(project, target);
        const Clock::time_point started = awaitStart(save);
        const auto delay = round < 45 ? saveTime * round / 45 : saveTime * (round - 40) / 4;
        std::this_thread::sleep_until(started + delay);
        kill(save.pid, SIGKILL);
        ASSERT_EQ(waitpid(save.pid, &status, 0), save.pid);
        if (WIFSIGNALED(status))
            ++killedMidway;

        std::map<QString, bool> isNew;
        for (const QString& name : names) {
            const QByteArray bytes = readAll(name);
            if (bytes == before[name]) {
                isNew[name] = false;
            } else {
                isNew[name] = true;
                EXPECT_EQ(Digest(WithoutEntryTimes(bytes)), Digest(WithoutEntryTimes(after[name])))
                    << name.toStdString() << " is neither the old nor the new file";
            }
        }
        oldTargets += isNew[target] ? 0 : 1;
        newTargets += isNew[target] ? 1 : 0;
        if (!isNew[target] && isNew[backup1])
            ++backupsAheadOfTarget;
        // The backups rotate oldest first, and the target goes last.
        EXPECT_FALSE(isNew[backup1] && !isNew[backup2]);
        EXPECT_FALSE(isNew[target] && !isNew[backup1]);
        // A half-written file never carries a project's name.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(names.contains(path(name)) || !name.endsWith(QStringLiteral(".tsr"), Qt::CaseInsensitive))
                << name.toStdString();
    }
    std::cout << "[          ] save of " << std::chrono::duration_cast<std::chrono::milliseconds>(saveTime).count()
              << " ms; " << killedMidway << " kills during the save; target old " << oldTargets << ", new "
              << newTargets << "; backups ahead of the target " << backupsAheadOfTarget << "\n";
    EXPECT_GE(killedMidway, Rounds / 4);
    EXPECT_GE(oldTargets, 1);
    EXPECT_GE(newTargets, 1);
}

// Saves killed at moments spread over the save leave their scratch folders
// (and now and then a temporary file beside the project). The next start
// removes the scratch folders of the dead processes but not that of a
// running instance, and the next open of the project removes the temporary
// files beside it.
TEST_F(ProjectSaveKillTest, KilledSavesLeaveNoDebrisAfterTheNextStartAndOpen)
{
    TProject& project = *manager->createNewProject(Width, Height, Frames, true, false);
    for (int32_t i = 1; i < Layers; ++i)
        project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    Paint(project);
    const QString target = path(QStringLiteral("debris.tsr"));
    ASSERT_EQ(manager->save(project, target, true), QString());
    ASSERT_TRUE(QDir().mkpath(childTemp()));

    // A second instance, running, in the middle of its own save.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t instance = fork();
    if (instance == 0) {
        close(toParent[0]);
        close(toChild[1]);
        qputenv("TMPDIR", QFile::encodeName(childTemp()));
        TScratchFolder scratch(QStringLiteral("tessary-save"));
        const QByteArray name = QFileInfo(scratch.path()).fileName().toUtf8();
        const bool told = write(toParent[1], name.constData(), static_cast<size_t>(name.size())) == name.size();
        char byte = 0;
        (void)read(toChild[0], &byte, 1);
        _exit(told ? 0 : 1);
    }
    close(toParent[1]);
    close(toChild[0]);
    char buffer[256] = {};
    const ssize_t length = read(toParent[0], buffer, sizeof buffer - 1);
    close(toParent[0]);
    ASSERT_GT(length, 0);
    const QString liveFolder = QString::fromUtf8(buffer, static_cast<qsizetype>(length));

    TChild timed = startSave(project, target);
    const Clock::time_point start = awaitStart(timed);
    int status = 0;
    ASSERT_EQ(waitpid(timed.pid, &status, 0), timed.pid);
    const auto saveTime = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    constexpr int32_t Kills = 12;
    pid_t lastKilled = 0;
    for (int32_t round = 0; round < Kills; ++round) {
        const TChild save = startSave(project, target);
        std::this_thread::sleep_until(awaitStart(save) + saveTime * round / Kills);
        kill(save.pid, SIGKILL);
        ASSERT_EQ(waitpid(save.pid, &status, 0), save.pid);
        lastKilled = save.pid;
    }
    // The rare kill in the final write leaves the project's file half
    // written beside it; one such file stands in for it in every run.
    writeAll(target + QStringLiteral(".~%1-0badf11e.tmp").arg(lastKilled), QByteArray(4096, 'P'));
    const auto scratch = [&] {
        return QDir(childTemp()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const auto besideProject = [&] {
        return QDir(folder.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    };
    std::cout << "[          ] left by " << Kills << " kills: " << scratch().size() - 1 << " scratch folders, "
              << besideProject().size() - 1 << " temporary files beside the project\n";
    EXPECT_GT(scratch().size(), 1) << "the kills came too late to leave anything";

    // The next start, then the next open of the project.
    qputenv("TMPDIR", QFile::encodeName(childTemp()));
    RemoveAbandonedScratchFolders();
    qunsetenv("TMPDIR");
    EXPECT_EQ(scratch(), QStringList{liveFolder});
    TProject* opened = manager->load(target, false);
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(besideProject(), QStringList());

    // Once the second instance is gone, its folder goes too.
    close(toChild[1]);
    ASSERT_EQ(waitpid(instance, &status, 0), instance);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(RemoveAbandonedScratchFolders(childTemp()), 1);
    EXPECT_EQ(scratch(), QStringList());
}
