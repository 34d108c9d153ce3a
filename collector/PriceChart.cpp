/*
 * Draws a price series as candles or as a close line, with a price scale on the right, month
 * labels beneath, optional volume bars, bands over gap sessions and coloured marks, and lets the
 * user zoom, pan and hover for a tool tip. The view is a window of m_count slots starting at
 * m_first over the series' axis; setSeries resets it, and zoom and pan keep it inside the axis.
 * Painting, slotAt and slotRect all take their geometry from layout() and the same slot width, the
 * plot width divided by m_count, so what is drawn and what is hit agree.
 */
#include "PriceChart.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The marks' colours: the same in both themes, strong enough on either.
QColor refusedColour() { return QColor(220, 40, 40); }
QColor moveColour() { return QColor(230, 140, 0); }

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// A step of 1, 2, 2.5 or 5 times a power of ten that cuts `span` into
// about `parts` parts.
double niceStep(double span, int parts)
{
    // Example: a span of 12 in 5 parts gives raw 2.4 and power 1; 1 and 2 fall short, so the step
    // is 2.5. A span of 37 gives raw 7.4, and every multiple up to 5 falls short. Parts below 1
    // count as 1; the callers pass a positive span.
    const double raw = span / std::max(parts, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
        if (m * power >= raw)
            return m * power;
    }
    // Raw lies above 5 times its power of ten here, so the next power is the step.
    return 10.0 * power;
}

QString priceText(double value, double step)
{
    // Enough decimals to show the step: 0.5 gives 1 and 0.01 gives 2. The 1e-9 keeps an exact
    // power of ten such as 0.01 from asking for a third. At most 6.
    const int decimals = step >= 1 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
    return QString::number(value, 'f', decimals);
}

} // namespace

PriceChart::PriceChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DataChart"));
    setAccessibleName(u8("チャート"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 120);
}

// Opens on the newest kOpening slots, or on all of them when there are fewer. Hover and drag are
// cleared so that no index of the old series outlives it.
void PriceChart::setSeries(std::shared_ptr<const DataView::Series> series)
{
    m_series = std::move(series);
    const int n = slotCount();
    m_count = std::min(n, kOpening);
    m_first = n - m_count;
    m_hover = -1;
    m_dragging = false;
    setAccessibleDescription(m_series ? DataView::summary(*m_series) : QString());
    update();
}

int PriceChart::slotCount() const { return m_series ? int(m_series->axis.size()) : 0; }

void PriceChart::zoom(int count, int anchor)
{
    const int n = slotCount();
    if (n == 0)
        return;
    // The count stays between kFewest (or n, if smaller) and n, and the anchor is held inside the
    // slots now shown.
    count = std::clamp(count, std::min(kFewest, n), n);
    anchor = std::clamp(anchor, m_first, m_first + std::max(m_count - 1, 0));
    // The anchor keeps its share of the width.
    const double share = m_count > 0 ? double(anchor - m_first) / m_count : 1.0;
    m_first = anchor - int(std::lround(share * count));
    m_count = count;
    m_first = std::clamp(m_first, 0, n - m_count);
    update();
}

void PriceChart::pan(int days)
{
    const int n = slotCount();
    // The upper bound is kept at zero or more because std::clamp needs its low bound not above its
    // high one.
    m_first = std::clamp(m_first + days, 0, std::max(n - m_count, 0));
    update();
}

PriceChart::Layout PriceChart::layout() const
{
    Layout l;
    const QFontMetrics fm(font());
    // The price scale is wide enough for "000000.00" plus 8 pixels; the plot takes the rest of the
    // width.
    const int axisWidth = fm.horizontalAdvance(QStringLiteral("000000.00")) + 8;
    const int dateHeight = fm.height() + 4;
    const QRect all = rect().adjusted(4, 8, -2, -2);
    l.plot = QRect(all.left(), all.top(), all.width() - axisWidth, all.height() - dateHeight);
    l.axis = QRect(l.plot.right() + 1, l.plot.top(), axisWidth, l.plot.height());
    l.dates = QRect(l.plot.left(), l.plot.bottom() + 1, l.plot.width(), dateHeight);
    const bool volumes = m_series && m_series->volumes;
    // Volumes take a fifth of the plot height. Prices start 12 pixels below the plot top, where
    // the marks' triangles (1 to 10 pixels down) are drawn, and leave 4 pixels above the volumes.
    const int volumeHeight = volumes ? l.plot.height() / 5 : 0;
    // Room above the prices for the marks' triangles.
    l.prices = QRect(l.plot.left(), l.plot.top() + 12, l.plot.width(), l.plot.height() - 16 - volumeHeight);
    if (volumes)
        l.volume = QRect(l.plot.left(), l.prices.bottom() + 4, l.plot.width(), volumeHeight - 1);
    return l;
}

