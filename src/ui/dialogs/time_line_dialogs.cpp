/*
 * Two modal dialogs that edit a project's time line: one a key frame, the other the audio track.
 * Showing a dialog loads its controls from the time line and OK writes them back, so edits made in
 * between live only in the controls. The key frame dialog also has a temporary side: it may create
 * the key frame while loading, and its done override removes that one unless the result is OK. The
 * opener must set project, and for a key frame also frameIndex, before showing.
 */
#include "ui/dialogs/time_line_dialogs.h"

#include <QFrame>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/pixel_types.h"
#include "core/message_dialog_types.h"
#include "model/project/project.h"
#include "model/project/time_line.h"
#include "ui/common/color_dialog_util.h"
#include "ui/dialogs/color_swatch_button.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Upper limit of the frame fields before a project is known; the key frame dialog replaces it with
// the project's frame count on loading.
constexpr int MaxFrameNumber = 9999;

// Frame numbers start at 1 in both dialogs.
QSpinBox* FrameNumberField(QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    field->setObjectName(QStringLiteral("spinEditFrameNumber"));
    field->setRange(1, MaxFrameNumber);
    return field;
}

} // namespace

// --- Key frame ---------------------------------------------------------------------------------

TDlgEditKeyFrame::TDlgEditKeyFrame(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgEditKeyFrame"));
    setWindowTitle(QStringLiteral("Key Frame Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    editCaption = new QLineEdit(this);
    editCaption->setObjectName(QStringLiteral("editCaption"));
    editCaption->setMaxLength(100);
    shapeColor = new QToolButton(this);
    shapeColor->setObjectName(QStringLiteral("shapeColor"));
    shapeColor->setFixedSize(40, 20);
    spinEditFrameNumber = FrameNumberField(this);
    checkBoxMainKeyFrame = NamedCheckBox(this, "checkBoxMainKeyFrame", QStringLiteral("Main Key Frame"), QString());
    grid->addWidget(new QLabel(QStringLiteral("Caption:"), this), 0, 0);
    grid->addWidget(editCaption, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 1, 0);
    grid->addWidget(shapeColor, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Frame:"), this), 2, 0);
    grid->addWidget(spinEditFrameNumber, 2, 1, Qt::AlignLeft);
    grid->addWidget(checkBoxMainKeyFrame, 3, 1);
    layout->addLayout(grid);
    layout->addWidget(Bevel(this));
    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("Ok"));
    OKBtn->setDefault(true);
    BtnCancel = NamedButton(this, "BtnCancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OKBtn, BtnCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The order matters: done clears keyFrame, and OKBtnClick would then find nothing to write to.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        done(mrOk);
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(shapeColor, &QToolButton::clicked, this, [this] { shapeColorClick(); });
    FormCreate();
}

void TDlgEditKeyFrame::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // A repeated show event must not load again. The key frame made the first time would then be
    // found as an existing one, keyFrameIsNew would turn false, and Cancel would leave it behind.
    if (!FShown)
        FormShow();
}

void TDlgEditKeyFrame::FormShow()
{
    // Set here and not in showEvent, so an opener that calls FormShow itself before showing does
    // not get a second load.
    FShown = true;
    TTimeLine* timeLine = project != nullptr ? project->timeLine() : nullptr;
    if (timeLine == nullptr)
        return;
    // Must be asked before the next call, which makes the missing key frame. In the other order an
    // entry would be found each time and a new key frame would never be removed on Cancel.
    keyFrameIsNew = timeLine->getEntry(frameIndex) == nullptr;
    keyFrame = timeLine->getKeyFrame(frameIndex, true);
    if (keyFrame == nullptr)
        return;
    editCaption->setText(keyFrame->title);
    // Key frames keep their colour as 0x00BBGGRR, the swatch shows RGB.
    ShowSwatchColor(shapeColor, SwapRedBlue(keyFrame->color));
    // The maximum goes first, because the spin box cuts a value to its current range: in a project
    // of 12000 frames, position 11000 would otherwise become 9999. At least 1 keeps the range
    // valid without frames.
    spinEditFrameNumber->setMaximum(std::max(1, project->getFrameCount()));
    spinEditFrameNumber->setValue(timeLine->getKeyFramePosition(keyFrame));
    checkBoxMainKeyFrame->setChecked(keyFrame->isMain);
    editCaption->setFocus();
}

void TDlgEditKeyFrame::shapeColorClick()
{
    // The swatch holds the colour until OK; the key frame itself is not touched here. A cancelled
    // colour dialog leaves the swatch as it was.
    uint32_t rgb = SwatchColor(shapeColor);
    if (TColorDialogUtil::selectColor(rgb, QStringLiteral("colorEdit.picks.keyFrames")))
        ShowSwatchColor(shapeColor, rgb);
}

void TDlgEditKeyFrame::OKBtnClick()
{
    // True when loading found no time line or key frame; OK then just closes the dialog.
    if (keyFrame == nullptr || project == nullptr)
        return;
    TTimeLine& timeLine = *project->timeLine();
    const int32_t position = std::min(spinEditFrameNumber->value(), project->getFrameCount());
    keyFrame->title = editCaption->text();
    // The swap is its own inverse: a swatch showing red, 0xFF0000, is stored as 0x0000FF.
    keyFrame->color = SwapRedBlue(SwatchColor(shapeColor));
    if (position != timeLine.getKeyFramePosition(keyFrame))
        timeLine.moveKeyFrame(keyFrame, position);
    // The time line is called only when the box differs from the key frame's own mark. An unticked
    // box on an ordinary key frame must not pass nullptr, since that would take the mark from
    // whichever key frame has it.
    if (checkBoxMainKeyFrame->isChecked() && !keyFrame->isMain)
        timeLine.setMainKeyFrame(keyFrame);
    else if (!checkBoxMainKeyFrame->isChecked() && keyFrame->isMain)
        timeLine.setMainKeyFrame(nullptr);
}

// QDialog leads both accept and reject here, which makes this the one place that sees how the
// dialog was closed.
void TDlgEditKeyFrame::done(int result)
{
    // Cancel, Escape and the close button: a key frame made for this dialog goes again.
    if (result != mrOk && keyFrameIsNew && keyFrame != nullptr && project != nullptr)
        project->timeLine()->removeKeyFrame(keyFrame);
    // The pointer may now refer to a removed key frame. Clearing both members also makes a second
    // call harmless, as it finds nothing to remove.
    keyFrame = nullptr;
    keyFrameIsNew = false;
    TBaseDialog::done(result);
}

// --- Audio track -------------------------------------------------------------------------------

TDlgEditAudioFile::TDlgEditAudioFile(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgEditAudioFile"));
    setWindowTitle(QStringLiteral("Audio File"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    editFileName = new QLineEdit(this);
    editFileName->setObjectName(QStringLiteral("editFileName"));
    editFileName->setMinimumWidth(260);
    btnSelectFile = NamedButton(this, "btnSelectFile", QStringLiteral("Select..."));
    spinEditFrameNumber = FrameNumberField(this);
    btnCurrentFrame = NamedButton(this, "btnCurrentFrame", QStringLiteral("Current"));
    checkBoxMute = NamedCheckBox(this, "checkBoxMute", QStringLiteral("Mute"),
                                 QStringLiteral("Enable to not play back the Audio file"));
    grid->addWidget(editFileName, 0, 0, 1, 2);
    grid->addWidget(btnSelectFile, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Start Frame:"), this), 1, 0);
    grid->addWidget(spinEditFrameNumber, 1, 1);
    grid->addWidget(btnCurrentFrame, 1, 2);
    grid->addWidget(checkBoxMute, 2, 0, 1, 3);
    layout->addLayout(grid);
    layout->addWidget(Bevel(this));
    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("Ok"));
    OKBtn->setDefault(true);
    BtnCancel = NamedButton(this, "BtnCancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OKBtn, BtnCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnSelectFile, &QPushButton::clicked, this, [this] { btnSelectFileClick(); });
    connect(btnCurrentFrame, &QPushButton::clicked, this, [this] {
        // A frame beyond the field's range is cut to its limit, 9999.
        if (project != nullptr)
            spinEditFrameNumber->setValue(project->getActiveFrameIndex());
    });
    FormCreate();
}

void TDlgEditAudioFile::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Loads on each show without a guard, because loading only reads the time line and creates
    // nothing.
    FormShow();
}

void TDlgEditAudioFile::FormShow()
{
    if (project == nullptr)
        return;
    const TAudioSettings& audio = project->timeLine()->audio();
    editFileName->setText(audio.filePath);
    spinEditFrameNumber->setValue(audio.startFrame);
    checkBoxMute->setChecked(audio.mute);
}

void TDlgEditAudioFile::btnSelectFileClick()
{
    // The file dialog opens in the folder of the name now in the field, even if that name has not
    // been stored yet.
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Select Audio File"),
                                                        QFileInfo(editFileName->text()).absolutePath(),
                                                        QStringLiteral("WAV Audio File (*.wav)"));
    // An empty result means the choice was cancelled, and the typed name stays.
    if (!chosen.isEmpty())
        editFileName->setText(QFileInfo(chosen).absoluteFilePath());
}

void TDlgEditAudioFile::OKBtnClick()
{
    if (project != nullptr) {
        // A reference into the time line, so the assignments below change the project at once.
        TAudioSettings& audio = project->timeLine()->audio();
        audio.filePath = editFileName->text().trimmed();
        // The field allows up to 9999, so the start is cut to the project here: 50 in a project of
        // 24 frames becomes 24. With no frames at all it becomes 1.
        audio.startFrame = std::min(spinEditFrameNumber->value(), std::max(1, project->getFrameCount()));
        audio.mute = checkBoxMute->isChecked();
    }
    done(mrOk);
}
