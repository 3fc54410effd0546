/*
 * Paints a button's icon in one plain colour and keeps that colour in a dynamic property, so it
 * can be read back without looking at pixels.
 */
#include "ui/dialogs/color_swatch_button.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QToolButton>
#include <QVariant>

namespace {

const char* const SwatchColorProperty = "swatchColor";

} // namespace

void ShowSwatchColor(QToolButton* swatch, uint32_t rgb)
{
    // Leaves a margin, but never less than 4 by 4: an 8 by 8 button would otherwise get a 2 by 2
    // face.
    const QSize size = swatch->size() - QSize(6, 6);
    QPixmap face(size.expandedTo(QSize(4, 4)));
    face.fill(QColor::fromRgb(rgb & 0xFFFFFFu));
    swatch->setIconSize(face.size());
    swatch->setIcon(QIcon(face));
    swatch->setProperty(SwatchColorProperty, QVariant::fromValue(rgb & 0xFFFFFFu));
}

uint32_t SwatchColor(const QToolButton* swatch)
{
    return swatch->property(SwatchColorProperty).value<uint32_t>();
}
