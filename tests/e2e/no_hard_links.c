/* Preloaded into a program under test (LD_PRELOAD): every hard link fails as
   on a file system that has none (FAT, exFAT: USB sticks, memory cards, many
   network shares), with the error those give. */
#define _GNU_SOURCE
#include <errno.h>
#include <unistd.h>

int link(const char* from, const char* to)
{
    (void)from;
    (void)to;
    errno = EPERM;
    return -1;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    (void)fromFolder;
    (void)from;
    (void)toFolder;
    (void)to;
    (void)flags;
    errno = EPERM;
    return -1;
}
