#include "getWebMain.h"

#include "DataIO.h"
#include "platform/Ansi.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Ui.h"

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

} // namespace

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

void run(const Arguments &a)
{
    if (!prepareOutput(a.Fname)) {
        Platform::showMessage(QStringLiteral("Error : Pelkor.exe") + kCrLf + a.URL + kCrLf + a.Fname
                              + kCrLf + a.UseUtil);
        return;
    }

    QString page;
    try {
        page = fetch(a);
    } catch (const DataIOError &) {
        Platform::showMessage(a.UseUtil + QStringLiteral("での指定 URLページデータの取得エラー"));
        return;
    }

    if (savesItsOwnFile(a.UseUtil) && !page.isEmpty() && page == a.Fname)
        return;
    if (!Platform::writeFile(a.Fname, Platform::toAnsi(page + kCrLf)))
        Platform::showMessage(a.Fname + QStringLiteral("へのLine出力エラー"));
}

} // namespace Pelkor
