#pragma once

// "Useful Tips": one tip at a time, starting at a random one, shown at
// start-up while the preference says so; unticking "Show on next Start"
// switches that off.

#include <QStringList>

#include <cstdint>

#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TDlgStartupTips : public TBaseDialog
{
    Q_OBJECT

public:
    // The picture beside the tip, in the program folder.
    static constexpr const char* PictureFile = "tips.png";

    explicit TDlgStartupTips(QWidget* parent = nullptr);

    // Shows the dialog modally when the preference asks for it; false when it did not.
    static bool showOnStartup(QWidget* parent);

    const QStringList& tips() const { return FTips; }
    int32_t tipIdx() const { return FTipIdx; }
    // Shows the tip at that position of the list.
    void showTip(int32_t index);
    void BtnNextTipClick();

    QLabel* Header;
    QLabel* LabelText;
    QLabel* Image1;
    QCheckBox* CheckBoxShowAtStart;
    QPushButton* BtnNextTip;
    QPushButton* CloseBtn;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QStringList FTips;
    int32_t FTipIdx = 0;
};
