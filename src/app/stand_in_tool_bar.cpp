#include "app/stand_in_tool_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include "app/stand_in_tool_options.h"

namespace {

// Some tools word their hint after the project they work on: the captions
// are read again each time the list opens.
class TToolChoice : public QComboBox
{
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        for (const auto& entry : TStandInToolOptions::tools()) {
            const int index = findData(static_cast<int>(entry.identifier));
            if (index >= 0)
                setItemText(index, entry.caption);
        }
        QComboBox::showPopup();
    }
};

QSpinBox* AddSpinBox(QToolBar* bar, const QString& label, const QString& objectName, int minimum, int maximum)
{
    bar->addWidget(new QLabel(label, bar));
    auto* box = new QSpinBox(bar);
    box->setObjectName(objectName);
    box->setRange(minimum, maximum);
    box->setKeyboardTracking(false);
    bar->addWidget(box);
    return box;
}

} // namespace

TStandInToolBar::TStandInToolBar(QWidget* parent) : QToolBar(QStringLiteral("Tools"), parent)
{
    setObjectName(QStringLiteral("standInToolBar"));

    // Alt+O reaches the tool choice from the keyboard; typing a caption picks it.
    auto* toolLabel = new QLabel(QStringLiteral("T&ool "), this);
    addWidget(toolLabel);
    FTools = new TToolChoice(this);
    FTools->setObjectName(QStringLiteral("toolChoice"));
    // The captions are whole hints: the closed box stays narrow, the list shows them in full.
    FTools->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FTools->setMinimumContentsLength(24);
    toolLabel->setBuddy(FTools);
    for (const auto& entry : TStandInToolOptions::tools())
        FTools->addItem(entry.caption, static_cast<int>(entry.identifier));
    addWidget(FTools);

    addWidget(new QLabel(QStringLiteral(" Mode "), this));
    FPaintModes = new QComboBox(this);
    FPaintModes->setObjectName(QStringLiteral("paintModeChoice"));
    for (int32_t mode = 0; mode < TPaintModeCount; ++mode)
        FPaintModes->addItem(TStandInToolOptions::paintModeCaption(static_cast<TPaintMode>(mode)), mode);
    addWidget(FPaintModes);

    FForeground = AddSpinBox(this, QStringLiteral(" Foreground "), QStringLiteral("foregroundIndex"), 0, 255);
    FBackground = AddSpinBox(this, QStringLiteral(" Background "), QStringLiteral("backgroundIndex"), 0, 255);
    FBrushSize = AddSpinBox(this, QStringLiteral(" Brush "), QStringLiteral("brushSize"), 1, 256);

    // While the tool bar stands in for the brush panels, the brush is the
    // square it shows; the program's first brush is an empty picture.
    TStandInToolOptions::setSquareBrush(1);
    refresh();

    connect(FTools, &QComboBox::activated, this, [this](int index) {
        TStandInToolOptions::selectTool(static_cast<TToolIdentifier>(FTools->itemData(index).toInt()));
        refresh();
        // The keys go back to the window and its tool (Return finishes, Escape
        // cancels) once the list has closed.
        QTimer::singleShot(0, this, [this] {
            if (FTools->hasFocus())
                FTools->clearFocus();
        });
    });
    connect(FPaintModes, &QComboBox::activated, this, [this](int index) {
        TStandInToolOptions::setPaintMode(static_cast<TPaintMode>(FPaintModes->itemData(index).toInt()));
    });
    connect(FForeground, &QSpinBox::valueChanged, this, [this](int value) {
        if (!FRefreshing)
            TStandInToolOptions::setForegroundIndex(value);
    });
    connect(FBackground, &QSpinBox::valueChanged, this, [this](int value) {
        if (!FRefreshing)
            TStandInToolOptions::setBackgroundIndex(value);
    });
    connect(FBrushSize, &QSpinBox::valueChanged, this, [this](int value) {
        if (!FRefreshing)
            TStandInToolOptions::setSquareBrush(value);
    });
}

void TStandInToolBar::refresh()
{
    FRefreshing = true;
    FTools->setCurrentIndex(FTools->findData(static_cast<int>(TStandInToolOptions::activeTool())));
    FPaintModes->setCurrentIndex(FPaintModes->findData(static_cast<int>(TStandInToolOptions::paintMode())));
    FForeground->setValue(TStandInToolOptions::foregroundIndex());
    FBackground->setValue(TStandInToolOptions::backgroundIndex());
    FBrushSize->setValue(TStandInToolOptions::brushSize());
    FRefreshing = false;
}
