/*
 * Implements the undoable steps on a project's floating selection: lifting pixels, dropping them,
 * fixing them into the frames, remembering their position and pasting. A static execute method
 * collects what the step needs and returns it, or null when it cannot be done. The steps share the
 * project's one TFloatingPixelDefinition and the plain-mode overlay that shows it. Undo and redo
 * move the pixels between that definition and the frames, a swap file or a copy kept in the step.
 * The applyEvents methods tell the user interface what to refresh.
 */
#include "model/selection/floating_selection_operations.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/app_event_queue.h"
#include "core/progress.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "core/work_progress.h"
#include "model/history/operation_history.h"
#include "model/history/run_length_packer.h"
#include "model/project/project.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_pixels_overlay.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/frame_clipboard.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/chunk_file_creator.h"
#include "projectio/chunk_file_reader.h"
#include "projectio/frame_chunks.h"

namespace {

const QByteArray SelectionChunk = QByteArrayLiteral("SELE");
const QByteArray LayerChunk = QByteArrayLiteral("LAYR");
const QByteArray ColorFrameChunk = QByteArrayLiteral("CFRM");
const QByteArray AlphaFrameChunk = QByteArrayLiteral("AFRM");
const QByteArray TileMapChunk = QByteArrayLiteral("TMAP");
// The payload is 256 bytes of layer id followed by 4 bytes of transparent colour. Limiting the id
// to 255 bytes leaves at least one zero byte behind it, which marks its end when the file is read.
constexpr int32_t LayerChunkPayload = 260;
constexpr int32_t MaxLayerIdBytes = 255;
constexpr int32_t FileErrorCloseTime = 20000;

TOperationHistory* HistoryOf(const TProject& project)
{
    return TOperationHistory::of(project);
}

TFloatingPixelsOverlay* SelectionOverlay(const TProject& project)
{
    return TFloatingPixelsOverlay::find(project, TFloatingPixelsOverlay::ProjectFloatingSelectionId);
}

void ProcessEvent(TAppEventQueue& queue, std::unique_ptr<TAppEvent> event)
{
    queue.process(std::move(event));
}

void ShowFileError(const QString& text)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TNotificationDisplayEvent>(nkError, text, FileErrorCloseTime));
}

int32_t MaskRowBytes(int32_t width)
{
    // Rounds up to whole bytes: a width of 8 needs 1 byte, a width of 9 needs 2. Writing and
    // reading the mask both use this, so their rows line up.
    return (width + 7) / 8;
}

// Skips the rest of the chunk whose name was read; false when its length is damaged.
bool SkipChunk(TChunkFileReader& reader)
{
    int32_t length = 0;
    // The stored length counts the 8 bytes of name and length as well, so a length of 20 leaves 12
    // bytes to skip. It is checked against the rest of the file before the position is moved.
    if (reader.getChunkLength(length).failed() || length < 8 || length - 8 > reader.getBytesLeft())
        return false;
    return !reader.setCurrentPosition(reader.getCurrentPosition() + length - 8).failed();
}

} // namespace

void SendFloatingSelectionStateChanged(TProject& project)
{
    // The event is processed at once, so the caller's state has to be complete by now. Without an
    // event queue nothing is sent.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peFloatingSelectionStateChanged},
                                                       &project));
}

// --- Create ----------------------------------------------------------------------------------------------

TFloatingSelectionCreateOperation::TFloatingSelectionCreateOperation(TOperationHistory* operationHistory,
                                                                     TProject& project)
    : TProcessedOperation(operationHistory, QString()), FProject(project)
{
}

// Layers, frames and fill colour are captured once here, so a later redo lifts from the same
// places whatever is selected by then.
std::unique_ptr<TFloatingSelectionCreateOperation> TFloatingSelectionCreateOperation::execute(TProject& project,
                                                                                              bool cut,
                                                                                              bool activateOverlay)
{
    auto step = std::make_unique<TFloatingSelectionCreateOperation>(HistoryOf(project), project);
    TProjectLayerStack::TFilterOptions options{TProjectLayerStack::foIncludeLayersOfSelectedGroups};
    // Locked layers are left out only when cutting, because a plain copy does not change them.
    if (cut)
        options.include(TProjectLayerStack::foNotLocked);
    step->FSelectedLayerIds = project.layerStack()->getLayerIds(
        flsSelected, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, options);
    step->FSelectedFrameIndices = project.timeLine()->getSelectedFrames();
    // Falling back to the active frame keeps the list from being empty, which front() below
    // requires.
    if (step->FSelectedFrameIndices.empty())
        step->FSelectedFrameIndices.push_back(project.getActiveFrameIndex());
    step->FProjectStartFrame = step->FSelectedFrameIndices.front();
    step->FCut = cut;
    step->FActivateOverlay = activateOverlay;
    if (SharedGlobalUIValues != nullptr)
        step->FAlternativeCutFillColor = static_cast<uint8_t>(SharedGlobalUIValues->backgroundDrawingColor());
    // The result of redo is not used to reject the step: if there was nothing to lift, the step is
    // still returned, with an empty affected area.
    step->redo();
    return step;
}

