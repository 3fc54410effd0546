#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/memory_made.h"
#include "core/file_utils.h"
#include "model/selection/clipboard_dib.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/frame_clipboard.h"
#include "model/selection/paste_to_new_layers_operation.h"
#include "support/fake_ui_services.h"
#include "support/frame_test_support.h"
#include "selection_test_support.h"

namespace {

void Put32(QByteArray& data, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<char>(value >> (8 * i));
}

// A 32-bit bottom-up bitmap whose pixel (x, y) is given by `pixel` (BGRA).
QByteArray Dib32(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& pixel)
{
    QByteArray dib(DibHeaderSize + width * height * 4, '\0');
    Put32(dib, 0, DibHeaderSize);
    Put32(dib, 4, static_cast<uint32_t>(width));
    Put32(dib, 8, static_cast<uint32_t>(height));
    Put32(dib, 12, 1u | 32u << 16);
    Put32(dib, 20, static_cast<uint32_t>(width * height * 4));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            Put32(dib, DibHeaderSize + ((height - 1 - y) * width + x) * 4, pixel(x, y));
    return dib;
}

// An 8-bit top-down bitmap with `entries` table entries; entry `marked` has reserved byte 1.
QByteArray Dib8TopDown(int32_t width, int32_t height, int32_t entries, int32_t marked)
{
    const int32_t row = (width + 3) / 4 * 4;
    QByteArray dib(DibHeaderSize + entries * 4 + row * height, '\0');
    Put32(dib, 0, DibHeaderSize);
    Put32(dib, 4, static_cast<uint32_t>(width));
    Put32(dib, 8, static_cast<uint32_t>(-height));
    Put32(dib, 12, 1u | 8u << 16);
    Put32(dib, 32, static_cast<uint32_t>(entries));
    for (int32_t i = 0; i < entries; ++i) {
        dib[DibHeaderSize + i * 4 + 2] = static_cast<char>(i * 3);
        dib[DibHeaderSize + i * 4 + 3] = static_cast<char>(i == marked ? 1 : 0);
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            dib[DibHeaderSize + entries * 4 + y * row + x] = static_cast<char>((x + y) % entries);
    return dib;
}

// A 1,600 x 1,200 picture of many colours, half of it partly transparent.
QByteArray LargeForeignPicture()
{
    return Dib32(1600, 1200, [](int32_t x, int32_t y) {
        const uint32_t alpha = y < 600 ? 0xFFu : 0x40u + static_cast<uint32_t>(x % 128);
        return alpha << 24 | static_cast<uint32_t>(x * 7 % 256) << 16 | static_cast<uint32_t>(y * 5 % 256) << 8
               | static_cast<uint32_t>((x + y) % 256);
    });
}

} // namespace

class FrameClipboardTest : public SelectionTestBase
{
protected:
    TFakeUiServices ui;
    TFrameClipboard clipboard;

    // Two layers over frames 1..3, the top one with a block per frame.
    TProject& makeTwoLayers()
    {
        TProject& project = makeProject(10, 8, 3);
        TProjectLayer* second = project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        second->setTransparentColor(0);
        second->setCaption(QStringLiteral("below"));
        for (int32_t f = 1; f <= 3; ++f) {
            frameOf(activeLayer(project), f).fill(TRectangle::fromValues(2, 2, 3, 2), static_cast<uint8_t>(f));
            frameOf(*second, f).fill(TRectangle::fromValues(3, 3, 3, 3), static_cast<uint8_t>(10 + f));
        }
        project.layerStack()->selectAll();
        selectFrames(project, {1, 2, 3});
        return project;
    }

