#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the mission list: the Thief 1 and Thief 2 emblems and the green tick,
// 16 by 16 pixels, white being the transparent colour. Each is taken from the
// program's resources when it is there, otherwise drawn here, so the list never shows
// an empty picture.
class QuestGridPictures
{
public:
    enum Picture { Thief1 = 0, Thief2 = 1, GreenTick = 2 };

    // Resource names without extension: ".svg" is tried first, then ".png".
    static inline const QString Thief1Resource = QStringLiteral(":/icons/thief1");
    static inline const QString Thief2Resource = QStringLiteral(":/icons/thief2");
    static inline const QString GreenTickResource = QStringLiteral(":/icons/tick_green");

    QuestGridPictures();
    const QPixmap &picture(Picture p) const;
    // True when the picture came from the resources (false: the drawn fallback).
    bool fromResource(Picture p) const { return m_fromResource[p]; }

    // A picture with its white pixels made transparent.
    static QPixmap whiteTransparent(const QImage &image);

private:
    static QImage load(const QString &name);
    static QPixmap fallback(Picture p);
    QPixmap m_pictures[3];
    bool m_fromResource[3] = {false, false, false};
};