bool TFloatingSelectionCreateOperation::redo()
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject);
    if (definition == nullptr)
        return true;
    // Cleared first, so that a failed setup leaves an empty area and the method stops before it
    // touches the overlay or the frames.
    FOverallAffectedArea = TRectangle::emptyRectangle();
    // Setup reads the frames again on each redo instead of keeping a copy in the step. It
    // therefore has to run before the cut takes the pixels out of them.
    if (definition->setup(*FProject.layerStack(), FSelectedLayerIds, TTileMapEngine::of(FProject),
                          FSelectedFrameIndices, FProject.getActiveFrameIndex(), FProject.getFrameCount(),
                          FProject.pixelSelection()->map()))
        FOverallAffectedArea = definition->projectArea();
    if (FOverallAffectedArea.isEmpty())
        return true;
    // With pattern drawing enabled, the step reports the whole project as affected and not just
    // the lifted rectangle.
    if (FProject.isPatternDrawingEnabled())
        FOverallAffectedArea = FProject.getSizeAsRectangle();
    if (FActivateOverlay)
        if (TFloatingPixelsOverlay* overlay = SelectionOverlay(FProject)) {
            // The overlay starts from the origin after a tearDown, so the definition's offset has
            // to be handed over at each setup.
            overlay->setPlainModeOffset(definition->offset());
            overlay->setUp(definition->pixelDataRef());
        }
    definition->setEnabled(FActivateOverlay);
    if (FCut) {
        // The cut is made once and kept. Later redos replay that same operation, which undo has
        // reversed in between.
        if (FFrameCutOperation)
            FFrameCutOperation->redo();
        else
            FFrameCutOperation = TFloatingSelectionUtils::cutOff(FProject, *definition, FAlternativeCutFillColor);
        // Runs after the cut, so it meets the active frame with the lifted pixels already gone.
        FProject.backupActiveFrameData(definition->projectArea());
    }
    SendFloatingSelectionStateChanged(FProject);
    return true;
}

bool TFloatingSelectionCreateOperation::undo()
{
    // The overlay is torn down before the definition is released, so it no longer draws from data
    // that is being given up. The cut is then reversed to put the pixels back into the frames.
    if (FActivateOverlay)
        if (TFloatingPixelsOverlay* overlay = SelectionOverlay(FProject))
            overlay->tearDown();
    if (TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject))
        definition->release();
    if (FFrameCutOperation)
        FFrameCutOperation->undo();
    SendFloatingSelectionStateChanged(FProject);
    return true;
}

void TFloatingSelectionCreateOperation::applyEvents(TAppEventQueue& queue, bool undo)
{
    TUiUpdateElementsSet elements{uePixelSelectionChanged, ueEnablePixelSelectionDisplay};
    // The cut operation reports its own frame changes. A mere copy has none, so the display of the
    // active frame is requested here instead.
    if (FFrameCutOperation)
        FFrameCutOperation->applyEvents(queue, undo);
    else
        elements.include(ueActiveFramePixelDisplay);
    ProcessEvent(queue, std::make_unique<TUiUpdateEvent>(elements));
}

// --- Remove ----------------------------------------------------------------------------------------------

TFloatingSelectionRemoveOperation::TFloatingSelectionRemoveOperation(TOperationHistory* operationHistory,
                                                                     TProject& project)
    : TProcessedOperation(operationHistory, QString()), FProject(project)
{
}

// Returns null when no floating selection is active or when its pixels could not be saved. In both
// cases the project is left as it was.
std::unique_ptr<TFloatingSelectionRemoveOperation> TFloatingSelectionRemoveOperation::execute(TProject& project,
                                                                                              bool keepAsSelection,
                                                                                              bool activateOverlay)
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(project);
    if (definition == nullptr || !definition->isActive())
        return nullptr;
    auto step = std::make_unique<TFloatingSelectionRemoveOperation>(HistoryOf(project), project);
    step->FPixelSelectionInitiallyActive = project.isPixelSelectionEnabled();
    step->FKeepAsSelection = keepAsSelection;
    step->FActivateOverlay = activateOverlay;
    // The swap file has to be complete before redo runs, because redo releases the pixels and undo
    // can then only get them back from this file.
    const QString error = step->writeSwapFile(*definition);
    if (!error.isEmpty()) {
        ShowFileError(error);
        return nullptr;
    }
    step->redo();
    return step;
}

