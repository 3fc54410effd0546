/*
 * Turns the result of lstat on a name or fstat on an open handle into the same set of fields, so
 * that looks of either kind can be compared with each other.
 */
#include "platform/file_identity.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>

namespace {

TFileIdentity IdentityOfStatus(int result, const struct stat& status)
{
    if (result != 0)
        return TFileIdentity{errno};
    // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
    return TFileIdentity{0, static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                         static_cast<int64_t>(status.st_size),
                         static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace

bool TFileIdentity::sameAs(const TFileIdentity& earlier) const
{
    // A failed look leaves the other fields 0, so without this test two EACCES results would
    // compare as the same file.
    if (error != 0 || earlier.error != 0)
        return error == ENOENT && earlier.error == ENOENT;
    return device == earlier.device && inode == earlier.inode && size == earlier.size
           && modifiedNs == earlier.modifiedNs;
}

TFileIdentity FileIdentityOfName(const QString& fileName)
{
    struct stat status{};
    const int result = ::lstat(QFile::encodeName(fileName).constData(), &status);
    return IdentityOfStatus(result, status);
}

TFileIdentity FileIdentityOfHandle(int handle)
{
    struct stat status{};
    const int result = ::fstat(handle, &status);
    return IdentityOfStatus(result, status);
}
