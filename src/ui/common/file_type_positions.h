#pragma once

// How the main window's file dialogs and the format lists meet. A dialog's
// type position is 1-based over a writer list (0: none). The dialog answers
// with the path and the type the user picked.

#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <vector>

template <typename TAccessor>
int32_t FileTypePosition(const std::vector<TAccessor*>& writers, const QString& typeId)
{
    for (size_t i = 0; i < writers.size(); ++i)
        if (writers[i]->getFileTypeId() == typeId)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

template <typename TAccessor>
TAccessor* WriterAtPosition(const std::vector<TAccessor*>& writers, int32_t position)
{
    if (position < 1 || position > static_cast<int32_t>(writers.size()))
        return nullptr;
    return writers[static_cast<size_t>(position - 1)];
}

// The writer of the type picked in the dialog's list. A typed extension of
// another type decides instead when it names one writer: the only one with
// that extension, else the one whose type id is the extension ("b.png" is
// the indexed PNG). Of several writers of the extension none named so
// (".pal"), the picked type decides; so does an extension no writer has.
template <typename TAccessor>
TAccessor* WriterForPickedType(const std::vector<TAccessor*>& writers, const QString& fileName,
                               int32_t pickedPosition)
{
    const QString extension = QFileInfo(fileName).suffix();
    TAccessor* picked = WriterAtPosition(writers, pickedPosition);
    const auto hasExtension = [&extension](TAccessor* writer) {
        return writer->getFileExtension().compare(extension, Qt::CaseInsensitive) == 0;
    };
    if (extension.isEmpty() || (picked != nullptr && hasExtension(picked)))
        return picked;
    TAccessor* only = nullptr;
    int32_t count = 0;
    for (TAccessor* writer : writers) {
        if (!hasExtension(writer))
            continue;
        if (writer->getFileTypeId().compare(extension, Qt::CaseInsensitive) == 0)
            return writer;
        only = writer;
        ++count;
    }
    return count == 1 ? only : picked;
}

// The position to preselect: that of the stored type, else of the default type, else 1.
template <typename TAccessor>
int32_t PreselectedTypePosition(const std::vector<TAccessor*>& writers, const QString& storedType,
                                const QString& defaultType)
{
    if (const int32_t stored = storedType.isEmpty() ? 0 : FileTypePosition(writers, storedType); stored > 0)
        return stored;
    if (const int32_t fallback = FileTypePosition(writers, defaultType); fallback > 0)
        return fallback;
    return writers.empty() ? 0 : 1;
}
