// The time line's key-frame and audio dialogs, the frame count, insert and
// speed dialogs, the export settings and the image-series dialogs, the
// stereo drawing settings.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QSet>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/message_dialog_types.h"
#include "core/ui_services.h"
#include "fileformats/file_accessor_manager.h"
#include "model/project/project_settings.h"
#include "model/project/stereo_draw_processor.h"
#include "model/project/time_line.h"
#include "model/render/layer_effect_stack.h"
#include "support/fake_ui_services.h"
#include "support/layer_tree_fixture.h"
#include "ui/common/color_dialog_util.h"
#include "ui/dialogs/color_swatch_button.h"
#include "ui/dialogs/dlg_stereo_draw_settings.h"
#include "ui/dialogs/frame_count_dialogs.h"
#include "ui/dialogs/frame_export_settings.h"
#include "ui/dialogs/frame_range_selection.h"
#include "ui/dialogs/image_series_dialogs.h"
#include "ui/dialogs/time_line_dialogs.h"

namespace {

// The line that names the allowed range, with its text while shown.
QString ShownRangeHint(const QWidget& dialog)
{
    // A missing label and a hidden one both give an empty string. isHidden looks at the label's
    // own state, so the answer does not depend on whether the dialog around it is on screen.
    const auto* hint = dialog.findChild<QLabel*>(QStringLiteral("labelRangeHint"));
    return hint != nullptr && !hint->isHidden() ? hint->text() : QString();
}

// Adds recorded UI services to the layer tree fixture. They are installed after the base SetUp and
// taken out before the base TearDown, so the base class runs both without them.
class FrameDialogsTest : public LayerTreeFixture
{
protected:
    void SetUp() override
    {
        LayerTreeFixture::SetUp();
        SetUiServices(&ui);
    }
    void TearDown() override
    {
        // The fake is a member of this fixture, so the global pointer has to go before the member
        // does.
        SetUiServices(nullptr);
        // Drops the editor a test may have set; it is global and would otherwise answer color
        // clicks in the next test.
        SetColorEditor({});
        LayerTreeFixture::TearDown();
    }
    // Opens the dialog as modal but returns at once, unlike exec, so the test can go on to work
    // its controls in straight order.
    template <typename T>
    static void showModal(T& dialog)
    {
        dialog.setModal(true);
        dialog.show();
    }

