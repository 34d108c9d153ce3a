// What the financial results run needs around it: the profile, consensus
// and Rakuten pages of a few companies on one local server, a sites file
// pointing there, and a Tavrel home whose stock list mixes companies with
// funds, deleted entries, fund industries and a code of three digits.
// Shared by the run's tests and its benchmark.
#pragma once

#include "TestServer.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

class TempPrefix;

// The pages of every company the fixture stock list collects, at their real
// paths and queries:
// - Yahoo profile pages: 1301 complete; 1332 without the profile marker;
//   4063 whose non-consolidated page breaks off; 4502 whose consolidated
//   page breaks off; 6501 whose profile page breaks off; 7203 with CR LF
//   line ends and without the equity ratio row; 8001 without a consolidated
//   table; 9984 without a non-consolidated table.
// - IFIS consensus pages: 1301 with a red revision rate, 1332 a green one,
//   4063 without a company forecast, 6501 without sales, 7203 with a long
//   forecast date cell, 8001 without the table's corner cell.
// - Rakuten pages: 1301, 6501 and 7203 complete, 1332 without sales in the
//   first two columns, 4063 without the corner cell, 8001 none (an empty
//   answer).
void serveZaimuSites(TestServer &server);
// A local server serving those pages, and a sites file naming it for the
// three sites of the results run, which HARVEX_SITES names while it lives.
class ZaimuSites
{
public:
    ZaimuSites();
    ~ZaimuSites();
    bool isReady() const { return m_ready; }

    TestServer server;

private:
    QTemporaryFile m_file;
    bool m_ready = false;
};
// c:\tavrel with settings (results folder c:\tavrel\gyoseki holding
// Kigyo.dat, text folder c:\tavrel\textdata, codes 1301 to 9999) and the
// stock list tests/fixtures/zaimu/Kabu.lst.
void makeZaimuHome(const TempPrefix &prefix);
