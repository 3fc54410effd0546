/*
 * Edits the project's light table settings in place through columns of a toggle button and a
 * vertical bar, one per neighbouring frame and one for the active frame, plus colours and flags.
 * The caller sets project before showing; the first show takes a backup and loads the controls.
 * Handlers write into the settings and restart a timer, whose tick redraws through the updateViews
 * callback or, without one, through an update event. Closing with anything but OK puts the backup
 * back and redraws at once, while OK keeps what is already in the project.
 */
#include "ui/dialogs/dlg_light_table_settings.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "base/pixel_types.h"
#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "ui/common/color_dialog_util.h"
#include "ui/dialogs/color_swatch_button.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Waiting time after the last change, as each one restarts the timer: moves at 0, 100 and 250 ms
// give one redraw at about 550 ms.
constexpr int ScreenUpdateIntervalMs = 300;

// The settings keep colours as 0x00BBGGRR; the colour editor works on 0x00RRGGBB.
uint32_t SwappedColor(uint32_t color)
{
    // The swap is its own inverse, so one function serves both directions: 0x0000FF becomes
    // 0xFF0000 and back again. The mask clears the top byte.
    return SwapRedBlue(color) & 0xFFFFFFu;
}

QString IndexedName(const char* prefix, int index)
{
    return QString::fromLatin1(prefix) + QString::number(index);
}

} // namespace