    TFakeUiServices ui;
};

// --- Key frame and audio -----------------------------------------------------------------------

TEST_F(FrameDialogsTest, AKeyFrameMadeForTheDialogGoesAgainUnlessConfirmed)
{
    TProject& project = makeProject(5);
    TTimeLine& timeLine = *project.timeLine();
    // Three ways to leave without OK, each with a new dialog on the same time line. A key frame
    // left over from one pass would make keyFrameIsNew false in the next.
    for (const char* how : {"cancel", "escape", "close"}) {
        TDlgEditKeyFrame dialog;
        dialog.project = &project;
        dialog.frameIndex = 3;
        showModal(dialog);
        // Showing the dialog is what creates the entry: frame 3 had none before.
        ASSERT_NE(timeLine.getEntry(3), nullptr) << how;
        EXPECT_TRUE(dialog.keyFrameIsNew);
        if (qstrcmp(how, "cancel") == 0)
            dialog.BtnCancel->click();
        else if (qstrcmp(how, "escape") == 0)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        EXPECT_EQ(timeLine.getEntry(3), nullptr) << how;
    }

    // The loop left frame 3 empty, so this dialog makes its key frame afresh and OK lets it stay.
    TDlgEditKeyFrame dialog;
    dialog.project = &project;
    dialog.frameIndex = 3;
    showModal(dialog);
    dialog.editCaption->setText(QStringLiteral("Walk"));
    dialog.checkBoxMainKeyFrame->setChecked(true);
    dialog.OKBtn->click();
    ASSERT_NE(timeLine.getEntry(3), nullptr);
    EXPECT_EQ(timeLine.getEntry(3)->title, QStringLiteral("Walk"));
    // Ticking the box makes frame 3 the main key frame of the whole time line, not just a flag on
    // the entry.
    EXPECT_EQ(timeLine.getMainKeyFrameIndex(), 3);
}

TEST_F(FrameDialogsTest, AnExistingKeyFrameMovesAtMostToTheLastFrameAndCanStopBeingMain)
{
    TProject& project = makeProject(5);
    TTimeLine& timeLine = *project.timeLine();
    TTimeLineKeyFrame* keyFrame = timeLine.getKeyFrame(2, true);
    keyFrame->color = 0x0000FF; // red, kept as 0x00BBGGRR
    timeLine.setMainKeyFrame(keyFrame);
    // The editor hook speaks RGB while the key frame stores 0x00BBGGRR, so the color is swapped on
    // the way in and again on the way out. Red is stored as 0x0000FF and shown as 0xFF0000; the
    // blue 0x0000FF returned here must be stored as 0xFF0000.
    SetColorEditor([](QWidget*, uint32_t, const QString& key) -> std::optional<uint32_t> {
        EXPECT_EQ(key, QStringLiteral("colorEdit.picks.keyFrames"));
        return 0x0000FFu; // blue as RGB
    });
    TDlgEditKeyFrame dialog;
    dialog.project = &project;
    dialog.frameIndex = 2;
    showModal(dialog);
    EXPECT_EQ(SwatchColor(dialog.shapeColor), 0xFF0000u);
    dialog.shapeColor->click();
    // The field's own maximum is raised so that it accepts 40. The limit to frame 5 must then come
    // from the dialog's OK and not from the spin box.
    dialog.spinEditFrameNumber->setMaximum(9999);
    dialog.spinEditFrameNumber->setValue(40);
    dialog.checkBoxMainKeyFrame->setChecked(false);
    dialog.BtnCancel->setFocus();
    dialog.OKBtn->click();
    // The key frame moves and is not copied: frame 2 is empty afterwards, and 40 ends at 5, the
    // last frame of the project.
    EXPECT_EQ(timeLine.getEntry(2), nullptr);
    ASSERT_NE(timeLine.getEntry(5), nullptr);
    EXPECT_EQ(timeLine.getEntry(5)->color, 0xFF0000u) << "blue as 0x00BBGGRR";
    // With the box cleared no other key frame takes over, and -1 stands for no main key frame.
    EXPECT_EQ(timeLine.getMainKeyFrameIndex(), -1);
}

TEST_F(FrameDialogsTest, AudioTrackTakesTrimmedNameAndBlanksRemoveIt)
{
    TProject& project = makeProject(5);
    // The active frame is what btnCurrentFrame puts into the start field, hence startFrame 4
    // below.
    project.setActiveFrameIndex(4);
    // A reference to the project's own settings, so the checks after OK read what was really
    // stored.
    TAudioSettings& audio = project.timeLine()->audio();
    {
        TDlgEditAudioFile dialog;
        dialog.project = &project;
        showModal(dialog);
        // The blanks on both sides must be gone in the stored path, while the path itself stays as
        // typed.
        dialog.editFileName->setText(QStringLiteral("  /tmp/a.wav "));
        dialog.btnCurrentFrame->click();
        dialog.checkBoxMute->setChecked(true);
        dialog.OKBtn->click();
        EXPECT_EQ(audio.filePath, QStringLiteral("/tmp/a.wav"));
        EXPECT_EQ(audio.startFrame, 4);
        EXPECT_TRUE(audio.mute);
    }
    TDlgEditAudioFile dialog;
    dialog.project = &project;
    showModal(dialog);
    EXPECT_EQ(dialog.editFileName->text(), QStringLiteral("/tmp/a.wav"));
    // Blanks alone trim to an empty name, and OK with an empty name takes the audio track off the
    // time line.
    dialog.editFileName->setText(QStringLiteral("   "));
    dialog.OKBtn->click();
    EXPECT_FALSE(audio.hasAudioFile());
}

// --- Frame count, insert, speed ----------------------------------------------------------------

TEST_F(FrameDialogsTest, FrameCountAndInsertOkFollowTheRoomLeft)
{
    TProject& small = makeProject(3);
    TDlgFrameCount count;
    count.project = &small;
    showModal(count);
    EXPECT_EQ(count.FrameSpin->value(), 3);
    // The values sit on both sides of each limit: 0 and 1 at the lower end, 9999 and 10000 at the
    // upper. The spin box has to accept the bad values too, since it is the OK button and the hint
    // that refuse them.
    for (const auto& [value, enabled] : {std::pair{0, false}, std::pair{1, true}, std::pair{9999, true},
                                         std::pair{10000, false}}) {
        count.FrameSpin->setValue(value);
        EXPECT_EQ(count.OKBtn->isEnabled(), enabled) << value;
        // A greyed OK comes with the range that would be taken.
        EXPECT_EQ(ShownRangeHint(count), enabled ? QString() : QStringLiteral("Allowed: 1 to 9999")) << value;
    }
    // Enter does nothing while OK is off.
    QTest::keyClick(count.FrameSpin, Qt::Key_Return);
    // Return in the field would otherwise press the default button; 10000 is still entered here,
    // so the dialog must stay open.
    EXPECT_TRUE(count.isVisible());

    // A project holds at most 9999 frames, so 9990 existing ones leave room for 9. The upper limit
    // and the hint follow from the project and are not fixed.
    TProject& big = makeProject(9990);
    TDlgInsertFrames insert;
    insert.project = &big;
    showModal(insert);
    for (const auto& [value, enabled] : {std::pair{0, false}, std::pair{9, true}, std::pair{10, false}}) {
        insert.FrameSpin->setValue(value);
        EXPECT_EQ(insert.OKBtn->isEnabled(), enabled) << value;
        EXPECT_EQ(ShownRangeHint(insert), enabled ? QString() : QStringLiteral("Allowed: 1 to 9")) << value;
    }
    insert.FrameSpin->setValue(9);
    insert.CheckBoxCopy->setChecked(true);
    insert.OKBtn->click();
    // The accepted value is the largest that fits, and the copy box comes back to the caller in
    // copyPrevious.
    EXPECT_EQ(insert.result(), mrOk);
    EXPECT_TRUE(insert.copyPrevious);
}

TEST_F(FrameDialogsTest, SpeedFieldsConvertByTruncationWithinTheirLimits)
{
    TProject& project = makeProject(4);
    TDlgAnimationSpeed dialog(&project);
    showModal(dialog);
    struct TCase
    {
        // Tells which of the two fields is edited, and with it which radio button must be on
        // afterwards.
        bool fromFps;
        int value;
        int fps;
        int ms;
    };
    // Each field is 1000 divided by the other with the fraction dropped: 1000 / 30 gives 33, 1000
    // / 7 gives 142, 1000 / 33 gives 30. For 64000 ms the division gives 0, which is raised to 1
    // fps while the delay stays as entered. One dialog serves all cases, and each case changes the
    // field it sets, because a Qt spin box sends no change signal for a value it already holds.
    for (const TCase& c : {TCase{true, 30, 30, 33}, TCase{true, 7, 7, 142}, TCase{false, 33, 30, 33},
                           TCase{false, 64000, 1, 64000}, TCase{true, 100, 100, 10}}) {
        (c.fromFps ? dialog.spinEditFps : dialog.SpinEditMs)->setValue(c.value);
        EXPECT_EQ(dialog.spinEditFps->value(), c.fps) << c.value;
        EXPECT_EQ(dialog.SpinEditMs->value(), c.ms) << c.value;
        // The radio button follows the field edited last, without being clicked.
        EXPECT_EQ(dialog.radioFps->isChecked(), c.fromFps) << c.value;
    }
}

TEST_F(FrameDialogsTest, SpeedOpensFromTheActiveDelayAndOkIsOneStepOverTheRange)
{
    TProject& project = makeProject(4);
    // Delays are indexed by frame number from 1, so frames 1 to 4 get 40, 50, 60 and 70 ms. Four
    // different values show which frame the dialog reads and which ones it writes.
    for (int32_t frame = 1; frame <= 4; ++frame)
        project.delays[static_cast<size_t>(frame)] = static_cast<uint16_t>(frame * 10 + 30);
    project.setActiveFrameIndex(1);
    project.projectSettings()->setUseFps(true);
    {
        TDlgAnimationSpeed dialog(&project);
        showModal(dialog);
        EXPECT_TRUE(dialog.radioFps->isChecked());
        // The active frame 1 has 40 ms, and 1000 / 40 is 25.
        EXPECT_EQ(dialog.spinEditFps->value(), 25) << "40 ms";
        EXPECT_EQ(dialog.SpinEditMs->value(), 40);
        dialog.reject();
    }
    // Counted after the rejected dialog, so the difference below belongs to the second one alone.
    const int32_t steps = historyOf(project).getCount();
    TDlgAnimationSpeed dialog(&project);
    showModal(dialog);
    dialog.frameRangeAndLayerSelection->FirstFrameSpin->setValue(2);
    dialog.frameRangeAndLayerSelection->LastFrameSpin->setValue(3);
    // Editing the milliseconds also switches the unit, which is why useFps is false after OK
    // although it was set to true above.
    dialog.SpinEditMs->setValue(100);
    dialog.btnOk->click();
    EXPECT_FALSE(project.projectSettings()->useFps());
    // Frames 1 and 4 lie outside the chosen range 2..3 and keep their 40 and 70 ms.
    EXPECT_EQ(project.delays[1], 40);
    EXPECT_EQ(project.delays[2], 100);
    EXPECT_EQ(project.delays[3], 100);
    EXPECT_EQ(project.delays[4], 70);
    // Both changed frames share one history step, so a single undo brings back 50 and 60 together.
    EXPECT_EQ(historyOf(project).getCount(), steps + 1);
    historyOf(project).undo();
    EXPECT_EQ(project.delays[2], 50);
    EXPECT_EQ(project.delays[3], 60);
}

// --- Export settings ---------------------------------------------------------------------------

TEST_F(FrameDialogsTest, ExportRangeIsCutAtTheFrameCountAndTheWholeAnimationIsStoredAsNone)
{
    TProject& project = makeProject(10);
    struct TCase
    {
        int first;
        int last;
        int storedFirst;
        int storedLast;
    };
    // With 10 frames, 3..20 is stored as 3..10. The full range 1..10 is stored as -1, -1, which
    // means no range. 1..5 also starts at the first frame but does not cover them all, so it is
    // stored as it is.
    for (const TCase& c : {TCase{3, 20, 3, 10}, TCase{1, 10, -1, -1}, TCase{1, 5, 1, 5}}) {
        TDlgFrameExportSettings dialog;
        dialog.project = &project;
        dialog.allowFrameRangeSelectionChange = true;
        showModal(dialog);
        dialog.exportSettings->frameRangeAndLayerSelection->FirstFrameSpin->setValue(c.first);
        dialog.exportSettings->frameRangeAndLayerSelection->LastFrameSpin->setValue(c.last);
        dialog.OKBtn->click();
        EXPECT_EQ(dialog.result(), mrOk);
        EXPECT_EQ(project.frameExportSettings.firstFrame, c.storedFirst) << c.first << ".." << c.last;
        EXPECT_EQ(project.frameExportSettings.lastFrame, c.storedLast) << c.first << ".." << c.last;
    }
    // A single frame shows itself and leaves the stored range alone.
    project.frameExportSettings.firstFrame = 2;
    // A range different from the single frame 4, so that a dialog writing 4..4 back would be
    // noticed.
    project.frameExportSettings.lastFrame = 6;
    TDlgFrameExportSettings dialog;
    dialog.project = &project;
    dialog.singleFrameIdx = 4;
    dialog.allowFrameRangeSelectionChange = true;
    showModal(dialog);
    // Both fields show the single frame, although 2..6 is stored.
    EXPECT_EQ(dialog.exportSettings->frameRangeAndLayerSelection->FirstFrameSpin->value(), 4);
    EXPECT_EQ(dialog.exportSettings->frameRangeAndLayerSelection->LastFrameSpin->value(), 4);
    dialog.OKBtn->click();
    EXPECT_EQ(project.frameExportSettings.firstFrame, 2);
    EXPECT_EQ(project.frameExportSettings.lastFrame, 6);
}

TEST_F(FrameDialogsTest, FilesPerLayerWithEffectsAreRefusedAndATransparentBackgroundIsNotFlattened)
{
    // Installed before the project is made, since the test later dereferences the effect stack of
    // its first layer.
    InstallLayerEffectStacks();
    TProject& project = makeProject(2);
    project.layerStack()->backGroundMode = lbmTransparencyPattern;
    project.frameExportSettings.flattenToBackgroundColor = true;
    project.frameExportSettings.zoomValue = 50;
    TDlgFrameExportSettings dialog;
    dialog.project = &project;
    showModal(dialog);
    // The stored setting asks for flattening, but a transparency pattern offers no color to
    // flatten to, so the box is cleared and locked.
    EXPECT_FALSE(dialog.exportSettings->CheckBoxFlattenToBackgroundColor->isChecked());
    EXPECT_FALSE(dialog.exportSettings->CheckBoxFlattenToBackgroundColor->isEnabled());
    EXPECT_EQ(dialog.exportSettings->spinEditZoomScale->value(), 50) << "a stored factor above 10 survives";
    // Entry 1 of the merging box means files per layer: OK stores flattenLayers as false for it.
    dialog.exportSettings->comboBoxLayerMerging->setCurrentIndex(1);
    dialog.exportSettings->CheckBoxIncludeEffects->setChecked(true);

    // Without effects on the layers it is accepted.
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_FALSE(project.frameExportSettings.flattenLayers);

    // The refusal needs a visible layer, an enabled stack and an enabled effect in it. The
    // assertion on hasEffectsToBeRendered proves that this state is reached before the dialog is
    // tried again.
    TProjectLayer* layer = project.layerStack()->layer(0);
    layer->setVisible(true);
    TLayerEffectStack& effects = *TLayerEffectStack::of(*layer);
    effects.setEnableEffects(true);
    effects.addEffectRenderer(TLayerEffectStack::DropShadowEffectId, &project, layer)->setEnabled(true);
    ASSERT_TRUE(project.layerStack()->hasEffectsToBeRendered());
    // The accepted dialog stored false here. It is put back to true so that the last check can
    // tell whether the refused one wrote anything.
    project.frameExportSettings.flattenLayers = true;
    TDlgFrameExportSettings refused;
    refused.project = &project;
    showModal(refused);
    refused.exportSettings->comboBoxLayerMerging->setCurrentIndex(1);
    refused.exportSettings->CheckBoxIncludeEffects->setChecked(true);
    refused.OKBtn->click();
    EXPECT_TRUE(refused.isVisible());
    // Exactly one message also shows that the first dialog was accepted silently.
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(ui.shownMessages[0].text, QStringLiteral("If you want to include Effects then you must flatten Layers!"));
    EXPECT_TRUE(project.frameExportSettings.flattenLayers) << "nothing stored";
    // Takes back the factory installed at the top, which is global and would reach the tests that
    // follow.
    SetLayerEffectStackFactory({});
}

// --- Image series ------------------------------------------------------------------------------

TEST_F(FrameDialogsTest, SeriesPrefixDropsFolderSeparatorsAndTheIndexTakesDigitsOnly)
{
    // The dialog fills its list of writers from this manager, so the manager must exist first; it
    // is freed at the end of the test.
    CreateFileAccessorManager({});
    TProject& project = makeProject(3);
    project.frameExportSettings.imageSeriesExportFileType = QStringLiteral("no such type");
    TDlgSaveAnimationAsSingleImages dialog;
    dialog.project = &project;
    showModal(dialog);
    ASSERT_FALSE(dialog.fileAccessors.empty());
    EXPECT_EQ(dialog.Filters->currentIndex(), 0) << "an unoffered stored type gives the first writer";

    // Typed key by key, the slash is dropped and the dots stay, so the prefix cannot lead into
    // another folder.
    QTest::keyClicks(dialog.editFileNamePrefix, QStringLiteral("../x"));
    EXPECT_EQ(dialog.editFileNamePrefix->text(), QStringLiteral("..x"));
    dialog.editFileNamePrefix->clear();
    // Puts in the whole text a\b/c at once, the way a paste does, to show that the separators go
    // without relying on single key presses.
    dialog.editFileNamePrefix->insert(QStringLiteral("a\\b/c"));
    EXPECT_EQ(dialog.editFileNamePrefix->text(), QStringLiteral("abc"));
    // Letters are skipped and the digits 0, 0 and 7 stay. The index is kept as text, so its
    // leading zeros survive into the settings.
    QTest::keyClicks(dialog.EditStartIndex, QStringLiteral("0a0x7"));
    EXPECT_EQ(dialog.EditStartIndex->text(), QStringLiteral("007"));

    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), mrOk);
    ASSERT_NE(dialog.imageFileAccessor, nullptr);
    EXPECT_EQ(project.frameExportSettings.imageSeriesFileNamePrefix, QStringLiteral("abc"));
    EXPECT_EQ(project.frameExportSettings.imageSeriesFileNameStartIndex, QStringLiteral("007"));
    // The unknown type stored at the start is replaced by the id of the writer actually chosen.
    EXPECT_EQ(project.frameExportSettings.imageSeriesExportFileType, dialog.imageFileAccessor->getFileTypeId());
    FreeFileAccessorManager();
}

