/*
 * Builds the tabbed settings page and the dialog around it, and moves values between settings
 * objects and controls. Page and dialog each own a TProjectSettings: on show the dialog copies its
 * own into the page's and initialize fills the controls; on OK finalize reads the controls back
 * into the page's object, which is then copied to the dialog's. Cancel skips both steps, so the
 * dialog's object keeps its old values. Save as Default also runs finalize, but stores a record
 * drawn from the page's object and leaves the dialog's alone.
 */
#include "ui/dialogs/project_settings_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

#include "core/message_dialog_types.h"
#include "core/preference_records.h"
#include "core/preferences.h"
#include "model/project/project_settings.h"
#include "ui/common/form_translation.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// The values new projects start with; the pixel size is none of them.
TProjectDefaults DefaultsOf(const TProjectSettings& settings)
{
    // Copied field by field, so a setting that is to reach new projects needs a line here as well
    // as in initialize and finalize.
    TProjectDefaults defaults;
    defaults.useFps = settings.useFps();
    defaults.saveImageWithLeastColors = settings.saveImageWithLeastColors();
    defaults.saveTrueColorWithPalette = settings.saveTrueColorWithPalette();
    defaults.channels = settings.channels();
    defaults.cursorHotSpotX = settings.cursorHotSpotX();
    defaults.cursorHotSpotY = settings.cursorHotSpotY();
    defaults.loopGif = settings.loopGif();
    defaults.gifLoopCount = settings.gifLoopCount();
    defaults.optimizeGifColors = settings.optimizeGifColors();
    defaults.expandDelayForAVI = settings.expandDelayForAVI();
    defaults.storeThumbnail = settings.storeThumbnail();
    // A count of 0 stands for backups switched off, as finalize writes it; no separate flag is
    // copied.
    defaults.autoBackupFiles = settings.autoBackupFiles();
    defaults.autoBackupTime = settings.autoBackupTime();
    defaults.tileWindowZoomFactor = settings.tileWindowZoomFactor();
    return defaults;
}

} // namespace

// --- The page --------------------------------------------------------------------------------