    // The clipboard holds a large picture of many colours: another
    // program's, or its own pixels copied from a 1,600 x 1,200 project.
    void holdLargePicture(bool own)
    {
        if (!own) {
            ui.setClipboardImage(LargeForeignPicture(), QString());
            return;
        }
        TProject& large = makeProject(1600, 1200);
        frameOf(activeLayer(large), 1).fill(TRectangle::fromValues(100, 100, 1400, 1000), 7);
        large.enablePixelSelection(true);
        large.pixelSelection()->map()->fill();
        ASSERT_TRUE(clipboard.copySelectedPixels(large, false, false));
    }
};

TEST_F(FrameClipboardTest, PasteInTheSameInstanceUsesTheInternalData)
{
    TProject& project = makeTwoLayers();
    ASSERT_TRUE(clipboard.copySelectedPixels(project, false, false));
    EXPECT_EQ(ui.clipboardText, TFrameClipboard::MarkerText);
    EXPECT_FALSE(ui.clipboardImage.isEmpty());
    EXPECT_TRUE(clipboard.windowsClipboardHoldsOwnData());

    TFrameClipboard::TDetails details;
    ASSERT_TRUE(clipboard.getDetails(details));
    EXPECT_EQ(details.numberOfLayers, 2);
    EXPECT_EQ(details.frameCount, 3);
    EXPECT_TRUE(details.maskAvailable);

    TFloatingPixelDefinition pasted(nullptr);
    ASSERT_TRUE(clipboard.pasteTo(pasted));
    ASSERT_EQ(pasted.pixelData()->layers().size(), 2u);
    EXPECT_EQ(pasted.pixelData()->frameCount(), 3);
    EXPECT_EQ(pasted.pixelData()->layers()[1]->caption(), QStringLiteral("below"));
    EXPECT_EQ(pasted.projectArea(), TRectangle::fromValues(2, 2, 4, 4));

    // The paste step puts it back where it was copied from, as one floating selection.
    auto step = TPasteToFloatingSelectionOperation::execute(project, clipboard, project.getSizeAsRectangle(), false);
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(floating(project).isActive());
    EXPECT_TRUE(floating(project).createdByPaste());
    EXPECT_EQ(floating(project).offset(), (TPoint{2, 2}));
    ASSERT_TRUE(step->undo());
    EXPECT_FALSE(floating(project).isActive());
}

TEST_F(FrameClipboardTest, ForeignImageWinsOverInternalDataAndTextDoesNot)
{
    TProject& project = makeTwoLayers();
    ASSERT_TRUE(clipboard.copySelectedPixels(project, false, false));
    ui.setClipboardText(QStringLiteral("hello"));
    EXPECT_FALSE(clipboard.isEmpty());
    TFloatingPixelDefinition pasted(nullptr);
    ASSERT_TRUE(clipboard.pasteTo(pasted));
    EXPECT_EQ(pasted.pixelData()->layers().size(), 2u);

    ui.setClipboardImage(Dib32(3, 2, [](int32_t, int32_t) { return 0xFF102030u; }), QString());
    EXPECT_TRUE(clipboard.hasForeignImage());
    ASSERT_TRUE(clipboard.pasteTo(pasted));
    EXPECT_EQ(pasted.pixelData()->layers().size(), 1u);
    EXPECT_EQ(pasted.size(), (TPoint{3, 2}));
    EXPECT_FALSE(IsValidPoint(pasted.offset()));
}

TEST_F(FrameClipboardTest, ForeignAlphaDecidesPlaneAndTransparentColour)
{
    // Only fully transparent and fully opaque pixels: no alpha plane, transparent index 0.
    ui.setClipboardImage(Dib32(4, 2, [](int32_t x, int32_t) { return x < 2 ? 0x00000000u : 0xFF3060F0u; }),
                         QString());
    TFrameClipboard::TDetails details;
    ASSERT_TRUE(clipboard.getDetails(details));
    EXPECT_EQ(details.planes, TPlaneTypeSet{fctIndexedColor});
    EXPECT_EQ(details.transparentColorIndex, 0);
    TFloatingPixelDefinition pasted(nullptr);
    ASSERT_TRUE(clipboard.pasteTo(pasted));
    const TFrame& frame = *pasted.pixelData()->layers().front()->planes()->getFrame(fctIndexedColor, 1);
    EXPECT_EQ(frame.getPixel(0, 0), 0);
    EXPECT_NE(frame.getPixel(3, 1), 0);
    EXPECT_EQ(frame.getRgbTableEntry(frame.getPixel(3, 1)), (TRGBTableEntry{0x30, 0x60, 0xF0, 0}));

    // Partial alpha: an alpha plane.
    ui.setClipboardImage(Dib32(2, 1, [](int32_t x, int32_t) { return x == 0 ? 0x80FFFFFFu : 0xFF000000u; }),
                         QString());
    ASSERT_TRUE(clipboard.getDetails(details));
    EXPECT_TRUE(details.planes.contains(fctAlpha));
    EXPECT_EQ(details.transparentColorIndex, -1);
    ASSERT_TRUE(clipboard.pasteTo(pasted));
    EXPECT_EQ(pasted.pixelData()->layers().front()->planes()->getFrame(fctAlpha, 1)->getPixel(0, 0), 0x80);

    // A plain image whose fourth bytes are all 0 is opaque, not invisible.
    ui.setClipboardImage(Dib32(2, 1, [](int32_t, int32_t) { return 0x00FF0000u; }), QString());
    ASSERT_TRUE(clipboard.getDetails(details));
    EXPECT_EQ(details.transparentColorIndex, -1);
}

TEST_F(FrameClipboardTest, ForeignIndexedImageKeepsItsTableAndMarkedTransparentColour)
{
    ui.setClipboardImage(Dib8TopDown(5, 3, 8, 5), QString());
    TFrameClipboard::TDetails details;
    ASSERT_TRUE(clipboard.getDetails(details));
    EXPECT_EQ(details.transparentColorIndex, 5);
    TFloatingPixelDefinition pasted(nullptr);
    ASSERT_TRUE(clipboard.pasteTo(pasted));
    const TFrame& frame = *pasted.pixelData()->layers().front()->planes()->getFrame(fctIndexedColor, 1);
    // Top-down rows: row 0 is the first stored row.
    EXPECT_EQ(PixelsOf(frame), (std::vector<uint8_t>{0, 1, 2, 3, 4, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6}));
    EXPECT_EQ(frame.getRgbTableEntry(7).red, 21);
}

namespace {

// The window system's services in small: work handed over runs on a thread
// of its own while the calling thread looks at its progress now and then.
// Keeps the pixel stores the work thread made and the progress seen.
struct TWorkElsewhere
{
    // The bytes of pixel stores the work thread made.
    int64_t bytesMade = 0;
    int runs = 0;
    // The progress of each run as the caller saw it, and as the work left it.
    std::vector<std::vector<int32_t>> seen;

