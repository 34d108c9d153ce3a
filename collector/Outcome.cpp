#include "Outcome.h"

#include "CollectorForm.h"
#include "DataIO.h"
#include "RunLog.h"
#include "platform/Clock.h"

#include <QMap>

#include <algorithm>

#include <new>

namespace Outcome {

namespace {

const QString kDot = QStringLiteral("・");

struct OpenItem {
    Item item;
    QSet<QString> answered;    // hosts that answered this item
    QSet<QString> unreachable; // hosts that did not
    bool givenUp = false;      // a fetch of it was not tried: its site was given up
    QByteArray lastPage;       // the bytes of its last page fetched, as they arrived
    bool pageKept = false;     // a page of it was kept for a refused row
};

thread_local OpenItem *t_item = nullptr;
thread_local bool t_missingAllowed = false;

// The hosts' side of an item's end, kept by the run of this thread.
struct HostWatch {
    virtual ~HostWatch() = default;
    virtual void itemEnded(const QSet<QString> &answered, const QSet<QString> &unreachable) = 0;
};
thread_local HostWatch *t_hosts = nullptr;

// The columns of a table's figures (close, change, ratio): a failed item
// shows none, and an item under way shows none of an earlier run's.
struct Figures {
    int first;
    int last;
};

Figures figuresOf(const QString &grid)
{
    if (grid == QLatin1String("AddTextGrid"))
        return {2, 4};
    if (grid == QLatin1String("MeigaraListGrid"))
        return {3, 5};
    return {1, 0};
}

void clearFigures(const QString &grid, int row)
{
    if (!GetDataForm || grid.isEmpty())
        return;
    const Figures f = figuresOf(grid);
    for (int col = f.first; col <= f.last; ++col)
        GetDataForm->setCell(grid, col, row, QString());
}

// What a state adds for an item whose remarks want a look.
QString toCheck(const Item &item)
{
    return item.warnings.isEmpty() ? QString() : QStringLiteral("（要確認）");
}

} // namespace

// ---------------------------------------------------------------- records

QString Item::state() const
{
    switch (result) {
    case Result::Updated:
        return QStringLiteral("更新 ") + QString::number(rows) + QStringLiteral("行") + toCheck(*this);
    case Result::NoNewData:
        return QStringLiteral("新データなし") + toCheck(*this);
    case Result::Failed:
        break;
    }
    return QStringLiteral("失敗: ") + reason;
}

QString Item::fullText() const
{
    QStringList lines{name + QStringLiteral(": ") + state()};
    if (result == Result::Failed && rows > 0)
        lines << QStringLiteral("書き込んだ行: ") + QString::number(rows);
    if (!files.isEmpty())
        lines << QStringLiteral("書き込んだファイル: ") + files.join(QStringLiteral("、"));
    for (const QString &r : refused)
        lines << QStringLiteral("書かなかった行: ") + r;
    for (const QString &w : warnings)
        lines << QStringLiteral("注意: ") + w;
    if (!detail.isEmpty() && detail != reason)
        lines << detail;
    return lines.join(QLatin1Char('\n'));
}

void Report::clear()
{
    m_items.clear();
    m_refusal.clear();
}

void Report::add(const Item &item) { m_items << item; }

int Report::count(Result result) const
{
    int n = 0;
    for (const Item &i : m_items)
        n += i.result == result ? 1 : 0;
    return n;
}

QString Report::counts() const
{
    const struct {
        Result result;
        const char *label;
    } kinds[] = {{Result::Updated, "更新 "}, {Result::NoNewData, "新データなし "}, {Result::Failed, "失敗 "}};
    QStringList parts;
    for (const auto &k : kinds) {
        const int n = count(k.result);
        if (n > 0)
            parts << QString::fromUtf8(k.label) + QString::number(n);
    }
    // Items with remarks (a close far from the day before, a gap) are
    // counted beside their own result: the data is written, but a look is
    // wanted before it is trusted.
    const int remarked = static_cast<int>(
        std::count_if(m_items.cbegin(), m_items.cend(), [](const Item &i) { return !i.warnings.isEmpty(); }));
    if (remarked > 0)
        parts << QStringLiteral("要確認 ") + QString::number(remarked);
    return parts.isEmpty() ? QStringLiteral("項目なし") : parts.join(kDot);
}

QStringList Report::failureList(int maxLines) const
{
    // Reasons in the order they first occurred.
    QStringList reasons;
    QHash<QString, QStringList> byReason;
    for (const Item &i : m_items) {
        if (i.result != Result::Failed)
            continue;
        if (!byReason.contains(i.reason))
            reasons << i.reason;
        byReason[i.reason] << i.name;
    }
    QStringList lines;
    int listed = 0;
    int failed = 0;
    for (const QString &reason : reasons)
        failed += static_cast<int>(byReason[reason].size());
    for (const QString &reason : reasons) {
        if (lines.size() >= maxLines)
            break;
        lines << reason + QStringLiteral("（") + QString::number(byReason[reason].size()) + QStringLiteral("件）");
        for (const QString &name : byReason[reason]) {
            if (lines.size() >= maxLines)
                break;
            lines << QStringLiteral("　") + name;
            ++listed;
        }
    }
    if (listed < failed)
        lines << QStringLiteral("他 ") + QString::number(failed - listed) + QStringLiteral("件");
    return lines;
}

QStringList Report::failureLines() const
{
    QStringList lines;
    for (const Item &i : m_items)
        if (i.result == Result::Failed)
            lines << QStringLiteral("失敗 ") + i.name + QStringLiteral(": ") + i.reason
                    + (i.refused.size() > 1 ? QStringLiteral("（不正な行 ") + QString::number(i.refused.size()) + QStringLiteral("件）")
                                            : QString())
                    + (i.files.isEmpty() ? QString() : QStringLiteral("（書き込み済み: ") + i.files.join(QStringLiteral("、")) + QStringLiteral("）"));
    return lines;
}

QStringList Report::warningLines() const
{
    QStringList lines;
    for (const Item &i : m_items)
        for (const QString &w : i.warnings)
            lines << QStringLiteral("要確認 ") + i.name + QStringLiteral(": ") + w;
    return lines;
}

void Report::refuse(const QString &why)
{
    m_refusal = why.isEmpty() ? QStringLiteral("開始できません") : why;
}

QString closingText(const QString &closing, const Report &report)
{
    return closing + QChar(0x3000) + report.counts();
}

void logReport(const QString &run, const Report &report)
{
    if (report.notStarted()) {
        RunLog::write(run + QStringLiteral(" 開始できません: ") + report.refusal());
        return;
    }
    RunLog::write(run + QStringLiteral(" 結果: ") + report.counts());
    for (const QString &line : report.failureLines())
        RunLog::write(line);
    for (const QString &line : report.warningLines())
        RunLog::write(line);
}

// ---------------------------------------------------------------- the item

struct ItemScope::Open : OpenItem {
};

ItemScope::ItemScope(const QString &name, const QString &grid, int row)
{
    if (t_item)
        return;
    m_open = new Open;
    m_open->item.name = name;
    m_open->item.grid = grid;
    m_open->item.row = row;
    t_item = m_open;
    if (GetDataForm && !grid.isEmpty()) {
        clearFigures(grid, row);
        Item busy = m_open->item;
        busy.result = Result::NoNewData;
        GetDataForm->showItemState(busy, true);
    }
}

ItemScope::~ItemScope()
{
    if (!m_open)
        return;
    t_item = nullptr;
    // A run refused before its first item (a list build the user did not
    // confirm, a missing page) tried nothing: there is no item to count.
    if (GetDataForm && GetDataForm->report().notStarted()) {
        delete m_open;
        return;
    }
    Item &item = m_open->item;
    if (!item.reason.isEmpty())
        item.result = Result::Failed;
    else
        item.result = item.rows > 0 ? Result::Updated : Result::NoNewData;
    RunLog::write(QStringLiteral("項目 ") + item.name + QStringLiteral(": ") + item.state()
                  + (item.detail.isEmpty() || item.detail == item.reason ? QString()
                                                                          : QStringLiteral(" (") + item.detail + QLatin1Char(')')));
    if (t_hosts)
        t_hosts->itemEnded(m_open->answered, m_open->unreachable);
    if (GetDataForm) {
        if (item.result == Result::Failed)
            clearFigures(item.grid, item.row);
        if (!item.grid.isEmpty())
            GetDataForm->showItemState(item, false);
        GetDataForm->report().add(item);
    }
    delete m_open;
}

const Item &ItemScope::item() const
{
    static const Item none;
    return t_item ? t_item->item : none;
}

void fail(const QString &reason, const QString &detail)
{
    if (!t_item) {
        // A failure of the run itself (a file it could not make): an item
        // of its own, so that the account never reads as success.
        if (GetDataForm) {
            Item item;
            item.name = QStringLiteral("全体");
            item.result = Result::Failed;
            item.reason = reason;
            item.detail = detail;
            RunLog::write(QStringLiteral("失敗 ") + reason + (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QLatin1Char(')')));
            GetDataForm->report().add(item);
        }
        return;
    }
    Item &item = t_item->item;
    if (item.reason.isEmpty()) {
        item.reason = reason.isEmpty() ? QStringLiteral("失敗しました") : reason;
        item.detail = detail;
    } else if (!detail.isEmpty() && item.detail.isEmpty()) {
        item.detail = detail;
    }
}

void rowsChanged(const QString &file, int rows)
{
    if (!t_item || rows <= 0)
        return;
    t_item->item.rows += rows;
    if (!t_item->item.files.contains(file))
        t_item->item.files << file;
}

void fileFailed(const QString &file) { fail(QStringLiteral("ファイルに書けません ") + file); }

void warn(const QString &text)
{
    if (t_item && !t_item->item.warnings.contains(text))
        t_item->item.warnings << text;
}

void failOn(const std::exception &error)
{
    if (const auto *e = dynamic_cast<const DataIOError *>(&error)) {
        // A failed request carries the library's words, which stay in the
        // log; the fetch has given the item its reason already.
        const bool request = e->typeName() == QLatin1String(kHttpClientError)
            || e->typeName() == QLatin1String(kDownloadError);
        fail(request ? QStringLiteral("取得できません") : e->message(), e->display());
    }
    else if (dynamic_cast<const std::bad_alloc *>(&error))
        fail(QStringLiteral("メモリが足りません"));
    else
        fail(QStringLiteral("処理中にエラーが起きました"), QString::fromLocal8Bit(error.what()));
}

bool siteGivenUp() { return t_item && t_item->givenUp; }

bool itemFailed() { return t_item && !t_item->item.reason.isEmpty(); }

void markerMissing(const QString &source, const QString &page, const QString &marker)
{
    // The page as it arrived when this item fetched it; a page read from a
    // file (saved by the user) as its text.
    const bool fetched = t_item && !t_item->lastPage.isEmpty();
    RunLog::keepPage(source, fetched ? t_item->lastPage : page.left(8 * 1024 * 1024).toUtf8(),
                     QStringLiteral("目印が見つかりません「") + marker + QStringLiteral("」"));
    fail(QStringLiteral("目印が見つかりません ") + marker);
}

void rowRefused(const QString &source, const QString &what, const QString &page)
{
    const QString reason = QStringLiteral("不正な行 ") + what;
    RunLog::write(source + QStringLiteral(": ") + reason);
    if (!t_item) {
        fail(reason);
        return;
    }
    // The page is kept once, with the first row it held that no file took.
    if (!t_item->pageKept) {
        t_item->pageKept = true;
        const QByteArray bytes = !t_item->lastPage.isEmpty() ? t_item->lastPage : page.left(8 * 1024 * 1024).toUtf8();
        if (!bytes.isEmpty())
            RunLog::keepPage(source, bytes, reason);
    }
    t_item->item.refused << what;
    fail(reason);
}

MissingAllowed::MissingAllowed()
    : m_before(t_missingAllowed)
{
    t_missingAllowed = true;
}

MissingAllowed::~MissingAllowed() { t_missingAllowed = m_before; }

// ---------------------------------------------------------------- the run

struct RunScope::Watch : DataIO::FetchWatch, HostWatch {
    explicit Watch(CollectorForm &f)
        : form(f)
    {
    }

