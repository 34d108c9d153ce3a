// A start on a machine whose Wine prefix holds no Tavrel: the question it
// asks and where it says it looked, what each answer leads to, what Harvex
// remembers for the next start, the runs without a window, and that the
// user's own prefix is never written. Every start here happens in a machine
// of the test's own: a temporary home folder with its own ~/.wine, ~/.config
// and ~/.local.
#include "ChartDef.h"
#include "Fixtures.h"
#include "FirstStart.h"
#include "GetData.h"
#include "HarvexRun.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TavrelHome.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// What the tree of a folder holds, entry by entry, links not followed:
// kind, link target, size, modification time and contents.
QMap<QString, QString> treeOf(const QString &folder)
{
    QMap<QString, QString> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        QString what;
        if (entry.isSymLink())
            what = QStringLiteral("link ") + entry.symLinkTarget();
        else if (entry.isDir())
            what = QStringLiteral("folder");
        else
            what = QStringLiteral("file ") + QString::number(entry.size()) + QLatin1Char(' ')
                + QString::fromLatin1(QCryptographicHash::hash(hostBytes(entry.filePath()), QCryptographicHash::Sha256).toHex());
        what += QLatin1Char(' ') + QString::number(entry.lastModified().toMSecsSinceEpoch());
        tree.insert(QDir(folder).relativeFilePath(entry.filePath()), what);
    }
    return tree;
}

// The files start-up reads from a Tavrel home, in the folder `home`.
void makeTavrelHome(const QString &home)
{
    put(home + QStringLiteral("/tavrel.ini"),
        fileBytes({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"), QStringLiteral("[data]"),
                   QStringLiteral("sakkyudate=7")}));
    put(home + QStringLiteral("/Kabu.lst"), hostBytes(Sites::shippedFile(QStringLiteral("sample-home/tavrel/Kabu.lst"))));
}

// A machine of the test's own: a temporary home folder, with the
// configuration, data and state folders in their usual places inside it;
// WINEPREFIX is not set, as on a desktop.
class Machine
{
public:
    Machine()
    {
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "WINEPREFIX"})
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        QDir().mkpath(home());
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state()));
        qunsetenv("WINEPREFIX");
    }
    ~Machine()
    {
        for (const Saved &s : std::as_const(m_saved)) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    QString root() const { return m_root.path(); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString config() const { return home() + QStringLiteral("/.config"); }
    QString data() const { return home() + QStringLiteral("/.local/share"); }
    QString state() const { return home() + QStringLiteral("/.local/state"); }
    QString wine() const { return home() + QStringLiteral("/.wine"); }
    QString own() const { return home() + QStringLiteral("/.local/share/harvex"); }
    QString harvexIni() const { return config() + QStringLiteral("/harvex/harvex.ini"); }

    // ~/.wine as Wine leaves it for a user who never installed Tavrel:
    // drive C, drive Z for the whole file system, the registry files.
    void makeWine(bool zDrive = true)
    {
        QDir().mkpath(wine() + QStringLiteral("/dosdevices"));
        QDir().mkpath(wine() + QStringLiteral("/drive_c/windows/system32"));
        QFile::link(QStringLiteral("../drive_c"), wine() + QStringLiteral("/dosdevices/c:"));
        if (zDrive)
            QFile::link(QStringLiteral("/"), wine() + QStringLiteral("/dosdevices/z:"));
        put(wine() + QStringLiteral("/user.reg"),
            "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\Explorer] 1700000000\n\"Desktop\"=\"Default\"\n");
        put(wine() + QStringLiteral("/system.reg"), "WINE REGISTRY Version 2\n");
        put(wine() + QStringLiteral("/drive_c/windows/win.ini"), "[fonts]\r\n");
    }
    void registryRoot(const QString &root)
    {
        QString escaped = root;
        escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        put(wine() + QStringLiteral("/user.reg"),
            ("WINE REGISTRY Version 2\n\n[Software\\\\Tavrel\\\\directory] 1700000000\n\"root\"=\"" + escaped + "\"\n")
                .toUtf8());
    }

    // One start of the window, as the program makes it: from the machine's
    // own environment (no WINEPREFIX), the home settled, then the window.
    bool settle()
    {
        qunsetenv("WINEPREFIX");
        Para = ParameterType();
        return settleTavrelHome();
    }
    std::unique_ptr<TGetDataForm> open() { return std::make_unique<TGetDataForm>(QStringList()); }

    // The environment of Harvex started by the test in this machine, with
    // no display; HARVEX_DIALOGS as given.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WINEPREFIX", "HARVEX_DIALOGS", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data());
        env.insert(QStringLiteral("XDG_STATE_HOME"), state());
        env.insert(QStringLiteral("HARVEX_TODAY"), QStringLiteral("2025-01-16"));
        env.insert(QStringLiteral("HARVEX_PAUSE_SCALE"), QStringLiteral("0"));
        return env;
    }

private:
    struct Saved {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    QTemporaryDir m_root;
    QList<Saved> m_saved;
};

const TavrelHome::Place kNothing;

} // namespace

class TestFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void questionSaysWhereItLooked_data();
    void questionSaysWhereItLooked();
    void sampleOpensWindowAndIsRemembered();
    void rememberedHomeGoneAsksAgain_data();
    void rememberedHomeGoneAsksAgain();
    void pickedFolder_data();
    void pickedFolder();
    void tavrelsOwnHomeWinsOverRemembered();
    void brokenSettingsFileRemembersNothing_data();
    void brokenSettingsFileRemembersNothing();
    void startedByProgram_data();
    void startedByProgram();
};

void TestFirstStart::questionSaysWhereItLooked_data()
{
    QTest::addColumn<QString>("registry"); // Tavrel's home as the registry has it
    QTest::addColumn<QStringList>("said"); // in the question; %W is ~/.wine

    QTest::newRow("registry without Tavrel")
        << QString()
        << QStringList{u8("Wine の環境（WINEPREFIX）: %W"), u8("directory の root: 記録なし"),
                       u8("c:\\tavrel\\tavrel.ini（%W/drive_c/tavrel/tavrel.ini）"),
                       u8("c:\\tavrel\\binnew\\tavrel.ini（%W/drive_c/tavrel/binnew/tavrel.ini）"),
                       u8("d:\\tavrel\\binnew\\tavrel.ini（d: ドライブがありません）")};
    QTest::newRow("registry naming a home that is gone")
        << QStringLiteral("c:\\Program Files\\Tavrel\\")
        << QStringList{u8("directory の root: c:\\Program Files\\Tavrel\\"),
                       u8("c:\\Program Files\\Tavrel\\tavrel.ini（%W/drive_c/Program Files/Tavrel/tavrel.ini）"),
                       u8("c:\\tavrel\\tavrel.ini（%W/drive_c/tavrel/tavrel.ini）")};
}

void TestFirstStart::questionSaysWhereItLooked()
{
    QFETCH(QString, registry);
    QFETCH(QStringList, said);
    Machine m;
    m.makeWine();
    if (!registry.isEmpty())
        m.registryRoot(registry);
    const QMap<QString, QString> wineBefore = treeOf(m.wine());
    ScriptedUi ui;
    ui.chosen << 2; // 終了

    QVERIFY(!m.settle());
    QCOMPARE(ui.questions.size(), 1);
    const ScriptedUi::Question &q = ui.questions.first();
    for (QString line : said) {
        line.replace(QLatin1String("%W"), m.wine());
        QVERIFY2(q.text.contains(line), qPrintable(line + QStringLiteral("\n---\n") + q.text));
    }
    QCOMPARE(q.choices, (QStringList{u8("見本のホームを使う"), u8("Tavrel のフォルダーを選ぶ…"), u8("終了")}));
    // What the sample answer would do, and where the answer is kept.
    QVERIFY2(q.text.contains(u8("~/.local/share/harvex に見本の Tavrel ホーム")), qPrintable(q.text));
    QVERIFY2(q.text.contains(u8("~/.config/harvex/harvex.ini に記録")), qPrintable(q.text));
    // Quitting leaves nothing behind.
    QVERIFY(!QFileInfo::exists(m.harvexIni()));
    QVERIFY(!QFileInfo::exists(m.own()));
    QCOMPARE(treeOf(m.wine()), wineBefore);
}

