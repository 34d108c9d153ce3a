// The window as plain data, for testing collectors without widgets: boxes
// and labels by name, the grids as cell maps, check marks, and every prompt
// line shown, with its colour and pause.
#pragma once

#include "CollectorForm.h"

#include <QHash>
#include <QList>
#include <QSet>

// What the prompt line shows while a fetch from the local test server waits
// to be tried again, twice, for `reason`.
inline QStringList retryNotes(const QString &reason = QString::fromUtf8("接続できません"))
{
    return {QString::fromUtf8("再試行 1/2 127.0.0.1 ") + reason, QString::fromUtf8("再試行 2/2 127.0.0.1 ") + reason};
}

class FakeForm : public CollectorForm
{
public:
    struct Prompt {
        QString text;
        int sleep;
        TColor color;
    };

    QString text(const QString &control) const override { return texts.value(control); }
    void setText(const QString &control, const QString &value) override { texts[control] = value; }
    QString cell(const QString &grid, int col, int row) const override
    {
        return cells.value(key(grid, col, row));
    }
    void setCell(const QString &grid, int col, int row, const QString &value) override
    {
        cells[key(grid, col, row)] = value;
    }
    void selectRow(const QString &grid, int row) override { selected[grid] = row; }
    bool isTextRowChecked(int row) const override { return checked.contains(row); }
    void ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor) override
    {
        prompts.append({msg, SleepTime, MsgColor});
    }

    // Close, change and change ratio shown in row `row` of the text table.
    QStringList textTableRow(int row) const
    {
        const QString grid = QStringLiteral("AddTextGrid");
        return {cell(grid, 2, row), cell(grid, 3, row), cell(grid, 4, row)};
    }

    // The texts shown on the prompt line, in order.
    QStringList promptTexts() const
    {
        QStringList t;
        for (const Prompt &p : prompts)
            t << p.text;
        return t;
    }

    QHash<QString, QString> texts;
    QHash<QString, QString> cells;
    QHash<QString, int> selected;
    QSet<int> checked;
    QList<Prompt> prompts;

private:
    static QString key(const QString &grid, int col, int row)
    {
        return grid + QLatin1Char('/') + QString::number(col) + QLatin1Char('/') + QString::number(row);
    }
};
