/*
 * Prepares the user's documents folder through a write test, the copying of factory files, the
 * merging of factory presets and a final check of the presets. CopyFactoryData puts a missing
 * preset file in place, so running it first gives MergeProjectPresets a file to load. The preset
 * functions each load their own TProjectConfigurations and share state only through the file on
 * disk. Messages go through the installed UI services and are dropped when there are none.
 */
#include "app/documents_folder_setup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/file_utils.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "projectio/project_configurations.h"

namespace {

const QByteArray WriteTestText = QByteArrayLiteral("Write test ok");

void ShowError(const QString& text)
{
    if (IUiServices* services = InstalledUiServices())
        services->showMessageDialog(text, mtError, {mbOK});
}

} // namespace

bool CheckDocumentsFolderWritable()
{
    const QString folder = GetUserDataFolder();
    const QString fileName = CombinePath(folder, QStringLiteral("writeCheck.txt"));
    bool written = false;
    {
        // Made anew: a pipe left under the name would keep the opening waiting.
        QFile::remove(fileName);
        QFile file(fileName);
        // All three steps must succeed. NewOnly makes the opening fail if an old file could not be
        // removed, the byte count must equal the 13 bytes of the text, and flush forces out
        // buffered data, so a full disk is noticed here.
        written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(WriteTestText) == WriteTestText.size()
            && file.flush();
    }
    if (!written) {
        ShowError(GetText(QStringLiteral("STRING_CONST.error.cantWriteDocumentsFolder")).arg(folder));
        return false;
    }
    // The inner block has already closed the file, which matters on systems that refuse to delete
    // an open one.
    QFile::remove(fileName);
    return true;
}

void CopyFactoryData(const QString& programFolder)
{
    CopyFolderContents(CombinePath(programFolder, QStringLiteral("palettes")), QStringLiteral("*.pal"),
                       GetPalettesFolder(), FactoryPaletteExclusion);
    CopyFolderContents(CombinePath(programFolder, QStringLiteral("fonts")), QStringLiteral("*.*"), GetFontsFolder(),
                       QString());
    CopyFolderContents(CombinePath(programFolder, QStringLiteral("samples")), QStringLiteral("*.*"),
                       GetSamplesFolder(), QString());
    CopyFolderContents(CombinePath(programFolder, QStringLiteral("patterns")), QStringLiteral("*.*"),
                       GetPatternsFolder(), QString());
    const QString userPresets = TProjectConfigurations::userPresetsFileName();
    // An existing user file is left alone here, because it may hold the user's own presets; newer
    // factory entries reach it through MergeProjectPresets.
    if (!QFile::exists(userPresets))
        CopyFileReplacing(CombinePath(programFolder, ProjectPresetsFileName), userPresets);
}

void MergeProjectPresets(const QString& programFolder)
{
    TProjectConfigurations presets;
    const QString userPresets = TProjectConfigurations::userPresetsFileName();
    // Only a file that exists and fails to load is set aside. When there is no file at all, the
    // error is passed over and the merge below starts from what the object holds.
    if (const QString error = presets.loadPresets(); !error.isEmpty() && QFileInfo::exists(userPresets)) {
        // Never merged into or written over: the file is kept aside and the
        // presets that come with the program take its place.
        const QString keptAs = KeepDamagedFile(userPresets);
        // Without a kept copy the function stops, so that the damaged file is not overwritten.
        if (keptAs.isEmpty())
            return;
        CopyFileReplacing(CombinePath(programFolder, ProjectPresetsFileName), userPresets);
        ShowError(QStringLiteral("The preset file \"%1\" could not be read (%2).\n"
                                 "It was kept as \"%3\"; the presets that come with the program are used.")
                      .arg(QDir::toNativeSeparators(userPresets), error, QDir::toNativeSeparators(keptAs)));
        // Loads the replacement into the same object, so the version comparison and the merge
        // start from it.
        presets.loadPresets();
    }
    const int32_t versionBefore = presets.fileVersion();
    presets.update(CombinePath(programFolder, ProjectPresetsFileName));
    // Only a newer shipped list changes the user's; an unchanged one is not
    // written (and synced to disk) again at every start.
    if (presets.fileVersion() == versionBefore)
        return;
    const QString error = presets.savePresets();
    if (!error.isEmpty())
        ShowError(error);
}

bool CheckProjectPresets()
{
    // The error text of loadPresets is not used; an empty list alone decides the result.
    TProjectConfigurations presets;
    presets.loadPresets();
    if (!presets.presets().empty())
        return true;
    ShowError(GetText(QStringLiteral("STRING_CONST.error.cantReadProjectSettings")).arg(GetUserDataFolder()));
    return false;
}
