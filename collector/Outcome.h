// What each item of a run came to, and the run's account built from them.
// Every source reports through here: the window's 状態 columns, the closing
// prompt and box, the report of a run without a window, its exit code and the
// run log all read the same records, and nothing decides "success" anywhere
// else.
//
// An item is a text instrument row, a US symbol, a results company or an IPO
// or ETF list. It ends as exactly one of 更新 (rows added or changed in its
// files), 新データなし (its page was read, no row changed) or 失敗 with a
// reason in the user's words; the library's own words go to the run log.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>

class CollectorForm;

namespace Outcome {

enum class Result { Updated, NoNewData, Failed };

struct Item {
    QString name;       // what the user knows it by: a row's label, a symbol, a code
    QString grid;       // the table that shows it; empty when none does
    int row = 0;        // its row there
    Result result = Result::NoNewData;
    int rows = 0;       // rows added or changed in its files
    QString reason;     // why it failed, in the user's words
    QString detail;     // the library's own words, for the run log
    QStringList files;  // the files written
    QStringList refused; // the rows its checks kept out of its files, each with why
    QStringList warnings;

    // "更新 2行", "新データなし", "失敗: HTTP 404"; an item with remarks
    // adds "（要確認）".
    QString state() const;
    // The state with the warnings, the files written and the detail, for a
    // tool tip.
    QString fullText() const;
};

// A run's account.
class Report
{
public:
    void clear();
    void add(const Item &item);
    const QList<Item> &items() const { return m_items; }
    int count(Result result) const;
    bool anyFailed() const { return count(Result::Failed) > 0; }

    // "更新 8・新データなし 1・失敗 1・要確認 1"; kinds with no item are left
    // out; 要確認 counts the items with remarks, whatever their result.
    QString counts() const;
    // The failed items grouped by reason (a line per reason, then its items
    // indented), at most `maxLines` lines and then "他 n件".
    QStringList failureList(int maxLines = 50) const;
    // One line per failed item: "失敗 GOOG: HTTP 404", followed by the files
    // it wrote before it failed, if any (an item of several files).
    QStringList failureLines() const;
    // One line per remark: "要確認 GOOG: 250203 前日比 +45%: 確認してください".
    QStringList warningLines() const;

    // The run could not start (the box said why): nothing was tried.
    void refuse(const QString &why);
    bool notStarted() const { return !m_refusal.isEmpty(); }
    const QString &refusal() const { return m_refusal; }

private:
    QList<Item> m_items;
    QString m_refusal;
};

// The item the calling thread works on, from its construction to its end,
// when it joins the report of the form whose run this is and shows its state
// in its table row. Items do not nest: an inner one joins the outer.
class ItemScope
{
public:
    explicit ItemScope(const QString &name, const QString &grid = QString(), int row = 0);
    ~ItemScope();
    ItemScope(const ItemScope &) = delete;
    ItemScope &operator=(const ItemScope &) = delete;

    // The item so far.
    const Item &item() const;

private:
    struct Open;
    Open *m_open = nullptr; // null when this scope joined an outer one
};

// On the calling thread's current item; outside an item, a failure becomes
// an item of its own named by its reason, and the rest does nothing.
//
// The item fails; the first reason given stands (the cause comes first, its
// consequences after it).
void fail(const QString &reason, const QString &detail = QString());
// `rows` rows were added or changed in `file`, which was written whole.
void rowsChanged(const QString &file, int rows);
// `file` could not be written: the item fails, and the file stays as it was.
void fileFailed(const QString &file);
// A remark beside the outcome, which it does not change.
void warn(const QString &text);
// The item fails with what an error that escaped its source says: a
// retrieval error's own words (the fetch has usually given its reason
// already), or a plain reason with the library's words as the detail.
void failOn(const std::exception &error);
// Whether a fetch of the current item was not tried because its site had
// been given up.
bool siteGivenUp();
// Whether the current item has failed so far.
bool itemFailed();
// A page on which a source found not its marker: it is kept beside the run
// log, and the item fails with "目印が見つかりません <marker>".
void markerMissing(const QString &source, const QString &page, const QString &marker);

// A row that the checks keep out of its file (`what`: its date and why, as
// "250203: 高値が安値より低い"): the item fails with "不正な行 " + what (the
// first reason standing), the row is named in the item, and the page it came
// from is kept beside the run log once per item, as a page without its
// marker is. The page's other rows are written all the same.
void rowRefused(const QString &source, const QString &what, const QString &page = QString());

// While one lives on a thread, a page its fetches find missing (an answered
// 404 or 410) is an expected gap, such as a day on which the exchange
// published no file: logged, but not a failure of the item.
class MissingAllowed
{
public:
    MissingAllowed();
    ~MissingAllowed();
    MissingAllowed(const MissingAllowed &) = delete;
    MissingAllowed &operator=(const MissingAllowed &) = delete;

private:
    bool m_before;
};

// While one lives on a thread, the thread's work is a run of `form`: its
// fetches are watched (an error status fails, no box is shown, a stop ends a
// transfer or a wait at once, a site that twice in a row did not answer is
// not asked again in this run), its waits end on the stop, and its items go
// to the form's report. The window and the run without one both open it
// around a run.
class RunScope
{
public:
    explicit RunScope(CollectorForm &form);
    ~RunScope();
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

    struct Watch;

private:
    Watch *m_watch;
};

// The closing text of a run followed by its counts, for the prompt line:
// "テキストデータ取得 終り　更新 8・新データなし 1・失敗 1".
QString closingText(const QString &closing, const Report &report);
// Writes the run's counts and its failed items to the run log.
void logReport(const QString &run, const Report &report);

} // namespace Outcome
