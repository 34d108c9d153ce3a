// データ確認: what the runs wrote, seen without Tavrel. At the top the files
// that can be shown (the text table's instruments under their labels, the
// symbols of Usa.Lst, any other .csv of the two folders), beneath them the
// chosen file's summary, its chart and its last rows, newest first. The page
// only reads; the list is made when the page is first shown, so it costs
// nothing at the start.
#pragma once

#include "DataView.h"

#include <QWidget>

#include <functional>
#include <memory>

class PriceChart;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class DataPage : public QWidget
{
    Q_OBJECT

public:
    // Where the files are, as the window's boxes say now.
    struct Folders {
        QString text;
        Audit::Sources sources = Audit::Sources::Normal;
        QString usa;
        QStringList usaList;
    };
    DataPage(std::function<Folders()> folders, QWidget *parent);
    ~DataPage() override;

    // Makes the list anew (the folders or their files may have changed) and
    // reads the chosen file again; the choice stays where its file is still
    // listed.
    void refresh();
    // A run has ended: what it wrote is read again, where the page has been
    // shown (else it is read when it is).
    void runEnded();
    // Chooses the first file of the text table's row `row`, or the file of
    // Usa.Lst's line `line`; false (the row's heading chosen and the prompt
    // saying why) where there is none.
    bool openTextRow(int row);
    bool openUsaLine(int line);

    QString chosenPath() const;
    const DataView::Series *series() const { return m_series.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void makeList();
    void choose(int index);
    void display(std::shared_ptr<const DataView::Series> series);

    std::function<Folders()> m_folders;
    QList<DataView::Choice> m_choices;
    bool m_listed = false;
    QComboBox *m_list = nullptr;
    QPushButton *m_reread = nullptr;
    QLabel *m_summary = nullptr;
    PriceChart *m_chart = nullptr;
    QTableWidget *m_rows = nullptr;
    std::shared_ptr<const DataView::Series> m_series;
};
