#pragma once

// The undo block writer and reader with a record of what went through them
// and failures on demand, installed through the undo data files' factories.

#include <QString>

#include <cstdint>
#include <vector>

#include "model/history/undo_block_file.h"

struct TFileLog
{
    int64_t rawBytesWritten = 0;
    std::vector<int64_t> readerSeeks;
    // Every write or read fails while set.
    bool failWrites = false;
    bool failReads = false;
    // Writes or reads fail once this many have succeeded (-1: never); setting
    // it back to -1 lets them succeed again.
    int32_t writesBeforeFailure = -1;
    int32_t readsBeforeFailure = -1;

    // Whether the next write or read fails, counting it.
    static bool spend(bool failAll, int32_t& budget)
    {
        if (failAll || budget == 0)
            return true;
        if (budget > 0)
            --budget;
        return false;
    }
};

class TLoggingWriter : public TFileWriter
{
public:
    TLoggingWriter(int32_t blockSize, TFileLog& log) : FWriter(blockSize), FLog(log) {}
    bool openFile(const QString& fileName, bool erase) override { return FWriter.openFile(fileName, erase); }
    bool write(const void* data, int32_t size) override
    {
        if (TFileLog::spend(FLog.failWrites, FLog.writesBeforeFailure)) {
            FError = QStringLiteral("disk full");
            return false;
        }
        FLog.rawBytesWritten += size;
        return FWriter.write(data, size);
    }
    bool flush() override { return FWriter.flush(); }
    // Counted as one write: whole rows handed over in one piece.
    bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
    bool seek(int64_t offset) override { return FWriter.seek(offset); }
    bool seekToEnd() override { return FWriter.seekToEnd(); }
    int64_t getPosition() override { return FWriter.getPosition(); }
    QString getLatestErrorMessage() override { return FError.isEmpty() ? FWriter.getLatestErrorMessage() : FError; }

private:
    TCompressedFileWriter FWriter;
    TFileLog& FLog;
    QString FError;
};

class TLoggingReader : public TFileReader
{
public:
    TLoggingReader(int32_t blockSize, TFileLog& log) : FReader(blockSize), FLog(log) {}
    bool openFile(const QString& fileName) override { return FReader.openFile(fileName); }
    bool seek(int64_t offset) override
    {
        FLog.readerSeeks.push_back(offset);
        return FReader.seek(offset);
    }
    bool skip(int32_t numBytes) override { return FReader.skip(numBytes); }
    bool read(void* data, int32_t size) override
    {
        if (TFileLog::spend(FLog.failReads, FLog.readsBeforeFailure)) {
            FError = QStringLiteral("read error");
            return false;
        }
        return FReader.read(data, size);
    }
    QString getLatestErrorMessage() override { return FError.isEmpty() ? FReader.getLatestErrorMessage() : FError; }

private:
    TCompressedFileReader FReader;
    TFileLog& FLog;
    QString FError;
};
