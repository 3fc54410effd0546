#pragma once

// THotkey: a field that takes a key combination instead of text. The next
// key pressed becomes its hot key, with the Shift, Ctrl and Alt held at the
// time, and the field shows it as text. Space is a key like any other, so
// Space, Ctrl+Space, Alt+Space and the like can be entered. Backspace and
// Delete alone clear the field; Tab, Shift+Tab, Escape and Enter keep their
// usual meaning in the window, and a modifier key pressed alone changes
// nothing.

#include <QLineEdit>

#include <cstdint>

class QKeyEvent;

class THotkey : public QLineEdit
{
    Q_OBJECT

public:
    explicit THotkey(QWidget* parent = nullptr);

    // Shortcut value: virtual-key code in the low byte, modifier bits in the high; 0 = none.
    uint16_t hotKey() const { return FHotKey; }
    // Shows the value without announcing a change.
    void setHotKey(uint16_t hotKey);

signals:
    // The user entered or cleared the hot key.
    void changed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Whether a key press is meant for the field rather than the window.
    bool takesKey(const QKeyEvent& event) const;

    uint16_t FHotKey = 0;
};
