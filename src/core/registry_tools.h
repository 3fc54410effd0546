#pragma once

// The program's file-type registration for the current user, on the XDG
// desktop: the ProgID "tessary.8" is the desktop entry "tessary.8.desktop" in
// the user's data folder, an extension is associated by making that entry the
// default application of the extension's MIME type in "mimeapps.list", and
// ".tsr" is our own type `application/x-tessary-project`, with a thumbnailer
// that asks the program for the project's preview. The settings-tree tools
// used by the migration of a new major version work on the settings store.
//
// Every operation is a class operation. Files are written only when their
// content would change, so a start that finds everything in place writes nothing.

#include <QString>

class TRegistryTools
{
public:
    TRegistryTools() = delete;

    static QString getAppName();
    static QString getProgId();

    // The extension without its dot, in any case.
    static bool isFileTypeRegistered(const QString& extension);
    // Enabling writes the desktop entry first and associates nothing when
    // that fails; disabling drops only our own association. False when a
    // file could not be written, or when enabling an extension without a
    // known MIME type (disabling one succeeds: it cannot be associated).
    static bool registerFileType(const QString& extension, bool enable);
    // Start-up: the project type, its association and its thumbnailer
    // (written only when missing). Failures are ignored.
    static void applyDefaultFileTypeRegistration();

    // Deletes the key with all sub-keys.
    static void removeData(const QString& keyPath);
    // Copies the key tree below the target key.
    static void copyStructure(const QString& sourceKeyPath, const QString& targetKeyPath);

    // The program the desktop entry and the thumbnailer start; by default the
    // running program's file. Empty restores the default.
    static void setProgramFile(const QString& fileName);
    static QString programFile();

    // Where the files live (the XDG data and config folders of the user).
    static QString desktopEntryFileName();
    static QString mimeAppsFileName();
    static QString mimePackageFileName();
    static QString thumbnailerFileName();
    // The type an extension is associated through; empty when none is known.
    static QString mimeTypeOfExtension(const QString& extension);
};

inline const QString ProjectMimeType = QStringLiteral("application/x-tessary-project");
