// A Shell that only records what Harvex asked of the desktop.
#pragma once

#include "platform/Shell.h"

#include <QStringList>

class RecordingShell : public Platform::Shell
{
public:
    RecordingShell() { Platform::setShell(this); }
    ~RecordingShell() override { Platform::setShell(nullptr); }

    void openUrl(const QString &url) override { opened << url; }
    void playSound(const QString &hostPath) override { sounds << hostPath; }
    void shutDown() override { ++shutdowns; }

    QStringList opened;
    QStringList sounds;
    int shutdowns = 0;
};