    bool stopRequested() const override { return form.stopRequested(); }

    // Two items in a row that could not reach a host are enough: the rest
    // of the run's items of that host fail at once instead of each waiting
    // for its time-outs. Within one item, a host that did not answer is not
    // asked again either.
    QString refusal(const QString &host) const override
    {
        if (deadStreak.value(host) >= kGiveUpAfter || (t_item && t_item->unreachable.contains(host)))
            return QStringLiteral("サイトが応答しません ") + host;
        return QString();
    }

    void fetched(const DataIO::FetchResult &r) override
    {
        using K = DataIO::FetchResult;
        if (t_item) {
            if (r.kind == K::Answered)
                t_item->lastPage = DataIO::lastAnswerBytes();
            if (r.kind == K::Answered || r.kind == K::ErrorStatus)
                t_item->answered.insert(r.host);
            else if (r.kind == K::Unreachable)
                t_item->unreachable.insert(r.host);
            else if (r.kind == K::NotTried)
                t_item->givenUp = true;
        }
        switch (r.kind) {
        case K::Answered:
            return;
        case K::ErrorStatus:
            if (t_missingAllowed && (r.status == 404 || r.status == 410))
                return;
            break;
        default:
            break;
        }
        fail(r.reason, r.detail);
    }

    void itemEnded(const QSet<QString> &answered, const QSet<QString> &unreachable) override
    {
        for (const QString &host : answered)
            deadStreak[host] = 0;
        for (const QString &host : unreachable)
            if (!answered.contains(host))
                ++deadStreak[host];
    }

    static constexpr int kGiveUpAfter = 2;
    CollectorForm &form;
    QHash<QString, int> deadStreak;
};

RunScope::RunScope(CollectorForm &form)
    : m_watch(new Watch(form))
{
    DataIO::setFetchWatch(m_watch);
    t_hosts = m_watch;
    Platform::Clock::setInterrupt([&form] { return form.stopRequested(); });
}

RunScope::~RunScope()
{
    Platform::Clock::setInterrupt({});
    DataIO::setFetchWatch(nullptr);
    t_hosts = nullptr;
    delete m_watch;
}

} // namespace Outcome
