#pragma once

// TProjectManager: the one owner of the open projects, in the order of the
// project tabs. It creates projects (empty, sized, from a preset), sets them
// up as tile-map or bitmap-font projects, tells project files apart by their
// first bytes, saves and loads the project file (project_manager_save.cpp,
// project_manager_load.cpp) and writes emergency backups after an internal
// error. It is also the list of open projects the tile-map engine asks.
//
// Saving and loading each work in a private temporary folder (mode 0700)
// that is removed afterwards. A save writes the whole file beside the target
// and renames it over the target in one step; the backup copies are made the
// same way, and a failed copy stops the save before the target is touched.
// A load unpacks only the entries the project's settings name, none larger
// than the pictures the settings describe (TProjectEntryLimits), and can be
// cancelled from the progress display. Both first remove the temporary files
// that killed saves left beside the file.
//
// Messages go out as TMessagePopupEvent on the bus.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/render/render_services.h"
#include "model/tilemap/tile_map_project_manager.h"
#include "projectio/emergency_backups.h"

class TColorTable;
class TProject;
class TProjectPreset;
class TProjectSettings;

class TProjectManager : public ITileMapProjectManager, public IOpenProjects
{
public:
    // The kinds scanType tells.
    static const QString KindSettings;          // "tsr"
    static const QString KindContainer;         // "tsrzip"
    static const QString KindThumbnailPrefixed; // "tsr.zip.thumbnail.prefix"

    TProjectManager();
    ~TProjectManager() override;
    TProjectManager(const TProjectManager&) = delete;
    TProjectManager& operator=(const TProjectManager&) = delete;

    // --- The list ------------------------------------------------------------------------

    int32_t getCount() const { return static_cast<int32_t>(FProjects.size()); }
    // Requires 0 <= idx < getCount().
    TProject* getProject(int32_t idx) const { return FProjects.at(static_cast<size_t>(idx)).get(); }
    int32_t indexOf(const TProject* project) const;
    bool exists(const TProject* project) const override { return indexOf(project) >= 0; }
    TProject* findById(int32_t id) const override;
    // An empty uid finds nothing.
    TProject* findByUid(const QString& uid) const override;
    // Exact, case-sensitive comparison.
    TProject* findByFilename(const QString& fileName) const override;
    // -1 when no other project is open.
    int32_t findIdOfAnyOther(const TProject* project) const;
    void deleteProject(TProject* project);
    // The caller owns the project afterwards; none when it is not listed.
    std::unique_ptr<TProject> extractProject(TProject* project);
    void clear();
    // Nothing unless both indexes lie in 0 .. count - 1.
    void moveBefore(int32_t indexToMove, int32_t destination);
    // Appends a project made elsewhere.
    TProject* addProject(std::unique_ptr<TProject> project);

    // --- New projects --------------------------------------------------------------------

    // An empty project with the default palette, appended.
    TProject* createNewProject();
    // createNewProject(), then `setUp` on it. When `setUp` fails or memory
    // runs out anywhere on the way (std::bad_alloc), the half-made project
    // is deleted and the list is as before: none is returned.
    TProject* createNewProject(const std::function<bool(TProject&)>& setUp);
    // Asks first when `ask`; reports refusal and memory shortage itself and
    // then leaves nothing in the list. Without `cleared` the frames are left
    // as made (every pixel 0) for a caller that fills them all itself.
    TProject* createNewProject(int32_t width, int32_t height, int32_t numFrames, bool alpha, bool ask,
                               bool cleared = true);
    // Applies a preset to a project made by createNewProject(); false without
    // a message when memory runs short (the caller reports and deletes it).
    bool configure(TProject& project, TProjectPreset& projectPreset, const TProjectSettings& settings);
    void initTileMapProject(TProject& project, const TProjectPreset& projectPreset, bool turnCanvasIntoMaps);
    // Marks the top-left pixel of frame 1 with the colour nearest to white.
    static void initBitmapFontProject(TProject& project, TColorTable& colorTable);
    // width x height x planes below the available memory (planes = frames + 1,
    // doubled with alpha), in 64-bit arithmetic.
    static bool hasEnoughMemory(int32_t width, int32_t height, int32_t numFrames, bool alpha,
                                uint64_t availableMemory);

    // --- Files ---------------------------------------------------------------------------

    // The kind of a ".tsr" file by its first 4096 bytes; empty for other
    // extensions, and for unknown content. Open and read failures go to error.
    static QString scanType(const QString& name, QString& error);

    // Empty on success, otherwise the text to show.
    QString save(TProject& project, const QString& fileName, bool updateProjectFileName);
    // The new project (already listed) or none; problems are shown on the bus.
    TProject* load(const QString& projectFileName, bool processTileMapDependencies) override;
    // Whether the last load gave none because the user cancelled it (not
    // because the file could not be read).
    bool lastLoadCancelled() const { return FLoadCancelled; }
    // Opens the project files the layer effects of the project show.
    void loadAdditionalLayerProjects(TProject& project);

    // Saves every unsaved project as "emergency_backup_" + list position +
    // ".tsr" (or a free name beside it) into the emergency folder and tells
    // the user once what was written and which projects could not be saved.
    void emergencyBackup();
    // The saving part alone, without a word to the user. What it wrote is
    // added to the record that the next start tells of.
    TEmergencyBackupResult writeEmergencyBackups();
    // The program's data folder unless set (tests redirect it).
    QString emergencyBackupFolder() const;
    void setEmergencyBackupFolder(const QString& folder) { FEmergencyBackupFolder = folder; }

    int32_t progressId() const { return FProgressId; }

private:
    QString saveProject(TProject& project, const QString& fileName, bool updateProjectFileName);

    std::vector<std::unique_ptr<TProject>> FProjects;
    int32_t FProgressId;
    bool FLoadCancelled = false;
    QString FEmergencyBackupFolder;
    bool FWritingEmergencyBackups = false;
};

// The side files of a legacy project beside its file (".tsd", ".tsb"): read
// with it when it is opened, removed by its next save.
QStringList LegacyProjectSideFiles(const QString& projectFileName);

// The program-wide manager: created at start-up (which also installs it as
// the tile-map engine's list of projects) and freed at shut-down.
void CreateProjectManager();
void FreeProjectManager();
// None outside start-up and shut-down.
TProjectManager* ProjectManager();
