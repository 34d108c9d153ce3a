// The financial results run: for a range of company codes of the stock list,
// the company profiles with their confirmed results, or forecast lines, into
// one results file of the results folder that Tavrel imports ("*.kak" for
// confirmed data, "*.yos" for forecasts).
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The items of the results source box, in order: the index of the one
// chosen is what the settings file keeps.
QStringList kessanSourceItems();

// The output file the results page proposes for today and the source item
// `source`: yyyymmdd.kak for confirmed results, yyyymmdd.yos for forecasts;
// empty when the source names neither.
QString proposedKessanFile(const QString &source);

// True when entry `No` of the stock list is a company whose results are
// collected: a listed, not deleted entry outside the fund industries whose
// formal name names no fund, trust or index product.
bool CheckKessanMeigara(qint32 No);

// The run, with the inputs of the results page of the window: the results
// folder, the output file name, the source and the two code boxes (which it
// writes back as it used them).
void GetKessanZaimuData();
