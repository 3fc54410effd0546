#include "core/open_temporary_files.h"

#include <QFile>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Slots hold the native names, made with malloc. A name is made before its
// slot takes it and the slot is emptied before the name is freed, so a reader
// sees in every slot either nothing or a whole name.
constexpr int SlotsPerBlock = 1024;

struct TBlock
{
    std::atomic<char*> entries[SlotsPerBlock] = {};
    std::atomic<TBlock*> next{nullptr};
};

// Never freed: the list outlives every static object.
TBlock* const FirstBlock = new TBlock;

char* CopyName(const QString& fileName)
{
    const QByteArray native = QFile::encodeName(fileName);
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(native.size()) + 1));
    if (copy != nullptr)
        std::memcpy(copy, native.constData(), static_cast<size_t>(native.size()) + 1);
    return copy;
}

// Removes the files a codec made beside the remembered file while it wrote
// it ("NAME.4711-0.tmp" for "NAME"): they are of this save as well. Only
// system calls and the stack, as the list itself.
int RemoveFilesBeside(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr || slash[1] == '\0')
        return 0;
    char folder[4096];
    const size_t folderLength = slash == name ? 1 : static_cast<size_t>(slash - name);
    if (folderLength >= sizeof folder)
        return 0;
    std::memcpy(folder, name, folderLength);
    folder[folderLength] = '\0';
    const char* base = slash + 1;
    const size_t baseLength = std::strlen(base);
    const int handle = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return 0;
    int removed = 0;
    alignas(8) char entries[8192];
    for (;;) {
        const long length = ::syscall(SYS_getdents64, handle, entries, sizeof entries);
        if (length <= 0)
            break;
        for (long offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + offset);
            offset += entry->d_reclen;
            const char* entryName = entry->d_name;
            const size_t entryLength = std::strlen(entryName);
            if (entryLength > baseLength + 5 && std::memcmp(entryName, base, baseLength) == 0
                && entryName[baseLength] == '.' && std::strcmp(entryName + entryLength - 4, ".tmp") == 0
                && ::unlinkat(handle, entryName, 0) == 0)
                ++removed;
        }
    }
    ::close(handle);
    return removed;
}

} // namespace

void RememberTemporaryFile(const QString& fileName)
{
    char* name = CopyName(fileName);
    if (name == nullptr)
        return;
    for (TBlock* block = FirstBlock;;) {
        for (std::atomic<char*>& slot : block->entries) {
            char* empty = nullptr;
            if (slot.load(std::memory_order_relaxed) == nullptr && slot.compare_exchange_strong(empty, name))
                return;
        }
        TBlock* next = block->next.load();
        if (next == nullptr) {
            auto* fresh = new TBlock;
            if (block->next.compare_exchange_strong(next, fresh))
                next = fresh;
            else
                delete fresh;
        }
        block = next;
    }
}

void ForgetTemporaryFile(const QString& fileName)
{
    const QByteArray native = QFile::encodeName(fileName);
    for (TBlock* block = FirstBlock; block != nullptr; block = block->next.load())
        for (std::atomic<char*>& slot : block->entries) {
            char* name = slot.load();
            if (name != nullptr && std::strcmp(name, native.constData()) == 0
                && slot.compare_exchange_strong(name, nullptr)) {
                std::free(name);
                return;
            }
        }
}

int RemoveOpenTemporaryFiles()
{
    int removed = 0;
    for (TBlock* block = FirstBlock; block != nullptr; block = block->next.load())
        for (std::atomic<char*>& slot : block->entries) {
            // The name stays remembered and allocated: freeing it could need a
            // lock held by a thread that stopped for good.
            const char* name = slot.load();
            if (name == nullptr)
                continue;
            if (::unlink(name) == 0)
                ++removed;
            removed += RemoveFilesBeside(name);
        }
    return removed;
}