// Writes the mask first, then for each layer one layer chunk followed by the chunks of its frames.
// readSwapFile depends on this order, since frame chunks do not say which layer they belong to.
// Returns an empty text on success.
QString TFloatingSelectionRemoveOperation::writeSwapFile(const TFloatingPixelDefinition& definition)
{
    const TFloatingPixelData& data = *definition.pixelData();
    const TBooleanMap& mask = *definition.selectionMap();
    TChunkFileCreator creator;
    TChunkFileError error = creator.openFile(dataFileName());
    if (error.failed())
        return GetChunkFileErrorText(error);

    // Writing sits in a lambda so that an early return on an error still leads to closeFile below.
    auto write = [&]() -> QString {
        const int32_t rowBytes = MaskRowBytes(mask.getWidth());
        // Each mask row starts on a byte boundary: a mask 10 pixels wide and 4 high takes 2 bytes
        // per row and 8 in all.
        std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(mask.getHeight()));
        for (int32_t y = 0; y < mask.getHeight(); ++y)
            mask.getAsBits(0, y, mask.getWidth(), bits.data() + static_cast<size_t>(y) * rowBytes);
        std::unique_ptr<uint8_t[]> packed;
        const int32_t packedSize = RleCompress(bits.data(), static_cast<int32_t>(bits.size()), packed);
        if (packedSize <= 0)
            return GetText(QStringLiteral("STRING_CONST.000D"));
        TMemoryBasedChunkCreator selection;
        selection.setDataPointer(packed.get(), packedSize);
        QString text = GetChunkFileErrorText(creator.writeChunk(SelectionChunk, selection));
        if (!text.isEmpty())
            return text;
        for (const auto& layer : data.layers()) {
            uint8_t header[LayerChunkPayload] = {};
            const QByteArray id = layer->layerId().toLocal8Bit().left(MaxLayerIdBytes);
            std::memcpy(header, id.constData(), static_cast<size_t>(id.size()));
            // The colour is stored lowest byte first, independent of the machine. Going through an
            // unsigned type gives -1 four bytes of 255, which the reader turns back into -1.
            const auto transparent = static_cast<uint32_t>(layer->transparentColor());
            for (int32_t b = 0; b < 4; ++b)
                header[256 + b] = static_cast<uint8_t>(transparent >> (8 * b));
            TMemoryBasedChunkCreator layerChunk;
            layerChunk.setDataPointer(header, LayerChunkPayload);
            text = GetChunkFileErrorText(creator.writeChunk(LayerChunk, layerChunk));
            if (!text.isEmpty())
                return text;
            const TFramePlanes* planes = layer->planes();
            // Frame numbers start at 1. A layer without planes writes only its layer chunk.
            for (int32_t k = 1; planes != nullptr && k <= planes->frameCount(); ++k) {
                // Colour comes before alpha and tile map because the reader moves on to the next
                // frame number when it meets a colour chunk and files the other two under that
                // number.
                if (const TFrame* color = planes->getFrame(fctIndexedColor, k))
                    text = WriteFrameChunk(creator, ColorFrameChunk, *color);
                if (text.isEmpty())
                    if (const TFrame* alpha = planes->getFrame(fctAlpha, k))
                        text = WriteFrameChunk(creator, AlphaFrameChunk, *alpha);
                // The tile map list is indexed by the same frame number, so entry 0 is not written
                // and the size check keeps k inside the list.
                if (text.isEmpty() && layer->containsTileMapData()
                    && k < static_cast<int32_t>(layer->tileMaps().size()) && layer->tileMaps()[static_cast<size_t>(k)])
                    text = WriteTileMapChunk(creator, TileMapChunk, *layer->tileMaps()[static_cast<size_t>(k)]);
                if (!text.isEmpty())
                    return text;
            }
        }
        return QString();
    };
    QString text = write();
    // The file is closed whether or not writing worked. An error from writing takes precedence, as
    // it came first, but a failed close alone also fails the step.
    const QString closeText = GetChunkFileErrorText(creator.closeFile());
    if (text.isEmpty())
        text = closeText;
    if (!text.isEmpty())
        return text;
    // These values are not in the file. They are remembered here while the definition still
    // exists, because readSwapFile needs them to set it up again before loading the pixels.
    FEnabledFramePlanes = data.enabledFramePlanes();
    FFrameIndices = data.frameIndices();
    FFirstProjectFrameIndex = data.firstProjectFrameIndex();
    FWidth = definition.size().x;
    FHeight = definition.size().y;
    FArea = definition.projectArea();
    FContainsTileMaps = data.containsTileMapData();
    return QString();
}