    bool operator()(const std::function<void(TWorkProgress& progress)>& work)
    {
        TWorkProgress progress;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            const int64_t startBytes = MemoryBytesMadeOnThisThread();
            work(progress);
            bytesMade += MemoryBytesMadeOnThisThread() - startBytes;
            done = true;
        });
        std::vector<int32_t>& told = seen.emplace_back();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            told.push_back(progress.percent());
        }
        worker.join();
        told.push_back(progress.percent());
        ++runs;
        return true;
    }
};

// Work handed over runs at once, counted in `runs`; the user cancels the
// run numbered `cancelledRun` (both read at each run).
std::function<bool(const std::function<void(TWorkProgress& progress)>& work)> CancelledInRun(const int& cancelledRun,
                                                                                            int& runs)
{
    return [&runs, &cancelledRun](const std::function<void(TWorkProgress& progress)>& work) {
        TWorkProgress progress;
        if (++runs == cancelledRun)
            progress.stop();
        work(progress);
        return !progress.stopped();
    };
}

} // namespace

// A paste of a large picture, another program's or the clipboard's own, does
// every step in proportion to its pixels on a thread of its own (reading the
// pixels, then fitting a copy to the project's layers): the calling thread,
// the windows' thread, makes no pixel store of the picture's size, and
// the progress the work tells rises in many steps to the end of each part.
// Undo and redo then give the pasted pixels as the paste placed them.
TEST_F(FrameClipboardTest, ALargePasteWorksElsewhereAndTellsItsProgress)
{
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "the clipboard's own pixels" : "another program's picture");
        holdLargePicture(own);
        // Its own colours: the pasted pixels are mapped onto them.
        TProject& project = makeProject(64, 48);
        TRGBTable8 colours{};
        for (int32_t i = 0; i < 256; ++i)
            colours[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2),
                                                             static_cast<uint8_t>(i * 3), 0};
        frameOf(activeLayer(project), 1).setPalette(colours, fpsOverrideBackup);
        TWorkElsewhere elsewhere;
        ui.answeringWork = std::ref(elsewhere);
        const int64_t callerStart = MemoryBytesMadeOnThisThread();
        auto step = TPasteToFloatingSelectionOperation::execute(project, clipboard, project.getSizeAsRectangle(), false);
        const int64_t callerBytes = MemoryBytesMadeOnThisThread() - callerStart;
        ui.answeringWork = nullptr;
        ASSERT_NE(step, nullptr);
        ASSERT_TRUE(floating(project).isActive());
        EXPECT_EQ(floating(project).size(), (TPoint{1600, 1200}));

        EXPECT_EQ(elsewhere.runs, 2);
        EXPECT_LT(callerBytes, 1600 * 1200) << "the calling thread made " << callerBytes << " bytes of pixels";
        EXPECT_GE(elsewhere.bytesMade, 2 * 1600 * 1200);
        for (const std::vector<int32_t>& told : elsewhere.seen) {
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
            EXPECT_EQ(told.back(), 100);
        }
        // Reading another program's picture is told in many steps.
        if (!own) {
            const std::set<int32_t> steps(elsewhere.seen.front().begin(), elsewhere.seen.front().end());
            EXPECT_GE(steps.size(), 10u);
        }

        const TFloatingPixelLayer& placed = *floating(project).pixelData()->layers().front();
        const TFrame& pasted = *placed.planes()->getFrame(fctIndexedColor, 1);
        const std::vector<uint8_t> pixels = PixelsOf(pasted);
        const TRGBTable8 table = *pasted.getRgbTablePtr();
        const QString layerId = placed.layerId();
        EXPECT_EQ(layerId, activeLayer(project).id());
        ASSERT_TRUE(step->undo());
        ASSERT_TRUE(step->redo());
        const TFloatingPixelLayer& again = *floating(project).pixelData()->layers().front();
        EXPECT_EQ(again.layerId(), layerId);
        EXPECT_TRUE(PixelsOf(*again.planes()->getFrame(fctIndexedColor, 1)) == pixels);
        EXPECT_TRUE(*again.planes()->getFrame(fctIndexedColor, 1)->getRgbTablePtr() == table);
    }
}

