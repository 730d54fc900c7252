/*
 * Paints the mission list's cells in two stages: the base delegate's default drawing first, then
 * an overlay from the static QuestGridDrawCell, with the painter's state saved before the overlay
 * and restored after it. The overlay depends on the column. The kind and finished columns get a
 * picture, the size and date columns get a right-aligned formatted text, and other columns get
 * nothing. The pictures are built on the first paint and kept by the delegate. When the emphasis
 * callback is set and returns true for a row, both stages use a bold font.
 */
#include "catalogue/ui/questgriddelegate.h"

#include "catalogue/listformat.h"
#include "catalogue/missioncolumns.h"

#include <QPainter>

namespace {

void drawPicture(QPainter &painter, const QRect &rect, const QPixmap &pm)
{
    // deviceIndependentSize divides by the pixmap's device pixel ratio, so a 32-pixel pixmap at
    // ratio 2 takes 16 logical pixels. In a cell 40 wide at x 0, a 16-wide picture starts at 12.
    const QSize size = pm.deviceIndependentSize().toSize();
    const int left = rect.x() + (rect.width() - size.width()) / 2;
    painter.drawPixmap(QRect(QPoint(left, rect.y() + 2), size), pm);
}

void drawRightAligned(QPainter &painter, const QRect &rect, const QString &text)
{
    const QFontMetrics fm(painter.font());
    const int right = rect.x() + rect.width();
    // The text ends 2 pixels inside the cell's right edge. Example: a cell at x 100 that is 80
    // wide, with text 30 wide, gives left = 180 - 2 - 30 = 148.
    const int left = right - 2 - fm.horizontalAdvance(text);
    // drawText at a point places the baseline there, so adding the ascent puts the text's top 2
    // pixels below the cell's top.
    painter.drawText(QPoint(left, rect.y() + 2 + fm.ascent()), text);
}

} // namespace

QuestGridDelegate::QuestGridDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QuestGridDelegate::~QuestGridDelegate() = default;

const QuestGridPictures &QuestGridDelegate::pictures() const
{
    // The member is mutable so this const getter can build the pictures on first use from the
    // const paint.
    if (!m_pictures)
        m_pictures = std::make_unique<QuestGridPictures>();
    return *m_pictures;
}

void QuestGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // The whole row is the selection; no frame around a single cell.
    opt.state &= ~QStyle::State_HasFocus;
    // An unset callback means no row is bold. The callback receives the model row of the cell
    // being painted.
    if (RowEmphasised && RowEmphasised(index.row()))
        opt.font.setBold(true);
    QStyledItemDelegate::paint(painter, opt, index);
    painter->save();
    // drawRightAligned measures with the painter's font, so the painter must carry the bold font
    // for emphasised rows or the text would be placed as if it were narrower.
    painter->setFont(opt.font);
    QuestGridDrawCell(*painter, index.column(), index.data(Qt::DisplayRole).toString(), opt.rect,
                      opt.state.testFlag(QStyle::State_Selected), opt.palette, pictures(), opt.locale);
    painter->restore();
}

void QuestGridDelegate::QuestGridDrawCell(QPainter &painter, int column, const QString &text, const QRect &rect,
                                          bool selected, const QPalette &palette, const QuestGridPictures &pictures,
                                          const QLocale &locale)
{
    // The overlay covers the default text with a filled background. Unselected rows get plain
    // white, not the palette's base colour.
    const QColor brush = selected ? palette.color(QPalette::Active, QPalette::Highlight) : QColor(Qt::white);
    const QColor pen = selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                : palette.color(QPalette::Active, QPalette::Text);
    painter.setPen(pen);

    switch (column) {
    case MissionColumn::Kind:
        // The kind cell is always filled. If its text starts with neither '1' nor '2', the cell is
        // left blank.
        painter.fillRect(rect, brush);
        // Only the first character is tested, so "12" also shows the Thief 1 picture.
        if (text.startsWith(u'1'))
            drawPicture(painter, rect, pictures.picture(QuestGridPictures::Thief1));
        else if (text.startsWith(u'2'))
            drawPicture(painter, rect, pictures.picture(QuestGridPictures::Thief2));
        break;
    case MissionColumn::Size:
        // If the formatter yields no value, nothing is filled and the cell keeps its default
        // drawing.
        if (const auto mb = ListFormat::FormatMegabytes(text, locale)) {
            painter.fillRect(rect, brush);
            drawRightAligned(painter, rect, *mb);
        }
        break;
    case MissionColumn::Finished:
        // Any non-empty text, even "0", shows the tick.
        if (!text.isEmpty()) {
            painter.fillRect(rect, brush);
            drawPicture(painter, rect, pictures.picture(QuestGridPictures::GreenTick));
        }
        break;
    case MissionColumn::Date:
        if (const auto day = ListFormat::FormatDayNumber(text, locale)) {
            painter.fillRect(rect, brush);
            drawRightAligned(painter, rect, *day);
        }
        break;
    default:
        break; // title, name and directory: the default text stands
    }
}
