#include "getWebMain.h"

#include "DataIO.h"
#include "RunLog.h"
#include "platform/Ansi.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Ui.h"

#include <algorithm>
#include <exception>
#include <new>

namespace Pelkor {
namespace {

const QString kDefaultOutput = QStringLiteral("c:\\tavrel\\line.txt");
const QString kCrLf = QStringLiteral("\r\n");

// Removes an old output file and makes sure its folder exists.
bool prepareOutput(const QString &fname)
{
    if (Platform::fileExists(fname) && !Platform::removeFile(fname))
        return false;
    const QString folder = Platform::folderPart(fname);
    if (folder.isEmpty())
        return false;
    return Platform::folderExists(folder) || Platform::makeFolders(folder);
}

bool savesItsOwnFile(const QString &method)
{
    return method == QLatin1String("GetPageDataByIdHTTP") || method == QLatin1String("FileDownLoad");
}

// Fetches by the method named; method names are matched exactly, anything
// else takes the plain ANSI fetch. Errors the function passes on propagate.
QString fetch(const Arguments &a)
{
    if (a.UseUtil == QLatin1String("GetPageDataByHTTPUTF8"))
        return GetPageDataByHTTPUTF8(a.URL);
    if (a.UseUtil == QLatin1String("GetPageDataByIdHTTP"))
        return GetPageDataByIdHTTP(a.Fname, a.URL);
    if (a.UseUtil == QLatin1String("FileDownLoad"))
        return FileDownLoad(a.Fname, a.URL);
    return GetPageDataByHTTP(a.URL);
}

// The page in the ANSI code page, then CR LF, put in place in one step: a
// caller that finds the file finds the whole page. The text is converted a
// piece at a time, so a large page is not held a second time as bytes.
bool writeOutput(const QString &fname, const QString &page)
{
    constexpr qsizetype kPiece = 1 << 16;
    Platform::ReplacementFile file(fname);
    if (!file.open())
        return false;
    for (qsizetype at = 0; at < page.size();) {
        qsizetype n = std::min(kPiece, page.size() - at);
        // A character outside the basic plane stays whole.
        if (at + n < page.size() && page.at(at + n - 1).isHighSurrogate())
            --n;
        if (!file.write(Platform::toAnsi(page.mid(at, n))))
            return false;
        at += n;
    }
    return file.write(QByteArrayLiteral("\r\n")) && file.commit();
}


} // namespace

QString whatFailed(const std::exception &e)
{
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("メモリが足りません");
    return QString::fromLocal8Bit(e.what());
}

Arguments parseArguments(const QStringList &args)
{
    Arguments a;
    const auto arg = [&](int i) { return i < args.size() ? args.at(i) : QString(); };
    // The address is held in the ANSI code page, as the caller's programs do.
    a.URL = Platform::fromAnsi(Platform::toAnsi(arg(0)));
    a.Fname = arg(1).isEmpty() ? kDefaultOutput : arg(1);
    a.UseUtil = arg(2);
    a.Code = arg(3);
    return a;
}

// What the caller is told also goes to the run log (`forLog` in its place
// where the text holds the address as given).
static void tell(const QString &text, const QString &forLog = QString())
{
    RunLog::write(QStringLiteral("エラー: ") + (forLog.isEmpty() ? text : forLog));
    Platform::showMessage(text);
}

void run(const Arguments &a)
{
    RunLog::write(QStringLiteral("%1 %2 -> %3").arg(a.UseUtil.isEmpty() ? QStringLiteral("GetPageDataByHTTP") : a.UseUtil,
                                                    RunLog::safeUrl(a.URL), a.Fname));
    if (!prepareOutput(a.Fname)) {
        tell(QStringLiteral("Error : Pelkor.exe") + kCrLf + a.URL + kCrLf + a.Fname + kCrLf + a.UseUtil,
             QStringLiteral("Error : Pelkor.exe ") + RunLog::safeUrl(a.URL) + QLatin1Char(' ') + a.Fname + QLatin1Char(' ')
                 + a.UseUtil);
        return;
    }

    QString page;
    try {
        page = fetch(a);
    } catch (const DataIOError &) {
        tell(a.UseUtil + QStringLiteral("での指定 URLページデータの取得エラー"));
        return;
    } catch (const std::exception &e) {
        // Out of memory, or anything else the fetch could not handle: told
        // as the fetch error it is, with what went wrong.
        tell(a.UseUtil + QStringLiteral("での指定 URLページデータの取得エラー") + kCrLf
                              + whatFailed(e));
        return;
    }

    if (savesItsOwnFile(a.UseUtil) && !page.isEmpty() && page == a.Fname)
        return;
    bool written = false;
    try {
        written = writeOutput(a.Fname, page);
    } catch (const std::exception &) {
        written = false;
    }
    if (!written)
        tell(a.Fname + QStringLiteral("へのLine出力エラー"));
}

} // namespace Pelkor