// Rebuilds the definition from the remembered values and fills it chunk by chunk. On an error it
// returns the text at once and leaves in place what was loaded so far, which undo then still
// shows.
QString TFloatingSelectionRemoveOperation::readSwapFile(TFloatingPixelDefinition& definition)
{
    if (!definition.setup(FArea, FFrameIndices, FEnabledFramePlanes, FFirstProjectFrameIndex,
                          FProject.getFrameCount()))
        return GetText(QStringLiteral("STRING_CONST.000D"));
    definition.setEnabled(FActivateOverlay);
    TFloatingPixelData& data = *definition.pixelData();
    TRectangle tileCells = TRectangle::emptyRectangle();
    // The cell count of a tile map is derived from the saved area through the engine. Without an
    // engine the area stays empty and the maps are made with no cells.
    if (FContainsTileMaps)
        if (TTileMapEngine* engine = TTileMapEngine::of(FProject))
            tileCells = engine->getTileArea(FArea);

    TChunkFileReader reader;
    TChunkFileError error = reader.openFile(dataFileName());
    if (error.failed())
        return GetChunkFileErrorText(error);
    const QString damaged = GetChunkFileErrorText({ECF_COULD_NOT_READ_FILE, dataFileName()});
    // These two carry the position between chunks: the layer that frame chunks belong to, null
    // until the first layer chunk, and the number of the frame being filled.
    TFloatingPixelLayer* layer = nullptr;
    int32_t k = 0;
    while (reader.getCurrentPosition() < reader.getFileSize()) {
        QByteArray name;
        error = reader.getChunkName(name);
        if (error.failed())
            return GetChunkFileErrorText(error);
        if (name == LayerChunk) {
            int32_t length = 0;
            uint8_t header[LayerChunkPayload] = {};
            // A layer chunk has one valid length, 268: the 8 bytes of name and length plus the
            // payload of 260. Anything else counts as damage.
            if (reader.getChunkLength(length).failed() || length != 8 + LayerChunkPayload
                || reader.getBytesLeft() < LayerChunkPayload || reader.getData(header, LayerChunkPayload).failed())
                return damaged;
            // The search for the end of the id stops after 256 bytes, so an id without a closing
            // zero cannot run into the colour bytes.
            const auto idLength = static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(header), 256));
            const QString id = QString::fromLocal8Bit(reinterpret_cast<const char*>(header), idLength);
            // Each byte is widened to 32 unsigned bits before it is shifted, so the highest one
            // can move up 24 places without overflowing a signed int.
            const auto transparent = static_cast<int32_t>(uint32_t{header[256]} | uint32_t{header[257]} << 8
                                                          | uint32_t{header[258]} << 16 | uint32_t{header[259]} << 24);
            // The value is held to -1 up to 255, so a stored 300 becomes 255 while -1 stays as it
            // is.
            if (!data.addLayer(id, std::clamp(transparent, -1, 255)))
                return GetText(QStringLiteral("STRING_CONST.000D"));
            // Frame chunks that follow go to the layer just added at the end of the list, and its
            // frame count starts anew.
            layer = data.layers().back().get();
            k = 0;
        } else if (name == ColorFrameChunk || name == AlphaFrameChunk) {
            // The first colour chunk after a layer chunk is frame 1. An alpha chunk leaves k alone
            // and so joins the colour frame before it.
            if (name == ColorFrameChunk)
                ++k;
            TFrame* frame = layer != nullptr && layer->planes() != nullptr
                                ? layer->planes()->getFrame(name == ColorFrameChunk ? fctIndexedColor : fctAlpha, k)
                                : nullptr;
            // Frame data with no place in the rebuilt definition, such as a chunk ahead of any
            // layer, is passed over and the rest of the file is still read.
            if (frame == nullptr) {
                if (!SkipChunk(reader))
                    return damaged;
                continue;
            }
            const QString text = ReadFrameChunk(reader, *frame);
            if (!text.isEmpty())
                return text;
        } else if (name == TileMapChunk) {
            auto map = std::make_unique<TTileMap>();
            if (!map->resize(std::max(tileCells.width, 0), std::max(tileCells.height, 0)))
                return GetChunkFileErrorText({ECF_FAILED, dataFileName()});
            // The chunk is read even when there is no layer to take it, so that the reader ends up
            // at the next chunk name.
            const QString text = ReadTileMapChunk(reader, *map);
            if (!text.isEmpty())
                return text;
            if (layer != nullptr)
                layer->setTileMapData(*map, k, TRectangle::fromValues(0, 0, map->width(), map->height()));
        } else if (name == SelectionChunk) {
            int32_t length = 0;
            // The length is checked before it sizes the buffer, so a damaged value can neither go
            // negative nor ask for more than the file holds.
            if (reader.getChunkLength(length).failed() || length < 8 || length - 8 > reader.getBytesLeft())
                return damaged;
            std::vector<uint8_t> packed(static_cast<size_t>(length - 8));
            if (!packed.empty() && reader.getData(packed.data(), length - 8).failed())
                return damaged;
            TBooleanMap& mask = *definition.selectionMap();
            const int32_t rowBytes = MaskRowBytes(mask.getWidth());
            // The mask got its size from the setup above, and the unpacked buffer is sized from it
            // with the same row length the writer uses. RleDecompress is told that size as its
            // limit.
            std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(mask.getHeight()));
            RleDecompress(packed.data(), static_cast<int32_t>(packed.size()), bits.data(),
                          static_cast<int32_t>(bits.size()));
            for (int32_t y = 0; y < mask.getHeight(); ++y)
                mask.setAsBits(0, y, mask.getWidth(), bits.data() + static_cast<size_t>(y) * rowBytes);
        } else if (!SkipChunk(reader)) {
            return damaged;
        }
    }
    return QString();
}

