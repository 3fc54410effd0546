/*
 * Provides undo steps with numbered data files in the private folder and with the writers and
 * readers for them. Creation goes through two replaceable factories held in function-local
 * statics, so an installed factory affects each later createWriter or createReader call. Files are
 * opened through openForWriting, and failures reach the user through the application's event
 * queue.
 */
#include "model/history/undo_data_files.h"

#include <QFile>

#include <utility>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "platform/private_work_folder.h"

namespace UndoDataFiles
{
namespace {

WriterFactory& InstalledWriterFactory()
{
    // Starts as an empty function, which createWriter takes to mean the block-file writer.
    static WriterFactory factory;
    return factory;
}

ReaderFactory& InstalledReaderFactory()
{
    static ReaderFactory factory;
    return factory;
}

} // namespace

QString saveDirectory()
{
    return PrivateWorkFolder();
}

uint64_t nextSequenceNumber()
{
    static uint64_t counter = 0;
    return ++counter;
}

QString dataFileName(const QString& folder, uint64_t number)
{
    return folder + QStringLiteral("/ts_undo_") + QString::number(number) + QStringLiteral(".$$$");
}

std::unique_ptr<TFileWriter> createWriter(int32_t blockSize)
{
    if (InstalledWriterFactory())
        return InstalledWriterFactory()(blockSize);
    return std::make_unique<TCompressedFileWriter>(blockSize);
}

std::unique_ptr<TFileReader> createReader(int32_t blockSize)
{
    if (InstalledReaderFactory())
        return InstalledReaderFactory()(blockSize);
    return std::make_unique<TCompressedFileReader>(blockSize);
}

bool openForWriting(TFileWriter& writer, const QString& fileName, bool erase)
{
    if (!QFile::exists(fileName)) {
        QString error;
        if (!CreateFileExclusively(fileName, &error)) {
            // Let the writer say why: it fails on the same name.
            if (!writer.openFile(fileName, false))
                return false;
        }
        // A file that was missing a moment ago has nothing to erase, so the one just created is
        // opened as it is.
        erase = false;
    }
    return writer.openFile(fileName, erase);
}

void reportError(const QString& errorText)
{
    // Without an event queue the message is dropped.
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(std::make_unique<TMessagePopupEvent>(errorText, mtError, TMsgDlgButtons{mbOK}));
}

void setWriterFactory(WriterFactory factory)
{
    InstalledWriterFactory() = std::move(factory);
}

void setReaderFactory(ReaderFactory factory)
{
    InstalledReaderFactory() = std::move(factory);
}
} // namespace UndoDataFiles
