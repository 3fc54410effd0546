#pragma once

// How the main window's file dialogs and the format lists meet. A dialog's
// type position is 1-based over a writer list (0: none). The dialog answers
// with a path only, so the chosen type is the writer of the extension the
// path ends with, else the type the dialog was opened with.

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

// Of several writers of the extension: the preselected one, else the one
// whose type id is the extension, else the first.
template <typename TAccessor>
TAccessor* WriterForChosenFile(const std::vector<TAccessor*>& writers, const QString& fileName,
                               int32_t preselectedPosition)
{
    const QString extension = QFileInfo(fileName).suffix();
    TAccessor* preselected = WriterAtPosition(writers, preselectedPosition);
    if (extension.isEmpty())
        return preselected;
    const auto hasExtension = [&extension](TAccessor* writer) {
        return writer->getFileExtension().compare(extension, Qt::CaseInsensitive) == 0;
    };
    if (preselected != nullptr && hasExtension(preselected))
        return preselected;
    TAccessor* first = nullptr;
    for (TAccessor* writer : writers) {
        if (!hasExtension(writer))
            continue;
        if (writer->getFileTypeId().compare(extension, Qt::CaseInsensitive) == 0)
            return writer;
        if (first == nullptr)
            first = writer;
    }
    return first != nullptr ? first : preselected;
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
