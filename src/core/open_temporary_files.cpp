#include "core/open_temporary_files.h"

#include <QFile>

#include <atomic>
#include <cstdlib>
#include <cstring>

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
            if (name != nullptr && ::unlink(name) == 0)
                ++removed;
        }
    return removed;
}
