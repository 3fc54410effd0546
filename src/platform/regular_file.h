#pragma once

// Opening a file the user named, for reading. Only a regular file is opened:
// a named pipe or a device can keep open() or read() waiting for ever, a
// socket cannot be read as a file at all, and a folder holds no content. The
// name is opened without waiting and checked again through the handle, so a
// name swapped for a pipe between the look and the opening cannot block.

#include <QIODevice>
#include <QString>

#include <cstdint>

class QFile;

enum class TFileRefusal : uint8_t {
    none,      // opened
    folder,
    namedPipe,
    device,    // character or block device
    socket,
    otherKind, // not a regular file of any kind known here
    system     // the system refused (missing, no permission, ...): see systemReason
};

// Whether a symbolic link in the name's place is followed or refused (as a
// file of another kind) for a file the program keeps for itself, which a link
// could turn into a user's file.
enum class TLinkHandling : uint8_t { follow, refuse };

struct TFileOpening
{
    TFileRefusal refusal = TFileRefusal::none;
    QString systemReason; // the system's own words, for TFileRefusal::system

    bool isOpen() const { return refusal == TFileRefusal::none; }
};

// Opens `file` (its file name set) read-only when it names a regular file,
// following links; `mode` may add flags such as Unbuffered. Otherwise the
// file stays closed and the answer says why.
TFileOpening OpenRegularFileForReading(QFile& file, QIODevice::OpenMode mode = QIODevice::ReadOnly,
                                       TLinkHandling links = TLinkHandling::follow);

// Opens `file` for appending, made when missing, only when it is (or becomes)
// a regular file: a log that a pipe has taken the place of is left alone.
TFileOpening OpenRegularFileForAppending(QFile& file, TLinkHandling links = TLinkHandling::follow);
