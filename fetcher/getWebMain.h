// Pelkor's one run: read the command line, prepare the output file, fetch the
// page by the method named, write the page, end. Another program starts it
// in the background, so everything it has to say is in message boxes.
#pragma once

#include <QString>
#include <QStringList>

#include <exception>

namespace Pelkor {

struct Arguments {
    QString URL;
    QString Fname;
    QString UseUtil;
    QString Code; // accepted, not used
};

// The arguments by position (without the program's name).
Arguments parseArguments(const QStringList &args);

// What went wrong, in words for the user (running out of memory in plain
// Japanese).
QString whatFailed(const std::exception &e);

// The whole run; stops after the first error box.
void run(const Arguments &a);

} // namespace Pelkor
