#pragma once

// TGraphicsFileIoPlugin binds one file-IO plug-in library: it loads the
// shared library, resolves the 23 exports of tessary_file_io_plugin.h and
// connects progress reporting; destroying it unloads the library.
// LoadFileIoPlugins wraps every accepted library of a folder in an image or
// animation adapter.

#include <QString>

#include <memory>
#include <vector>

#include "fileformats/tessary_file_io_plugin.h"

class TImageFileAccessor;
class TAnimationFileAccessor;

class TGraphicsFileIoPlugin
{
public:
    ~TGraphicsFileIoPlugin();
    TGraphicsFileIoPlugin(const TGraphicsFileIoPlugin&) = delete;
    TGraphicsFileIoPlugin& operator=(const TGraphicsFileIoPlugin&) = delete;

    // Binds the library, or answers null with error "Can not load library"
    // (not loadable) or "Invalid plugin dll" (an export is missing).
    static std::unique_ptr<TGraphicsFileIoPlugin> create(const QString& dllPath, QString& error);

    const QString& dllPath() const { return FDllPath; }
    // The library's message; empty when it has none.
    QString getErrorMessage() const;
    // Whether the library has a message at all (an empty one counts as none).
    bool hasErrorMessage() const;
    // The library's finishProcessing, then the end of the plug-in progress job.
    void finishProcessing();

    TFileIoFinishProcessing dllFinishProcessing = nullptr;
    TFileIoInitialize dllInitialize = nullptr;
    TFileIoSetProgressCallback dllSetProgressCallback = nullptr;
    TFileIoGetErrorMessage dllGetErrorMessage = nullptr;
    TFileIoGetFileTypeId dllGetFileTypeId = nullptr;
    TFileIoIsReadSupported dllIsReadSupported = nullptr;
    TFileIoIsWriteSupported dllIsWriteSupported = nullptr;
    TFileIoIsWriteTrueColorSupported dllIsWriteTrueColorSupported = nullptr;
    TFileIoGetFileBoxDescription dllGetFileBoxDescription = nullptr;
    TFileIoGetFileExtension dllGetFileExtension = nullptr;
    TFileIoSetFilename dllSetFilename = nullptr;
    TFileIoCanHandle dllCanHandle = nullptr;
    TFileIoLoadBasicData dllLoadBasicData = nullptr;
    TFileIoGetWidth dllGetWidth = nullptr;
    TFileIoGetHeight dllGetHeight = nullptr;
    TFileIoGetImageCount dllGetImageCount = nullptr;
    TFileIoCanExtractPalette dllCanExtractPalette = nullptr;
    TFileIoGetRgbPalette dllGetRgbPalette = nullptr;
    TFileIoGetTransparentColor dllGetTransparentColor = nullptr;
    TFileIoIsAlphaEnabled dllIsAlphaEnabled = nullptr;
    TFileIoLoadNextImage dllLoadNextImage = nullptr;
    TFileIoBeginWrite dllBeginWrite = nullptr;
    TFileIoWriteNextImage dllWriteNextImage = nullptr;

    // Wide and narrow texts of the interface.
    static QString fromWide(const uint16_t* text);
    // Holds the UTF-16 of a text with its terminating zero.
    static std::u16string toWide(const QString& text);

private:
    explicit TGraphicsFileIoPlugin(const QString& dllPath) : FDllPath(dllPath) {}

    QString FDllPath;
    void* FDllHandle = nullptr;
};

// Loads every "*.so" of the folder (in name order). Libraries that report
// interface version 0 or 1 become adapters appended to the image or animation
// list; a library whose initialize leaves the version unwritten (or writes
// another) is skipped silently. Returns the collected failures, one line each
// (message, "(", path, ")", CR LF); empty when all went well.
QString LoadFileIoPlugins(const QString& folder, std::vector<std::unique_ptr<TImageFileAccessor>>& imageAccessors,
                          std::vector<std::unique_ptr<TAnimationFileAccessor>>& animationAccessors);