int PriceChart::slotAt(const QPoint &pos) const
{
    const Layout l = layout();
    if (m_count == 0 || !l.plot.contains(pos))
        return -1;
    const double w = double(l.plot.width()) / m_count;
    // The final check drops a position that rounding puts one slot past the window at the right
    // edge.
    const int slot = m_first + int((pos.x() - l.plot.left()) / w);
    return slot >= m_first && slot < m_first + m_count ? slot : -1;
}

QRect PriceChart::slotRect(int slot) const
{
    const Layout l = layout();
    if (m_count == 0 || slot < m_first || slot >= m_first + m_count)
        return QRect();
    const double w = double(l.plot.width()) / m_count;
    // The pixels whose slotAt() is this slot, where it has any.
    const int left = l.plot.left() + int(std::ceil((slot - m_first) * w));
    const int right = l.plot.left() + int(std::ceil((slot - m_first + 1) * w));
    return QRect(left, l.plot.top(), std::max(right - left, 1), l.plot.height());
}

void PriceChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    const QColor text = pal.color(QPalette::Text);
    const QColor base = pal.color(QPalette::Base);
    p.fillRect(rect(), pal.color(QPalette::Window));
    const Layout l = layout();
    p.fillRect(l.plot, base);

    const int n = slotCount();
    if (n == 0) {
        p.setPen(text);
        QString why = u8("表示するファイルを上で選んでください");
        // Without a series the user is asked to pick a file; a readable series with no dated rows
        // says so; an unreadable one shows its summary.
        if (m_series)
            why = m_series->audit.readable ? u8("日付の読める行がありません") : DataView::summary(*m_series);
        p.drawText(l.plot, Qt::AlignCenter | Qt::TextWordWrap, why);
        return;
    }
    const DataView::Series &s = *m_series;
    const int last = m_first + m_count; // one past
    const double w = double(l.plot.width()) / m_count;
    const auto xLeft = [&](int slot) { return l.plot.left() + (slot - m_first) * w; };

    // The price range of what is shown.
    double lo = 0, hi = 0, maxVolume = 0;
    bool any = false;
    for (int i = m_first; i < last; ++i) {
        const int b = s.axis[i].bar;
        if (b < 0)
            continue;
        const DataView::Bar &bar = s.bars[b];
        // Volume is taken from every bar shown, priced or not, so the volume scale can rest on
        // bars that set no price.
        if (bar.volume)
            maxVolume = std::max(maxVolume, *bar.volume);
        if (!bar.priced)
            continue;
        // Candles take the least and greatest of all four prices, not low and high alone, so a bar
        // whose fields disagree still fits inside the range.
        const double barLo = s.candles ? std::min({bar.low, bar.open, bar.close, bar.high}) : bar.close;
        const double barHi = s.candles ? std::max({bar.low, bar.open, bar.close, bar.high}) : bar.close;
        lo = any ? std::min(lo, barLo) : barLo;
        hi = any ? std::max(hi, barHi) : barHi;
        any = true;
    }
    // With no priced bar shown, a range of 0 to 1 keeps the scale finite.
    if (!any) {
        lo = 0;
        hi = 1;
    }
    if (hi - lo <= 0) {
        // A flat range is widened by 2% of its value, or by 1 around zero: closes all at 100 give
        // 98 to 102.
        const double pad = std::abs(hi) > 0 ? std::abs(hi) * 0.02 : 1.0;
        lo -= pad;
        hi += pad;
    }
    // The step is taken from the range before the 4% padding, so the padding adds room without
    // changing the labels.
    const double step = niceStep(hi - lo, 5);
    const double pad = (hi - lo) * 0.04;
    lo -= pad;
    hi += pad;
    const auto y = [&](double price) {
        // The price lo sits on the bottom of the prices rect and hi on its top.
        return l.prices.bottom() - (price - lo) / (hi - lo) * l.prices.height();
    };

    // Missing sessions first, under everything else.
    const QColor gapColour = withAlpha(pal.color(QPalette::Highlight), 80);
    for (int i = m_first; i < last; ++i) {
        if (s.axis[i].gap)
            p.fillRect(QRectF(xLeft(i), l.plot.top(), std::max(w, 1.0), l.plot.height()), gapColour);
    }

    // The price grid and its labels on the right.
    const QFontMetrics fm(font());
    p.setPen(withAlpha(text, 40));
    // Lines start at the first multiple of the step at or above lo.
    for (double v = std::ceil(lo / step) * step; v <= hi; v += step)
        p.drawLine(QPointF(l.plot.left(), y(v)), QPointF(l.plot.right(), y(v)));
    p.setPen(pal.color(QPalette::WindowText));
    for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
        const QRectF label(l.axis.left() + 4, y(v) - fm.height() / 2.0, l.axis.width() - 4, fm.height());
        // A value within a millionth of a step of zero prints as 0, so the error built up by
        // adding the step cannot show as "-0.00".
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, priceText(std::abs(v) < step / 1e6 ? 0 : v, step));
    }

    // The date labels: a month's first session, every so many months as the
    // width allows.
    const double perMonth = 21 * w;
    const int needed = fm.horizontalAdvance(QStringLiteral("2025/01")) + 12;
    int months = 120;
    for (int m : {1, 2, 3, 6, 12, 24, 60, 120}) {
        if (m * perMonth >= needed) {
            months = m;
            break;
        }
    }
    double lastLabelRight = -1e9;
    // The walk starts at slot 1 or later because each slot is compared with the one before it.
    // With a 3-month interval, year·12 + month - 1 divisible by 3 puts labels on January, April,
    // July and October.
    for (int i = std::max(m_first, 1); i < last; ++i) {
        const QDate d = s.axis[i].date, before = s.axis[i - 1].date;
        if (d.month() == before.month() && d.year() == before.year())
            continue;
        const int index = d.year() * 12 + d.month() - 1;
        if (index % months != 0)
            continue;
        const double x = xLeft(i);
        const QString label = months >= 12 ? d.toString(QStringLiteral("yyyy")) : d.toString(QStringLiteral("yyyy/MM"));
        // A label that would start inside the last one drawn, plus 8 pixels, is skipped along with
        // its line.
        if (x < lastLabelRight)
            continue;
        p.setPen(withAlpha(text, 40));
        p.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(QPointF(x + 2, l.dates.top() + fm.ascent() + 2), label);
        lastLabelRight = x + fm.horizontalAdvance(label) + 8;
    }

    // Volumes beneath.
    if (!l.volume.isEmpty() && maxVolume > 0) {
        const QColor volumeColour = withAlpha(text, 90);
        for (int i = m_first; i < last; ++i) {
            const int b = s.axis[i].bar;
            if (b < 0 || !s.bars[b].volume || *s.bars[b].volume <= 0)
                continue;
            const double h = *s.bars[b].volume / maxVolume * l.volume.height();
            // Each bar is 70% of the slot, centred, and its height is its share of the largest
            // volume shown.
            p.fillRect(QRectF(xLeft(i) + w * 0.15, l.volume.bottom() + 1 - h, std::max(w * 0.7, 1.0), h), volumeColour);
        }
    }

    // The prices.
    p.save();
    p.setClipRect(l.plot);
    // Lines are always antialiased; candles are only when slots are narrower than 3 pixels, where
    // only wicks are drawn.
    p.setRenderHint(QPainter::Antialiasing, !s.candles || w < 3);
    if (s.candles) {
        for (int i = m_first; i < last; ++i) {
            const int b = s.axis[i].bar;
            if (b < 0 || !s.bars[b].priced)
                continue;
            const DataView::Bar &bar = s.bars[b];
            const double centre = xLeft(i) + w / 2;
            const double high = std::max({bar.high, bar.open, bar.close, bar.low});
            const double low = std::min({bar.high, bar.open, bar.close, bar.low});
            p.setPen(QPen(text, 1));
            p.drawLine(QPointF(centre, y(high)), QPointF(centre, y(low)));
            if (w >= 3) {
                // Bodies are at least 2 pixels wide and 1 pixel tall, so a day that opened where
                // it closed still shows a body.
                const double bodyWidth = std::max(w * 0.6, 2.0);
                const double top = y(std::max(bar.open, bar.close));
                const double bottom = y(std::min(bar.open, bar.close));
                const QRectF body(centre - bodyWidth / 2, top, bodyWidth, std::max(bottom - top, 1.0));
                // A rising day hollow, a falling one filled.
                p.fillRect(body, bar.close >= bar.open ? base : text);
                p.drawRect(body);
            }
        }
    } else {
        QPainterPath line;
        bool started = false;
        for (int i = m_first; i < last; ++i) {
            const int b = s.axis[i].bar;
            // Unpriced slots are skipped, so the line joins the priced days on either side of
            // them.
            if (b < 0 || !s.bars[b].priced)
                continue;
            const QPointF point(xLeft(i) + w / 2, y(s.bars[b].close));
            if (started)
                line.lineTo(point);
            else
                line.moveTo(point);
            started = true;
        }
        p.setPen(QPen(pal.color(QPalette::Highlight), 1.6));
        p.drawPath(line);
    }
    p.restore();

    // The marks: a band over the day and a triangle above it, wide enough to
    // be seen when all sessions are shown.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Marks are drawn after the clip is restored, over prices and gaps, so their triangles can
    // reach into the strip above the prices.
    for (int i = m_first; i < last; ++i) {
        const DataView::Slot &slot = s.axis[i];
        if (slot.mark == DataView::Mark::None)
            continue;
        const QColor colour = slot.mark == DataView::Mark::Refused ? refusedColour() : moveColour();
        p.fillRect(QRectF(xLeft(i), l.plot.top(), std::max(w, 1.0), l.plot.height()), withAlpha(colour, 50));
        const double centre = xLeft(i) + w / 2;
        QPainterPath triangle;
        triangle.moveTo(centre - 5, l.plot.top() + 1);
        triangle.lineTo(centre + 5, l.plot.top() + 1);
        triangle.lineTo(centre, l.plot.top() + 10);
        triangle.closeSubpath();
        p.fillPath(triangle, colour);
    }

    // The day under the mouse.
    if (m_hover >= m_first && m_hover < last) {
        const double centre = xLeft(m_hover) + w / 2;
        p.setPen(QPen(withAlpha(text, 140), 1, Qt::DashLine));
        p.drawLine(QPointF(centre, l.plot.top()), QPointF(centre, l.plot.bottom()));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(withAlpha(text, 90));
    p.drawRect(l.plot.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

bool PriceChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int slot = slotAt(help->pos());
        // Passing slotRect makes the tip close once the mouse leaves that slot's pixels. The event
        // counts as handled either way.
        if (slot >= 0)
            QToolTip::showText(help->globalPos(), DataView::describe(*m_series, slot), this, slotRect(slot));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PriceChart::setHover(int slot)
{
    if (slot == m_hover)
        return;
    m_hover = slot;
    update();
}

void PriceChart::wheelEvent(QWheelEvent *event)
{
    // A notch is 120 units; a smaller delta, as from some touchpads, gives 0 steps and is ignored
    // so that a parent may take it.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0 || m_count == 0) {
        event->ignore();
        return;
    }
    int anchor = slotAt(event->position().toPoint());
    if (anchor < 0)
        anchor = m_first + m_count - 1;
    const double factor = std::pow(0.8, steps);
    // One notch in keeps 80% of the slots; one notch out takes 1.25 times as many plus one, so a
    // small count still grows: 4 becomes 5 + 1 = 6. Away from the plot, the newest slot shown is
    // the anchor.
    zoom(int(std::lround(m_count * factor)) + (steps > 0 ? 0 : 1), anchor);
    event->accept();
}

void PriceChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragX = int(event->position().x());
        // The drag's start position and first slot are kept, and each move counts from them, so
        // rounding does not build up over many moves.
        m_dragFirst = m_first;
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void PriceChart::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && m_count > 0) {
        const double w = double(layout().plot.width()) / m_count;
        // Whole slots moved; dragging right shows earlier days, hence the minus.
        const int moved = int(std::lround((event->position().x() - m_dragX) / w));
        m_first = m_dragFirst;
        pan(-moved);
    }
    setHover(slotAt(event->position().toPoint()));
}

void PriceChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        unsetCursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void PriceChart::leaveEvent(QEvent *event)
{
    setHover(-1);
    QWidget::leaveEvent(event);
}

void PriceChart::keyPressEvent(QKeyEvent *event)
{
    // Keyboard zoom holds the newest slot shown in place. On minus, the +1 makes a small count
    // grow: 3·5/4 = 3, so 4. Arrows move a tenth of the count, at least 1 slot; Home and End move
    // by the whole axis, which the clamp stops at either end.
    const int newest = m_first + m_count - 1;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(m_count * 4 / 5, newest);
        break;
    case Qt::Key_Minus:
        zoom(m_count * 5 / 4 + 1, newest);
        break;
    case Qt::Key_Left:
        pan(-std::max(1, m_count / 10));
        break;
    case Qt::Key_Right:
        pan(std::max(1, m_count / 10));
        break;
    case Qt::Key_Home:
        pan(-slotCount());
        break;
    case Qt::Key_End:
        pan(slotCount());
        break;
    default:
        // Other keys go to QWidget and are not accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
