// The data page's chart: a file's rows on the sessions of its market,
// candles where the rows have open, high, low and close, a line of closes
// where they have one price, volume bars beneath, and the audit's marks: a
// missing session shaded, a refused row or a large move marked. Drawn with
// the palette, so it reads in light and dark themes alike.
//
// The mouse wheel and + / - zoom (20 sessions to all), dragging and the
// arrow keys move along the dates, Home and End go to either end; hovering
// shows the day's row.
#pragma once

#include "DataView.h"

#include <QWidget>

#include <memory>

class PriceChart : public QWidget
{
    Q_OBJECT

public:
    explicit PriceChart(QWidget *parent = nullptr);

    // Shows `series` from its newest session back, at most kOpening of them.
    void setSeries(std::shared_ptr<const DataView::Series> series);
    const DataView::Series *series() const { return m_series.get(); }

    // The sessions shown: from slot `first()`, `shown()` of them.
    int first() const { return m_first; }
    int shown() const { return m_count; }
    // Shows `count` days (bounded to 20 and all) keeping day `anchor` under
    // the same place; `pan` moves by `days` (negative: back in time).
    void zoom(int count, int anchor);
    void pan(int days);

    // The slot under `pos`, or -1; where slot `slot` is drawn.
    int slotAt(const QPoint &pos) const;
    QRect slotRect(int slot) const;

    static constexpr int kOpening = 250;
    static constexpr int kFewest = 20;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Layout {
        QRect plot;   // the candles and the shading
        QRect prices; // where prices are drawn within the plot
        QRect volume; // the volume bars; empty without volumes
        QRect axis;   // the price labels, right of the plot
        QRect dates;  // the date labels, beneath
    };
    Layout layout() const;
    int slotCount() const;
    void setHover(int slot);

    std::shared_ptr<const DataView::Series> m_series;
    int m_first = 0;
    int m_count = 0;
    int m_hover = -1;
    bool m_dragging = false;
    int m_dragX = 0;
    int m_dragFirst = 0;
};
