/*
 * Runs the codec dialog through its service and checks that OK turns the controls into compression
 * options, while Cancel returns false and leaves the options alone. The second run starts from the
 * first one's result, so it also covers the way from options back to controls.
 */
#include "ui/dialogs/avi_codec_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "core/text_table.h"
#include "support/fake_ui_services.h"
#include "support/modal_dialog_answer.h"

namespace {

class AviCodecDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeTextResources(QString()); }
    void TearDown() override { TearDownTextResources(); }

    // Has to be called before chooseCompression, which does not return until the dialog closes;
    // the answer runs while it is open.
    void whenOpen(std::function<void(TDlgAviCodec&)> answer) { WhenModalOpen<TDlgAviCodec>(std::move(answer)); }

    TFakeUiServices ui;
};

TEST_F(AviCodecDialogTest, TheChoiceBecomesTheOptionsAndCancelKeepsThem)
{
    TAviCodecDialogService service;
    TAviCompressOptions options;
    options.dwBytesPerSecond = 77; // kept as it was
    whenOpen([](TDlgAviCodec& dialog) {
        EXPECT_EQ(dialog.ComboCoder->currentIndex(), 0);
        EXPECT_FALSE(dialog.SpinQuality->isEnabled());
        dialog.ComboCoder->setCurrentIndex(1);
        EXPECT_TRUE(dialog.SpinQuality->isEnabled());
        dialog.SpinQuality->setValue(90);
        dialog.SpinKeyFrames->setValue(5);
        dialog.OkBtn->click();
    });
    ASSERT_TRUE(service.chooseCompression(options));
    EXPECT_EQ(options.fccHandler, AviHandlerMjpeg);
    // The field shows percent and the option holds hundredths of a percent: 90 * 100 = 9000. The
    // second run divides back to 90.
    EXPECT_EQ(options.dwQuality, 9000u);
    EXPECT_EQ(options.dwKeyFrameEvery, 5u);
    EXPECT_EQ(options.dwBytesPerSecond, 77u);

    const TAviCompressOptions before = options;
    whenOpen([](TDlgAviCodec& dialog) {
        EXPECT_EQ(dialog.ComboCoder->currentIndex(), 1);
        EXPECT_EQ(dialog.SpinQuality->value(), 90);
        // Changes the coder before cancelling, so there is something that Cancel must drop.
        dialog.ComboCoder->setCurrentIndex(0);
        dialog.CancelBtn->click();
    });
    EXPECT_FALSE(service.chooseCompression(options));
    EXPECT_EQ(options, before);
}

} // namespace
