#include "ui/mainwindow/main_form.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include "ui/controls/spin_edit_track_bar.h"
#include "ui/mainwindow/upper_control_panel.h"

void TMainForm::createUpperControls()
{
    // A tool bar row of its own across the top: the windows placed over the
    // work space stay below it.
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("upperControlsBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->toggleViewAction()->setVisible(false);
    FUpperPanel = new TUpperControlPanel(bar);
    bar->addWidget(FUpperPanel);
    addToolBar(Qt::TopToolBarArea, bar);
    // The Mode menu checks its item once the commands are connected.
    QTimer::singleShot(0, this, [this] { FUpperPanel->updatePaintModeLabel(); });

    FUpperPanel->onSetSecondColorAsBrushTransparent = [this] {
        if (QAction* item = menuAction(QStringLiteral("miCurrentBackgroundColorAsBrushTransparentColor"));
            item != nullptr && item->isEnabled())
            item->trigger();
    };
    FUpperPanel->onEditGradients = [this] {
        if (FDialogs.editGradients)
            FDialogs.editGradients();
    };
    QObject::connect(FUpperPanel->paintModeScaleBox(), &QSpinBox::valueChanged, this,
                     [this](int value) { spinEditPaintModeScaleChange(value); });
    QObject::connect(FUpperPanel->mixPaintWhenAlphaBox(), &QCheckBox::clicked, this,
                     [this](bool checked) { checkBoxMixPaintWhenAlphaClick(checked); });
    setUpperPanelControls(FUpperPanel);
    AttachTrackBarDecorator(FUpperPanel->opacityBox());
    AttachTrackBarDecorator(FUpperPanel->brushSizeBox());
    // The scale box sits low in the panel: its slider opens beside it.
    if (TSpinEditTrackBarDecorator* scale = AttachTrackBarDecorator(FUpperPanel->paintModeScaleBox()))
        scale->setPosition(tpRight);
    FUpperPanel->onBrushHandleChanged = [this] { updateBrushHandleMenu(); };
    // The checked item of the Mode menu names the paint mode in force.
    FUpperPanel->paintModeCaption = [this] {
        if (QMenu* modes = menu(QStringLiteral("miMode")))
            for (QAction* item : modes->actions())
                if (item->isCheckable() && item->isChecked())
                    return item->text();
        return QString();
    };
}
