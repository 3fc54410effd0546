/*
 * Shows one tip at a time from a list of texts and lets the user step through them. The
 * constructor fills the list and builds the controls; showing the dialog then picks a random
 * position and the next button moves on from there. Both go through showTip, which keeps the
 * stored position and the label in step. Finishing the dialog writes the check box to the global
 * preferences, the same flag showOnStartup reads before it builds a dialog at all.
 */
#include "ui/dialogs/dlg_startup_tips.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "platform/known_folders.h"

TDlgStartupTips::TDlgStartupTips(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgStartupTips"));
    setWindowTitle(QStringLiteral("Useful Tips"));
    // CustomizeWindowHint drops the default title bar buttons and leaves the title alone, so the
    // user leaves through CloseBtn or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Tip 32 is left out on purpose; the others are shown in their order.
    for (int32_t number = 1; number <= 51; ++number)
        if (number != 32)
            FTips << GetText(QStringLiteral("STRING_CONST.tips.tip%1").arg(number));

    auto* layout = new QVBoxLayout(this);
    Header = new QLabel(QStringLiteral("Did you know..."), this);
    Header->setObjectName(QStringLiteral("Header"));
    QFont headerFont = Header->font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.4);
    Header->setFont(headerFont);
    layout->addWidget(Header);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette tipColours = panel->palette();
    // The tooltip colours go into the Window and WindowText roles because the frame fills itself
    // with Window and the labels inside inherit WindowText.
    tipColours.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
    tipColours.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
    panel->setPalette(tipColours);
    auto* panelLayout = new QHBoxLayout(panel);
    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    // A missing file gives a null pixmap, which leaves the label empty and the dialog usable.
    Image1->setPixmap(QPixmap(QDir(SystemProgramFolder()).filePath(QString::fromLatin1(PictureFile))));
    Image1->setAlignment(Qt::AlignTop);
    panelLayout->addWidget(Image1);
    LabelText = new QLabel(panel);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setWordWrap(true);
    LabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelText->setMinimumSize(320, 96);
    panelLayout->addWidget(LabelText, 1);
    layout->addWidget(panel, 1);

    auto* row = new QHBoxLayout();
    CheckBoxShowAtStart = new QCheckBox(QStringLiteral("&Show on next Start"), this);
    CheckBoxShowAtStart->setObjectName(QStringLiteral("CheckBoxShowAtStart"));
    CheckBoxShowAtStart->setChecked(true);
    row->addWidget(CheckBoxShowAtStart);
    row->addStretch(1);
    BtnNextTip = new QPushButton(QStringLiteral("Next >"), this);
    BtnNextTip->setObjectName(QStringLiteral("BtnNextTip"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setDefault(true);
    row->addWidget(BtnNextTip);
    row->addWidget(CloseBtn);
    layout->addLayout(row);
    // LabelText is still empty here, so its minimum of 320 by 96 decides the room a tip gets.
    setFixedSize(sizeHint());

    CloseBtn->setFocus();
    connect(BtnNextTip, &QPushButton::clicked, this, [this] { BtnNextTipClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    FormCreate();
}

bool TDlgStartupTips::showOnStartup(QWidget* parent)
{
    if (!Preferences.showStartupTips)
        return false;
    TDlgStartupTips dialog(parent);
    dialog.exec();
    return true;
}

void TDlgStartupTips::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and must not swap the tip being read. The bound is exclusive: 51 numbers without tip 32 make
    // 50 entries, so the result is 0 to 49.
    if (!event->spontaneous())
        showTip(static_cast<int32_t>(QRandomGenerator::global()->bounded(static_cast<int>(FTips.size()))));
    TBaseDialog::showEvent(event);
}

void TDlgStartupTips::showTip(int32_t index)
{
    FTipIdx = index;
    // value() gives an empty string for a position outside the list, where operator[] would
    // assert.
    LabelText->setText(FTips.value(index));
}

void TDlgStartupTips::BtnNextTipClick()
{
    // Wraps at the end: with 50 tips, position 49 gives 50 < 50, which is false, so the first tip
    // follows.
    showTip(FTipIdx + 1 < FTips.size() ? FTipIdx + 1 : 0);
}

// Escape ends here as well, because QDialog::reject calls done, so the check box is saved however
// the user closes the dialog.
void TDlgStartupTips::done(int result)
{
    TBaseDialog::done(result);
    Preferences.showStartupTips = CheckBoxShowAtStart->isChecked();
}