void TestFirstStart::sampleOpensWindowAndIsRemembered()
{
    Machine m;
    m.makeWine();
    const QMap<QString, QString> wineBefore = treeOf(m.wine());
    RecordingShell shell;
    {
        ScriptedUi ui;
        ui.chosen << 0; // 見本のホームを使う
        QVERIFY(m.settle());
        QCOMPARE(ui.questions.size(), 1);
        QCOMPARE(Platform::winePrefix(), m.own());
        QCOMPARE(TavrelHome::remembered(), (TavrelHome::Place{m.own(), QStringLiteral("c:\\tavrel")}));

        auto form = m.open();
        QCOMPARE(form->text(QStringLiteral("HomeFolder")), QStringLiteral("c:\\tavrel"));
        QCOMPARE(form->text(QStringLiteral("TextFolder")), QStringLiteral("c:\\tavrel\\textdata"));
        QVERIFY(Para.MaxDpacMeigaraNum > 0);
        // No box at all: neither the home folder's input box nor a list
        // that is missing.
        QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.texts().join(QLatin1Char('\n'))));
        QVERIFY(ui.inputBoxes.isEmpty());
        // 終り writes the settings back, into the sample home.
        form->findChild<QPushButton *>(QStringLiteral("CloseBtn"))->click();
        QVERIFY(QFileInfo::exists(m.own() + QStringLiteral("/drive_c/tavrel/tavrel.ini")));
    }

    // The next start opens on it without asking.
    ScriptedUi ui;
    QVERIFY(m.settle());
    QVERIFY(ui.questions.isEmpty());
    QCOMPARE(Platform::winePrefix(), m.own());
    auto form = m.open();
    QCOMPARE(form->text(QStringLiteral("HomeFolder")), QStringLiteral("c:\\tavrel"));
    QVERIFY(ui.shown.isEmpty() && ui.inputBoxes.isEmpty());
    form.reset();

    QCOMPARE(treeOf(m.wine()), wineBefore);
}

void TestFirstStart::rememberedHomeGoneAsksAgain_data()
{
    QTest::addColumn<QString>("removed"); // from Harvex's own prefix
    QTest::addColumn<QString>("said");    // %O is that prefix

    QTest::newRow("stock list") << "drive_c/tavrel/Kabu.lst"
                                << u8("前回選んだホーム c:\\tavrel（%O/drive_c/tavrel）、Wine の環境 %O: Kabu.lst がありません");
    QTest::newRow("home") << "drive_c/tavrel"
                          << u8("前回選んだホーム c:\\tavrel（%O/drive_c/tavrel）、Wine の環境 %O: tavrel.ini、Kabu.lst がありません");
    QTest::newRow("prefix") << ""
                            << u8("前回選んだホーム c:\\tavrel（c: ドライブがありません）、Wine の環境 %O: tavrel.ini、Kabu.lst がありません");
}

void TestFirstStart::rememberedHomeGoneAsksAgain()
{
    QFETCH(QString, removed);
    QFETCH(QString, said);
    Machine m;
    m.makeWine();
    {
        ScriptedUi ui;
        ui.chosen << 0;
        QVERIFY(m.settle());
    }
    const QString gone = m.own() + QLatin1Char('/') + removed;
    QVERIFY(QFileInfo(gone).isDir() ? QDir(gone).removeRecursively() : QFile::remove(gone));

    ScriptedUi ui;
    ui.chosen << 2;
    QVERIFY(!m.settle());
    QCOMPARE(ui.questions.size(), 1);
    said.replace(QLatin1String("%O"), m.own());
    QVERIFY2(ui.questions.first().text.contains(said), qPrintable(said + QStringLiteral("\n---\n") + ui.questions.first().text));
}

void TestFirstStart::pickedFolder_data()
{
    // Folders of the machine: "other" is c:\Program Files\Tavrel of a
    // second prefix, "outside" a Tavrel home in no prefix, "incomplete" a
    // folder without a stock list, "" the picker cancelled.
    QTest::addColumn<bool>("zDrive");       // ~/.wine has Wine's z:
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QList<int>>("chosen"); // answers to the question
    QTest::addColumn<QString>("opened");    // the folder the window opens on, "" none
    QTest::addColumn<QString>("said");      // in a message box, "" none

    QTest::newRow("in another prefix") << true << QStringList{QStringLiteral("other")} << QList<int>{1}
                                       << "other" << "";
    QTest::newRow("outside any prefix") << true << QStringList{QStringLiteral("outside")} << QList<int>{1}
                                        << "outside" << "";
    QTest::newRow("not a home, then a home")
        << true << QStringList{QStringLiteral("incomplete"), QStringLiteral("other")} << QList<int>{1} << "other"
        << u8("には Kabu.lst がありません。");
    QTest::newRow("outside a prefix without z:") << false << QStringList{QStringLiteral("outside")}
                                                 << QList<int>{1, 2} << "" << u8("のどのドライブからも見えません。");
    QTest::newRow("cancelled, asked again, quit") << true << QStringList{QString()} << QList<int>{1, 2} << "" << "";
}

