/*
 * Checks the question about which palette to use when layers are flattened, first on the dialog
 * itself and then through the service that runs it modally. Confirming turns the checked radio
 * button into an option, while cancelling makes the service answer an empty optional. Settings go
 * to a temporary folder during each test.
 */
#include "ui/dialogs/dlg_ask_layer_flattening_options.h"
#include "ui/dialogs/layer_flattening_question_service.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "support/modal_dialog_answer.h"

namespace {

class LayerFlatteningOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid());
        TSettingsStore::setRootFolder(FConfig.path());
    }
    void TearDown() override { TSettingsStore::setRootFolder(QString()); }

private:
    QTemporaryDir FConfig;
};

TEST_F(LayerFlatteningOptionsTest, ExistingColoursAreTheDefaultAndEnterConfirms)
{
    TDlgAskLayerFlatteningOptions dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Layer Coloring Options"));
    // The label is found by its object name, so it has to keep the name Label1 in the dialog.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("The Operation might produce Colors that are not avaiable in the Color Palette. "
                             "Please define how to poroceed."));
    EXPECT_TRUE(dialog.radioUseDestinationLayerPalette->isChecked());
    EXPECT_FALSE(dialog.radioUseOptimizedPalette->isChecked());

    // Shown first, so that being invisible after the key press proves that Enter closed it.
    dialog.show();
    dialog.radioUseOptimizedPalette->setChecked(true);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the dialog, so the test does not depend on which widget has the focus.
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.selectedOption, lfoUseOptimizedPalette);
}

TEST_F(LayerFlatteningOptionsTest, ServiceAnswersTheChosenOptionOrNothingOnCancel)
{
    TLayerFlatteningQuestionService service;
    // Registered before the service is asked, because that call returns only after the dialog
    // closes. Each question below gets its own handler in the same way.
    WhenModalOpen<TDlgAskLayerFlatteningOptions>([](TDlgAskLayerFlatteningOptions& dialog) { dialog.OkBtn->click(); });
    // Nothing was changed before OK, so the answer is the option checked by default.
    EXPECT_EQ(service.askLayerFlatteningOption(), std::optional{lfoUseDestinationLayerPalette});

    WhenModalOpen<TDlgAskLayerFlatteningOptions>([](TDlgAskLayerFlatteningOptions& dialog) {
        dialog.radioUseOptimizedPalette->setChecked(true);
        dialog.OkBtn->click();
    });
    EXPECT_EQ(service.askLayerFlatteningOption(), std::optional{lfoUseOptimizedPalette});

    // Cancel, even after another choice, answers nothing.
    WhenModalOpen<TDlgAskLayerFlatteningOptions>([](TDlgAskLayerFlatteningOptions& dialog) {
        // Picks something other than the default, so a choice that slipped through Cancel would
        // show up in the answer.
        dialog.radioUseOptimizedPalette->setChecked(true);
        dialog.btnCancel->click();
    });
    EXPECT_EQ(service.askLayerFlatteningOption(), std::nullopt);
}

} // namespace
