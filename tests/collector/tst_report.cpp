// A run's account: how items end (the first reason stands, rows counted only
// when written, a refused run counting nothing), and what the user reads of
// it (the counts, the box's list grouped by reason and cut at its length,
// one line per failed item).
#include "CollectorForm.h"
#include "FakeForm.h"
#include "Outcome.h"
#include "TempPrefix.h"

#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

Outcome::Item failed(const QString &name, const QString &reason)
{
    Outcome::Item item;
    item.name = name;
    item.result = Outcome::Result::Failed;
    item.reason = reason;
    return item;
}

Outcome::Item done(const QString &name, int rows)
{
    Outcome::Item item;
    item.name = name;
    item.rows = rows;
    item.result = rows > 0 ? Outcome::Result::Updated : Outcome::Result::NoNewData;
    return item;
}

Outcome::Item remarked(Outcome::Item item, const QString &remark)
{
    item.warnings << remark;
    return item;
}

} // namespace

Q_DECLARE_METATYPE(Outcome::Item)

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
    void failureListIsGroupedAndCut();
    void itemsEndAsTheirSourcesSay_data();
    void itemsEndAsTheirSourcesSay();
    void refusedRunCountsNothing();

private:
    // While it lives, the run log of the items goes to a folder of its own.
    TempPrefix m_prefix;
};

void TestReport::counts_data()
{
    QTest::addColumn<QList<Outcome::Item>>("items");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("nothing") << QList<Outcome::Item>{} << u8("項目なし") << QStringList();
    QTest::newRow("all kinds, zero ones left out")
        << QList<Outcome::Item>{done("A", 2), done("B", 0), failed("C", "HTTP 404"), done("D", 1)}
        << u8("更新 2・新データなし 1・失敗 1") << QStringList{u8("失敗 C: HTTP 404")};
    // A remark does not change an item's result; the items with remarks
    // are counted beside the results, and each remark is a line of its own.
    QTest::newRow("remarks")
        << QList<Outcome::Item>{remarked(done("A", 2), u8("A 250203 前日比 +45%: 確認してください")), done("B", 1),
                                remarked(failed("C", "HTTP 404"), u8("欠損 5 営業日: 241230–250109"))}
        << u8("更新 2・失敗 1・要確認 2") << QStringList{u8("失敗 C: HTTP 404")};
    // A reason that looks like a placeholder is written as it stands.
    QTest::newRow("reason holding %1") << QList<Outcome::Item>{failed("^DJI", "目印が見つかりません %1%5E")}
                                       << u8("失敗 1") << QStringList{u8("失敗 ^DJI: 目印が見つかりません %1%5E")};
}

void TestReport::counts()
{
    QFETCH(QList<Outcome::Item>, items);
    QFETCH(QString, counts);
    QFETCH(QStringList, lines);
    Outcome::Report report;
    for (const Outcome::Item &i : items)
        report.add(i);
    QCOMPARE(report.counts(), counts);
    QCOMPARE(report.failureLines(), lines);
    QCOMPARE(report.anyFailed(), !lines.isEmpty());
    QStringList remarks;
    for (const Outcome::Item &i : items)
        for (const QString &w : i.warnings)
            remarks << u8("要確認 ") + i.name + u8(": ") + w;
    QCOMPARE(report.warningLines(), remarks);
    QCOMPARE(Outcome::closingText(u8("米国株データ取得 終り"), report), u8("米国株データ取得 終り　") + counts);
}

void TestReport::failureListIsGroupedAndCut()
{
    Outcome::Report report;
    report.add(failed("A", "HTTP 404"));
    report.add(done("B", 3));
    report.add(failed("C", "時間切れ"));
    report.add(failed("D", "HTTP 404"));
    QCOMPARE(report.failureList(), (QStringList{u8("HTTP 404（2件）"), u8("　A"), u8("　D"), u8("時間切れ（1件）"), u8("　C")}));

    // Sixty failures of one reason: the heading, 49 names, then the rest
    // counted.
    Outcome::Report many;
    for (int i = 0; i < 60; ++i)
        many.add(failed(QStringLiteral("S%1").arg(i), u8("サイトが応答しません 127.0.0.1:80")));
    const QStringList lines = many.failureList();
    QCOMPARE(lines.size(), 51);
    QCOMPARE(lines.first(), u8("サイトが応答しません 127.0.0.1:80（60件）"));
    QCOMPARE(lines.at(49), u8("　S48"));
    QCOMPARE(lines.last(), u8("他 11件"));
}

