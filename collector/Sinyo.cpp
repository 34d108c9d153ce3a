#include "Sinyo.h"

#include "CollectorForm.h"

void SetLastSinyoDate()
{
    // A fixed text, whatever the user typed: nothing is read from disk.
    if (GetDataForm)
        GetDataForm->setText(QStringLiteral("LastSinyoDate"), QStringLiteral("s6=7 i=4 sdt=16"));
}
