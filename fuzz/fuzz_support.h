#pragma once

// Shared pieces of the fuzz targets: one-time start-up, a scratch folder of
// the process for readers that take file names, and the failure report of a
// round trip (an abort, so that libFuzzer keeps the input).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Creates the Qt core application, the text table and the event bus once per
// process. Message boxes asked for on the bus go unanswered.
void FuzzStartUp();

// The process's scratch folder; removed when the process ends.
const QString& FuzzFolder();

// Empties the scratch folder, so that side files written by one run (".pal",
// ".alpha", sheet details) are not found by the next.
void FuzzClearFolder();

// An input in two parts: the bytes before the first FuzzSideMark and those
// after it (none when the mark is missing). Targets whose format keeps a
// side file beside the main file take the second part as that file.
inline constexpr char FuzzSideMark[] = "\n#side#\n";
struct TFuzzParts
{
    QByteArray main;
    QByteArray side;
    bool hasSide = false;
};
TFuzzParts FuzzSplit(const uint8_t* data, size_t size);
QByteArray FuzzJoin(const QByteArray& main, const QByteArray& side);

// Loads the PNG codec library of the folder for the rest of the process.
// Readers bind it and unload it again, and an unloaded library would take
// its coverage counters away from under the fuzzer.
void FuzzKeepPngLibrary(const QString& folder);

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
