#pragma once

// Which file a name holds and in what state, to tell whether it changed
// between two looks without reading it again: a write changes its size or its
// time of last change, a rename or a new file puts another file in its place.

#include <QString>

#include <cstdint>

struct TFileIdentity
{
    // 0, or the error number of the look: ENOENT when the name holds nothing.
    int error = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;

    bool exists() const { return error == 0; }
    // Whether the name still holds the same file, unchanged, or still holds
    // nothing. A file that could not be looked at may have changed.
    bool sameAs(const TFileIdentity& earlier) const;
};

// Of the file the name holds; a symbolic link is looked at itself, never
// followed.
TFileIdentity FileIdentityOfName(const QString& fileName);
// Of an open file.
TFileIdentity FileIdentityOfHandle(int handle);
