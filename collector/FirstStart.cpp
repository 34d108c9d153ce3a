#include "FirstStart.h"

#include "SampleHome.h"
#include "platform/Prefixes.h"
#include "platform/Ui.h"

#include <QDir>

#include <cstdio>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const char *const kTitle = "Tavrel のホームフォルダーが見つかりません";

// The folder a user knows: ~ for the home folder; on Windows the path as
// Windows writes it (Qt's own paths use "/" there).
QString shortened(const QString &hostPath)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(hostPath);
#else
    const QString home = QDir::homePath();
    if (hostPath.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + hostPath.mid(home.size());
    return hostPath;
#endif
}

QString sampleChoice() { return u8("見本のホームを使う"); }
QString pickChoice() { return u8("Tavrel のフォルダーを選ぶ…"); }
QString quitChoice() { return u8("終了"); }

// Harvex's own prefix with the sample home in it; nothing (said why) when
// the sample could not be made there.
std::optional<TavrelHome::Place> samplePlace()
{
    const TavrelHome::Place place{Platform::ownPrefix(), QStringLiteral("c:\\tavrel")};
    QString made;
    {
        const Platform::PrefixInUse inPrefix(place.prefix);
        made = makeSampleHome();
    }
    const QStringList missing = TavrelHome::missingIn(place);
    if (missing.isEmpty())
        return place;
    QString text = u8("見本のホームを ") + place.prefix + u8(" に用意できませんでした。");
    if (!made.isEmpty())
        text += QLatin1Char('\n') + made;
    Platform::ui().messageBox(text, u8(kTitle), Platform::MsgIcon::Warning);
    return std::nullopt;
}

// The folder the user picks; asked again, with what it lacks, until it is
// a Tavrel home or the picker is cancelled.
std::optional<TavrelHome::Place> pickedPlace()
{
    for (;;) {
        const std::optional<QString> folder = Platform::ui().pickFolder(u8("Tavrel のホームフォルダーを選んでください"));
        if (!folder)
            return std::nullopt;
        const TavrelHome::Place place = TavrelHome::placeOf(*folder);
        QString problem;
        if (place.home.isEmpty()) {
            problem = u8("選んだフォルダー ") + *folder + u8(" は Wine の環境 ") + place.prefix
                + u8(" のどのドライブからも見えません。");
        } else if (const QStringList missing = TavrelHome::missingIn(place); !missing.isEmpty()) {
            const Platform::PrefixInUse inPrefix(place.prefix);
            problem = u8("選んだフォルダー ") + TavrelHome::shownPath(place.home) + u8(" には ")
                + missing.join(u8("、")) + u8(" がありません。");
        }
        if (problem.isEmpty())
            return place;
        Platform::ui().messageBox(problem + u8("\nTavrel のホームフォルダー（tavrel.ini と Kabu.lst のあるフォルダー）を選んでください。"),
                                  u8(kTitle), Platform::MsgIcon::Warning);
    }
}

} // namespace

QString firstStartQuestion(const TavrelHome::Lookup &lookup)
{
    QString text = u8("Tavrel のホームフォルダー（tavrel.ini と Kabu.lst のあるフォルダー）が見つかりません。\n\n探した場所:\n");
    for (const QString &line : TavrelHome::placesLooked(lookup))
        text += u8("・") + line + QLatin1Char('\n');
    text += u8("\nどうしますか。\n");
    if (Platform::usesWinePrefixes())
        text += u8("・") + sampleChoice() + u8(": Harvex 専用の Wine の環境 ") + shortened(Platform::ownPrefix())
            + u8(" に見本の Tavrel ホーム（c:\\tavrel）を用意して使います。お使いの Wine の環境には何も書き込みません。\n");
    text += u8("・") + pickChoice() + u8(": Tavrel のホームフォルダーを指定します。\n");
    text += u8("・") + quitChoice() + u8(": 何もせずに終わります。\n\n");
    text += u8("選んだ場所は ") + shortened(TavrelHome::settingsFile())
        + u8(" に記録し、次からは聞かずにそれを使います（Tavrel の設定は tavrel.ini のままです）。");
    return text;
}

bool settleTavrelHome()
{
    // Started from the desktop's menu by a user without Wine, Harvex works
    // in its own prefix, which has no Tavrel home until the sample is made.
    const QString made = makeSampleHome();
    if (!made.isEmpty())
        std::fprintf(stderr, "%s\n", made.toLocal8Bit().constData());
    const TavrelHome::Lookup lookup = TavrelHome::find();
    if (lookup.found) {
        TavrelHome::useFound(lookup);
        return true;
    }
    QStringList choices;
    if (Platform::usesWinePrefixes())
        choices << sampleChoice();
    choices << pickChoice() << quitChoice();
    const QString question = firstStartQuestion(lookup);
    for (;;) {
        const std::optional<int> chosen = Platform::ui().choose(question, u8(kTitle), choices);
        if (!chosen || *chosen < 0 || *chosen >= choices.size() || choices.at(*chosen) == quitChoice())
            return false;
        const std::optional<TavrelHome::Place> place =
            choices.at(*chosen) == sampleChoice() ? samplePlace() : pickedPlace();
        if (!place)
            continue;
        if (!TavrelHome::remember(*place))
            Platform::ui().messageBox(u8("選んだ場所を ") + shortened(TavrelHome::settingsFile())
                                          + u8(" に記録できませんでした。次に起動したときにもう一度聞きます。"),
                                      u8(kTitle), Platform::MsgIcon::Warning);
        TavrelHome::use(*place);
        return true;
    }
}
