#pragma once

// TDlgLayerSettings: edits the name, opacity and transparent colour of one
// layer. Each change shows on the layer at once; OK leaves one undo step for
// the whole edit, every other way of closing (Cancel, Escape, the close
// button) puts the layer back as it was.

#include <memory>

#include "ui/common/base_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QWidget;
class TProject;
class TProjectLayer;

class TDlgLayerSettings : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgLayerSettings(QWidget* parent = nullptr);
    ~TDlgLayerSettings() override;

    // Set by the caller before showing.
    TProjectLayer* layer = nullptr;

    // Takes the start-up copy and fills the controls (also done on show).
    void initialize();
    void done(int result) override;

    QLineEdit* editLayerName = nullptr;
    QSpinBox* SpinEditOpacity = nullptr;
    QWidget* panelTransparentColor = nullptr;
    QToolButton* ShapeTransparentColor = nullptr;
    QLabel* labelTransparentColorIndex = nullptr;
    QPushButton* BtnGuess = nullptr;
    QPushButton* BtnOpaque = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* BtnCancel = nullptr;
    QTimer* UpdateTimer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TProject* project() const;
    void showTransparentColor();
    void updateControlVisibility();
    void nameChanged();
    void opacityChanged(int value);
    void pickTransparentColor();
    void guessTransparentColor();
    void makeOpaque();
    void updateTimerTick();
    void recordChanges();
    void restoreStartupSettings();

    std::unique_ptr<TProjectLayer> FLayerCopyFromStartup;
};