// The user's Cancel stops the paste wherever it is: nothing is pasted.
TEST_F(FrameClipboardTest, ACancelledPastePastesNothing)
{
    ui.setClipboardImage(LargeForeignPicture(), QString());
    TProject& project = makeProject(64, 48);
    for (const int cancelledRun : {1, 2}) {
        int runs = 0;
        ui.answeringWork = CancelledInRun(cancelledRun, runs);
        EXPECT_EQ(TPasteToFloatingSelectionOperation::execute(project, clipboard, project.getSizeAsRectangle(), false),
                  nullptr)
            << cancelledRun;
        EXPECT_EQ(runs, cancelledRun);
        EXPECT_FALSE(floating(project).isActive());
    }
    ui.answeringWork = nullptr;
}

namespace {

// A frame as bytes: size, current table and pixels.
std::string FrameState(const TFrame* frame)
{
    if (frame == nullptr)
        return "none;";
    std::string state = std::to_string(frame->width()) + "x" + std::to_string(frame->height()) + ":";
    const TRGBTable8& table = *frame->getRgbTablePtr();
    state.append(reinterpret_cast<const char*>(table.data()), sizeof(table));
    const std::vector<uint8_t> pixels = PixelsOf(*frame);
    state.append(pixels.begin(), pixels.end());
    return state + ";";
}

std::string PlanesState(const TFramePlanes* planes)
{
    if (planes == nullptr)
        return "no planes;";
    std::string state;
    for (int32_t i = 1; i <= planes->frameCount(); ++i)
        state += FrameState(planes->getFrame(fctIndexedColor, i)) + FrameState(planes->getFrame(fctAlpha, i));
    return state;
}

// Everything a paste may change of a project: its layers and their frames,
// the active layer, the floating selection and the history.
std::string ProjectState(TProject& project)
{
    const TProjectLayerStack& stack = *project.layerStack();
    std::string state = "active " + stack.activeLayer()->id().toStdString() + ";";
    for (int32_t k = 0; k < stack.count(); ++k)
        state += stack.layer(k)->id().toStdString() + ":" + PlanesState(stack.layer(k)->framePlanes());
    const TFloatingPixelDefinition* floating = TFloatingPixelDefinition::of(project);
    if (floating != nullptr && floating->isActive())
        for (const auto& layer : floating->pixelData()->layers())
            state += "floating " + layer->layerId().toStdString() + ":" + PlanesState(layer->planes());
    const TOperationHistory& history = *TOperationHistory::of(project);
    return state + "history " + std::to_string(history.getCount()) + "/" + std::to_string(history.getPosition());
}

std::string BrushState(const TBitmapBrush& brush)
{
    return "brush " + std::to_string(brush.transparentColor()) + ";" + PlanesState(&brush.framePlanes());
}

} // namespace

// The members of the paste family as their commands run them, each on a
// target of its own: Paste and Paste to new Layer(s) on a project, Paste to
// Brush on a brush, Create from Clipboard Contents making a project, and a
// macro's RECEIVEFRAME reading into a frame. `state` tells all that the
// member may change.
class PasteFamilyTest : public FrameClipboardTest
{
protected:
    struct TMember
    {
        std::string name;
        std::function<bool()> run;
        std::function<std::string()> state;
    };

    std::vector<TMember> family()
    {
        std::vector<TMember> members;
        for (const bool toNewLayers : {false, true}) {
            TProject& project = makeProject(64, 48);
            frameOf(activeLayer(project), 1).fill(TRectangle::fromValues(3, 3, 10, 10), 5);
            members.push_back({toNewLayers ? "Paste to new Layer(s)" : "Paste",
                               [this, &project, toNewLayers] {
                                   std::unique_ptr<TProcessedOperation> step;
                                   if (toNewLayers)
                                       step = TPasteToNewLayersOperation::execute(project, clipboard,
                                                                                  project.getSizeAsRectangle());
                                   else
                                       step = TPasteToFloatingSelectionOperation::execute(
                                           project, clipboard, project.getSizeAsRectangle(), false);
                                   if (step == nullptr)
                                       return false;
                                   history(project).append(std::move(step));
                                   return true;
                               },
                               [&project] { return ProjectState(project); }});
        }
        brushes.push_back(std::make_unique<TBitmapBrush>());
        TBitmapBrush& brush = *brushes.back();
        brush.framePlanes().getFrame(fctIndexedColor, 1)->setPixel(4, 4, 9);
        members.push_back({"Paste to Brush", [this, &brush] { return clipboard.pasteTo(brush); },
                           [&brush] { return BrushState(brush); }});
        members.push_back({"Create from Clipboard Contents", [this] { return createFromClipboard() != nullptr; },
                           [this] { return "projects " + std::to_string(projects.size()); }});
        frames.push_back(std::make_unique<TFrame>());
        TFrame& frame = *frames.back();
        frame.resize(8, 8);
        members.push_back({"RECEIVEFRAME",
                           [this, &frame] {
                               return clipboard.getImageDataFromWindowsClipboard(frame, nullptr, 0, 0, 0, -1);
                           },
                           [&frame] { return FrameState(&frame); }});
        return members;
    }

