// What the whole text data run needs around it: every site's pages on one
// local server, a sites file pointing there, and a Tavrel home with all ten
// rows checked. Shared by the run's test and its benchmark.
#pragma once

#include <QByteArray>

class TempPrefix;
class TestServer;

// Serves the fixture pages of every source at their real paths and queries.
void serveTextRunSites(TestServer &server);
// A sites file naming `server` for every site the run reads.
QByteArray textRunSitesFile(const TestServer &server);
// c:\tavrel with settings (all rows checked, day count 3), the lists, and
// the index files whose newest row (13 January 2025) fills the start date.
void makeTextRunHome(const TempPrefix &prefix);
