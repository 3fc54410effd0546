#pragma once

#include "core/message_dialog_types.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QFontMetrics;
class QLabel;
class QPushButton;
class QScrollArea;

// The text with every word wider than `width` (a long file name, which has no
// space to wrap at) broken into lines of at most that width, so that all of it
// stays readable; its line ends become "\n".
QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width);

// The message box of the program: an icon for its kind, the text, an optional
// check box below the text and one button per TMsgDlgBtn, each closing the box
// with its own TModalResult ("All" and "Yes to all" are two buttons). Help
// does not close the box: it only signals helpRequested. Escape answers as
// the Cancel button would (Cancel, else No, else OK); the window's close
// button answers Cancel. Without any button the box shows OK. The box fits its
// screen: a word too wide for it is broken into lines, a text too tall scrolls.
class TMessageDialog : public QDialog
{
    Q_OBJECT

public:
    TMessageDialog(TMsgDlgType type, const QString& title, const QString& text, TMsgDlgButtons buttons,
                   QWidget* parent = nullptr);

    // Shows the check box (hidden until then) with its caption and state.
    void setCheckBox(const QString& caption, bool checked);
    bool isChecked() const;

    // The button that stands for a TMsgDlgBtn; null when the box lacks it.
    QPushButton* button(TMsgDlgBtn button) const;

    // Shows the box modally and returns the answer (a TModalResult).
    int32_t execute();

    // The widest the text may be for the box to fit the width of its screen.
    int maximumTextWidth();

    void setVisible(bool visible) override;

signals:
    void helpRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void buttonClicked(QAbstractButton* clicked);
    int32_t escapeResult() const;
    void fitTextIntoScreen();
    void fitTextWidthIntoScreen();

    std::array<QPushButton*, mbClose + 1> FButtons{};
    QCheckBox* FCheckBox = nullptr;
    QLabel* FTextLabel = nullptr;
    QScrollArea* FTextScroll = nullptr;
};