TDlgLightTableSettings::TDlgLightTableSettings(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgLightTableSettings"));
    setWindowTitle(QStringLiteral("Light Table Settings"));
    auto* layout = new QVBoxLayout(this);

    // One row of columns: backward "10" .. "1", the active frame "0", forward "1" .. "10".
    auto* columns = new QHBoxLayout();
    columns->setSpacing(1);
    // Runs downwards so that the farthest frame stands at the left edge. Array index i belongs to
    // the frame i + 1 steps away: index 0 has the caption "1" and sits next to the active frame.
    for (int i = FrameColumns - 1; i >= 0; --i) {
        // The byte arrays are named variables because createColumn receives raw pointers into
        // them; they have to live until that call has turned the names into strings.
        const QByteArray buttonName = IndexedName("SpeedButtonBackward", i).toLatin1();
        const QByteArray barName = IndexedName("ScrollBarBackward", i).toLatin1();
        columns->addWidget(createColumn(QString::number(i + 1), buttonName.constData(), barName.constData(),
                                        backwardFrameSpeedButtons[i], backwardFrameScrollbars[i]));
        connect(backwardFrameScrollbars[i], &QScrollBar::valueChanged, this,
                [this, i](int position) { frameBarMoved(true, i, position); });
        connect(backwardFrameSpeedButtons[i], &QToolButton::clicked, this,
                [this, i](bool pressed) { frameButtonToggled(true, i, pressed); });
    }
    columns->addWidget(createColumn(QStringLiteral("0"), "activeFrameSpeedButton", "activeFrameScrollbar",
                                    activeFrameSpeedButton, activeFrameScrollbar));
    activeFrameSpeedButton->setChecked(true);
    for (int i = 0; i < FrameColumns; ++i) {
        const QByteArray buttonName = IndexedName("SpeedButtonForward", i).toLatin1();
        const QByteArray barName = IndexedName("ScrollBarForward", i).toLatin1();
        columns->addWidget(createColumn(QString::number(i + 1), buttonName.constData(), barName.constData(),
                                        forwardFrameSpeedButtons[i], forwardFrameScrollbars[i]));
        connect(forwardFrameScrollbars[i], &QScrollBar::valueChanged, this,
                [this, i](int position) { frameBarMoved(false, i, position); });
        connect(forwardFrameSpeedButtons[i], &QToolButton::clicked, this,
                [this, i](bool pressed) { frameButtonToggled(false, i, pressed); });
    }
    layout->addLayout(columns);

    auto* options = new QHBoxLayout();
    shapeBackwardColor = new QToolButton(this);
    shapeBackwardColor->setObjectName(QStringLiteral("shapeBackwardColor"));
    shapeBackwardColor->setFixedSize(20, 20);
    CheckBoxUseBackwardShapeColor = NamedCheckBox(this, "CheckBoxUseBackwardShapeColor", QStringLiteral("Color"),
                                                  QStringLiteral("Use colored Shapes for preceding Frames"));
    checkBoxKeyFramesOnly = NamedCheckBox(this, "checkBoxKeyFramesOnly", QStringLiteral("Key Frames"),
                                          QStringLiteral("Only display Key Frames"));
    checkBoxTintWithColor = NamedCheckBox(this, "checkBoxTintWithColor", QStringLiteral("Tint"),
                                          QStringLiteral("Tint Frame Pixels"));
    checkBoxLimit = NamedCheckBox(this, "checkBoxLimit", QStringLiteral("Limit"),
                                  QStringLiteral("Limit Light Table Frames to Playback Limit"));
    ShapeForwardColor = new QToolButton(this);
    ShapeForwardColor->setObjectName(QStringLiteral("ShapeForwardColor"));
    ShapeForwardColor->setFixedSize(20, 20);
    CheckBoxUseForwardShapeColor = NamedCheckBox(this, "CheckBoxUseForwardShapeColor", QStringLiteral("Color"),
                                                 QStringLiteral("Use colored Shapes for successive Frames"));
    options->addWidget(shapeBackwardColor);
    options->addWidget(CheckBoxUseBackwardShapeColor);
    options->addStretch();
    options->addWidget(checkBoxKeyFramesOnly);
    options->addWidget(checkBoxTintWithColor);
    options->addWidget(checkBoxLimit);
    options->addStretch();
    options->addWidget(ShapeForwardColor);
    options->addWidget(CheckBoxUseForwardShapeColor);
    layout->addLayout(options);

    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("Ok"));
    OKBtn->setDefault(true);
    BtnCancel = NamedButton(this, "BtnCancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OKBtn, BtnCancel));

    screenUpdateTimer = new QTimer(this);
    screenUpdateTimer->setObjectName(QStringLiteral("screenUpdateTimer"));
    screenUpdateTimer->setInterval(ScreenUpdateIntervalMs);
    screenUpdateTimer->setSingleShot(true);

    // A vertical bar has its minimum at the top, so the position is turned round: the top means
    // opacity 100, and position 30 means 70. Unlike in the other columns, moving this bar leaves
    // the show flag alone.
    connect(activeFrameScrollbar, &QScrollBar::valueChanged, this, [this](int position) {
        if (project != nullptr)
            project->lightTableSettings.activeFrame.opacity = 100 - position;
        settingsChanged();
    });
    connect(activeFrameSpeedButton, &QToolButton::clicked, this, [this](bool pressed) {
        if (project != nullptr)
            project->lightTableSettings.activeFrame.show = pressed;
        settingsChanged();
    });
    // Ties a check box to one bool of the settings through a pointer to member, so the boxes share
    // one handler. clicked does not fire for setChecked, so loading the settings cannot trigger
    // it.
    const auto flag = [this](QCheckBox* box, bool TLightTableSettings::* field) {
        connect(box, &QCheckBox::clicked, this, [this, field](bool checked) {
            if (project != nullptr)
                project->lightTableSettings.*field = checked;
            settingsChanged();
        });
    };
    flag(CheckBoxUseBackwardShapeColor, &TLightTableSettings::backwardLayerColorEnabled);
    flag(CheckBoxUseForwardShapeColor, &TLightTableSettings::forwardLayerColorEnabled);
    flag(checkBoxKeyFramesOnly, &TLightTableSettings::keyFramesOnly);
    flag(checkBoxTintWithColor, &TLightTableSettings::tint);
    flag(checkBoxLimit, &TLightTableSettings::limit);
    connect(shapeBackwardColor, &QToolButton::clicked, this, [this] { editColor(true); });
    connect(ShapeForwardColor, &QToolButton::clicked, this, [this] { editColor(false); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(screenUpdateTimer, &QTimer::timeout, this, [this] {
        screenUpdateTimer->stop();
        renderViews();
    });
    FormCreate();
}

// Returns the column widget and hands its button and bar back through the reference parameters, so
// the member pointers are set before the constructor connects to them. The dialog owns the column,
// and the column owns the other two.
QWidget* TDlgLightTableSettings::createColumn(const QString& caption, const char* buttonName, const char* barName,
                                              QToolButton*& button, QScrollBar*& bar)
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    button = new QToolButton(column);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setText(caption);
    button->setCheckable(true);
    button->setFixedSize(22, 22);
    bar = new QScrollBar(Qt::Vertical, column);
    bar->setObjectName(QString::fromLatin1(barName));
    // The range has to match that of the opacity, because position and opacity are converted as
    // 100 minus the other.
    bar->setRange(0, 100);
    bar->setMinimumHeight(100);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addWidget(bar, 1, Qt::AlignHCenter);
    return column;
}

void TDlgLightTableSettings::showEvent(QShowEvent* event)
{
    // Skips the load when initialize was called beforehand or the window comes back from being
    // minimised; a new backup at that point would contain the edits, and Cancel could not remove
    // them.
    if (!FHasBackup)
        initialize();
    TBaseDialog::showEvent(event);
}

void TDlgLightTableSettings::initialize()
{
    // Leaves FHasBackup false, so a later show tries again once a project is set.
    if (project == nullptr)
        return;
    FSettingsBackup = project->lightTableSettings;
    FHasBackup = true;
    showSettings();
}

// Reloads the controls from the settings. The column and colour handlers call it after a change so
// that dependent controls follow, such as the button of a column whose bar was moved.
void TDlgLightTableSettings::showSettings()
{
    if (project == nullptr)
        return;
    const TLightTableSettings& settings = project->lightTableSettings;
    const auto showEntry = [](QScrollBar* bar, QToolButton* button, const TLightTableLayerSettingsEntry& entry) {
        // Without the blockers setValue could call frameBarMoved, which sets show to true; merely
        // loading a column that is off would then switch it on.
        const QSignalBlocker blockBar(bar);
        const QSignalBlocker blockButton(button);
        bar->setValue(100 - entry.opacity);
        button->setChecked(entry.show);
    };
    for (size_t i = 0; i < FrameColumns; ++i) {
        showEntry(backwardFrameScrollbars[i], backwardFrameSpeedButtons[i], settings.backwardFrames[i]);
        showEntry(forwardFrameScrollbars[i], forwardFrameSpeedButtons[i], settings.forwardFrames[i]);
    }
    showEntry(activeFrameScrollbar, activeFrameSpeedButton, settings.activeFrame);
    ShowSwatchColor(shapeBackwardColor, SwappedColor(settings.backwardLayerColor));
    ShowSwatchColor(ShapeForwardColor, SwappedColor(settings.forwardLayerColor));
    const auto check = [](QCheckBox* box, bool value) {
        const QSignalBlocker block(box);
        box->setChecked(value);
    };
    check(CheckBoxUseBackwardShapeColor, settings.backwardLayerColorEnabled);
    check(CheckBoxUseForwardShapeColor, settings.forwardLayerColorEnabled);
    check(checkBoxKeyFramesOnly, settings.keyFramesOnly);
    check(checkBoxTintWithColor, settings.tint);
    check(checkBoxLimit, settings.limit);
}

void TDlgLightTableSettings::frameBarMoved(bool backward, int index, int position)
{
    if (project == nullptr)
        return;
    TLightTableLayerSettingsEntry& entry = backward ? project->lightTableSettings.backwardFrames[index]
                                                    : project->lightTableSettings.forwardFrames[index];
    // Dragging the bar of a column that is off switches it on.
    entry.opacity = 100 - position;
    entry.show = true;
    // Brings the button in line with the show flag just set. The bar keeps its place, since 100 -
    // (100 - position) is the position again.
    showSettings();
    settingsChanged();
}

void TDlgLightTableSettings::frameButtonToggled(bool backward, int index, bool pressed)
{
    if (project == nullptr)
        return;
    TLightTableLayerSettingsEntry& entry = backward ? project->lightTableSettings.backwardFrames[index]
                                                    : project->lightTableSettings.forwardFrames[index];
    // The opacity is left as it was, so switching a column off and on again brings back the former
    // value.
    entry.show = pressed;
    showSettings();
    settingsChanged();
}

void TDlgLightTableSettings::editColor(bool backward)
{
    if (project == nullptr)
        return;
    TLightTableSettings& settings = project->lightTableSettings;
    uint32_t& color = backward ? settings.backwardLayerColor : settings.forwardLayerColor;
    // The picker works on a converted copy, so cancelling it leaves the stored colour and its
    // enabled flag as they were.
    uint32_t rgb = SwappedColor(color);
    // The tint colours share their remembered picks with the other time-line colours.
    if (!TColorDialogUtil::selectColor(rgb, QStringLiteral("colorEdit.picks.keyFrames")))
        return;
    // A confirmed pick is swapped back to the stored byte order and also switches the use of that
    // colour on.
    color = SwappedColor(rgb);
    (backward ? settings.backwardLayerColorEnabled : settings.forwardLayerColorEnabled) = true;
    showSettings();
    settingsChanged();
}

void TDlgLightTableSettings::settingsChanged()
{
    screenUpdateTimer->start();
}

void TDlgLightTableSettings::renderViews()
{
    // When the callback is set no event is sent, so the callback alone is responsible for the
    // redraw.
    if (updateViews) {
        updateViews();
        return;
    }
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay}));
}

void TDlgLightTableSettings::done(int result)
{
    // A tick still pending must not fire after the dialog has closed.
    screenUpdateTimer->stop();
    // FHasBackup keeps an FSettingsBackup that was never filled from overwriting the project, for
    // example when the dialog ends without having been shown.
    if (result != QDialog::Accepted && project != nullptr && FHasBackup) {
        project->lightTableSettings = FSettingsBackup;
        renderViews();
    }
    // Cleared on both ways out, so the next show takes a backup of the settings as they are then.
    FHasBackup = false;
    TBaseDialog::done(result);
}
