// Page retrieval: the five ways both programs fetch a web page. They differ
// in how the response bytes become text and where the page goes (returned,
// saved into a named file, or saved into the line file). The fetches of one
// thread share one connection cache, so consecutive pages from one site
// travel over one connection; a failure that a moment may cure is tried
// again twice; every fetch is written to the run log.
#pragma once

#include "ChartDef.h"

#include <QString>

#include <functional>
#include <stdexcept>

// An error that a retrieval function passes on to its caller, with a type
// name shown to the user in front of the message ("EFCreateError: ...").
class DataIOError : public std::runtime_error
{
public:
    DataIOError(const QString &typeName, const QString &message);
    QString typeName() const { return m_type; }
    QString message() const { return m_message; }
    // "type: message", as the message boxes show it.
    QString display() const { return m_type + QLatin1String(": ") + m_message; }

private:
    QString m_type;
    QString m_message;
};

// Type names of the errors passed on.
inline constexpr const char *kHttpClientError = "ENetHTTPClientException";
inline constexpr const char *kDownloadError = "EDownloadError";
inline constexpr const char *kFileCreateError = "EFCreateError";
inline constexpr const char *kFileOpenError = "EFOpenError";

// The page decoded with the ANSI code page; empty on any failure, nothing shown.
QString GetPageDataByHTTP(const QString &URL);
// The page decoded as UTF-8. An empty body beeps and shows "データ取得エラー";
// a failed request throws DataIOError.
QString GetPageDataByHTTPUTF8(const QString &URL);
// Empty Fname: the page goes to the default line file as ANSI text + CR LF and
// the text is returned. Otherwise the raw body goes to Fname and Fname is
// returned. Empty on a failed download, nothing shown.
QString FileDownLoad(const QString &Fname, const QString &URL);
// As FileDownLoad, but the line file keeps the raw body and the returned text
// has passed through the ANSI code page; an error status counts as a failed
// request; other errors are shown as "type: message".
QString GetPageDataByIdHTTP(const QString &Fname, const QString &URL);
// Downloads the raw body into Fname; a failure throws DataIOError.
void generateStream(const QString &Fname, const QString &URL);

// Instrument lists of Tavrel's home folder, read into the shared tables.

// Reads the list of `DataKind` from the folder `Drive`; the number of entries,
// 0 on any error.
int ReadMeigaraList(DataKindtype DataKind, const QString &Drive);
// Kabu.lst and, beside it, UserKabu.ini.
int ReadDpacMeigaraList(const QString &Dir);
// TextFile.lst: at most 120 entries whose data files hold data.
int ReadTextFileMeigaraList(const QString &Drive, const QString &Fname);
// USA.lst: at most 8000 symbols.
int ReadUSAFileMeigaraList(const QString &Drive, const QString &Fname);
// Finds a code, with an optional market number in front; No is the entry.
bool SearChCode(const ShortString &str, int &No);
// A message box whose icon and buttons `Flg` chooses.
void WriteMsg(const ShortString &msg, const ShortString &Caption, int Flg);

// Left-over fetcher processes: ends every process whose program matches
// `ProcessName` and returns how many matched.
int GetAndStopProcess(const QString &ProcessName);
// Ends one process forcibly; failures are not reported.
void StopProcess(qint64 ProcessID, const QString &ProcessName);
// Enables a privilege of the program's own token (Windows); elsewhere there
// is nothing to enable and the answer is false.
bool SetPrivilege(const QString &szPrivilege, bool aEnabled);

namespace DataIO {

// The default line file: the first character of the text data folder, then
// ":\Tavrel\line.txt"; empty when the folder is empty.
QString defaultLineFile();
// Tells the module where to learn the text data folder (the window's text
// folder box in Harvex). Without a source the folder is empty.
void setTextFolderSource(std::function<QString()> source);
// Tells the module where to say that a fetch is waiting to be tried again
// ("再試行 1/2 <site> <reason>"): the window's prompt line in Harvex.
void setRetryReporter(std::function<void(const QString &)> report);

// What one fetch came to, for a run that keeps account of its items.
struct FetchResult {
    enum Kind {
        Answered,    // the page arrived
        ErrorStatus, // the server answered with status 400 or above
        Unreachable, // no connection, or no answer in time
        Stopped,     // the run was told to stop
        NotTried,    // the run gave up on the site before this fetch
        Failed,      // anything else: broken transfer, TLS, size, a file
    };
    Kind kind = Failed;
    QString host; // the site: its host, and its port when the address names one
    long status = 0;
    QString reason; // in the user's words, for the item's outcome
    QString detail; // the library's own words, for the run log
};

// A run's watch over the fetches of its thread. While one is set on a
// thread, that thread's fetches belong to a run, and
//   - a page answered with status 400 or above, after the retries, is a
//     failed fetch whose body is never kept or returned as a page;
//   - no fetch shows a box: its failure is told to the watch instead, where
//     the run's outcome keeps it (a box per failed page would hold an
//     unattended run);
//   - a stop asked for ends the transfer and any wait for a retry at once;
//   - a host the watch has given up on is not asked at all.
class FetchWatch
{
public:
    virtual ~FetchWatch() = default;
    virtual bool stopRequested() const = 0;
    // Non-empty: `host` is not asked, and the fetch fails with this reason.
    virtual QString refusal(const QString &host) const = 0;
    virtual void fetched(const FetchResult &result) = 0;
};

// The first 8 MiB of the last answer's body on the calling thread, as it
// arrived (before any decoding into text): a page kept for a look.
QByteArray lastAnswerBytes();

// Sets (or, with nullptr, clears) the watch of the calling thread.
void setFetchWatch(FetchWatch *watch);
FetchWatch *fetchWatch();

} // namespace DataIO