bool TFloatingSelectionRemoveOperation::redo()
{
    // The mask has to be turned into the pixel selection while the definition still holds it, so
    // this comes before the release below.
    if (FKeepAsSelection) {
        TFloatingSelectionUtils::applySelectionToProject(FProject, true);
    } else {
        // Clearing the flag means that undo will not switch the pixel selection on after a removal
        // that dropped it.
        FPixelSelectionInitiallyActive = false;
        FProject.pixelSelection()->reset();
    }
    if (FActivateOverlay)
        if (TFloatingPixelsOverlay* overlay = SelectionOverlay(FProject))
            overlay->tearDown();
    if (TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject))
        definition->release();
    SendFloatingSelectionStateChanged(FProject);
    return true;
}

bool TFloatingSelectionRemoveOperation::undo()
{
    // The floating pixels come back even when the selection cannot be
    // switched on again: dropping them would lose them for good.
    if (FPixelSelectionInitiallyActive)
        FProject.enablePixelSelection(true);
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject);
    if (definition == nullptr)
        return true;
    // The error is kept and shown only after the overlay is up again, because part of the pixels
    // may have been loaded and should be visible again.
    const QString error = readSwapFile(*definition);
    if (definition->isActive()) {
        // The rebuilt data does not know the current frame. It is set before the overlay starts
        // drawing, since the active frame may have changed since the removal.
        definition->pixelData()->setActiveProjectFrameIndex(FProject.getActiveFrameIndex());
        if (FKeepAsSelection && FProject.isPixelSelectionEnabled())
            TFloatingSelectionUtils::applySelectionToProject(FProject, true);
        if (FActivateOverlay)
            if (TFloatingPixelsOverlay* overlay = SelectionOverlay(FProject)) {
                overlay->setPlainModeOffset(definition->offset());
                overlay->setUp(definition->pixelDataRef());
            }
    }
    if (!error.isEmpty())
        ShowFileError(error);
    SendFloatingSelectionStateChanged(FProject);
    return true;
}

void TFloatingSelectionRemoveOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    ProcessEvent(queue, std::make_unique<TUiUpdateEvent>(
                            TUiUpdateElementsSet{uePixelSelectionChanged, ueEnablePixelSelectionDisplay}));
}

// --- Fixate ----------------------------------------------------------------------------------------------

TFloatingSelectionFixateOperation::TFloatingSelectionFixateOperation(TOperationHistory* operationHistory,
                                                                     TProject& project)
    : TProcessedOperation(operationHistory, QString()), FProject(project)
{
}

// Combines two steps: the floating pixels are placed into the frames, and the floating selection
// is then removed. Returns null when nothing is floating or the removal fails.
std::unique_ptr<TFloatingSelectionFixateOperation> TFloatingSelectionFixateOperation::execute(TProject& project,
                                                                                              bool keepAsSelection)
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(project);
    if (definition == nullptr || !definition->isActive())
        return nullptr;
    auto step = std::make_unique<TFloatingSelectionFixateOperation>(HistoryOf(project), project);
    step->FKeepAsSelection = keepAsSelection;
    TRectangle modified = TRectangle::emptyRectangle();
    // Placing comes first because the removal releases the floating pixels, after which there
    // would be nothing left to place.
    step->FFrameOperation = TFloatingSelectionUtils::placeToCanvas(project, modified);
    step->FFloatingSelectionRemoveOperation =
        TFloatingSelectionRemoveOperation::execute(project, keepAsSelection, true);
    if (!step->FFloatingSelectionRemoveOperation) {
        // The floating pixels stay: the frames must not keep a second copy.
        if (step->FFrameOperation)
            step->FFrameOperation->undo();
        return nullptr;
    }
    SendFloatingSelectionStateChanged(project);
    return step;
}

bool TFloatingSelectionFixateOperation::undo()
{
    if (FFrameOperation)
        FFrameOperation->undo();
    if (FFloatingSelectionRemoveOperation)
        FFloatingSelectionRemoveOperation->undo();
    SendFloatingSelectionStateChanged(FProject);
    return true;
}

