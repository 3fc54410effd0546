#pragma once

// Where and how undo steps keep their data: the file names in the running
// program's private folder, the block writers and readers they use (tests
// replace them to make writes or reads fail on demand), and the one error
// message a failed write or read shows.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "model/history/undo_block_file.h"

namespace UndoDataFiles
{
// The private folder of this running program; empty when it cannot be made.
QString saveDirectory();

// The next number of the program-wide step sequence (1, 2, ...): it names data
// files and orders steps by creation. Never reused while the program runs.
uint64_t nextSequenceNumber();

// "ts_undo_" n ".$$$" in the folder.
QString dataFileName(const QString& folder, uint64_t number);

// A fresh writer or reader for the block size (the test factories when installed).
std::unique_ptr<TFileWriter> createWriter(int32_t blockSize);
std::unique_ptr<TFileReader> createReader(int32_t blockSize);

// Opens the data file for writing. A file that does not exist yet is first
// created exclusively with mode 0600; an existing one is opened as it is
// (erase false) or emptied (erase true). False with the writer's error text.
bool openForWriting(TFileWriter& writer, const QString& fileName, bool erase);

// Shows the error text in an error message box with an OK button.
void reportError(const QString& errorText);

// For tests: replace the writers and readers; empty functions restore the
// block-file ones.
using WriterFactory = std::function<std::unique_ptr<TFileWriter>(int32_t blockSize)>;
using ReaderFactory = std::function<std::unique_ptr<TFileReader>(int32_t blockSize)>;
void setWriterFactory(WriterFactory factory);
void setReaderFactory(ReaderFactory factory);
} // namespace UndoDataFiles
