/*
 * Puts a choice between two ways of handling colours to the user and turns the checked radio
 * button into selectedOption. The constructor connects both buttons to paths that end in done,
 * where the placement is saved; showing the window loads it again. The option is stored before the
 * dialog closes, so it is ready when the caller gets mrOk.
 */
#include "ui/dialogs/dlg_ask_layer_flattening_options.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/message_dialog_types.h"
#include "ui/dialogs/sheet_dialog_parts.h"

TDlgAskLayerFlatteningOptions::TDlgAskLayerFlatteningOptions(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgAskLayerFlatteningOptions"));
    setWindowTitle(QStringLiteral("Layer Coloring Options"));
    auto* layout = new QVBoxLayout(this);
    auto* explanation = NamedLabel(this, "Label1",
                                   QStringLiteral("The Operation might produce Colors that are not avaiable in the "
                                                  "Color Palette. Please define how to poroceed."));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    radioUseDestinationLayerPalette = new QRadioButton(QStringLiteral("Use existing Colors (best Matches)"), this);
    radioUseDestinationLayerPalette->setObjectName(QStringLiteral("radioUseDestinationLayerPalette"));
    // The two radio buttons share a parent and so exclude each other; checking one here means
    // there is a choice from the start.
    radioUseDestinationLayerPalette->setChecked(true);
    radioUseOptimizedPalette = new QRadioButton(QStringLiteral("Generate new Palettes if required"), this);
    radioUseOptimizedPalette->setObjectName(QStringLiteral("radioUseOptimizedPalette"));
    layout->addWidget(radioUseDestinationLayerPalette);
    layout->addWidget(radioUseOptimizedPalette);
    layout->addWidget(Bevel(this));
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    OkBtn->setDefault(true);
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OkBtn, btnCancel));
    setFixedSize(sizeHint().expandedTo(QSize(320, 150)));

    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Cancel skips OkBtnClick, so selectedOption keeps its earlier value and the result code has
    // to be tested first.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgAskLayerFlatteningOptions::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    loadPosition();
}

void TDlgAskLayerFlatteningOptions::OkBtnClick()
{
    // Testing one button is enough, since the other is checked whenever this one is not.
    selectedOption =
        radioUseDestinationLayerPalette->isChecked() ? lfoUseDestinationLayerPalette : lfoUseOptimizedPalette;
    done(mrOk);
}

void TDlgAskLayerFlatteningOptions::done(int result)
{
    // The test comes before the base call because closing hides the window.
    if (isVisible())
        savePosition();
    TBaseDialog::done(result);
}