// Replays the two recorded steps and does not place the pixels anew. As each may be absent, each
// is checked.
bool TFloatingSelectionFixateOperation::redo()
{
    if (FFrameOperation)
        FFrameOperation->redo();
    if (FFloatingSelectionRemoveOperation)
        FFloatingSelectionRemoveOperation->redo();
    SendFloatingSelectionStateChanged(FProject);
    return true;
}

void TFloatingSelectionFixateOperation::applyEvents(TAppEventQueue& queue, bool undo)
{
    // This step has no refresh request of its own: the frame change and the removal each report
    // their part.
    if (FFrameOperation)
        FFrameOperation->applyEvents(queue, undo);
    if (FFloatingSelectionRemoveOperation)
        FFloatingSelectionRemoveOperation->applyEvents(queue, undo);
}

// --- Position store --------------------------------------------------------------------------------------

TFloatingSelectionPositionStoreOperation::TFloatingSelectionPositionStoreOperation(
    TOperationHistory* operationHistory, TProject& project)
    : TProcessedOperation(operationHistory, QString()), FProject(project)
{
}

// Remembers where the floating selection is now and moves nothing, so it has to be called before
// the position changes.
std::unique_ptr<TFloatingSelectionPositionStoreOperation> TFloatingSelectionPositionStoreOperation::execute(
    TProject& project)
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(project);
    if (definition == nullptr || !definition->isActive())
        return nullptr;
    auto step = std::make_unique<TFloatingSelectionPositionStoreOperation>(HistoryOf(project), project);
    step->FUndoArea = definition->projectArea();
    return step;
}

// Uses only the top left corner of the area and leaves the size alone. The caller must have made
// sure that a definition exists, as it is not checked here.
void TFloatingSelectionPositionStoreOperation::moveTo(const TRectangle& area)
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject);
    const TPoint offset{area.left, area.top};
    definition->setOffset(offset);
    TFloatingPixelsOverlay* overlay = SelectionOverlay(FProject);
    // A hidden overlay is left alone. The definition has the new offset in any case and hands it
    // over when the overlay is set up again.
    if (overlay != nullptr && overlay->visible())
        overlay->setPlainModeOffset(offset);
    // The pixel selection is derived again from the moved definition, or its outline would stay
    // behind at the old place.
    if (FProject.isPixelSelectionEnabled())
        TFloatingSelectionUtils::applySelectionToProject(FProject, true);
}

bool TFloatingSelectionPositionStoreOperation::undo()
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject);
    if (definition == nullptr || !definition->isActive())
        return true;
    // The position to return to is only known now. If the selection was stored at column 10 and
    // then moved to 40, undo keeps 40 for redo and goes back to 10.
    FRedoArea = definition->projectArea();
    moveTo(FUndoArea);
    return true;
}

bool TFloatingSelectionPositionStoreOperation::redo()
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject);
    // The redo area is filled by undo, so a redo without an earlier undo has no target and changes
    // nothing.
    if (definition == nullptr || !definition->isActive() || FRedoArea.isEmpty())
        return true;
    moveTo(FRedoArea);
    return true;
}

void TFloatingSelectionPositionStoreOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    // Both places need drawing, the one the pixels left and the one they reached. Columns 10 to 29
    // and 40 to 59 become one area from 10 to 59.
    TRectangle area = FUndoArea;
    area.include(FRedoArea);
    ProcessEvent(queue, std::make_unique<TRenderCanvasEvent>(area));
}

// --- Paste -------------------------------------------------------------------------------------------------

TPasteToFloatingSelectionOperation::TPasteToFloatingSelectionOperation(TOperationHistory* operationHistory,
                                                                       TProject& project)
    : TProcessedOperation(operationHistory, QString()), FProject(project)
{
}

// Defined here, where the types behind the unique_ptr members are fully known, because deleting
// them requires complete types.
TPasteToFloatingSelectionOperation::~TPasteToFloatingSelectionOperation() = default;

std::unique_ptr<TPasteToFloatingSelectionOperation> TPasteToFloatingSelectionOperation::execute(
    TProject& project, TFrameClipboard& clipboard, const TRectangle& visibleProjectArea, bool anonymizeLayers)
{
    std::unique_ptr<TPasteToFloatingSelectionOperation> step;
    {
        // The inner block ends the first share of the progress before the second begins, so
        // reading fills the bar up to ReadPercent and placing fills the rest.
        const TProgressShare reading(0, ReadPercent);
        step = read(project, clipboard);
    }
    const TProgressShare placing(ReadPercent, 100);
    if (step == nullptr || !step->place(visibleProjectArea, anonymizeLayers))
        return nullptr;
    return step;
}

