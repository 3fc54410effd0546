#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

#include <cstdint>
#include <vector>

class QAbstractButton;
class QAction;
class QTabWidget;

// A list of equally sized 32-bit icons, cut from a horizontal image strip.
// The strip is kept as it was read (a palette image is a quarter of its
// 32-bit size) and a cell is cut from it the first time it is asked for:
// most icons are never shown in a session.
class TIconList
{
public:
    TIconList() = default;
    explicit TIconList(QSize cellSize) : FCellSize(cellSize) {}

    // The strip cut into cells from the left; a partial cell at the end is
    // left out. An empty strip gives an empty list.
    static TIconList fromStrip(const QImage& strip, QSize cellSize);

    QSize cellSize() const { return FCellSize; }
    int32_t count() const { return static_cast<int32_t>(FIcons.size()); }
    // The icon in 32-bit ARGB; a transparent cell for an index outside the list.
    QImage icon(int32_t index) const;
    // The same premultiplied, the format a pixmap shares without a copy.
    QImage premultipliedIcon(int32_t index) const;
    void append(const QImage& icon);

private:
    QImage cut(int32_t index, QImage::Format format) const;
    QImage emptyCell(QImage::Format format) const;

    QSize FCellSize;
    QImage FStrip; // null for a list of appended icons
    // With a strip: the premultiplied cells cut so far (null: not yet);
    // without: the appended icons.
    mutable std::vector<QImage> FIcons;
};

// One icon strip at the screen's scale. In the "multi" strips a control's
// icon is a run of four cells: normal, hot (pointer over it), disabled and
// pressed; callers pass the run's first index.
class TIconHandler
{
public:
    // A scale within 0.1 of 1 copies the icons; any other resamples each
    // icon once, to the cell size times the scale (truncated). Scaled icons
    // carry the scale as their device pixel ratio, so they keep their
    // logical size and show sharp.
    TIconHandler(const TIconList& source, double scaling);

    const TIconList& imageList() const { return FImageList; }
    double scaling() const { return FScaling; }

    // The run at base as one icon: normal, hot as active, disabled, and
    // pressed as the "on" state of checkable buttons.
    QIcon runIcon(int32_t baseIndex) const;
    QPixmap pixmap(int32_t index) const;

    void assignIcon(QAbstractButton* button, int32_t baseIndex) const;
    // Menu items and tabs show a single cell.
    void assignIcon(QAction* menuItem, int32_t index) const;
    void assignIcon(QTabWidget* tabs, int32_t tabIndex, int32_t index) const;
    // The image becomes a cleared cell with the icon drawn on it.
    void assignIcon(QImage& image, int32_t index) const;

private:
    TIconList FImageList;
    double FScaling = 1;
};

// Resamples 32-bit images of one size to another with a cubic kernel;
// colours are weighted by their alpha, so the colour of clear pixels never
// bleeds into the edges. The weights are worked out once per pair of sizes.
class TCubicResampler
{
public:
    TCubicResampler(QSize sourceSize, QSize targetSize);

    // A clear image of the target size for a source of another size.
    QImage resample(const QImage& source) const;

    struct TTap
    {
        int32_t position;
        double weight;
    };

private:
    QSize FSourceSize;
    QSize FTargetSize;
    std::vector<std::vector<TTap>> FAcross;
    std::vector<std::vector<TTap>> FDown;
};
