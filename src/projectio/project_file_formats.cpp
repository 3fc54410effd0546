/*
 * Hands out PNG accessors for project entries, each built with the codec folder that is set at
 * that moment.
 */
#include "projectio/project_file_formats.h"

#include "fileformats/image_file_accessor_png.h"

namespace {

QString PngLibraryFolder;

} // namespace

void SetProjectFilePngLibraryFolder(const QString& folder)
{
    PngLibraryFolder = folder;
}

std::unique_ptr<TImageFileAccessorPng> CreateProjectFilePngAccessor()
{
    return std::make_unique<TImageFileAccessorPng>(PngLibraryFolder);
}
