/*
 * Reads Tavrel's settings file into a CollectorForm's boxes and the global Para, and fills the
 * start dates and the US list from the data files it names. readTavrelSettings() must run first:
 * it sets Para.UsaDrive and Para.TextDataDrive, which showStartDates() reads, and the HomeFolder
 * box, which loadUsaListInto() reads. Folders and codes are read from whichever file was picked
 * even when none exists. The text and US folders are then overridden by the first existing fixed
 * location. Only when a file exists are HomeFolder, the page and the Investing mark set.
 */
#include "TavrelSettings.h"

#include "ChartDef.h"
#include "ChartUtl.h"
#include "CollectorForm.h"
#include "TavrelIni.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <stdexcept>

namespace {

const QString kDirectory = QStringLiteral("directory");
const QString kData = QStringLiteral("data");

// The folder of a file without its final backslash.
QString fileDir(const QString &path)
{
    QString folder = Platform::folderPart(path);
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

QString tavrelHomeFromRegistry()
{
    return Platform::readRegistryString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Tavrel\\directory"),
                                        QStringLiteral("root"));
}

TavrelSettings readTavrelSettings(CollectorForm &form, const QString &Home)
{
    TavrelSettings s;
    const QString fixed[3] = {QStringLiteral("c:\\tavrel\\tavrel.ini"), QStringLiteral("c:\\tavrel\\binnew\\tavrel.ini"),
                              QStringLiteral("d:\\tavrel\\binnew\\tavrel.ini")};
    // Home is expected to end with a backslash, as homeToRead() gives it: "c:\tavrel\" becomes
    // "c:\tavrel\tavrel.ini".
    QString F = Home + QStringLiteral("tavrel.ini");
    // When Home's file is absent, the first fixed location that exists is read instead; if none
    // exists, F stays on Home's path.
    if (!Platform::fileExists(F)) {
        for (const QString &candidate : fixed) {
            if (Platform::fileExists(candidate)) {
                F = candidate;
                break;
            }
        }
    }
    const IniFile ini(F);

    form.setText(QStringLiteral("ToMakeFolder"),
                 AnsiStr<100>(ini.readString(kDirectory, QStringLiteral("chokan"), QString())).toString());
    Para.SinyoDrive = ini.readString(kDirectory, QStringLiteral("sinyo"), QStringLiteral("c:\\tavrel\\sinyo"));
    form.setText(QStringLiteral("SinyoFolder"), Para.SinyoDrive.toString());
    Para.GyosekiDrive = ini.readString(kDirectory, QStringLiteral("gyoseki"), QString());
    form.setText(QStringLiteral("GyosekiFolder"), Para.GyosekiDrive.toString());
    form.setText(QStringLiteral("TextFolder"), ini.readString(kDirectory, QStringLiteral("text"), QString()));
    Para.TextDataDrive = form.text(QStringLiteral("TextFolder"));
    form.setText(QStringLiteral("UsaFolder"), ini.readString(kDirectory, QStringLiteral("usa"), QString()));
    Para.UsaDrive = form.text(QStringLiteral("UsaFolder"));
    form.setText(QStringLiteral("KessanoutFile"), ini.readString(kDirectory, QStringLiteral("kessanoutfile"), QString()));
    QString sakkyu = ini.readString(kData, QStringLiteral("sakkyudate"), QStringLiteral("3"));
    // A day count below three is raised to three, so "1" becomes "3".
    if (Toint(ShortString(sakkyu)) < 3)
        sakkyu = QStringLiteral("3");
    form.setText(QStringLiteral("SakkyuDate"), sakkyu);
    s.kessanSourceIndex = ini.readInteger(kData, QStringLiteral("kessansourcebox"), 0);
    form.setText(QStringLiteral("TeiseiCode1"), ini.readString(kData, QStringLiteral("kessanteiseicode1"), QStringLiteral("1301")));
    form.setText(QStringLiteral("TeiseiCode2"), ini.readString(kData, QStringLiteral("kessanteiseicode2"), QStringLiteral("9999")));

    // The fixed locations win over the registry for the home, text and US
    // folders; the values above stay those of the file first found.
    const QString drives[3] = {QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("d")};
    // F follows the first existing fixed file, so HomeFolder below names that folder even when the
    // values came from Home's file. For example, with only "c:\tavrel\binnew\tavrel.ini" present,
    // TextFolder becomes "c:\tavrel\textdata".
    for (int i = 0; i < 3; ++i) {
        if (!Platform::fileExists(fixed[i]))
            continue;
        F = fixed[i];
        form.setText(QStringLiteral("TextFolder"), drives[i] + QStringLiteral(":\\tavrel\\textdata"));
        form.setText(QStringLiteral("UsaFolder"), drives[i] + QStringLiteral(":\\tavrel\\usa"));
        Para.TextDataDrive = form.text(QStringLiteral("TextFolder"));
        Para.UsaDrive = form.text(QStringLiteral("UsaFolder"));
        break;
    }

    // No file anywhere: `found` stays false, and HomeFolder, the page and the marks keep whatever
    // they held.
    if (!Platform::fileExists(F))
        return s;
    s.found = true;
    Para.AddTextMeigaraNo = ini.readString(kData, QStringLiteral("addtext"), QStringLiteral("0000000000000"));
    form.setText(QStringLiteral("HomeFolder"), fileDir(F));
    s.pageIndex = ini.readInteger(kData, QStringLiteral("pageindex"), 0);
    // A stored page outside 0..3, such as 7, falls back to page 0.
    if (s.pageIndex < 0 || s.pageIndex > 3)
        s.pageIndex = 0;
    s.useInvesting = ini.readBool(kData, QStringLiteral("useinvestingf"), false);
    return s;
}

QString lastLineOf(const QString &Fname)
{
    const auto bytes = Platform::readFile(Fname);
    if (!bytes)
        return QString();
    const QStringList lines = Platform::splitLines(Platform::decodeText(*bytes, Platform::TextEncoding::Ansi));
    return lines.isEmpty() ? QString() : lines.last();
}

void showStartDates(CollectorForm &form)
{
    const QString usa = Para.UsaDrive.toString();
    const QString dji = usa + QStringLiteral("\\^DJI.csv");
    // Without a US folder or a Dow file neither date is set, the text date included.
    if (usa.isEmpty() || !Platform::fileExists(dji))
        return;
    // The newest row's first six characters are taken as yymmdd, and "20" in front makes them
    // yyyymmdd.
    QString D = lastLineOf(dji).left(6);
    if (!D.isEmpty())
        form.setText(QStringLiteral("UsaStartDate"), QStringLiteral("20") + D);
    // A missing index file gives an empty last line, which leaves TextStartDate as it was.
    D = lastLineOf(Para.TextDataDrive.toString() + QString::fromUtf8("\\マザーズ指数.csv")).left(6);
    if (!D.isEmpty())
        form.setText(QStringLiteral("TextStartDate"), QStringLiteral("20") + D);
}

void loadUsaListInto(CollectorForm &form)
{
    // HomeFolder is set only when readTavrelSettings() found a file; otherwise this path is not
    // expected to exist.
    const QString file = GetDrive(form.text(QStringLiteral("HomeFolder")), QStringLiteral("Usa.Lst"));
    if (!Platform::fileExists(file))
        return;
    const QStringList header{QStringLiteral(" "), QStringLiteral("   Text銘柄名"), QString::fromUtf8("    終  値"), QString::fromUtf8("  前差"),
                             QString::fromUtf8("前比(%)")};
    for (int c = 0; c < header.size(); ++c)
        form.setCell(QStringLiteral("AddTextGrid"), c, 0, header[c]);

    const auto bytes = Platform::readFile(file);
    if (!bytes)
        throw std::runtime_error("Usa.Lst");
    form.UsaMeigaraList = Platform::splitLines(Platform::decodeText(*bytes, Platform::TextEncoding::Ansi));
    // The count includes lines without a symbol, which the loop below skips.
    Para.MaxUSAmeigaraNum = static_cast<qint32>(form.UsaMeigaraList.size());

    const QStringList usaHeader{QStringLiteral(" No."), QStringLiteral("  Symbol"),
                                QString::fromUtf8("  　　　　　　　　銘　柄　名"), QString::fromUtf8("  終値"), QString::fromUtf8(" 前差"), QString::fromUtf8("前比(%)")};
    for (int c = 0; c < usaHeader.size(); ++c)
        form.setCell(QStringLiteral("MeigaraListGrid"), c, 0, usaHeader[c]);
    // Grid row n shows file line n; a line with no comma, or one starting with a comma, leaves its
    // row untouched, so the numbers keep each line's place in the file.
    for (int n = 1; n <= form.UsaMeigaraList.size(); ++n) {
        const QString &line = form.UsaMeigaraList[n - 1];
        const qsizetype p = line.indexOf(QLatin1Char(','));
        if (p <= 0)
            continue;
        form.setCell(QStringLiteral("MeigaraListGrid"), 0, n, QLatin1Char(' ') + TostrN(n, 2, 0));
        form.setCell(QStringLiteral("MeigaraListGrid"), 1, n, line.left(p));
        form.setCell(QStringLiteral("MeigaraListGrid"), 2, n, line.mid(p + 1));
    }
}

