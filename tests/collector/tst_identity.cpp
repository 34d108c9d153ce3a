// What the desktop shows of Harvex beside its window's contents, after the
// start-up that main() makes: Qt's standard buttons in Japanese, whatever
// the locale the test runs in, and the window icon in every size a desktop
// asks for, from the PNGs built into the program.
#include "AppIdentity.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// A button's text as read, without its keyboard accelerator ("はい(&Y)"
// reads はい).
QString readText(const QAbstractButton *button)
{
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)|&"));
    return button->text().remove(accelerator);
}

} // namespace

class TestIdentity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void standardButtonsInJapanese_data();
    void standardButtonsInJapanese();
    void windowIconInEverySize();
};

void TestIdentity::initTestCase()
{
    // An English desktop: the texts must not depend on it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setUpAppIdentity();
}

void TestIdentity::standardButtonsInJapanese_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("yes") << int(QMessageBox::Yes) << u8("はい");
    QTest::newRow("no") << int(QMessageBox::No) << u8("いいえ");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << u8("キャンセル");
}

void TestIdentity::standardButtonsInJapanese()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const QString qm = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_ja.qm"));
    if (!QFileInfo(qm).isFile())
        QSKIP(qPrintable(QStringLiteral("Qt's Japanese texts are not installed (") + qm
                         + QStringLiteral(", Debian's qt6-translations-l10n)")));

    QMessageBox box(QMessageBox::Question, u8("確認"), u8("いいですか？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const QAbstractButton *shown = box.button(QMessageBox::StandardButton(button));
    QVERIFY(shown);
    QCOMPARE(readText(shown), text);
}

// Built into the program, the PNGs need no image plug-in and no file
// beside it; a resource left out of the link would leave Qt's own icon.
void TestIdentity::windowIconInEverySize()
{
    const QIcon icon = QApplication::windowIcon();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        QCOMPARE(icon.pixmap(QSize(size, size)).toImage().size(), QSize(size, size));
    }
}

QTEST_MAIN(TestIdentity)
#include "tst_identity.moc"
