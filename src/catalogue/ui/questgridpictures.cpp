/*
 * Builds the list's three 16 by 16 pictures once, in the constructor, and stores them by the
 * Picture enum's value. For each picture, load tries an SVG resource and then a PNG. A loaded
 * image is scaled when needed and has its pure-white pixels cleared. A missing or unreadable image
 * is replaced by one drawn in fallback. picture() only returns a stored pixmap, and fromResource
 * reports which of the two paths filled it.
 */
#include "catalogue/ui/questgridpictures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

QuestGridPictures::QuestGridPictures()
{
    // The order must match the enum values 0, 1, 2, because index i is cast to Picture for the
    // fallback.
    const QString names[3] = {Thief1Resource, Thief2Resource, GreenTickResource};
    for (int i = 0; i < 3; ++i) {
        const QImage img = load(names[i]);
        if (!img.isNull()) {
            // KeepAspectRatio leaves non-square images smaller than 16 by 16: a 32 by 16 image
            // becomes 16 by 8.
            m_pictures[i] = whiteTransparent(img.width() == 16 && img.height() == 16
                                                 ? img
                                                 : img.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_fromResource[i] = true;
        } else {
            // Fallback pictures skip whiteTransparent because they are already drawn on a
            // transparent ground.
            m_pictures[i] = fallback(Picture(i));
        }
    }
}

QImage QuestGridPictures::load(const QString &name)
{
    const QString svgName = name + QStringLiteral(".svg");
    QSvgRenderer svg;
    // The SVG is rendered into the whole 16 by 16 square, whatever its own aspect ratio.
    if (QFile::exists(svgName) && svg.load(svgName) && svg.isValid()) {
        QImage img(16, 16, QImage::Format_ARGB32);
        // A new QImage's pixels are uninitialised, so the image is cleared to transparent before
        // rendering.
        img.fill(Qt::transparent);
        QPainter p(&img);
        svg.render(&p, QRectF(0, 0, 16, 16));
        return img;
    }
    const QString pngName = name + QStringLiteral(".png");
    // A PNG that exists but fails to decode also gives a null image, and the constructor then
    // falls back.
    return QFile::exists(pngName) ? QImage(pngName) : QImage();
}

const QPixmap &QuestGridPictures::picture(Picture p) const
{
    return m_pictures[p];
}

QPixmap QuestGridPictures::whiteTransparent(const QImage &image)
{
    // After conversion each pixel is exactly one QRgb, so a scan line can be addressed as an array
    // of them.
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        // The mask compares only red, green and blue, so 0xFFFFFFFF and 0x80FFFFFF both become
        // fully transparent 0. Off-white such as 0xFFFEFFFF stays.
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == 0x00FFFFFF)
                line[x] = 0;
    }
    return QPixmap::fromImage(img);
}

QPixmap QuestGridPictures::fallback(Picture p)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (p == GreenTick) {
        // A 2.6-pixel stroke with round caps and joins.
        QPen pen(QColor(0x10, 0x90, 0x20), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath tick;
        tick.moveTo(3, 8.5);
        tick.lineTo(6.5, 12);
        tick.lineTo(13, 4);
        painter.drawPath(tick);
    } else {
        // A round emblem with the game's number: bronze for Thief 1, steel blue for Thief 2.
        const QColor fill = p == Thief1 ? QColor(0x8A, 0x5A, 0x20) : QColor(0x2A, 0x4A, 0x7A);
        painter.setPen(QPen(fill.darker(160), 1));
        painter.setBrush(fill);
        // The circle sits inside the 16 by 16 image with its outline stroked inside the image
        // bounds.
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont f = painter.font();
        f.setPixelSize(10);
        f.setBold(true);
        painter.setFont(f);
        painter.setPen(QColor(0xF4, 0xE8, 0xC8));
        // The digit is centred in the whole image, which puts it inside the circle.
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, p == Thief1 ? QStringLiteral("1") : QStringLiteral("2"));
    }
    // Painting is ended before the image is converted, so the conversion sees the finished
    // drawing.
    painter.end();
    return QPixmap::fromImage(img);
}