    // What Create from Clipboard Contents does below the windows: a project
    // made to the details of the pixels read, which then takes them.
    TProject* createFromClipboard()
    {
        TFrameClipboard::TNewProjectContent content;
        if (!clipboard.readForNewProject(content))
            return nullptr;
        const TFrameClipboard::TDetails& details = content.details;
        // Making the project is the project manager's work, not the paste's.
        const int64_t makingStart = MemoryBytesMadeOnThisThread();
        TProject& project = makeProject(details.width, details.height, details.frameCount);
        const bool alpha = details.planes.contains(fctAlpha);
        EXPECT_TRUE(!alpha || project.enableAlpha(true, 8));
        projectMakingBytes += MemoryBytesMadeOnThisThread() - makingStart;
        project.setTransparentColorIndex(alpha ? 0 : details.transparentColorIndex);
        EXPECT_TRUE(TFrameClipboard::pasteDataToNewProject(project, content));
        // The backup of the frame shown first was copied with the pixels:
        // the frame as the project took it, tables and all.
        EXPECT_TRUE(project.takeActiveFrameBackup(content.backupColor, content.backupAlpha));
        for (const TFrameContainerType plane : {fctIndexedColor, fctAlpha}) {
            if (plane == fctIndexedColor || alpha) {
                EXPECT_TRUE(FrameState(project.getPlaneBackupFrame(plane))
                            == FrameState(&frameOf(activeLayer(project), 1, plane)));
            }
        }
        return &project;
    }

    std::vector<std::unique_ptr<TBitmapBrush>> brushes;
    std::vector<std::unique_ptr<TFrame>> frames;
    int64_t projectMakingBytes = 0;
};

// Each member does the work in proportion to the pixels (reading them,
// fitting and making what it makes of them, copying what is kept of it,
// freeing what it read) on a thread of its own: the windows' thread only
// hands over the result, another program's picture and the clipboard's
// own pixels alike. The caller's part is told by the pixel stores it makes
// (a copy, a conversion or a backup of the picture makes one at least as
// large as the picture), which the machine's load does not change: less
// than one picture's pixels, where the work thread made several.
TEST_F(PasteFamilyTest, EveryMemberWorksElsewhere)
{
    constexpr int64_t PicturePixels = 1600 * 1200;
    for (const bool own : {false, true}) {
        holdLargePicture(own);
        for (TMember& member : family()) {
            if (own && member.name == "RECEIVEFRAME")
                continue;
            SCOPED_TRACE(member.name + (own ? ", the clipboard's own pixels" : ", another program's picture"));
            TWorkElsewhere elsewhere;
            ui.answeringWork = std::ref(elsewhere);
            projectMakingBytes = 0;
            const int64_t callerStart = MemoryBytesMadeOnThisThread();
            const bool pasted = member.run();
            const int64_t callerBytes = MemoryBytesMadeOnThisThread() - callerStart - projectMakingBytes;
            ui.answeringWork = nullptr;
            EXPECT_TRUE(pasted);
            EXPECT_GE(elsewhere.runs, 1);
            EXPECT_LT(callerBytes, PicturePixels) << "the calling thread made " << callerBytes << " bytes of pixels";
            EXPECT_GE(elsewhere.bytesMade, PicturePixels);
            for (const std::vector<int32_t>& told : elsewhere.seen)
                EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        }
    }
}

// The user's Cancel, in whichever of a member's runs it comes, leaves all
// that the member may change as it was.
TEST_F(PasteFamilyTest, ACancelledMemberChangesNothing)
{
    ui.setClipboardImage(LargeForeignPicture(), QString());
    std::vector<TMember> members = family();
    for (size_t m = 0; m < members.size(); ++m) {
        TMember& member = members[m];
        SCOPED_TRACE(member.name);
        int runs = 0;
        int cancelledRun = 0;
        ui.answeringWork = CancelledInRun(cancelledRun, runs);
        // How many runs the member makes, on a target of its own.
        ASSERT_TRUE(family()[m].run());
        const int allRuns = runs;
        ASSERT_GE(allRuns, 1);
        const std::string before = member.state();
        for (cancelledRun = 1; cancelledRun <= allRuns; ++cancelledRun) {
            runs = 0;
            EXPECT_FALSE(member.run()) << "cancelled in run " << cancelledRun;
            EXPECT_EQ(runs, cancelledRun) << "it went on after the Cancel";
            EXPECT_TRUE(member.state() == before) << "cancelled in run " << cancelledRun;
        }
    }
    ui.answeringWork = nullptr;
}

