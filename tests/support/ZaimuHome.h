// A Tavrel home for the financial results run (support/ZaimuFixtures.h),
// with the dialogs and the desktop recorded while it lives, and how a test
// tells that a run ended as a whole run. Shared by the run's test through
// the plain form and its test through the window.
#pragma once

#include "ChartDef.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "ZaimuFixtures.h"

#include <QStringList>

// The closing text of the results run.
inline const QString kZaimuEnd = QString::fromUtf8("決算データ取得 終り");

// Whether a run ended as one: its closing text, followed by its counts.
inline bool endedAsRun(const QStringList &prompts)
{
    for (const QString &p : prompts)
        if (p.startsWith(kZaimuEnd + QChar(0x3000)))
            return true;
    return false;
}

// A Tavrel home with the stock list read into the tables, as the window
// leaves it at start-up.
struct ZaimuHome {
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;

    ZaimuHome()
    {
        makeZaimuHome(prefix);
        Para = ParameterType();
        Para.GyosekiDrive = QStringLiteral("c:\\tavrel\\gyoseki");
    }
    QString gyoseki(const QString &name) const { return prefix.onC(QStringLiteral("tavrel/gyoseki/") + name); }
    QString errorFile() const { return prefix.onC(QStringLiteral("tavrel/gaiyoerror.txt")); }
};
