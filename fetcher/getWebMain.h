// Pelkor's one run: read the command line, prepare the output file, fetch the
// page by the method named, write the page, end. Another program starts it
// in the background, so everything it has to say is in message boxes.
#pragma once

#include <QString>
#include <QStringList>

namespace Pelkor {

struct Arguments {
    QString URL;
    QString Fname;
    QString UseUtil;
    QString Code; // accepted, not used
};

// The arguments by position (without the program's name).
Arguments parseArguments(const QStringList &args);

// The whole run; stops after the first error box.
void run(const Arguments &a);

} // namespace Pelkor
