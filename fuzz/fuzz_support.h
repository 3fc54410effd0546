#pragma once

// Shared pieces of the fuzz targets: one-time start-up, a scratch folder of
// the process for readers that take file names, and the failure report of a
// round trip (an abort, so that libFuzzer keeps the input).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Creates the Qt core application and the text table once per process.
void FuzzStartUp();

// The process's scratch folder; removed when the process ends.
const QString& FuzzFolder();

// Writes the bytes to a file of that name in the scratch folder and returns
// its path.
QString FuzzFile(const QString& name, const uint8_t* data, size_t size);
QString FuzzFile(const QString& name, const QByteArray& bytes);
QByteArray FuzzReadFile(const QString& path);

// Stops the run with the message when a round trip did not give back what
// went in.
[[noreturn]] void FuzzFail(const char* what);
#define FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                 \
        if (!(condition))                                                                                \
            FuzzFail(__FILE__ ": " #condition);                                                          \
    } while (false)
