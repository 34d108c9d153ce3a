// A string grid in the manner of the chart program's own: row 0 is a fixed
// header row, cells are addressed (column, row), and the grid is laid out
// in exact pixels. The text instrument table adds a check box to column 0
// of every data row. Tab and Shift+Tab leave a grid for the next control;
// the arrow keys move within it.
#pragma once

#include <QTableWidget>

class StringGrid : public QTableWidget
{
    Q_OBJECT

public:
    StringGrid(const QString &name, const QList<int> &colWidths, int rows, QWidget *parent);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);
    // A cell that tells how an item went: its text, its tool tip, and red
    // when `failed` (the palette's own text colour otherwise).
    void setStateCell(int col, int row, const QString &text, const QString &toolTip, bool failed);
    // Makes `row` the current, selected row.
    void selectRow(int row);
    // Width and height that show every column and `visibleRows` rows.
    QSize gridSize(int visibleRows) const;

    static constexpr int kRowHeight = 20;

signals:
    // A data row was double-clicked, or Enter pressed on it: the user asks
    // to see what that row stands for.
    void rowOpened(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Whether a double click on `column` opens its row.
    virtual bool opensFrom(int column) const
    {
        Q_UNUSED(column);
        return true;
    }
};

class TextInstrumentGrid : public StringGrid
{
    Q_OBJECT

public:
    explicit TextInstrumentGrid(QWidget *parent);

    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    // Where the check box of a data row is drawn and clicked.
    QRect checkBoxRect(int row) const;
    // Locked, the marks do not change by the mouse or the keyboard (a run
    // reads them); the rows stay readable and the current row still shows.
    void setChecksLocked(bool locked) { m_locked = locked; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // Space inverts the mark of the current row.
    void keyPressEvent(QKeyEvent *event) override;
    // Reached by Tab or Shift+Tab, the grid starts on its first data row.
    void focusInEvent(QFocusEvent *event) override;
    // A double click on the check box's column inverts its mark twice,
    // once for each of its presses, and opens nothing.
    bool opensFrom(int column) const override { return column != 0; }

private:
    bool m_locked = false;
};