TEST_F(FrameDialogsTest, LoadListsTheFolderByNameAndTheFilterNamesEachExtensionOnce)
{
    CreateFileAccessorManager({});
    // The filter is a list of label and pattern pairs joined by bars: part 0 is the first label,
    // part 3 the patterns of the second pair.
    const QString filter = TDlgLoadAnimationFromSingleImages::readerFilter();
    const QStringList parts = filter.split(u'|');
    ASSERT_GE(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("All Files"));
    const QStringList all = parts[3].split(u';');
    EXPECT_FALSE(all.isEmpty());
    // A set drops duplicates, so equal sizes mean that no extension is named twice, even where
    // several readers share one.
    EXPECT_EQ(all.size(), QSet<QString>(all.begin(), all.end()).size()) << parts[3].toStdString();

    QTemporaryDir folder;
    // Created out of order, so the sorted list below cannot come from the order of creation. The
    // files are empty: listing and choosing them needs only their names.
    for (const char* name : {"f02.png", "f10.png", "f01.png"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TDlgLoadAnimationFromSingleImages dialog;
    showModal(dialog);
    dialog.FilterComboBox1->setCurrentIndex(0);
    dialog.setFolder(folder.path());
    ASSERT_EQ(dialog.FileListBox1->count(), 3);
    EXPECT_EQ(dialog.FileListBox1->item(0)->text(), QStringLiteral("f01.png"));
    EXPECT_EQ(dialog.FileListBox1->item(2)->text(), QStringLiteral("f10.png"));
    // Selected from the bottom up, yet selectedFiles must answer in list order, as that order
    // becomes the order of the frames.
    dialog.FileListBox1->item(2)->setSelected(true);
    dialog.FileListBox1->item(0)->setSelected(true);
    // Negative offsets are allowed; the value reaches alignX when the dialog is accepted.
    dialog.alignXSpinEdit->setValue(-3);
    dialog.btnOpen->click();
    EXPECT_EQ(dialog.selectedFiles(), (QStringList{QStringLiteral("f01.png"), QStringLiteral("f10.png")}));
    EXPECT_EQ(dialog.alignX, -3);
    FreeFileAccessorManager();
}

// --- Stereo ------------------------------------------------------------------------------------

TEST_F(FrameDialogsTest, StereoOkTakesOffsetsAndRulerAndKeepsBothModes)
{
    TProject& project = makeProject(1);
    TStereoDrawSettings& settings = project.stereoDrawProcessor()->settings();
    // Both modes are set to 1 beforehand, so an OK that wrote 0 over them would show in the last
    // two checks.
    settings.mode = static_cast<TStereoDrawMode>(1);
    settings.displayMode = static_cast<TStereoDraw3dDisplayMode>(1);
    settings.rulerColor = 0x00FF00;
    // Green reads the same in both byte orders, so the color passed in cannot show a swap. The red
    // returned here does: 0xFF0000 as RGB must be stored as 0x0000FF.
    SetColorEditor([](QWidget*, uint32_t rgb, const QString& key) -> std::optional<uint32_t> {
        EXPECT_EQ(rgb, 0x00FF00u);
        EXPECT_EQ(key, QStringLiteral("colorEdit.picks.rulers"));
        return 0xFF0000u;
    });
    TDlgStereoDrawSettings dialog;
    dialog.project = &project;
    showModal(dialog);
    dialog.ShapeRulerColor->click();
    dialog.SpinEditTwinOffsetDelta->setValue(-40);
    dialog.OkBtn->click();
    EXPECT_EQ(settings.rulerColor, 0x0000FFu) << "red as 0x00BBGGRR";
    // The entered -40 is limited to -32.
    EXPECT_EQ(settings.offsetDelta, -32);
    EXPECT_EQ(settings.mode, static_cast<TStereoDrawMode>(1));
    EXPECT_EQ(settings.displayMode, static_cast<TStereoDraw3dDisplayMode>(1));
}

} // namespace
