/*
 * Builds two pixel-exact tables on QTableWidget. StringGrid creates an item for every cell up
 * front and adds items whenever setCell grows the grid. It turns a double click or Enter on a data
 * row into rowOpened. TextInstrumentGrid makes column 0 of each data row user-checkable. Its
 * delegate draws a check box from isChecked, while the grid's own mouse and key handlers flip the
 * marks unless the marks are locked. Row 0 is the header: it never holds a mark, never opens and
 * is never selected by selectRow.
 */
#include "TextGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The header row looks like the fixed row of a string grid: button face,
// not selectable.
void makeFixed(QTableWidgetItem *item)
{
    // Only enabled: the header cell can be neither selected nor edited. The button brush makes it
    // look like a fixed row.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QPalette().button());
}

// Paints the usual cell, then a check box of its own in column 0 of each data row. The box's
// geometry must match checkBoxRect, since clicks and drawing are meant to agree.
class CheckBoxDelegate : public QStyledItemDelegate
{
public:
    explicit CheckBoxDelegate(TextInstrumentGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != 0 || index.row() < 1)
            return;
        // A square 4 pixels shorter than the row, 5 pixels in from the left.
        const QRect cell = option.rect;
        // For a cell 20 pixels high with its top at 100, top is 102, bottom is 118 and the box is
        // 16 by 16, starting 5 pixels in.
        const int top = cell.top() + 2;
        const int bottom = cell.top() + cell.height() - 2;
        const QRect box(cell.left() + 5, top, bottom - top, bottom - top);
        QStyleOptionButton check;
        check.rect = box;
        check.state = QStyle::State_Enabled
            | (m_grid->isChecked(index.row()) ? QStyle::State_On : QStyle::State_Off);
        // Checked rows in the text colour, unchecked ones in red.
        check.palette = option.palette;
        check.palette.setColor(QPalette::Text,
                               m_grid->isChecked(index.row()) ? option.palette.color(QPalette::WindowText)
                                                              : QColor(Qt::red));
        m_grid->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, m_grid);
    }

    // The mark is in the model for assistive technology to read; it is drawn
    // above, and changed by the grid's own mouse and key handling only.
    bool editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override
    {
        // Returning false keeps the item's checkable flag from toggling the mark on a click.
        // Otherwise a click would flip the mark here and again in mousePressEvent.
        return false;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The item is checkable, so Qt would draw its own indicator beside the one painted above.
        // Removing the feature leaves only the custom box.
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }

private:
    TextInstrumentGrid *m_grid;
};

} // namespace

StringGrid::StringGrid(const QString &name, const QList<int> &colWidths, int rows, QWidget *parent)
    : QTableWidget(rows, static_cast<int>(colWidths.size()), parent)
{
    setObjectName(name);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A minimum of 1 lets rows and columns take the exact pixel sizes set below, even where the
    // style's default minimum is larger.
    verticalHeader()->setMinimumSectionSize(1);
    // Sizes are those of the cells; the grid line takes one more pixel.
    verticalHeader()->setDefaultSectionSize(kRowHeight + 1);
    horizontalHeader()->setMinimumSectionSize(1);
    // A width of 28 becomes a 29-pixel column, the extra pixel being the grid line.
    for (int c = 0; c < colWidths.size(); ++c)
        setColumnWidth(c, colWidths[c] + 1);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control instead of from cell to cell, where
    // it never left the grid.
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    // Every cell gets an item here, so item() returns non-null inside the initial grid. cell() and
    // setCell depend on this.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < colWidths.size(); ++c) {
            auto *item = new QTableWidgetItem;
            if (r == 0)
                makeFixed(item);
            setItem(r, c, item);
        }
    }
}

QString StringGrid::cell(int col, int row) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int col, int row, const QString &text)
{
    // A column outside the grid or a negative row is ignored. A row past the end grows the grid
    // instead.
    if (col < 0 || col >= columnCount() || row < 0)
        return;
    // With 11 rows, setCell on row 14 adds rows 11 to 14, each cell with an empty item. These rows
    // are not styled as fixed and get no check box.
    if (row >= rowCount()) {
        const int old = rowCount();
        setRowCount(row + 1);
        for (int r = old; r < rowCount(); ++r)
            for (int c = 0; c < columnCount(); ++c)
                setItem(r, c, new QTableWidgetItem);
    }
    item(row, col)->setText(text);
}