// Loads the clipboard into a definition that belongs to the step. The project is only asked
// whether it has alpha, so giving up here leaves nothing to undo.
std::unique_ptr<TPasteToFloatingSelectionOperation> TPasteToFloatingSelectionOperation::read(
    TProject& project, const TFrameClipboard& clipboard)
{
    auto step = std::make_unique<TPasteToFloatingSelectionOperation>(HistoryOf(project), project);
    step->FDataToPaste = std::make_unique<TFloatingPixelDefinition>(nullptr);
    // Read before the work starts and captured by value, so the callback does not have to reach
    // into the project.
    const bool alpha = project.isAlphaEnabled();
    if (!TFrameClipboard::readWhileAnswering(clipboard.pasteSource(), *step->FDataToPaste,
                                             [alpha](TFloatingPixelDefinition& read, const TWorkSpan& /*span*/) {
                                                 FitPlanes(*read.pixelData(), alpha);
                                                 return true;
                                             }))
        return nullptr;
    return step;
}

// Chooses the target layer, position and start frame, prepares the fitted copy and then runs redo.
// It returns false before redo if the preparation is given up, so the project is still unchanged
// then.
bool TPasteToFloatingSelectionOperation::place(const TRectangle& visibleProjectArea, bool anonymizeLayers)
{
    TFloatingPixelDefinition& paste = *FDataToPaste;
    TFloatingPixelData& data = *paste.pixelData();
    if (anonymizeLayers)
        data.removeLayerIds();
    // Comes after the ids are removed, since in the other order the id assigned here would be lost
    // again.
    if (const TProjectLayer* active = FProject.layerStack()->activeLayerWithFrames())
        data.realignSingleLayer(active->id());
    const TRectangle projectRect = FProject.getSizeAsRectangle();
    // The data keeps its own position only if that is valid and the whole area lies inside the
    // project. Otherwise it is centred in the visible part.
    const bool placed = IsValidPoint(paste.offset()) && projectRect.isCovering(paste.projectArea());
    if (!placed) {
        TRectangle visible = visibleProjectArea;
        visible.clip(projectRect);
        // With a visible start of 100, an extent of 200 and a size of 50, the result is 100 + 100
        // - 25 = 175. Data at least as large as the project starts at 0, and so does data whose
        // centred start would be negative.
        auto centred = [](int32_t start, int32_t extent, int32_t size, int32_t projectSize) {
            if (size >= projectSize)
                return 0;
            const double value = start + extent / 2.0 - size / 2.0;
            return std::max(0, static_cast<int32_t>(value));
        };
        paste.setOffset(TPoint{centred(visible.left, visible.width, paste.size().x, projectRect.width),
                               centred(visible.top, visible.height, paste.size().y, projectRect.height)});
    }
    FProjectStartFrame = FProject.getActiveFrameIndex();
    if (!preparePlacedData())
        return false;
    redo();
    return true;
}

// Checks the planes before changing them, so data that already fits is left as it is and calling
// this twice does no harm.
void TPasteToFloatingSelectionOperation::FitPlanes(TFloatingPixelData& data, bool alpha)
{
    if (alpha) {
        if (!data.enabledFramePlanes().contains(fctAlpha))
            data.addAlpha();
    } else if (data.enabledFramePlanes().contains(fctAlpha)) {
        data.removeAlpha();
    }
}

void TPasteToFloatingSelectionOperation::mapToProject(TFloatingPixelData& data, int32_t projectFrameCount) const
{
    // Relies on FProjectStartFrame, which place sets before the first call, so the pasted frames
    // begin at the frame that was active at that time.
    data.setFirstProjectFrameIndex(FProjectStartFrame);
    data.setProjectFrameCount(projectFrameCount);
}

bool TPasteToFloatingSelectionOperation::preparePlacedData()
{
    // What redo makes of the data to paste, made here on a thread of its own
    // (a copy fitted to the project's layers), read from the project first.
    const int32_t frameCount = FProject.getFrameCount();
    mapToProject(*FDataToPaste->pixelData(), frameCount);
    // What the layers require is worked out here, once the frames are mapped, so that the work
    // below can use this result without touching the layer stack.
    const TFloatingPixelData::THarmony harmony = FDataToPaste->pixelData()->harmonyWith(*FProject.layerStack());
    const bool alpha = FProject.isAlphaEnabled();
    const int32_t activeFrame = FProject.getActiveFrameIndex();
    auto placed = std::make_unique<TFloatingPixelDefinition>(nullptr);
    bool made = false;
    if (!RunWhileAnswering([&](TWorkProgress& progress) {
            const TWorkSpan span(progress);
            made = placed->assign(*FDataToPaste);
            if (!made)
                return;
            span.tell(1, 2);
            TFloatingPixelData& data = *placed->pixelData();
            if (!alpha && data.enabledFramePlanes().contains(fctAlpha))
                data.removeAlpha();
            mapToProject(data, frameCount);
            data.setActiveProjectFrameIndex(activeFrame);
            // Copying counts as the first half of the work and fitting as the second, hence the
            // part from 50 to 100.
            data.harmonize(harmony, span.part(50, 100));
            // A copy whose fitting was stopped halfway is not kept as placed data.
            made = !span.stopped();
        }))
        return false;
    // Without the memory for a second copy, redo makes it.
    if (made)
        FPlacedData = std::move(placed);
    return true;
}

