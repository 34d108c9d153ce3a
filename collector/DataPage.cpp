/*
 * Shows one data file at a time. The stored callback reports the folders, DataView::choices lists
 * their files, and DataView::load reads the chosen file for the summary label, the PriceChart and
 * the table of last rows. makeList rebuilds m_choices and the combo box together, so a combo index
 * and an m_choices index always name the same entry; choose and both open methods rely on this.
 * The list is built only on demand: by the first show, an open request or a refresh. runEnded
 * rebuilds only a list that already exists.
 */
#include "DataPage.h"

#include "PriceChart.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// Role under which a selectable item keeps its path. Headings store nothing there, so chosenPath
// gives an empty string for a heading or when no item is current.
constexpr int kPathRole = Qt::UserRole + 1;

// The table's columns: the date, the four prices and the volume, then any
// further columns a file of Tavrel's own has, then the check's word.
const char *const kColumns[] = {"日付", "始値", "高値", "安値", "終値", "出来高"};
// Cap on value columns: a row of 14 fields shows its first 10, then the check column.
constexpr int kMostColumns = 10;

} // namespace

// The callback is kept and called on every rebuild, so folders typed into the window later are
// picked up. The list is wired through activated, which fires on user choices only, so the
// setCurrentIndex calls inside choose do not call choose again.
DataPage::DataPage(std::function<Folders()> folders, QWidget *parent)
    : QWidget(parent)
    , m_folders(std::move(folders))
{
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(u8("ファイル(&F)"), this);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("DataChoice"));
    m_list->setAccessibleName(u8("表示するファイル"));
    m_list->setMaxVisibleItems(24);
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_list->setMinimumContentsLength(28);
    caption->setBuddy(m_list);
    m_reread = new QPushButton(u8("読み直す"), this);
    m_reread->setObjectName(QStringLiteral("DataReread"));
    m_reread->setToolTip(u8("フォルダーとファイルを読み直します（書き込みはしません）"));
    top->addWidget(caption);
    top->addWidget(m_list, 1);
    top->addWidget(m_reread);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("DataSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_chart = new PriceChart(this);

    m_rows = new QTableWidget(0, 0, this);
    m_rows->setObjectName(QStringLiteral("DataRows"));
    m_rows->setAccessibleName(u8("最新の行"));
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setTabKeyNavigation(false);
    m_rows->verticalHeader()->hide();
    m_rows->verticalHeader()->setDefaultSectionSize(20);
    m_rows->horizontalHeader()->setHighlightSections(false);
    m_rows->horizontalHeader()->setStretchLastSection(true);
    m_rows->setWordWrap(false);
    // The fixed height leaves all spare height to the chart, which the layout stretches.
    m_rows->setFixedHeight(150);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(6, 6, 6, 6);
    page->setSpacing(4);
    page->addLayout(top);
    page->addWidget(m_summary);
    page->addWidget(m_chart, 1);
    page->addWidget(m_rows);

    connect(m_list, &QComboBox::activated, this, &DataPage::choose);
    connect(m_reread, &QPushButton::clicked, this, &DataPage::refresh);
}

DataPage::~DataPage() = default;

// Only the first show builds the list and reads a file; later shows keep what is on screen.
void DataPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_listed)
        refresh();
}

// A page not yet shown has no list, and its first show reads the files fresh.
void DataPage::runEnded()
{
    if (m_listed)
        refresh();
}

QString DataPage::chosenPath() const { return m_list->currentData(kPathRole).toString(); }

void DataPage::makeList()
{
    const Folders f = m_folders();
    m_choices = DataView::choices(f.text, f.sources, f.usa, f.usaList);
    // Cleared before appending, so model row i matches m_choices[i]. The cast relies on the combo
    // box's default model, a QStandardItemModel.
    m_list->clear();
    auto *model = qobject_cast<QStandardItemModel *>(m_list->model());
    for (const DataView::Choice &c : m_choices) {
        auto *item = new QStandardItem(c.text);
        if (c.path.isEmpty()) {
            // A heading: shown, not to be chosen.
            QFont bold = m_list->font();
            bold.setBold(true);
            item->setFont(bold);
            // With no flags the heading is neither selectable nor enabled, so it cannot be
            // activated.
            item->setFlags(Qt::NoItemFlags);
        } else {
            item->setData(c.path, kPathRole);
            item->setToolTip(Platform::shownHostPath(c.path));
        }
        model->appendRow(item);
    }
    m_listed = true;
}