void TestFirstStart::pickedFolder()
{
    QFETCH(bool, zDrive);
    QFETCH(QStringList, picks);
    QFETCH(QList<int>, chosen);
    QFETCH(QString, opened);
    QFETCH(QString, said);
    Machine m;
    m.makeWine(zDrive);
    const QString other = m.root() + QStringLiteral("/tavrel-prefix");
    QDir().mkpath(other + QStringLiteral("/dosdevices"));
    QFile::link(QStringLiteral("../drive_c"), other + QStringLiteral("/dosdevices/c:"));
    makeTavrelHome(other + QStringLiteral("/drive_c/Program Files/Tavrel"));
    makeTavrelHome(m.root() + QStringLiteral("/outside/Tavrel"));
    put(m.root() + QStringLiteral("/incomplete/tavrel.ini"), "[directory]\r\n");
    const QMap<QString, QString> folders{
        {QStringLiteral("other"), other + QStringLiteral("/drive_c/Program Files/Tavrel")},
        {QStringLiteral("outside"), m.root() + QStringLiteral("/outside/Tavrel")},
        {QStringLiteral("incomplete"), m.root() + QStringLiteral("/incomplete")}};
    const QMap<QString, TavrelHome::Place> places{
        {QStringLiteral("other"), {other, QStringLiteral("c:\\Program Files\\Tavrel")}},
        {QStringLiteral("outside"),
         {m.wine(), QStringLiteral("z:") + QString(folders[QStringLiteral("outside")]).replace(QLatin1Char('/'), QLatin1Char('\\'))}}};
    const QMap<QString, QString> wineBefore = treeOf(m.wine());

    ScriptedUi ui;
    for (const int c : chosen)
        ui.chosen << c;
    for (const QString &p : picks)
        ui.picks << (p.isEmpty() ? std::nullopt : std::optional<QString>(folders.value(p)));
    const bool settled = m.settle();
    QCOMPARE(settled, !opened.isEmpty());
    QCOMPARE(ui.questions.size(), chosen.size());
    QCOMPARE(ui.shown.size(), said.isEmpty() ? 0 : 1);
    if (!said.isEmpty())
        QVERIFY2(ui.shown.first().text.contains(said), qPrintable(ui.shown.first().text));
    if (settled) {
        const TavrelHome::Place place = places.value(opened);
        QCOMPARE(TavrelHome::remembered(), place);
        QCOMPARE(Platform::winePrefix(), place.prefix);
        RecordingShell shell;
        auto form = m.open();
        QCOMPARE(form->text(QStringLiteral("HomeFolder")), place.home);
        QCOMPARE(form->text(QStringLiteral("SakkyuDate")), QStringLiteral("7"));
        QVERIFY(Para.MaxDpacMeigaraNum > 0);
    } else {
        QVERIFY(!QFileInfo::exists(m.harvexIni()));
    }
    QCOMPARE(treeOf(m.wine()), wineBefore);
}

void TestFirstStart::tavrelsOwnHomeWinsOverRemembered()
{
    Machine m;
    m.makeWine();
    {
        ScriptedUi ui;
        ui.chosen << 0;
        QVERIFY(m.settle());
    }
    // Tavrel installed in ~/.wine since: its own home is the one opened.
    makeTavrelHome(m.wine() + QStringLiteral("/drive_c/tavrel"));
    ScriptedUi ui;
    RecordingShell shell;
    QVERIFY(m.settle());
    QVERIFY(ui.questions.isEmpty());
    QCOMPARE(Platform::winePrefix(), m.wine());
    auto form = m.open();
    QCOMPARE(form->text(QStringLiteral("HomeFolder")), QStringLiteral("c:\\tavrel"));
    QCOMPARE(form->text(QStringLiteral("SakkyuDate")), QStringLiteral("7"));
}

