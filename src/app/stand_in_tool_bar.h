#pragma once

// TStandInToolBar: one tool bar standing in for the tool palette and the tool
// options until they exist: tool, paint mode, foreground and background
// index, brush size. It presents TStandInToolOptions and dispatches to it.
// Made, it defines the global brush as a one-pixel square.

#include <QToolBar>

class QComboBox;
class QSpinBox;

class TStandInToolBar : public QToolBar
{
public:
    explicit TStandInToolBar(QWidget* parent = nullptr);

    // Shows the current choices again (after a tool switch made elsewhere).
    void refresh();

private:
    QComboBox* FTools = nullptr;
    QComboBox* FPaintModes = nullptr;
    QSpinBox* FForeground = nullptr;
    QSpinBox* FBackground = nullptr;
    QSpinBox* FBrushSize = nullptr;
    bool FRefreshing = false;
};