void TestReport::itemsEndAsTheirSourcesSay_data()
{
    QTest::addColumn<QStringList>("steps"); // fail:<reason>, rows:<n>, file:<path>, refuse:<row>, warn:<text>
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("rows written") << QStringList{"rows:2", "rows:1"} << u8("更新 3行") << QStringList{"f.csv"};
    QTest::newRow("page read, nothing changed") << QStringList{"rows:0"} << u8("新データなし") << QStringList();
    // The cause comes first; what follows from it does not replace it.
    QTest::newRow("first reason stands")
        << QStringList{"fail:HTTP 404", "fail:マザーズ指数のデータなし。"} << u8("失敗: HTTP 404") << QStringList();
    // An item of several files keeps the ones written before it failed.
    QTest::newRow("failed after writing") << QStringList{"rows:2", "file:c:\\tavrel\\x.csv"}
                                          << u8("失敗: ファイルに書けません c:\\tavrel\\x.csv") << QStringList{"f.csv"};
    // Refused rows fail the item with the first of them; the rows written
    // beside them still count.
    QTest::newRow("rows refused beside rows written")
        << QStringList{"rows:3", "refuse:250131: 高値が安値より低い", "refuse:250130: 値が行の中にありません"}
        << u8("失敗: 不正な行 250131: 高値が安値より低い") << QStringList{"f.csv"};
    QTest::newRow("a remark") << QStringList{"rows:1", "warn:250203 前日比 -52%: 確認してください"}
                              << u8("更新 1行（要確認）") << QStringList{"f.csv"};
}

void TestReport::itemsEndAsTheirSourcesSay()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    QFETCH(QStringList, files);
    FakeForm form;
    form.beginRun();
    {
        const Outcome::ItemScope item(QStringLiteral("row"), QStringLiteral("AddTextGrid"), 3);
        for (const QString &step : steps) {
            const QString what = step.section(QLatin1Char(':'), 0, 0);
            const QString value = step.section(QLatin1Char(':'), 1);
            if (what == QLatin1String("fail"))
                Outcome::fail(value);
            else if (what == QLatin1String("rows"))
                Outcome::rowsChanged(QStringLiteral("f.csv"), value.toInt());
            else if (what == QLatin1String("refuse"))
                Outcome::rowRefused(QStringLiteral("src"), value);
            else if (what == QLatin1String("warn"))
                Outcome::warn(value);
            else
                Outcome::fileFailed(value);
        }
    }
    QCOMPARE(form.report().items().size(), 1);
    QCOMPARE(form.report().items().first().state(), state);
    QCOMPARE(form.report().items().first().files, files);
    QStringList refused;
    for (const QString &step : steps)
        if (step.startsWith(QLatin1String("refuse:")))
            refused << step.mid(7);
    QCOMPARE(form.report().items().first().refused, refused);
    // Its table row says so.
    QCOMPARE(form.cell(QStringLiteral("AddTextGrid"), kTextGridStateColumn, 3), state);
}

void TestReport::refusedRunCountsNothing()
{
    FakeForm form;
    form.beginRun();
    {
        const Outcome::ItemScope item(QStringLiteral("IPOCode.txt"));
        form.report().refuse(u8("IPOファイルがありません。"));
    }
    QVERIFY(form.report().notStarted());
    QVERIFY(form.report().items().isEmpty());
    // A failure outside any item is the run's own, never lost.
    form.beginRun();
    Outcome::fail(u8("ファイル c:\\tavrel\\gyoseki\\k.kak を作成できません。"));
    QCOMPARE(form.report().failureLines(), QStringList{u8("失敗 全体: ファイル c:\\tavrel\\gyoseki\\k.kak を作成できません。")});
}

QTEST_APPLESS_MAIN(TestReport)
#include "tst_report.moc"