void TestFirstStart::brokenSettingsFileRemembersNothing_data()
{
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("not text") << QByteArray("\x00\xff\xfe[tavrel]\x00prefix=\x01", 20);
    QTest::newRow("relative prefix") << QByteArray("[tavrel]\nprefix=.local/share/harvex\nhome=c:\\tavrel\n");
    QTest::newRow("home not on a drive") << QByteArray("[tavrel]\nprefix=/tmp\nhome=tavrel\n");
    QTest::newRow("control character") << QByteArray("[tavrel]\nprefix=/tmp\x1b[2J\nhome=c:\\tavrel\n");
    QTest::newRow("other section") << QByteArray("[other]\nprefix=/tmp\nhome=c:\\tavrel\n");
    QTest::newRow("too large") << QByteArray("[tavrel]\nprefix=/tmp\nhome=c:\\tavrel\n") + QByteArray(64 * 1024, ';');
}

void TestFirstStart::brokenSettingsFileRemembersNothing()
{
    QFETCH(QByteArray, contents);
    Machine m;
    m.makeWine();
    put(m.harvexIni(), contents);
    QCOMPARE(TavrelHome::remembered(), std::optional<TavrelHome::Place>());
    ScriptedUi ui;
    ui.chosen << 2;
    QVERIFY(!m.settle());
    QCOMPARE(ui.questions.size(), 1);
    QVERIFY(!ui.questions.first().text.contains(u8("前回選んだ")));
}

void TestFirstStart::startedByProgram_data()
{
    QTest::addColumn<bool>("sampleChosen"); // by a start of the window before
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");     // -1: any of a run that started
    QTest::addColumn<QStringList>("said"); // on standard error; %W is ~/.wine
    QTest::addColumn<QString>("notSaid");

    const QStringList places{u8("Wine の環境（WINEPREFIX）: %W"), u8("c:\\tavrel\\tavrel.ini（%W/drive_c/tavrel/tavrel.ini）")};
    QTest::newRow("run, nothing remembered")
        << false << QStringList{QStringLiteral("--run"), QStringLiteral("text")} << 2
        << places + QStringList{u8("Tavrel の設定ファイル tavrel.ini が見つかりません")}
        << QString();
    QTest::newRow("check, nothing remembered")
        << false << QStringList{QStringLiteral("--check")} << 2 << places << QString();
    // The window with nobody to answer the question: it says it, and ends
    // as a start that could not begin.
    QTest::newRow("window, nobody to answer")
        << false << QStringList() << 2 << places + QStringList{u8("[見本のホームを使う]")} << QString();
    // The audit's own verdict on the sample's files is not this test's
    // business: that it started is.
    QTest::newRow("check, sample remembered")
        << true << QStringList{QStringLiteral("--check")} << -1 << QStringList() << u8("見つかりません");
}

void TestFirstStart::startedByProgram()
{
    QFETCH(bool, sampleChosen);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    QFETCH(QString, notSaid);
    Machine m;
    m.makeWine();
    if (sampleChosen) {
        ScriptedUi ui;
        ui.chosen << 0;
        QVERIFY(m.settle());
    }
    const QMap<QString, QString> wineBefore = treeOf(m.wine());
    const QByteArray settingsBefore = hostBytes(m.harvexIni());

    QProcess p;
    QProcessEnvironment env = m.environment();
    if (args.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HARVEX_DIALOGS"), QStringLiteral("stderr"));
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HARVEX_PATH), args);
    const HarvexRun r = finishedRun(p);
    const bool ended = exitCode < 0 ? r.exitCode == 0 || r.exitCode == 1 : r.exitCode == exitCode;
    QVERIFY2(ended, qPrintable(QString::number(r.exitCode) + QLatin1Char('\n') + r.err + r.out));
    for (QString line : said) {
        line.replace(QLatin1String("%W"), m.wine());
        QVERIFY2(r.err.contains(line), qPrintable(line + QStringLiteral("\n---\n") + r.err));
    }
    if (!notSaid.isEmpty())
        QVERIFY2(!r.err.contains(notSaid), qPrintable(r.err));
    // Nobody chose anything: nothing is remembered or made.
    QCOMPARE(hostBytes(m.harvexIni()), settingsBefore);
    QCOMPARE(QFileInfo::exists(m.own()), sampleChosen);
    QCOMPARE(treeOf(m.wine()), wineBefore);
}

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
