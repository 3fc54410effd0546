/*
 * Turns a chunk file error into text for the user: the code selects a key, the text table supplies
 * the wording, and the file or chunk name follows in brackets when there is one.
 */
#include "projectio/chunk_file_error.h"

#include "core/text_table.h"

QString GetChunkFileErrorText(const TChunkFileError& error)
{
    // A code from outside the table reads as a general failure.
    QString key = QStringLiteral("STRING_CONST.0288");
    switch (error.code) {
    case ECF_NONE:
        return QString();
    case ECF_FILE_NOT_OPENED:
        key = QStringLiteral("STRING_CONST.0283");
        break;
    case ECF_COULD_NOT_OPEN_FILE:
        key = QStringLiteral("STRING_CONST.0284");
        break;
    case ECF_COULD_NOT_READ_FILE:
        key = QStringLiteral("STRING_CONST.0285");
        break;
    case ECF_COULD_NOT_WRITE_FILE:
        key = QStringLiteral("STRING_CONST.0286");
        break;
    case ECF_WRONG_CHUNK_NAME:
        key = QStringLiteral("STRING_CONST.0287");
        break;
    // Keeps the key set before the switch, so this code and an unknown one read the same.
    case ECF_FAILED:
        break;
    }
    QString text = GetText(key);
    if (!error.additionalInfo.isEmpty())
        text += QStringLiteral(" (") + error.additionalInfo + QLatin1Char(')');
    return text;
}
