// Harvex's one window: commands across the top, eight pages, the prompt line
// at the bottom. It reads Tavrel's settings at creation, writes them back
// from the close button, and is the CollectorForm every collector talks to.
#pragma once

#include "Audit.h"
#include "CollectorForm.h"
#include "platform/Ansi.h"

#include <QWidget>

#include <functional>
#include <memory>

class AuditPanel;
class DataPage;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QThread;
class RunLock;
class StringGrid;
class TextInstrumentGrid;

class TGetDataForm : public QWidget, public CollectorForm
{
    Q_OBJECT

public:
    // `args`: the program's arguments without its name; only the first
    // counts ("newtest", "usa", "text").
    explicit TGetDataForm(const QStringList &args, QWidget *parent = nullptr);
    ~TGetDataForm() override;

    // CollectorForm. A run calls these from its worker thread; each is
    // carried out on the window's thread while the run waits.
    QString text(const QString &control) const override;
    void setText(const QString &control, const QString &text) override;
    QString cell(const QString &grid, int col, int row) const override;
    void setCell(const QString &grid, int col, int row, const QString &text) override;
    void selectRow(const QString &grid, int row) override;
    bool isTextRowChecked(int row) const override;
    void ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor) override;
    QString caption() const override;
    void setCaption(const QString &caption) override;
    void showProgress(int current, int total) override;
    void showItemState(const Outcome::Item &item, bool busy) override;
    void showFailureCount(int failed) override;

    // A run or list build is under way on the worker thread: the commands
    // that could start another or change its inputs are disabled meanwhile.
    bool runInProgress() const { return m_running; }
    // Lets the window's events run until the run in progress has ended, at
    // most `timeoutMs` milliseconds (-1: as long as it takes); true when no
    // run is in progress any more. What waits for a run that a click began
    // (tests, a program without a person) waits here.
    bool waitForRun(int timeoutMs = -1);

    // Settings, start dates and the text instrument table.
    static QString ReadFolderNameFromRegistry();
    void readparameter(const QString &Home);
    // Saves the window's settings into Tavrel's settings file; false when
    // the file is there but could not be written (it is then as it was).
    bool writeParameter();
    static QString getLastLine(const QString &Fname);
    void SetStartDate();
    void SetTextMeigaraMenu();
    void SetKessanTab();
    void SetKessanTeiseiCode(const QString &code);
    void SetSinyoTab();
    void ShutDown();

    // Commands.
    void DoGetTextDataClick();
    void DoGetUsaDataClick();
    void DoGetKakuteiKessanDataBtnClick();
    void DoIPOBtnClick();
    void DoETFBtnClick();
    void DoCheckSinyoDataBtnClick();
    void DoSinyoBtnClick();
    void TestBtnClick();
    void HPJampListChange(int index);
    void KessanOutFileBtnClick();
    void KessanSourceBoxChange();
    void getNECBtnClick();
    void Button2Click();
    void Button1Click();
    void TerminateBtnClick();
    void ShutDownBtnClick();
    void UseInvestingBtnClick();
    void PageControl1Change();
    void CloseBtnClick();
    void CheckAllBtnClick();
    void DelAllCheckBTnClick();
    void StopBtnClick();
    // The keys: F5 or Ctrl+R presses the run button of the page shown, Esc
    // the stop button.
    void pressPageRunButton();
    void pressStopButton();
    // 点検: the audit of the page's files, listed in a dialog.
    void TextAuditBtnClick();
    void UsaAuditBtnClick();

    // Opens the data page on the file of row `row` of `grid` (AddTextGrid or
    // MeigaraListGrid).
    void showDataOf(const QString &grid, int row);
    DataPage *dataPage() const { return m_dataPage; }
    // The data page's index: the last page.
    static constexpr int kDataPage = 7;

    // The address the jump list opens for `index` (empty: nothing).
    QString jumpTarget(int index) const;

signals:
    // A run or list build has ended; the window takes every command again.
    void runFinished();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Counted runs report their items and can be stopped between them; a
    // list build is short and cannot.
    enum class RunKind { Counted, ListBuild };
    // Hands `work` to the worker thread, the run's inputs locked until it
    // has ended; nothing when a run is already in progress.
    void startRun(RunKind kind, const std::function<void()> &work);
    void runEnded();
    // What the user learns when a run has ended: a box listing what failed
    // (not when the program is about to end), and a desktop notification
    // when the window is not the active one.
    void tellRunEnd();
    void lockRunInputs(bool locked);
    // Closing while a run is in progress: asks whether to stop it; on yes,
    // `closing` follows once the run has ended.
    void closeAfterRun(const std::function<void()> &closing);
    // The window is going away: a run still in progress is stopped and
    // waited for, and the worker thread ends.
    void endWorker();
    template <typename F>
    auto onWindowThread(F &&f) const;

    void FormCreate(const QStringList &args);
    void FormActivate();
    void FormDestroy();
    void buildTopBar();
    void setUpKeys();
    void buildTextTab(QWidget *page);
    void buildUsaTab(QWidget *page);
    void buildKessanTab(QWidget *page);
    void buildSinyoTab(QWidget *page);
    void buildListTab(QWidget *page, const QString &button, const QString &prompt, const QString &memo);
    void buildUsageTab(QWidget *page);
    void buildDataTab(QWidget *page);
    void startAudit(const QList<Audit::Target> &targets, const QString &title);
    void loadUsaList();
    void preparePage();
    void pickFolder(const QString &title, QLineEdit *box, AnsiStr<100> *field);
    void setFlagCaption(QPushButton *button, bool set);
    void proposeKessanFile(bool storeNowDate);
    // Runs a command; an error that escapes it is shown in a message box
    // and the program goes on.
    void guarded(const std::function<void()> &command);
    void connectClick(QPushButton *button, void (TGetDataForm::*handler)());

    QLineEdit *box(const char *name, QWidget *page, const QRect &geometry);
    QLabel *label(const QString &text, QWidget *page, int x, int y, QWidget *buddy = nullptr);
    QPushButton *button(const char *name, const QString &caption, QWidget *page, const QRect &geometry);
    // An on/off toggle: checked while its flag is set, caption red then.
    QPushButton *toggleButton(const char *name, const QString &caption, QWidget *page, const QRect &geometry);
    // A page's main run button, in bold at the top left.
    QPushButton *boldButton(const char *name, const QString &caption, QWidget *page);

    QTabWidget *PageControl1 = nullptr;
    QLabel *Prompt = nullptr;
    QComboBox *HPJampList = nullptr;
    QComboBox *KessanSourceBox = nullptr;
    QComboBox *SinyoDataSource = nullptr;
    TextInstrumentGrid *AddTextGrid = nullptr;
    StringGrid *MeigaraListGrid = nullptr;
    QProgressBar *RunProgress = nullptr;
    QLabel *RunFailures = nullptr;
    QPushButton *StopBtn = nullptr;
    AuditPanel *m_audit = nullptr;
    DataPage *m_dataPage = nullptr;
    bool m_created = false;

    std::unique_ptr<RunLock> m_runLock; // held while a run of this window lasts
    std::unique_ptr<QThread> m_worker;
    std::unique_ptr<QObject> m_runner; // lives on the worker; runs are queued to it
    bool m_running = false;
    bool m_pageChangedInRun = false;
    bool m_askingToClose = false;
    std::function<void()> m_afterRun;
};