TFrameProjectSettings::TFrameProjectSettings(QWidget* parent)
    : QWidget(parent), FProjectSettings(std::make_unique<TProjectSettings>(nullptr))
{
    setObjectName(QStringLiteral("FrameProjectSettings"));
    MarkAsTranslationFrame(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    layout->addWidget(pageControl);

    auto* general = new QWidget(pageControl);
    general->setObjectName(QStringLiteral("tabGeneral"));
    auto* generalLayout = new QGridLayout(general);
    int row = 0;
    CheckBoxUseFps = NamedCheckBox(general, "CheckBoxUseFps", QStringLiteral("Display Delay as FPS (Frames per Second)"));
    // Full-width controls span five columns because the backup line below is made of five cells.
    generalLayout->addWidget(CheckBoxUseFps, row++, 0, 1, 5);
    CheckboxSaveImageWithLeastColors = NamedCheckBox(general, "CheckboxSaveImageWithLeastColors",
                                                QStringLiteral("Save BMP, PNG, ICO, GIF with minimal Color Depth"));
    generalLayout->addWidget(CheckboxSaveImageWithLeastColors, row++, 0, 1, 5);
    CheckBoxExpandDelayForAVI = NamedCheckBox(general, "CheckBoxExpandDelayForAVI",
                                         QStringLiteral("Expand Delay to Frames when saving AVI-Files"));
    generalLayout->addWidget(CheckBoxExpandDelayForAVI, row++, 0, 1, 5);
    CheckBoxSaveTrueColorWithPalette = NamedCheckBox(general, "CheckBoxSaveTrueColorWithPalette",
                                                QStringLiteral("Save separate Palette File with True Color Files"));
    generalLayout->addWidget(CheckBoxSaveTrueColorWithPalette, row++, 0, 1, 5);
    CheckBoxAutoBackupFiles = NamedCheckBox(general, "CheckBoxAutoBackupFiles", QStringLiteral("Auto backup Files:"));
    // The spin starts at 1, so 0 cannot be entered here; switching backups off is left to the
    // check box.
    SpinEditAutoBackupFiles = NamedSpinEdit(general, "SpinEditAutoBackupFiles", 1, 5, 1);
    SpinEditAutoBackupTime = NamedSpinEdit(general, "SpinEditAutoBackupTime", 0, 999, 1);
    generalLayout->addWidget(CheckBoxAutoBackupFiles, row, 0);
    generalLayout->addWidget(SpinEditAutoBackupFiles, row, 1);
    generalLayout->addWidget(new QLabel(QStringLiteral("every"), general), row, 2);
    generalLayout->addWidget(SpinEditAutoBackupTime, row, 3);
    // Only the last cell of the backup line advances the row, which keeps all five widgets side by
    // side.
    generalLayout->addWidget(new QLabel(QStringLiteral("min"), general), row++, 4);
    // Alt+T toggles it from the keyboard.
    checkBoxStoreThumbnailPreview =
        NamedCheckBox(general, "checkBoxStoreThumbnailPreview", QStringLiteral("Store &Thumbnail"));
    generalLayout->addWidget(checkBoxStoreThumbnailPreview, row++, 0, 1, 5);
    // The pixel size line has a panel of its own so that initialize can hide labels and spins with
    // one call.
    panelPixelSize = new QWidget(general);
    panelPixelSize->setObjectName(QStringLiteral("panelPixelSize"));
    auto* pixelLayout = new QHBoxLayout(panelPixelSize);
    pixelLayout->setContentsMargins(0, 0, 0, 0);
    spinEditPixelWidth = NamedSpinEdit(panelPixelSize, "spinEditPixelWidth", 1, 20, 1);
    spinEditPixelWidth->setToolTip(QStringLiteral("Display Width of Pixels"));
    spinEditPixelHeight = NamedSpinEdit(panelPixelSize, "spinEditPixelHeight", 1, 20, 1);
    spinEditPixelHeight->setToolTip(QStringLiteral("Display Height of Pixels"));
    pixelLayout->addWidget(new QLabel(QStringLiteral("Pixel Size"), panelPixelSize));
    pixelLayout->addWidget(spinEditPixelWidth);
    pixelLayout->addWidget(new QLabel(QStringLiteral("x"), panelPixelSize));
    pixelLayout->addWidget(spinEditPixelHeight);
    pixelLayout->addStretch(1);
    generalLayout->addWidget(panelPixelSize, row++, 0, 1, 5);
    // By now row is the first unused one; giving it the stretch keeps the controls together at the
    // top when the page grows.
    generalLayout->setRowStretch(row, 1);
    pageControl->addTab(general, QStringLiteral("General"));

    auto* cursor = new QWidget(pageControl);
    cursor->setObjectName(QStringLiteral("tabCursor"));
    auto* cursorLayout = new QGridLayout(cursor);
    cursorLayout->addWidget(new QLabel(QStringLiteral("Cursor Hot Spot Coordinates:"), cursor), 0, 0, 1, 4);
    // The spin clamps to 0..31: a stored hot spot of 40 would show as 31, and finalize would then
    // write 31 back.
    CursorHotSpotXSpin = NamedSpinEdit(cursor, "CursorHotSpotXSpin", 0, 31, 0);
    CursorHotSpotYSpin = NamedSpinEdit(cursor, "CursorHotSpotYSpin", 0, 31, 0);
    cursorLayout->addWidget(new QLabel(QStringLiteral("X:"), cursor), 1, 0);
    cursorLayout->addWidget(CursorHotSpotXSpin, 1, 1);
    cursorLayout->addWidget(new QLabel(QStringLiteral("Y:"), cursor), 1, 2);
    cursorLayout->addWidget(CursorHotSpotYSpin, 1, 3);
    cursorLayout->setRowStretch(2, 1);
    pageControl->addTab(cursor, QStringLiteral("Cursor/Icon"));

    auto* gif = new QWidget(pageControl);
    gif->setObjectName(QStringLiteral("tabGif"));
    auto* gifLayout = new QGridLayout(gif);
    CheckboxLoopGif = NamedCheckBox(gif, "CheckboxLoopGif", QStringLiteral("Loop GIF-Animation:"));
    CheckboxLoopGif->setToolTip(QStringLiteral("Loop Animation?"));
    // The full int range lets every stored loop count, negative ones included, pass through
    // initialize and finalize unchanged. The 32000 is only seen until initialize sets the
    // project's count.
    GifLoopSpin = NamedSpinEdit(gif, "GifLoopSpin", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 32000);
    GifLoopSpin->setToolTip(QStringLiteral("How often shall the Animation be looped?"));
    CheckboxOptimizeGifColors = NamedCheckBox(gif, "CheckboxOptimizeGifColors", QStringLiteral("Optimize Colors"));
    CheckboxOptimizeGifColors->setToolTip(
        QStringLiteral("Optimize Colors of each single Image and use local Color Table"));
    gifLayout->addWidget(CheckboxLoopGif, 0, 0);
    gifLayout->addWidget(GifLoopSpin, 0, 1);
    gifLayout->addWidget(CheckboxOptimizeGifColors, 1, 0, 1, 2);
    gifLayout->setRowStretch(2, 1);
    pageControl->addTab(gif, QStringLiteral("GIF"));

    panelButtons = new QWidget(this);
    panelButtons->setObjectName(QStringLiteral("panelButtons"));
    auto* buttonsLayout = new QHBoxLayout(panelButtons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    Button1 = new QPushButton(QStringLiteral("Save as Default"), panelButtons);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("Stores the settings as Default for every new Project"));
    // Push buttons inside a QDialog are auto-default, so without this Enter could press this
    // button when it has the focus and overwrite the stored defaults.
    Button1->setAutoDefault(false);
    buttonsLayout->addWidget(Button1);
    buttonsLayout->addStretch(1);
    layout->addWidget(panelButtons);
    connect(Button1, &QPushButton::clicked, this, [this] { saveAsDefault(); });

    // Comes last, when all controls and their English captions are in place.
    TranslateForm(this);
}

// Defined here, where TProjectSettings is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TFrameProjectSettings::~TFrameProjectSettings() = default;

// Fills every control from the page's own settings object, so the host must have copied its values
// in and set defaultSettingsMode before the call. Edits not yet finalized are overwritten.
void TFrameProjectSettings::initialize()
{
    const TProjectSettings& s = *FProjectSettings;
    CheckBoxUseFps->setChecked(s.useFps());
    CheckboxSaveImageWithLeastColors->setChecked(s.saveImageWithLeastColors());
    CheckBoxExpandDelayForAVI->setChecked(s.expandDelayForAVI());
    CheckBoxSaveTrueColorWithPalette->setChecked(s.saveTrueColorWithPalette());
    // One number feeds two controls: a stored 3 ticks the box and shows 3, while a stored 0
    // unticks it and leaves the spin alone, at 1 on a fresh page.
    CheckBoxAutoBackupFiles->setChecked(s.autoBackupFiles() > 0);
    // Without backups the spin keeps its count for the next time they are switched on.
    if (s.autoBackupFiles() > 0)
        SpinEditAutoBackupFiles->setValue(s.autoBackupFiles());
    SpinEditAutoBackupTime->setValue(s.autoBackupTime());
    checkBoxStoreThumbnailPreview->setChecked(s.storeThumbnail());
    // Both sizes are clamped to the spins' 1..20, so a value outside that range changes once
    // finalize runs.
    spinEditPixelWidth->setValue(s.pixelSize().x);
    spinEditPixelHeight->setValue(s.pixelSize().y);
    CursorHotSpotXSpin->setValue(s.cursorHotSpotX());
    CursorHotSpotYSpin->setValue(s.cursorHotSpotY());
    CheckboxLoopGif->setChecked(s.loopGif());
    GifLoopSpin->setValue(s.gifLoopCount());
    CheckboxOptimizeGifColors->setChecked(s.optimizeGifColors());
    // Set on every call, in both directions, so a page whose mode has changed since the last call
    // shows the right panels again.
    panelButtons->setVisible(!defaultSettingsMode);
    panelPixelSize->setVisible(!defaultSettingsMode);
    // A page that is shown again starts on the General tab, whichever tab was left open.
    pageControl->setCurrentIndex(0);
}

// The counterpart of initialize: a control filled there has to be read here, or its edits are
// lost. It only writes to the page's own object; passing the values on is up to the caller.
void TFrameProjectSettings::finalize()
{
    TProjectSettings& s = *FProjectSettings;
    s.setUseFps(CheckBoxUseFps->isChecked());
    s.setSaveImageWithLeastColors(CheckboxSaveImageWithLeastColors->isChecked());
    s.setExpandDelayForAVI(CheckBoxExpandDelayForAVI->isChecked());
    s.setSaveTrueColorWithPalette(CheckBoxSaveTrueColorWithPalette->isChecked());
    // Folds the two controls back into one number: ticked with 3 gives 3, unticked gives 0
    // whatever the spin shows. The interval below is stored either way.
    s.setAutoBackupFiles(CheckBoxAutoBackupFiles->isChecked() ? SpinEditAutoBackupFiles->value() : 0);
    s.setAutoBackupTime(SpinEditAutoBackupTime->value());
    s.setStoreThumbnail(checkBoxStoreThumbnailPreview->isChecked());
    // Also written in default-settings mode, where the spins are hidden and hold what initialize
    // put there.
    s.setPixelSize(TPoint{spinEditPixelWidth->value(), spinEditPixelHeight->value()});
    s.setCursorHotSpotX(CursorHotSpotXSpin->value());
    s.setCursorHotSpotY(CursorHotSpotYSpin->value());
    // Unlike the backup count, the loop flag and the loop count are stored separately, so
    // unticking the box does not lose the count.
    s.setLoopGif(CheckboxLoopGif->isChecked());
    s.setGifLoopCount(GifLoopSpin->value());
    s.setOptimizeGifColors(CheckboxOptimizeGifColors->isChecked());
}

void TFrameProjectSettings::saveAsDefault()
{
    // Must run first, because the defaults are taken from the settings object and not from the
    // controls. The object keeps these values afterwards.
    finalize();
    // Takes effect at once: cancelling the dialog later does not take the stored defaults back.
    SaveProjectDefaults(DefaultsOf(*FProjectSettings), nullptr);
}

// --- The dialog ------------------------------------------------------------------------------

TDlgProjectSettings::TDlgProjectSettings(QWidget* parent)
    : TBaseDialog(parent), FProjectSettings(std::make_unique<TProjectSettings>(nullptr))
{
    setObjectName(QStringLiteral("DlgProjectSettings"));
    setWindowTitle(QStringLiteral("Project Settings"));
    auto* layout = new QVBoxLayout(this);
    frameProjectSettings = new TFrameProjectSettings(this);
    layout->addWidget(frameProjectSettings);
    PanelLowerButtons = new QWidget(this);
    PanelLowerButtons->setObjectName(QStringLiteral("PanelLowerButtons"));
    auto* buttons = new QHBoxLayout(PanelLowerButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("Ok"), PanelLowerButtons);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    // Enter anywhere in the dialog accepts it, unless a focused control or auto-default button
    // takes the key.
    OkBtn->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), PanelLowerButtons);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(Button2);
    layout->addWidget(PanelLowerButtons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Closes without finalize, so the edits stay in the page and the caller's values remain as
    // they were.
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Defined here for the same reason as the page's destructor: the unique_ptr needs the complete
// TProjectSettings.
TDlgProjectSettings::~TDlgProjectSettings() = default;

void TDlgProjectSettings::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Refilling the page then would throw away the edits in progress.
    if (!event->spontaneous())
        FormShow();
}

// Runs on each show the program asks for, so a dialog opened again after Cancel starts from its
// own settings and not from the abandoned edits. The caller sets the values and the mode before
// showing.
void TDlgProjectSettings::FormShow()
{
    frameProjectSettings->projectSettings().assign(*FProjectSettings, true);
    frameProjectSettings->projectRGBTable = projectRGBTable;
    frameProjectSettings->projectUsesAlphaTransparency = projectUsesAlphaTransparency;
    // Has to be set before initialize, which reads it to decide which panels to show.
    frameProjectSettings->defaultSettingsMode = defaultSettingsMode;
    frameProjectSettings->initialize();
}

void TDlgProjectSettings::OkBtnClick()
{
    // The order matters: finalize brings the page's object up to date, and copying before it would
    // hand out the values from before the edits.
    frameProjectSettings->finalize();
    FProjectSettings->assign(frameProjectSettings->projectSettings(), true);
    // Closes last, so the edited values are already in projectSettings() when the caller sees
    // mrOk.
    done(mrOk);
}
