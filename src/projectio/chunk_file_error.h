#pragma once

#include <QString>

#include <cstdint>

// Outcome of every chunk file operation. None of them raises: callers turn
// the record into a message with GetChunkFileErrorText and treat a non-empty
// text as failure.
enum TChunkFileErrorCode : uint8_t {
    ECF_NONE,
    ECF_FILE_NOT_OPENED,
    ECF_COULD_NOT_OPEN_FILE,
    ECF_COULD_NOT_READ_FILE,
    ECF_COULD_NOT_WRITE_FILE,
    ECF_WRONG_CHUNK_NAME,
    ECF_FAILED
};

struct TChunkFileError
{
    TChunkFileErrorCode code = ECF_NONE;
    // The file concerned, or the refused chunk name; may be empty.
    QString additionalInfo;

    bool failed() const { return code != ECF_NONE; }
};

// Empty for ECF_NONE; otherwise the code's text, with " (info)" appended when
// there is additional information.
QString GetChunkFileErrorText(const TChunkFileError& error);
