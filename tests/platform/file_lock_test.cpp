#include "platform/file_lock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileLockTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString lockName() const { return folder.filePath(QStringLiteral("program.lock")); }

    QTemporaryDir folder;
};

// One holder at a time; a waiting start gets the lock once the holder lets go
// or goes, and gives up after its time without it.
TEST_F(FileLockTest, OneHolderAtATime)
{
    TFileLock first(lockName());
    ASSERT_TRUE(first.tryLock(0));
    EXPECT_TRUE(QFile::exists(lockName()));
    {
        TFileLock second(lockName());
        QElapsedTimer waited;
        waited.start();
        EXPECT_FALSE(second.tryLock(100));
        EXPECT_GE(waited.elapsed(), 90);
        EXPECT_FALSE(second.isLocked());
        // Held by another: no fault to tell of.
        EXPECT_EQ(second.errorString(), QString());
        EXPECT_TRUE(second.heldElsewhere());
        first.unlock();
        EXPECT_TRUE(second.tryLock(0));
    }
    // The second went with its lock.
    EXPECT_TRUE(first.tryLock(0));
}

// A process that ends without unlocking leaves no stale lock behind (unlike a
// lock that is a file's presence or content).
TEST_F(FileLockTest, AnEndedHolderLeavesNoLock)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TFileLock held(lockName());
        const char answer = held.tryLock(0) ? 'y' : 'n';
        (void)::write(ready[1], &answer, 1);
        ::pause(); // killed while holding it
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');
    TFileLock waiting(lockName());
    EXPECT_FALSE(waiting.tryLock(0));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(waiting.tryLock(1000));
}

// A lock that cannot be had at all is told from one another holder keeps:
// nobody holds it, and the system's reason is given.
TEST_F(FileLockTest, ALockThatCannotBeHadIsNotHeldElsewhere)
{
    TFileLock missing(folder.filePath(QStringLiteral("missing/program.lock")));
    EXPECT_FALSE(missing.tryLock(50));
    EXPECT_FALSE(missing.isLocked());
    EXPECT_FALSE(missing.heldElsewhere());
    EXPECT_FALSE(missing.errorString().isEmpty());

    // A file system without locks (a network file system mounted without
    // them) ends the wait at once.
    SetInjectedLockErrorForTesting(ENOLCK);
    TFileLock unsupported(lockName());
    QElapsedTimer waited;
    waited.start();
    const bool locked = unsupported.tryLock(60000);
    const qint64 elapsed = waited.elapsed();
    SetInjectedLockErrorForTesting(0);
    EXPECT_FALSE(locked);
    EXPECT_FALSE(unsupported.heldElsewhere());
    EXPECT_EQ(unsupported.errorString(), QString::fromLocal8Bit(std::strerror(ENOLCK)));
    EXPECT_LT(elapsed, 30000);
    EXPECT_TRUE(unsupported.tryLock(0));
}

} // namespace