void StringGrid::setStateCell(int col, int row, const QString &text, const QString &toolTip, bool failed)
{
    setCell(col, row, text);
    QTableWidgetItem *it = item(row, col);
    // This is null when setCell ignored an out-of-range column or a negative row.
    if (!it)
        return;
    it->setToolTip(toolTip);
    // A failed row reads red across; any other takes the palette's colour,
    // so that it stays readable in a dark theme.
    for (int c = 0; c < columnCount(); ++c) {
        if (QTableWidgetItem *cellItem = item(row, c)) {
            if (failed)
                cellItem->setForeground(QColor(Qt::red));
            else
                cellItem->setData(Qt::ForegroundRole, QVariant());
        }
    }
}

void StringGrid::selectRow(int row)
{
    // The header row and rows past the end are ignored, leaving the selection as it was.
    if (row >= 1 && row < rowCount())
        setCurrentCell(row, 0);
}

QSize StringGrid::gridSize(int visibleRows) const
{
    int w = 2 * frameWidth();
    for (int c = 0; c < columnCount(); ++c)
        w += columnWidth(c);
    // For 11 visible rows this is 11 × 21 = 231 pixels plus both frames.
    return QSize(w, 2 * frameWidth() + visibleRows * (kRowHeight + 1));
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a left double click on a data row, in a column that opensFrom accepts, opens the row.
    // Anything else gets the default handling.
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() >= 1 && opensFrom(index.column())) {
        setCurrentCell(index.row(), index.column());
        event->accept();
        emit rowOpened(index.row());
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A keypad Enter carries KeypadModifier, so that modifier is masked off. Any other modifier,
    // or a current row in the header, falls through to the default handling.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentRow() >= 1) {
        event->accept();
        emit rowOpened(currentRow());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

TextInstrumentGrid::TextInstrumentGrid(QWidget *parent)
    : StringGrid(QStringLiteral("AddTextGrid"), {28, 262, 92, 72, 64, 150}, 11, parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The delegate is parented to the grid and is deleted with it.
    setItemDelegate(new CheckBoxDelegate(this));
    for (int r = 1; r < rowCount(); ++r) {
        QTableWidgetItem *box = item(r, 0);
        // Only data rows become checkable. Rows added later by setCell do not.
        box->setFlags(box->flags() | Qt::ItemIsUserCheckable);
        box->setCheckState(Qt::Unchecked);
    }
}

bool TextInstrumentGrid::isChecked(int row) const
{
    // For row 0, or a row without an item, this yields unchecked.
    const QTableWidgetItem *box = row >= 1 ? item(row, 0) : nullptr;
    return box && box->checkState() == Qt::Checked;
}

void TextInstrumentGrid::setChecked(int row, bool checked)
{
    QTableWidgetItem *box = row >= 1 ? item(row, 0) : nullptr;
    if (box)
        box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TextInstrumentGrid::setAllChecked(bool checked)
{
    for (int r = 1; r < rowCount(); ++r)
        setChecked(r, checked);
    // Repaints the whole viewport once, so every box drawn by the delegate shows its new mark.
    viewport()->update();
}

QRect TextInstrumentGrid::checkBoxRect(int row) const
{
    // Uses the same geometry as the delegate's paint: 5 pixels in, 2 down, side equal to the cell
    // height minus 4.
    const QRect cell = visualRect(model()->index(row, 0));
    const int side = cell.height() - 4;
    return QRect(cell.left() + 5, cell.top() + 2, side, side);
}

void TextInstrumentGrid::mousePressEvent(QMouseEvent *event)
{
    // A press anywhere in column 0 of a data row flips its mark, not only a press on the box. The
    // base handler still runs, so the row is selected even when locked.
    if (event->button() == Qt::LeftButton && !m_locked) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && index.column() == 0 && index.row() >= 1)
            setChecked(index.row(), !isChecked(index.row()));
    }
    StringGrid::mousePressEvent(event);
}

void TextInstrumentGrid::keyPressEvent(QKeyEvent *event)
{
    // Space is always consumed, even when locked or in the header row, so the base class never
    // acts on it.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!m_locked && currentRow() >= 1)
            setChecked(currentRow(), !isChecked(currentRow()));
        event->accept();
        return;
    }
    StringGrid::keyPressEvent(event);
}

void TextInstrumentGrid::focusInEvent(QFocusEvent *event)
{
    StringGrid::focusInEvent(event);
    // The header row holds no mark: Space would have nothing to invert.
    const bool byTab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // Only focus by Tab or Shift+Tab moves the grid to its first data row, and only when no data
    // row is current. Focus by a click keeps the clicked cell.
    if (byTab && currentRow() < 1 && rowCount() > 1)
        setCurrentCell(1, 0);
}
