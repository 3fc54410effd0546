#pragma once

#include <QString>

#include <functional>
#include <memory>

class TMemIniFile;

// The per-user settings store that stands in for the registry. A key path
// "\Software\<vendor>\<product>\<sub-key>..." belongs to the tree of its first
// three steps; each tree is one INI file
//     <config folder>/<vendor>/<product>/settings.ini
// whose sections are the sub-key paths below the tree ("Dialogs\TDlgSave"; the
// tree's own values are in the section ""). Every value is text; names match
// ASCII case-insensitively. Trees are loaded on first use and kept in memory;
// `flush` writes a changed tree back through a temporary file.
//
// A tree file that exists but cannot be read, or that is larger than any
// settings file (OwnIniFileSizeLimit), is never replaced or removed: the
// error is reported once (a message box through the UI services, at the
// first use of the settings once they are installed), and the
// tree works on defaults in memory until the program ends. A file of bytes
// that are no settings text is renamed to "settings.ini.damaged" (with a
// number when that name is taken) and reported; the tree starts on defaults
// and is written anew.
// User-interface thread only.
class TSettingsStore
{
public:
    // Empty: the system's config folder. Drops every tree held in memory.
    static void setRootFolder(const QString& folder);
    static QString rootFolder();

    // The file that holds the tree of the key path.
    static QString treeFileName(const QString& keyPath);

    // The tree of the key path, loaded on first use; never null.
    static TMemIniFile& tree(const QString& keyPath);
    // The section of the tree that holds the values of keyPath's sub-key `section`.
    static QString sectionOf(const QString& keyPath, const QString& section);

    // Writes the tree of the key path when it changed. False when writing
    // failed or the tree's file could not be read (it is then left alone).
    static bool flush(const QString& keyPath);
    // Forgets the trees held in memory (unsaved changes are lost); the next
    // access reads the files again.
    static void discardCache();

    // True when the key or a sub-key of it holds values.
    static bool keyExists(const QString& keyPath);
    // Removes the key with all its sub-keys; a missing key is no error.
    static void deleteKey(const QString& keyPath);
    // Copies every value of the source key and its sub-keys below the target
    // key, creating it; nothing happens when the source does not exist.
    static void copyKey(const QString& sourceKeyPath, const QString& targetKeyPath);

    // The stored forms of names and values: the INI text cannot hold line
    // breaks, outer blanks, "=" in names or a leading ";" or "[", so these and
    // the backslash are written as "\xHH" escapes.
    static QString encodeName(const QString& name);
    static QString encodeValue(const QString& value);
    static QString decode(const QString& stored);

    // Reads a tree file. `error` is left empty when the file was read or does
    // not exist, and otherwise says why reading failed. Tests replace it to
    // make reading fail; null restores the reader of the file system.
    using TTreeReader = std::function<std::unique_ptr<TMemIniFile>(const QString& fileName, QString& error)>;
    static void setTreeReader(TTreeReader reader);
};