// What each member makes of another program's picture is what it made
// when it read the picture on its own: the brush's frame and the new
// project's frame as the frame reader places the picture, the brush in the
// picture's own colours, the project's keeping colour 0 free for its alpha.
TEST_F(PasteFamilyTest, MembersMakeWhatTheFrameReaderMakes)
{
    ui.setClipboardImage(LargeForeignPicture(), QString());
    for (const int32_t target : {-1, 0}) {
        TFrame color;
        TFrame alpha;
        ASSERT_TRUE(color.resize(1600, 1200));
        ASSERT_TRUE(alpha.resize(1600, 1200));
        alpha.setGrayPalette(8);
        ASSERT_TRUE(clipboard.getImageDataFromWindowsClipboard(color, &alpha, 0, 0, 0, target));
        if (target == -1) {
            TBitmapBrush brush;
            // Providers and previews keep pointing to the brush's planes.
            const TFramePlanes* planes = &brush.framePlanes();
            ASSERT_TRUE(clipboard.pasteTo(brush));
            EXPECT_EQ(&brush.framePlanes(), planes);
            EXPECT_TRUE(FrameState(brush.getFrame(fctIndexedColor, 1)) == FrameState(&color));
            EXPECT_TRUE(FrameState(brush.getFrame(fctAlpha, 1)) == FrameState(&alpha));
        } else {
            TProject* project = createFromClipboard();
            ASSERT_NE(project, nullptr);
            EXPECT_TRUE(FrameState(&frameOf(activeLayer(*project), 1)) == FrameState(&color));
            EXPECT_TRUE(FrameState(&frameOf(activeLayer(*project), 1, fctAlpha)) == FrameState(&alpha));
        }
    }
}

// Undo keeps what the paste placed, so that redo hands it back without
// copying or fitting the pixels again: redo makes no pixel store of the
// picture's size, and gives the same pixels, tables and layers.
TEST_F(PasteFamilyTest, ARedoOfALargePasteCopiesNothing)
{
    ui.setClipboardImage(LargeForeignPicture(), QString());
    std::vector<TMember> members = family();
    for (size_t m = 0; m < 2; ++m) {
        TMember& member = members[m];
        SCOPED_TRACE(member.name);
        TWorkElsewhere elsewhere;
        ui.answeringWork = std::ref(elsewhere);
        ASSERT_TRUE(member.run());
        const std::string pasted = member.state();
        TOperationHistory& steps = history(*projects[projects.size() - 2 + m]);
        steps.undo();
        ASSERT_TRUE(member.state() != pasted);
        const int64_t redoStart = MemoryBytesMadeOnThisThread();
        steps.redo();
        const int64_t redoBytes = MemoryBytesMadeOnThisThread() - redoStart;
        ui.answeringWork = nullptr;
        EXPECT_EQ(elsewhere.runs, 2) << "redo handed work elsewhere";
        EXPECT_LT(redoBytes, 1600 * 1200) << "redo made " << redoBytes << " bytes of pixels";
        EXPECT_GE(elsewhere.bytesMade, 2 * 1600 * 1200);
        EXPECT_TRUE(member.state() == pasted);
    }
}

TEST_F(FrameClipboardTest, DamagedBitmapsPasteNothing)
{
    const QByteArray good = Dib8TopDown(5, 3, 8, -1);
    TFloatingPixelDefinition pasted(nullptr);
    // Every truncation.
    for (int size = 0; size < good.size(); ++size) {
        ui.setClipboardImage(good.left(size), QString());
        EXPECT_FALSE(clipboard.pasteTo(pasted)) << "size " << size;
    }
    struct Case
    {
        const char* what;
        int offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"more than 256 colours", 32, 300},         {"more colours than the depth holds", 32, 9000},
        {"no width", 4, 0},                          {"two planes", 12, 2u | 8u << 16},
        {"unknown depth", 12, 1u | 7u << 16},        {"run-length compression", 16, 1},
        {"header longer than the block", 0, 4096},  {"huge width", 4, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        QByteArray damaged = good;
        Put32(damaged, c.offset, c.value);
        ui.setClipboardImage(damaged, QString());
        EXPECT_FALSE(clipboard.pasteTo(pasted)) << c.what;
        TClipboardImage image;
        EXPECT_FALSE(DecodeClipboardDib(damaged, image)) << c.what;
    }
    // Bit fields whose masks do not fit in a short block.
    QByteArray fields = Dib32(1, 1, [](int32_t, int32_t) { return 0xFFFFFFFFu; }).left(DibHeaderSize + 4);
    Put32(fields, 16, 3);
    TClipboardImage image;
    EXPECT_FALSE(DecodeClipboardDib(fields, image));
}