// Takes the prepared data if there is any and otherwise copies and fits the clipboard data itself.
// It then makes the result the project's floating selection and shows it in the overlay.
bool TPasteToFloatingSelectionOperation::redo()
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject);
    if (definition == nullptr)
        return true;
    // There is one floating selection per project, so one that is still active is fixed into the
    // frames before the pasted data replaces it.
    if (definition->isActive())
        TFloatingSelectionUtils::fixate(FProject, true, FProject.isPixelSelectionEnabled());
    // The backup of the earlier selection is taken once, on the first run that finds one enabled,
    // and has to come before the reset below. Later redos keep using it.
    if (FProject.isPixelSelectionEnabled() && !FPixelSelectionRemoveOperation) {
        FPixelSelectionRemoveOperation = std::make_unique<TPixelSelectionOperation>(getOperationHistory(), QString());
        FPixelSelectionRemoveOperation->storeFullBackup();
    }
    FProject.pixelSelection()->reset();
    definition->release();
    if (FPlacedData) {
        // The data is handed over, not copied, so the emptied holder is dropped. The next undo
        // fills it again.
        definition->takeOver(*FPlacedData);
        FPlacedData.reset();
        if (FPlacedDataKeptByUndo) {
            // The frames the pasted ones lie over are the project's of now.
            TFloatingPixelData& data = *definition->pixelData();
            mapToProject(data, FProject.getFrameCount());
            data.setActiveProjectFrameIndex(FProject.getActiveFrameIndex());
            FPlacedDataKeptByUndo = false;
        }
    } else {
        // This copies and does not hand over, because FDataToPaste is needed again: its offset is
        // read below, and a later redo may have to copy once more.
        if (!definition->assign(*FDataToPaste)) {
            TFloatingSelectionUtils::notify(nkError, QStringLiteral("STRING_CONST.0016"), FileErrorCloseTime);
            return true;
        }
        // These steps do the same as the work in preparePlacedData, but on the data already in the
        // project's definition. A change to one of the two places has to be made in the other as
        // well.
        TFloatingPixelData& data = *definition->pixelData();
        if (!FProject.isAlphaEnabled() && data.enabledFramePlanes().contains(fctAlpha))
            data.removeAlpha();
        mapToProject(data, FProject.getFrameCount());
        data.setActiveProjectFrameIndex(FProject.getActiveFrameIndex());
        data.harmonize(*FProject.layerStack());
    }
    definition->setCreatedByPaste(true);
    TFloatingSelectionUtils::applySelectionToProject(FProject, true);
    if (TFloatingPixelsOverlay* overlay = SelectionOverlay(FProject)) {
        overlay->setUp(definition->pixelDataRef());
        // The position comes from the step's own data, where place put it. It has to be set at
        // each redo, because undo tears the overlay down and so resets its offset.
        overlay->setPlainModeOffset(FDataToPaste->offset());
    }
    SendFloatingSelectionStateChanged(FProject);
    return true;
}

bool TPasteToFloatingSelectionOperation::undo()
{
    if (TFloatingPixelsOverlay* overlay = SelectionOverlay(FProject))
        overlay->tearDown();
    // What the paste placed is kept for redo, so that redo copies and fits
    // nothing: the project is as the paste found it once more.
    if (TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject); definition != nullptr
                                                                                       && definition->isActive()) {
        FPlacedData = std::make_unique<TFloatingPixelDefinition>(nullptr);
        FPlacedData->takeOver(*definition);
        FPlacedDataKeptByUndo = true;
    }
    // The selection that came with the paste is switched off first. The backup taken by redo then
    // restores the one from before, if there was one.
    FProject.enablePixelSelection(false);
    if (FPixelSelectionRemoveOperation)
        FPixelSelectionRemoveOperation->undo();
    return true;
}

void TPasteToFloatingSelectionOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    // Undo does not announce the changed state itself, so the event is sent here for both
    // directions.
    ProcessEvent(queue, std::make_unique<TProjectEvent>(TProjectEventElementsSet{peFloatingSelectionStateChanged},
                                                        &FProject));
    ProcessEvent(queue, std::make_unique<TUiUpdateEvent>(
                            TUiUpdateElementsSet{ueActiveFramePixelDisplay, uePixelSelectionChanged}));
}
