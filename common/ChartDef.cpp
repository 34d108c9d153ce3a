/*
 * Defines the shared settings record, the two parallel stock-list tables and the market selector,
 * and manages the tables' lifetime: allocated once, emptied in place, then released.
 */
#include "ChartDef.h"

#include <algorithm>

ParameterType Para;
MeigaraSubType1 *meigaraP1 = nullptr;
MeigaraSubType2 *meigaraP2 = nullptr;
qint32 SelectSijoNo = 0;

void AllocateMeigaraTables()
{
    if (!meigaraP1)
        meigaraP1 = new MeigaraSubType1[kMeigaraTableSize];
    if (!meigaraP2)
        meigaraP2 = new MeigaraSubType2[kMeigaraTableSize];
}

void ReleaseMeigaraTables()
{
    delete[] meigaraP1;
    delete[] meigaraP2;
    // Nulling the pointers lets a later allocation create fresh tables rather than keep the freed
    // ones.
    meigaraP1 = nullptr;
    meigaraP2 = nullptr;
}

void ClearMeigaraTables()
{
    AllocateMeigaraTables();
    std::fill(meigaraP1, meigaraP1 + kMeigaraTableSize, MeigaraSubType1{});
    std::fill(meigaraP2, meigaraP2 + kMeigaraTableSize, MeigaraSubType2{});
}