TEST_F(FrameClipboardTest, OwnBitmapWithFileHeaderOpensInImageMagick)
{
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (identify.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TProject& project = makeTwoLayers();
    ASSERT_TRUE(clipboard.copySelectedPixels(project, true, false));
    const QByteArray bmp = DibToBmpFile(ui.clipboardImage);
    ASSERT_EQ(bmp.size(), ui.clipboardImage.size() + 14);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("copy.bmp"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bmp);
    out.close();
    QProcess process;
    process.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h"), file});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromLatin1(process.readAllStandardOutput()).trimmed(), QStringLiteral("4 4"));
}

TEST_F(FrameClipboardTest, CutCopiesAndEmptiesTheArea)
{
    TProject& project = makeTwoLayers();
    project.layerStack()->selectNone();
    project.layerStack()->setActiveLayer(&activeLayer(project), true);
    selectFrames(project, {2});
    project.setActiveFrameIndex(2);
    ASSERT_TRUE(clipboard.copySelectedPixels(project, false, true));
    EXPECT_TRUE(frameOf(activeLayer(project), 2).isBlank(0));
    EXPECT_EQ(frameOf(activeLayer(project), 1).getPixel(2, 2), 1);
    history(project).undo();
    EXPECT_EQ(frameOf(activeLayer(project), 2).getPixel(2, 2), 2);

    TBitmapBrush brush;
    ASSERT_TRUE(clipboard.pasteTo(brush));
    EXPECT_EQ(brush.width(), 3);
    EXPECT_EQ(brush.framePlanes().getFrame(fctIndexedColor, 1)->getPixel(0, 0), 2);
}

TEST_F(FrameClipboardTest, PasteToNewLayersAddsOneLayerPerClipboardLayerAndUndoesAsOne)
{
    TProject& project = makeTwoLayers();
    ASSERT_TRUE(clipboard.copySelectedPixels(project, false, false));
    const QString initial = activeLayer(project).id();
    const int32_t layersBefore = project.layerStack()->count();

    auto step = TPasteToNewLayersOperation::execute(project, clipboard, project.getSizeAsRectangle());
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->addLayerOperations().size(), 2u);
    const QStringList added{step->addLayerOperations()[0]->addedLayerId(),
                            step->addLayerOperations()[1]->addedLayerId()};
    EXPECT_EQ(project.layerStack()->count(), layersBefore + 2);
    ASSERT_TRUE(floating(project).isActive());
    // Anonymised data lands on the new layers.
    QStringList targets = floating(project).pixelData()->getLayerIds();
    targets.sort();
    QStringList expected = added;
    expected.sort();
    EXPECT_EQ(targets, expected);

    ASSERT_TRUE(step->undo());
    EXPECT_FALSE(floating(project).isActive());
    EXPECT_EQ(project.layerStack()->count(), layersBefore);
    EXPECT_EQ(activeLayer(project).id(), initial);

    ASSERT_TRUE(step->redo());
    EXPECT_EQ(project.layerStack()->count(), layersBefore + 2);
    EXPECT_NE(project.layerStack()->getLayerById(added[0]), nullptr);
    EXPECT_NE(project.layerStack()->getLayerById(added[1]), nullptr);
    EXPECT_TRUE(floating(project).isActive());
}

