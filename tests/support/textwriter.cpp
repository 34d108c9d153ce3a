// Adds one row to a text data file and ends: the program that the tests kill
// at random moments to see that an interrupted write loses nothing.
//   textwriter <folder> <file name> <row>
#include "Text.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    AddToTextData(args[1], args[2], args[3]);
    return 0;
}