void DataPage::refresh()
{
    // Read before makeList, which clears the combo box and its current path with it.
    const QString chosen = chosenPath();
    makeList();
    // The file chosen before, else the first one listed.
    int index = -1;
    for (int i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i].path.isEmpty())
            continue;
        if (index < 0)
            index = i;
        // Example: the previous path found at index 7 gives 7. A path gone from the list gives the
        // first selectable index. A list of headings only gives -1, which empties the page.
        if (!chosen.isEmpty() && m_choices[i].path == chosen) {
            index = i;
            break;
        }
    }
    choose(index);
}

bool DataPage::openTextRow(int row)
{
    if (!m_listed)
        makeList();
    // Headings carry the row number too. The first entry of the row that has a path is opened;
    // failing that, the row's first heading is remembered.
    int heading = -1;
    for (int i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i].textRow != row)
            continue;
        if (!m_choices[i].path.isEmpty()) {
            choose(i);
            return true;
        }
        if (heading < 0)
            heading = i;
    }
    // choose(-1) empties chart, table and summary and deselects. The heading is made current
    // afterwards, and the summary is set last so that display does not overwrite it.
    choose(-1);
    m_list->setCurrentIndex(heading);
    m_summary->setText(heading >= 0 ? m_choices[heading].text + u8(": テキストフォルダーにファイルがありません")
                                    : QString());
    return false;
}

bool DataPage::openUsaLine(int line)
{
    if (!m_listed)
        makeList();
    for (int i = 0; i < m_choices.size(); ++i) {
        // Only symbol entries carry a usaLine other than -1. A line that choices skipped has no
        // entry and gives false.
        if (m_choices[i].usaLine == line && !m_choices[i].path.isEmpty()) {
            choose(i);
            return true;
        }
    }
    choose(-1);
    m_summary->setText(u8("この銘柄のファイルは表示できません"));
    return false;
}

void DataPage::choose(int index)
{
    m_list->setCurrentIndex(index);
    // Covers -1, an index past the list and a heading; each shows an empty page.
    if (index < 0 || index >= m_choices.size() || m_choices[index].path.isEmpty()) {
        display(nullptr);
        return;
    }
    const DataView::Choice &c = m_choices[index];
    // The file is read on the window's thread, judged against today's date from Platform::Clock.
    display(std::make_shared<const DataView::Series>(DataView::load(c.path, c.days, Platform::Clock::today())));
}

void DataPage::display(std::shared_ptr<const DataView::Series> series)
{
    m_series = std::move(series);
    m_chart->setSeries(m_series);
    m_summary->setText(m_series ? DataView::summary(*m_series) : QString());

    // The last rows as written, newest first; a marked row tinted, with its
    // reason in its tool tip and its last column.
    int fields = 6;
    // At least six columns, so the date, price and volume headers show even without a series.
    if (m_series) {
        for (const DataView::LastRow &r : m_series->last)
            fields = std::max(fields, int(r.fields.size()));
    }
    fields = std::min(fields, kMostColumns);
    QStringList headers;
    for (int c = 0; c < fields; ++c)
        headers << (c < 6 ? u8(kColumns[c]) : QString::number(c + 1) + u8("列目"));
    headers << u8("点検");
    m_rows->clear();
    m_rows->setColumnCount(int(headers.size()));
    m_rows->setHorizontalHeaderLabels(headers);
    const int count = m_series ? int(m_series->last.size()) : 0;
    m_rows->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        const DataView::LastRow &row = m_series->last[r];
        QColor tint;
        if (row.mark == DataView::Mark::Refused)
            tint = QColor(220, 40, 40, 70);
        else if (row.mark == DataView::Mark::Move)
            tint = QColor(230, 140, 0, 70);
        // c == fields is the check column, filled only for marked rows.
        for (int c = 0; c <= fields; ++c) {
            QString text;
            if (c < fields)
                text = c < row.fields.size() ? row.fields[c] : QString();
            else if (row.mark != DataView::Mark::None)
                text = (row.mark == DataView::Mark::Refused ? u8("不正な行: ") : u8("要確認: ")) + row.reason;
            auto *item = new QTableWidgetItem(text);
            // Value columns are right aligned; the date and check columns are not.
            if (c > 0 && c < fields)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (tint.isValid()) {
                item->setBackground(tint);
                item->setToolTip(row.reason);
            }
            m_rows->setItem(r, c, item);
        }
    }
    for (int c = 0; c < fields; ++c)
        m_rows->setColumnWidth(c, c == 0 ? 64 : c == 5 ? 96 : 80);
}
