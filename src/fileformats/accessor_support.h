#pragma once

// Rules the image and animation accessors share: the names of the side files
// beside a main file, the export size and layer identifiers of a project
// export, and the message box an accessor asks for.

#include <QString>

#include <cstdint>
#include <functional>

#include "base/geometry_types.h"
#include "core/file_utils.h"
#include "model/image/plane_types.h"
#include "model/project/project_layer_stack.h"

class TProject;
class TProjectLayer;

// The side file of a plane: ".alpha" for the alpha plane, then "-" + the layer
// identifier when there is one, inserted before the last "." of the file name
// (at the end when the file name has none). Only the file name counts, so a
// dotted folder (art.old/walk) gets art.old/walk.alpha. The colour plane
// without a layer identifier is the name itself.
QString PlaneSideFileName(const QString& fileName, TFrameContainerType planeType, const QString& layerIdentifier);

// The file name with its extension replaced by ".pal" (added when there is
// none; a "." in a folder does not count).
QString PaletteSideFileName(const QString& fileName);

// The files a write touches, as the writer decides: those it writes and the
// stale side files it removes.
struct TSaveFiles
{
    QStringList written;
    QStringList removed;

    void add(const TSaveFiles& other);
    // Written and removed, without repeats.
    QStringList all() const;
};

// A writer's list of the files it writes or removes, sorted for the overwrite
// question: a file that is the palette or alpha side file or the sprite-sheet
// grid of another file in the list is told as such; the others are named.
TFilesToWrite FilesToWrite(const QStringList& files);
// The same, each removed file told as removed.
TFilesToWrite FilesToWrite(const TSaveFiles& files);

// Asks the user interface for a modal error box with an OK button.
void ShowAccessorErrorBox(const QString& text);

// The opaque alpha level of the project's alpha bit depth: 2^bits - 1; 255
// without a project.
uint8_t OpaqueAlphaLevel(const TProject* project);

// The size of an export: without a project the size itself; with one,
// multiplied by the stored export zoom and, when the stored settings scale by
// the pixel size, by the project's pixel size (x for width, y for height).
// Factors below 1 count as 1.
TPoint ExportSize(const TProject* project, const TPoint& size);

// The layer caption made safe for file names; when that is empty, the layer's
// position in the layer list (0 = top).
QString ExportLayerIdentifier(const TProject& project, const TProjectLayer& layer);

// The layers an export takes: those of the selection that have frames
// (multi-frame and single-frame), in list order.
TProjectLayerList ExportLayers(const TProject& project, TFrameLayerSelection layerSelection);

// Why layers written apart cannot be: a file one layer's save writes (filesOf)
// that another layer's save writes or removes, names that differ only in case
// counting as one file; named with both layers and the file. Empty when every
// layer has files of its own.
QString LayerFilesCollision(const TProjectLayerList& layers,
                            const std::function<TSaveFiles(const TProjectLayer&)>& filesOf);

// Exactly one layer, and not one whose enabled effects a merge must render.
bool IsSingleLayerExport(const TProjectLayerList& layers, bool flattenLayers);

// True when the file exists.
bool SideFileExists(const QString& fileName);
// For a writer whose library writes the file itself (under a temporary name
// that ReplaceFileWithTemporary then puts in place): empty when the target may
// be written, else the refusal a safe writer gives before its first byte (the
// file gate's, or a file or folder the user may not write, with the reason),
// told with the format's `failure` ("Error opening File!") and the file.
QString RefusalBeforeWriting(const QString& fileName, const QString& failure);
// Removes a stale side file through the file gate (inside a file transaction
// at its commit). Empty when it is gone, else why not.
QString DeleteSideFile(const QString& fileName);