// A picture that cannot be taken still counts as one, so that a paste is
// offered and can say why it takes nothing; the reason comes from the header
// alone, however large the picture says it is.
TEST_F(FrameClipboardTest, APictureThatCannotBeTakenIsRefusedWithTheReason)
{
    const QString notPasted = FileProblemText(QStringLiteral("STRING_CONST.clipboard.error.imageNotPasted"));
    const QString unreadable =
        notPasted + QStringLiteral("\r\n") + FileProblemText(QStringLiteral("STRING_CONST.clipboard.error.imageUnreadable"));
    const QString notReceived = notPasted + QStringLiteral("\r\n")
                                + FileProblemText(QStringLiteral("STRING_CONST.clipboard.error.imageNotReceived"));
    // What is too large is told with the largest a paste takes.
    const QString largest = QStringLiteral(" A Picture may have at most 268435456 Pixels and be at most 32000 Pixels "
                                           "wide and high.");
    auto tooLarge = [&](int32_t width, int32_t height) {
        return notPasted + QStringLiteral("\r\nIt is %1 x %2 Pixels, larger than the Program can take.").arg(width).arg(height)
               + largest;
    };
    auto because = [&](const char* key) {
        return notPasted + QStringLiteral("\r\n")
               + FileProblemText(QStringLiteral("STRING_CONST.clipboard.error.") + QLatin1String(key));
    };
    using TSender = TRefusedClipboardPicture::TSender;
    auto sent = [](TSender sender) { return TRefusedClipboardPicture{QSize(), false, false, false, sender}; };
    QByteArray hugeHeader = Dib32(1, 1, [](int32_t, int32_t) { return 0u; }).left(DibHeaderSize);
    Put32(hugeHeader, 4, 30000);
    Put32(hugeHeader, 8, static_cast<uint32_t>(-30000));
    const QByteArray good = Dib8TopDown(5, 3, 8, -1);
    struct Case
    {
        const char* what;
        QByteArray dib;
        std::optional<TRefusedClipboardPicture> refused;
        QString reason;
        bool cancelled = false;
    };
    const Case cases[] = {
        {"a bitmap that decodes", good, std::nullopt, QString()},
        {"a header declaring 30000 x 30000 pixels", hugeHeader, std::nullopt, tooLarge(30000, 30000)},
        {"a cut-short bitmap", good.left(good.size() - 1), std::nullopt, unreadable},
        {"a header too short to tell", good.left(20), std::nullopt, unreadable},
        {"a picture too large to convert", {}, TRefusedClipboardPicture{QSize(20000, 9000), true}, tooLarge(20000, 9000)},
        {"a picture that cannot be decoded", {}, TRefusedClipboardPicture{QSize(), false}, unreadable},
        {"a transfer that broke off", {}, TRefusedClipboardPicture{QSize(), false, true}, notReceived},
        // More bytes than the clipboard takes of a picture of its type,
        // whatever size its header may tell.
        {"a transfer beyond its type's bound", {},
         TRefusedClipboardPicture{QSize(), false, false, false, TSender::Gave, false, int64_t{320} << 20},
         notPasted + QStringLiteral("\r\nIt is larger than 320 MB, the most the Program takes from the Clipboard for "
                                    "a Picture of this Type.")},
        {"a transfer of a readable size beyond its type's bound", {},
         TRefusedClipboardPicture{QSize(10000, 10000), false, false, false, TSender::Gave, false, int64_t{320} << 20},
         because("imageBeyondByteBound").arg(320)},
        {"a header wider than any picture", {}, TRefusedClipboardPicture{QSize(32001, 2), true}, tooLarge(32001, 2)},
        // A small header followed by far more data than its picture holds.
        {"a transfer longer than its header announces", {},
         TRefusedClipboardPicture{QSize(64, 64), false, false, false, TSender::Gave, true},
         notPasted + QStringLiteral("\r\nIt is damaged: its Data does not match its Picture of 64 x 64 Pixels.")},
        {"no type this program reads", {}, sent(TSender::OffersNoReadableType), because("imageTypeNotOffered")},
        {"the sender refused", {}, sent(TSender::Refused), because("imageRefusedBySender")},
        {"the sender did not answer", {}, sent(TSender::DidNotAnswer), because("imageNotAnswered")},
        // Stopped by the user, who needs no message.
        {"a cancelled transfer", {}, TRefusedClipboardPicture{QSize(), false, true, true}, QString(), true},
    };
    for (const Case& c : cases) {
        ui.setClipboardImage(c.dib, QString());
        ui.refusedPicture = c.refused;
        EXPECT_FALSE(clipboard.isEmpty()) << c.what;
        EXPECT_EQ(clipboard.foreignImageRefusal().toStdString(), c.reason.toStdString()) << c.what;
        EXPECT_EQ(clipboard.foreignImageCancelled(), c.cancelled) << c.what;
    }
    // Each way the sender failed has words of its own, from the text table.
    const QStringList senderWords = {because("imageTypeNotOffered"), because("imageRefusedBySender"),
                                     because("imageNotAnswered"), notReceived};
    for (const QString& words : senderWords) {
        EXPECT_EQ(senderWords.count(words), 1) << words.toStdString();
        EXPECT_FALSE(words.contains(QStringLiteral("Could not get Text"))) << words.toStdString();
    }
    // The program's own data is never refused, and an empty clipboard has nothing to refuse.
    ui.setClipboardImage(hugeHeader, TFrameClipboard::MarkerText);
    EXPECT_TRUE(clipboard.foreignImageRefusal().isEmpty());
    ui.setClipboardImage(QByteArray(), QString());
    EXPECT_TRUE(clipboard.foreignImageRefusal().isEmpty());
    EXPECT_TRUE(clipboard.isEmpty());
}
