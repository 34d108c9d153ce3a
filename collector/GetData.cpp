/*
 * Builds the main window of fixed size: eight tab pages laid out by fixed geometry, with every
 * button handler wrapped in guarded so that an exception becomes a message box. Controls are found
 * by object name, and text, setText, cell and the other accessors run their work on the window's
 * thread through onWindowThread, so code on the run's worker can read and write the form. startRun
 * takes a RunLock in the home folder, disables kRunInputs and posts the work to one long-lived
 * worker thread. runEnded, queued back to the window, unlocks, refreshes the data page, reports
 * failures, replays a page change held back during the run and carries out a close asked for
 * meanwhile. Settings are read by FormCreate through readparameter and written back by
 * CloseBtnClick before the window closes.
 */
#include "GetData.h"

#include "AuditPage.h"
#include "DataPage.h"
#include "ChartDef.h"
#include "ChartUtl.h"
#include "DataIO.h"
#include "RunLock.h"
#include "RunLog.h"
#include "GetIPO.h"
#include "Sinyo.h"
#include "Sites.h"
#include "TavrelIni.h"
#include "TavrelHome.h"
#include "TavrelSettings.h"
#include "TextGrid.h"
#include "TextRun.h"
#include "Usa.h"
#include "Zaimu.h"
#include "platform/AppThread.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Notify.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <new>
#include <utility>

namespace {

// Section names inside the settings file written by writeParameter.
const QString kDirectory = QStringLiteral("directory");
const QString kData = QStringLiteral("data");
// Every fixed geometry below assumes this client size.
constexpr int kClientWidth = 736;
constexpr int kClientHeight = 576;


QString u8(const char *s) { return QString::fromUtf8(s); }

// Any other colour falls back to the palette's text colour.
QColor toQColor(TColor c, const QPalette &palette)
{
    switch (c) {
    case clRed: return QColor(255, 0, 0);
    case clBlack: return QColor(0, 0, 0);
    default: return palette.color(QPalette::WindowText);
    }
}

// Every control that starts a run or changes what a run reads: disabled
// while a run is in progress, so nothing re-enters a run or changes its
// inputs under it.
const char *const kRunInputs[] = {
    // runs and downloads
    "DoGetTextData", "DoGetUsaData", "DoGetKakuteiKessanDataBtn", "DoIPOBtn", "DoETFBtn", "DoSinyoBtn",
    "DoCheckSinyoDataBtn", "TestBtn",
    // folder and file pickers
    "HomeSanshoBtn", "TextSanshoBtn", "UsaSanshoBtn", "GyosekiFolderBtn", "SinyoInFolderBtn", "SinyoOutFolderBtn",
    "SanshoSinyoBtn", "KessanOutFolderBtn",
    // the boxes, lists and marks that runs read
    "HomeFolder", "TextFolder", "UsaFolder", "GyosekiFolder", "KessanoutFile", "SakkyuDate", "TextStartDate",
    "UsaStartDate", "meigaraname", "KessanSourceBox", "TeiseiCode1", "TeiseiCode2", "setNECBtn", "Button2",
    "CheckAllBtn", "DelAllCheckBTn", "UseInvestingBtn",
};

// The run button of each page, by page index, which F5 presses. The margin
// page has none: its "②実行" only ends the program, which no key should do
// by accident; the usage page has nothing to run.
const char *const kPageRunButtons[] = {
    "DoGetTextData", "DoGetUsaData", "DoGetKakuteiKessanDataBtn", nullptr, "DoIPOBtn", "DoETFBtn", nullptr,
};

} // namespace

// Order matters here. The top bar and prompt come first, then the pages: the data page is built
// last because it connects to the grids the text and US pages create. The pickers and keys look
// controls up by name only after all pages exist. m_created is set after FormCreate, so tab
// changes and activations during setup do not prepare pages.
TGetDataForm::TGetDataForm(const QStringList &args, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GetDataForm"));
    setWindowTitle(QStringLiteral("Harvex Ver 1.5"));
    setFixedSize(kClientWidth, kClientHeight);
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(13);
    setFont(f);

    buildTopBar();
    Prompt = new QLabel(this);
    Prompt->setObjectName(QStringLiteral("Prompt"));
    QFont pf = font();
    pf.setPixelSize(17);
    Prompt->setFont(pf);
    Prompt->setAlignment(Qt::AlignCenter);
    // A starting place only; ShowPrompt recomputes the geometry for each message.
    Prompt->setGeometry(184, 543, 368, 21);

    // A run's progress and its stop button sit at the two ends of the
    // prompt line's strip, clear of the text centred between them; the
    // prompt line stays on top should a long text reach them.
    RunProgress = new QProgressBar(this);
    RunProgress->setObjectName(QStringLiteral("RunProgress"));
    RunProgress->setAccessibleName(u8("進行状況"));
    RunProgress->setGeometry(8, 545, 112, 18);
    RunProgress->hide();
    // The run's failures so far, beside its progress.
    RunFailures = new QLabel(this);
    RunFailures->setObjectName(QStringLiteral("RunFailures"));
    RunFailures->setGeometry(124, 545, 60, 18);
    RunFailures->hide();
    // Enabled only while a counted run is in progress.
    StopBtn = button("StopBtn", u8("中止"), this, QRect(676, 542, 54, 23));
    StopBtn->setEnabled(false);
    connectClick(StopBtn, &TGetDataForm::StopBtnClick);
    Prompt->raise();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(4, 38, 728, 500);
    const struct {
        const char *name;
        const char *caption;
        void (TGetDataForm::*build)(QWidget *);
    } pages[] = {
        {"TextTab", "テキストデータ", &TGetDataForm::buildTextTab},
        {"UsaTab", "米国株データ", &TGetDataForm::buildUsaTab},
        {"KessanTab", "決算データ", &TGetDataForm::buildKessanTab},
        {"SinyoTab", "信用データ", &TGetDataForm::buildSinyoTab},
        {"IPOTab", "IPO", nullptr},
        {"TabSheet2", "ETF", nullptr},
        {"TabSheet1", "使い方", &TGetDataForm::buildUsageTab},
        {"DataTab", "データ確認", &TGetDataForm::buildDataTab},
    };
    // Tabs are added in array order, so kPageRunButtons and kDataPage depend on this order. The
    // IPO and ETF pages have no builder here and are filled just below, by buildListTab at indices
    // 4 and 5.
    for (const auto &p : pages) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(p.name));
        PageControl1->addTab(page, u8(p.caption));
        if (p.build)
            (this->*p.build)(page);
    }
    buildListTab(PageControl1->widget(4), QStringLiteral("DoIPOBtn"), QStringLiteral("IPOPrompt"),
                 u8("＜IPO銘柄リストの作成手順＞\n"
                    "1. 日経電子版の新規上場(IPOスケジュール)のページをブラウザで開き、"
                    "フォルダー c:\\ダウンロード\\temp\\ に保存する。\n"
                    "   ファイル名: IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html\n"
                    "   別の名前や別のフォルダーに保存したときは、実行時に開く画面でそのファイルを選ぶ。\n"
                    "2. 「実行」を押す。日付、コード、市場番号、売買単位、銘柄名を、"
                    "Tavrelのホームフォルダーの IPO フォルダーに \"IPOCode.txt\" として保存する。\n"
                    "3. Tavrelで、IPOCode.txt のコードを銘柄リストに追加する。"));
    buildListTab(PageControl1->widget(5), QStringLiteral("DoETFBtn"), QStringLiteral("ETFPrompt"),
                 u8("＜ETF銘柄リストの作成手順＞\n"
                    "1. 日本取引所グループ(JPX)のETF銘柄一覧のページをブラウザで開き、"
                    "フォルダー c:\\ダウンロード\\temp\\ に保存する。\n"
                    "   ファイル名: 銘柄一覧（ETF） _ 日本取引所グループ.html\n"
                    "   別の名前や別のフォルダーに保存したときは、実行時に開く画面でそのファイルを選ぶ。\n"
                    "2. 「実行」を押す。日付、コード、市場番号、売買単位、銘柄名を、"
                    "Tavrelのホームフォルダーの IPO フォルダーに \"ETFCode.txt\" として保存する。\n"
                    "3. Tavrelで、ETFCode.txt のコードを銘柄リストに追加する。"));
    // The page active when the window is made, shown when no settings say
    // otherwise.
    PageControl1->setCurrentIndex(1);
    // Connected after the initial setCurrentIndex, so that call runs nothing here.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        // The prompt line empties before the page changes; colour and
        // position stay.
        Prompt->setText(QString());
        // Before FormCreate has finished, only the prompt line is cleared.
        if (!m_created)
            return;
        // Preparing a page reads the stock list into the tables a run may
        // be reading: it waits for the run's end.
        if (m_running)
            m_pageChangedInRun = true;
        else
            guarded([this] { PageControl1Change(); });
    });

    const struct {
        const char *button;
        const char *title;
        const char *box;
        AnsiStr<100> *field;
    } pickers[] = {
        {"HomeSanshoBtn", "ホームフォルダーの選択", "HomeFolder", nullptr},
        {"TextSanshoBtn", "テキストフォルダーの選択", "TextFolder", &Para.TextDataDrive},
        {"UsaSanshoBtn", "米国株フォルダーの選択", "UsaFolder", &Para.UsaDrive},
        {"GyosekiFolderBtn", "業績フォルダーの選択", "GyosekiFolder", &Para.GyosekiDrive},
        {"SinyoInFolderBtn", "信用データ入力フォルダーの選択", "ToMakeFolder", nullptr},
        {"SinyoOutFolderBtn", "信用データ出力フォルダーの選択", "SinyoFolder", &Para.SinyoDrive},
        {"SanshoSinyoBtn", "信用データ出力フォルダーの選択", "SinyoFolder", &Para.SinyoDrive},
    };
    // A null field leaves the Para record untouched. Two buttons fill the same SinyoFolder box.
    // Each box and button must already exist under its name.
    for (const auto &p : pickers) {
        auto *target = findChild<QLineEdit *>(QString::fromLatin1(p.box));
        const QString title = u8(p.title);
        AnsiStr<100> *field = p.field;
        connect(findChild<QPushButton *>(QString::fromLatin1(p.button)), &QPushButton::clicked, this,
                [this, title, target, field] { guarded([=, this] { pickFolder(title, target, field); }); });
    }

    // After the pages exist, since the run buttons are found by name.
    setUpKeys();

    guarded([&] { FormCreate(args); });
    m_created = true;

    // Centres on the primary screen; with no screen the window stays where Qt put it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TGetDataForm::~TGetDataForm()
{
    // The worker is stopped first, so no run is still using the tables that FormDestroy releases.
    endWorker();
    FormDestroy();
}

// ---------------------------------------------------------------- building

QLineEdit *TGetDataForm::box(const char *name, QWidget *page, const QRect &geometry)
{
    auto *e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(geometry);
    return e;
}

// adjustSize fits the label to its text. A buddy lets the label's mnemonic move focus to that
// control.
QLabel *TGetDataForm::label(const QString &text, QWidget *page, int x, int y, QWidget *buddy)
{
    auto *l = new QLabel(text, page);
    l->move(x, y);
    l->adjustSize();
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QPushButton *TGetDataForm::button(const char *name, const QString &caption, QWidget *page, const QRect &geometry)
{
    auto *b = new QPushButton(caption, page);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
}

QPushButton *TGetDataForm::toggleButton(const char *name, const QString &caption, QWidget *page,
                                       const QRect &geometry)
{
    QPushButton *b = button(name, caption, page, geometry);
    b->setCheckable(true);
    return b;
}

QPushButton *TGetDataForm::boldButton(const char *name, const QString &caption, QWidget *page)
{
    // Bold buttons all sit at the page's top-left corner.
    QPushButton *b = button(name, caption, page, QRect(10, 10, 200, 32));
    QFont bold = b->font();
    bold.setBold(true);
    b->setFont(bold);
    return b;
}

void TGetDataForm::connectClick(QPushButton *b, void (TGetDataForm::*handler)())
{
    // Every handler connected here runs through guarded.
    connect(b, &QPushButton::clicked, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
}

void TGetDataForm::buildTopBar()
{
    connectClick(button("CloseBtn", u8("終り"), this, QRect(8, 6, 56, 27)), &TGetDataForm::CloseBtnClick);

    HPJampList = new QComboBox(this);
    HPJampList->setObjectName(QStringLiteral("HPJampList"));
    HPJampList->setGeometry(70, 7, 220, 25);
    HPJampList->setPlaceholderText(u8("データHPへジャンプ"));
    // activated fires only on a user choice, so refilling the list in SetTextMeigaraMenu opens no
    // page.
    connect(HPJampList, &QComboBox::activated, this,
            [this](int index) { guarded([this, index] { HPJampListChange(index); }); });

    auto *sakkyu = box("SakkyuDate", this, QRect(400, 8, 36, 23));
    sakkyu->setToolTip(u8("データを遡って取得する日数(Defalt=3)"));
    auto *l = label(u8("データ遡及日数"), this, 298, 12, sakkyu);
    l->setObjectName(QStringLiteral("Label25"));

    connectClick(toggleButton("TerminateBtn", u8("実行後アプリ終了"), this, QRect(442, 6, 134, 27)),
                 &TGetDataForm::TerminateBtnClick);
    connectClick(toggleButton("ShutDownBtn", u8("実行後シャットダウン"), this, QRect(580, 6, 150, 27)),
                 &TGetDataForm::ShutDownBtnClick);
}

void TGetDataForm::buildTextTab(QWidget *page)
{
    connectClick(boldButton("DoGetTextData", u8("テキストデータを取得"), page), &TGetDataForm::DoGetTextDataClick);

    auto *home = box("HomeFolder", page, QRect(352, 12, 288, 23));
    label(u8("ホームフォルダー"), page, 226, 16, home);
    // Where c:\tavrel is on this machine: under Wine a folder of the prefix.
    connect(home, &QLineEdit::textChanged, home, [home](const QString &folder) {
        const QString host = Platform::shownHostPath(folder);
        home->setToolTip(host == folder ? QString() : host);
    });
    button("HomeSanshoBtn", u8("参照"), page, QRect(646, 11, 64, 25));
    label(u8("テキストフォルダー"), page, 226, 46, box("TextFolder", page, QRect(352, 42, 288, 23)));
    button("TextSanshoBtn", u8("参照"), page, QRect(646, 41, 64, 25));

    label(u8("データ最新日"), page, 10, 80, box("TextStartDate", page, QRect(96, 76, 90, 23)));
    label(u8("(マザーズ指数)"), page, 192, 80);

    connectClick(button("CheckAllBtn", u8("全項目をチェック"), page, QRect(340, 74, 140, 27)),
                 &TGetDataForm::CheckAllBtnClick);
    connectClick(button("DelAllCheckBTn", u8("チェックを全て解除"), page, QRect(486, 74, 154, 27)),
                 &TGetDataForm::DelAllCheckBTnClick);
    connectClick(button("TestBtn", u8("テスト"), page, QRect(646, 74, 64, 27)), &TGetDataForm::TestBtnClick);
    auto *investing = toggleButton("UseInvestingBtn", u8("Investing使用"), page, QRect(10, 46, 200, 25));
    connectClick(investing, &TGetDataForm::UseInvestingBtnClick);
    // Hidden here and again in FormCreate; only its state is used, through readparameter.
    investing->hide();

    AddTextGrid = new TextInstrumentGrid(page);
    // Sized for 11 rows: the heading row and text rows 1 to 10.
    AddTextGrid->setGeometry(QRect(QPoint(10, 110), AddTextGrid->gridSize(11)));
    AddTextGrid->setCell(kTextGridStateColumn, 0, u8("状態"));
    const QRect grid = AddTextGrid->geometry();
    // Right-aligned under the grid's bottom edge, 8 pixels below it.
    auto *audit = button("TextAuditBtn", u8("点検"), page, QRect(grid.right() - 79, grid.bottom() + 8, 80, 27));
    audit->setToolTip(u8("テキストデータのファイルの欠損・不正な行・古さを調べます（書き込みはしません）"));
    connectClick(audit, &TGetDataForm::TextAuditBtnClick);
}

void TGetDataForm::buildDataTab(QWidget *page)
{
    // Called on each rebuild of the list, so it reports the boxes and flags as they are at that
    // moment.
    m_dataPage = new DataPage(
        [this] {
            DataPage::Folders f;
            f.text = text(QStringLiteral("TextFolder"));
            f.sources = UseInvestingF ? Audit::Sources::Investing : Audit::Sources::Normal;
            f.usa = text(QStringLiteral("UsaFolder"));
            f.usaList = UsaMeigaraList;
            return f;
        },
        page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dataPage);
    // A row of the text or the US table opens its file here.
    connect(AddTextGrid, &StringGrid::rowOpened, this, [this](int row) { showDataOf(QStringLiteral("AddTextGrid"), row); });
    connect(MeigaraListGrid, &StringGrid::rowOpened, this,
            [this](int row) { showDataOf(QStringLiteral("MeigaraListGrid"), row); });
}

void TGetDataForm::showDataOf(const QString &grid, int row)
{
    // Chosen first: the page then shows that file at once, instead of
    // reading the first file of its list as a page shown for the first
    // time does.
    if (grid == QLatin1String("AddTextGrid"))
        m_dataPage->openTextRow(row);
    else
        m_dataPage->openUsaLine(row - 1);
    PageControl1->setCurrentIndex(kDataPage);
}

void TGetDataForm::buildUsaTab(QWidget *page)
{
    connectClick(boldButton("DoGetUsaData", u8("米国株データを取得"), page), &TGetDataForm::DoGetUsaDataClick);

    label(u8("米国株フォルダー"), page, 226, 16, box("UsaFolder", page, QRect(352, 12, 288, 23)));
    button("UsaSanshoBtn", u8("参照"), page, QRect(646, 11, 64, 25));

    label(u8("データ最新日"), page, 10, 54, box("UsaStartDate", page, QRect(96, 50, 90, 23)));
    label(u8("  (^DJI)"), page, 192, 54);
    label(u8("Ticker Symbol"), page, 280, 54, box("meigaraname", page, QRect(380, 50, 100, 23)));
    label(u8("(Ticker Symbolを指定)"), page, 486, 54);

    label(u8("追加銘柄(usa.lst の内容)"), page, 10, 84);
    MeigaraListGrid = new StringGrid(QStringLiteral("MeigaraListGrid"), {37, 77, 235, 64, 64, 64, 120}, kMeigaraListGridRows, page);
    MeigaraListGrid->setCell(kUsaGridStateColumn, 0, u8("状態"));
    MeigaraListGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSize size = MeigaraListGrid->gridSize(17);
    // The horizontal bar is off, and the width leaves room for a vertical bar.
    size.rwidth() += MeigaraListGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    MeigaraListGrid->setGeometry(QRect(QPoint(10, 104), size));
    auto *audit = button("UsaAuditBtn", u8("点検"), page, QRect(10 + size.width() - 80, 76, 80, 25));
    audit->setToolTip(u8("米国株のファイルの欠損・不正な行・古さを調べます（書き込みはしません）"));
    connectClick(audit, &TGetDataForm::UsaAuditBtnClick);
}

void TGetDataForm::buildKessanTab(QWidget *page)
{
    connectClick(button("DoGetKakuteiKessanDataBtn", u8("Yahoo決算データ取得"), page, QRect(10, 10, 200, 32)),
                 &TGetDataForm::DoGetKakuteiKessanDataBtnClick);

    KessanSourceBox = new QComboBox(page);
    KessanSourceBox->setObjectName(QStringLiteral("KessanSourceBox"));
    KessanSourceBox->setGeometry(352, 12, 288, 25);
    KessanSourceBox->addItems(kessanSourceItems());
    label(u8("取得ファイル名"), page, 226, 16, KessanSourceBox);
    connect(KessanSourceBox, &QComboBox::activated, this,
            [this] { guarded([this] { KessanSourceBoxChange(); }); });

    label(u8("業績フォルダー"), page, 226, 48, box("GyosekiFolder", page, QRect(352, 44, 288, 23)));
    button("GyosekiFolderBtn", u8("参照"), page, QRect(646, 43, 64, 25));
    label(u8("出力ファイル"), page, 226, 80, box("KessanoutFile", page, QRect(352, 76, 288, 23)));
    connectClick(button("KessanOutFolderBtn", u8("参照"), page, QRect(646, 75, 64, 25)),
                 &TGetDataForm::KessanOutFileBtnClick);
    label(u8("開始銘柄"), page, 226, 112, box("TeiseiCode1", page, QRect(352, 108, 80, 23)));
    label(u8("終了銘柄"), page, 440, 112, box("TeiseiCode2", page, QRect(510, 108, 80, 23)));

    // Both codes are set by getNECBtnClick and reset by Button2Click.
    connectClick(button("setNECBtn", u8("取得銘柄を指定(TEST用)"), page, QRect(10, 144, 210, 27)),
                 &TGetDataForm::getNECBtnClick);
    connectClick(button("Button2", u8("取得銘柄を初期化"), page, QRect(226, 144, 160, 27)),
                 &TGetDataForm::Button2Click);
    connectClick(button("Button1", u8("Pelkor.exeプロセス削除"), page, QRect(392, 144, 200, 27)),
                 &TGetDataForm::Button1Click);

    const char *const steps[] = {
        "＜決算データ更新の手順、確定は、***.kak、予想は、***.yos＞",
        "1.上記の確定決算データ、予想決算データを実行し、テキストファイルとして取得する。",
        "２．Tavrelを起動し、下記操作を行う。",
        "メニューのインターネット、決算データの追加で、確定決算(***.kak)データを追加。",
        "同ページで、確定決算データを決算年次データへコピーを実行。",
        "同じく、予想決算データ(***.yos)を決算年次データへ追加する。",
    };
    int y = 196;
    for (const char *step : steps) {
        label(u8(step), page, 20, y);
        y += 26;
    }
}

void TGetDataForm::buildSinyoTab(QWidget *page)
{
    connectClick(button("DoCheckSinyoDataBtn", u8("①信用データをチェック"), page, QRect(10, 10, 190, 32)),
                 &TGetDataForm::DoCheckSinyoDataBtnClick);
    connectClick(button("DoSinyoBtn", u8("②実行"), page, QRect(206, 10, 100, 32)), &TGetDataForm::DoSinyoBtnClick);

    SinyoDataSource = new QComboBox(page);
    SinyoDataSource->setObjectName(QStringLiteral("SinyoDataSource"));
    SinyoDataSource->setGeometry(446, 14, 160, 25);
    SinyoDataSource->addItems({u8("データ･ゲット"), u8("東証")});
    label(u8("信用データソース"), page, 330, 18, SinyoDataSource);

    label(u8("取得データ保存先"), page, 10, 58, box("ToMakeFolder", page, QRect(146, 54, 424, 23)));
    button("SinyoInFolderBtn", u8("参照"), page, QRect(576, 53, 64, 25));
    label(u8("信用データフォルダ"), page, 10, 88, box("SinyoFolder", page, QRect(146, 84, 424, 23)));
    button("SinyoOutFolderBtn", u8("参照"), page, QRect(576, 83, 64, 25));
    button("SanshoSinyoBtn", u8("参照"), page, QRect(646, 83, 64, 25));

    label(u8("信用最新日"), page, 10, 118, box("LastSinyoDate", page, QRect(146, 114, 140, 23)));
    label(u8("(NEC)"), page, 292, 118);
    label(u8("新規追加日"), page, 350, 118, box("SinyoDate", page, QRect(440, 114, 130, 23)));

    const char *const fileLabels[5] = {"入力ﾌｧｲﾙ１ ------", "入力ﾌｧｲﾙ２ ------", "入力ﾌｧｲﾙ３ ------",
                                       "入力ﾌｧｲﾙ４ ------", "入力ﾌｧｲﾙ５ ------"};
    const char *const fileBoxes[5] = {"SinyoFName1", "SinyoFName2", "SinyoFName3", "SinyoFName4", "SinyoFname5"};
    const char *const fileButtons[5] = {"SinyoBtn1", "SinyoBtn2", "SinyoBtn3", "SinyoBtn4", "SinyoBtn5"};
    // Five file rows, 32 pixels apart from y = 156.
    for (int i = 0; i < 5; ++i) {
        const int y = 156 + i * 32;
        QLineEdit *e = box(fileBoxes[i], page, QRect(146, y, 424, 23));
        // File names are typed in lower case.
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            const int pos = e->cursorPosition();
            e->setText(t.toLower());
            e->setCursorPosition(pos);
        });
        label(u8(fileLabels[i]), page, 10, y + 4, e);
        button(fileButtons[i], u8("参照"), page, QRect(576, y - 1, 64, 25));
    }
}

void TGetDataForm::buildListTab(QWidget *page, const QString &buttonName, const QString &promptName,
                                const QString &memo)
{
    auto *run = new QPushButton(u8("実行"), page);
    run->setObjectName(buttonName);
    run->setGeometry(10, 10, 100, 32);
    // The handler is chosen by the button's name.
    connectClick(run, buttonName == QLatin1String("DoIPOBtn") ? &TGetDataForm::DoIPOBtnClick
                                                               : &TGetDataForm::DoETFBtnClick);
    auto *prompt = new QLabel(page);
    prompt->setObjectName(promptName);
    prompt->setGeometry(126, 10, 580, 32);
    auto *text = new QPlainTextEdit(memo, page);
    text->setReadOnly(true);
    text->setGeometry(10, 54, 700, 400);
}

void TGetDataForm::buildUsageTab(QWidget *page)
{
    auto *text = new QPlainTextEdit(page);
    text->setReadOnly(true);
    text->setFrameStyle(QFrame::NoFrame);
    text->setGeometry(10, 10, 700, 446);
    text->setPlainText(
        u8("＜このプログラムについて＞\n"
           "Tavrelは古い開発ツールで作られているため、現在の https のページにはほとんど接続できません。\n"
           "そこで、Tavrelのテキストデータと米国株データの取得・追加を、この別のプログラム(Harvex)で行います。\n\n"
           "＜取得のタイミング＞\n"
           "・テキストデータは、その日のうちに取得します。データが揃うのは 17時頃です。\n"
           "・米国株データは、翌日に取得します。データが揃うのは 翌朝 6時頃です。"));
}

// ---------------------------------------------------------------- CollectorForm

template <typename F>
auto TGetDataForm::onWindowThread(F &&f) const
{
    // callOnThreadOf takes a non-const object, hence the const_cast. The lambda's result is
    // returned to the caller.
    return Platform::callOnThreadOf(const_cast<TGetDataForm *>(this), std::forward<F>(f));
}

QString TGetDataForm::text(const QString &control) const
{
    // The first matching widget type wins; an unknown name gives an empty string.
    return onWindowThread([&] {
        const QWidget *w = findChild<QWidget *>(control);
        if (const auto *e = qobject_cast<const QLineEdit *>(w))
            return e->text();
        if (const auto *l = qobject_cast<const QLabel *>(w))
            return l->text();
        if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            return b->text();
        if (const auto *c = qobject_cast<const QComboBox *>(w))
            return c->currentText();
        if (const auto *m = qobject_cast<const QPlainTextEdit *>(w))
            return m->toPlainText();
        return QString();
    });
}

void TGetDataForm::setText(const QString &control, const QString &value)
{
    onWindowThread([&] {
        QWidget *w = findChild<QWidget *>(control);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(value);
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(value);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(value);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->setCurrentText(value);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setPlainText(value);
        // repaint paints at once instead of at a later event-loop pass.
        if (w)
            w->repaint();
    });
}

QString TGetDataForm::cell(const QString &grid, int col, int row) const
{
    return onWindowThread([&] {
        const auto *g = findChild<StringGrid *>(grid);
        return g ? g->cell(col, row) : QString();
    });
}

void TGetDataForm::setCell(const QString &grid, int col, int row, const QString &value)
{
    onWindowThread([&] {
        if (auto *g = findChild<StringGrid *>(grid))
            g->setCell(col, row, value);
    });
}

void TGetDataForm::selectRow(const QString &grid, int row)
{
    onWindowThread([&] {
        if (auto *g = findChild<StringGrid *>(grid))
            g->selectRow(row);
    });
}

bool TGetDataForm::isTextRowChecked(int row) const
{
    return onWindowThread([&] { return AddTextGrid->isChecked(row); });
}

void TGetDataForm::ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor)
{
    onWindowThread([&] {
        QPalette p = Prompt->palette();
        p.setColor(QPalette::WindowText, toQColor(MsgColor, palette()));
        Prompt->setPalette(p);
        // Centred by the width in the window's own font, not the label's
        // larger one, and then 50 pixels to the left.
        const int w = QFontMetrics(font()).horizontalAdvance(msg);
        // Example: width 736 and a message 200 pixels wide give left = 368 - 100 - 50 = 218.
        const int left = width() / 2 - w / 2 - 50;
        Prompt->setText(msg);
        Prompt->adjustSize();
        Prompt->setGeometry(left, 543, Prompt->width(), 21);
        Prompt->repaint();
    });
    // The pause holds the run where it is; on a run's worker the window
    // goes on answering meanwhile.
    if (SleepTime > 0)
        Platform::Clock::block(SleepTime);
}

QString TGetDataForm::caption() const
{
    return onWindowThread([this] { return windowTitle(); });
}

void TGetDataForm::setCaption(const QString &caption)
{
    onWindowThread([&] { setWindowTitle(caption); });
}

// current counts from 1. current 3 of total 10 shows "3/10" with the bar at 2 of 10. A total of 0
// gives a range of 0 to 1.
void TGetDataForm::showProgress(int current, int total)
{
    onWindowThread([&] {
        // The count in the text; the bar itself fills with the items done.
        RunProgress->setFormat(QStringLiteral("%1/%2").arg(current).arg(total));
        RunProgress->setRange(0, std::max(total, 1));
        RunProgress->setValue(std::clamp(current - 1, 0, std::max(total, 1)));
        RunProgress->show();
    });
}

void TGetDataForm::showItemState(const Outcome::Item &item, bool busy)
{
    onWindowThread([&] {
        // The grid is looked up by the item's name. While busy the cell shows a placeholder with
        // no tool tip; it is flagged as failed only once the item is done and failed.
        if (auto *g = findChild<StringGrid *>(item.grid))
            g->setStateCell(stateColumn(item.grid), item.row, busy ? u8("取得中") : item.state(),
                            busy ? QString() : item.fullText(), !busy && item.result == Outcome::Result::Failed);
    });
}

void TGetDataForm::showFailureCount(int failed)
{
    onWindowThread([&] {
        RunFailures->setText(u8("失敗 ") + QString::number(failed));
        RunFailures->setStyleSheet(QStringLiteral("color: red"));
        // Hidden while no item has failed.
        RunFailures->setVisible(failed > 0);
    });
}

// ---------------------------------------------------------------- start-up

void TGetDataForm::FormCreate(const QStringList &args)
{
    // Only a first argument of exactly "newtest" keeps the test button, tabs 2 to 5 and the
    // after-run toggles. "usa" and "text" are matched in any case below and also set TerminateF.
    const QString first = args.value(0);
    if (first != QLatin1String("newtest")) {
        findChild<QWidget *>(QStringLiteral("TestBtn"))->hide();
        for (int i = 2; i <= 5; ++i)
            PageControl1->setTabVisible(i, false);
        findChild<QWidget *>(QStringLiteral("TerminateBtn"))->hide();
        findChild<QWidget *>(QStringLiteral("ShutDownBtn"))->hide();
    }
    ShutDownF = TerminateF = UseInvestingF = false;
    findChild<QWidget *>(QStringLiteral("UseInvestingBtn"))->hide();
    setText(QStringLiteral("IPOPrompt"), u8("IPO銘柄："));
    setText(QStringLiteral("ETFPrompt"), u8("ETF銘柄："));
    ShowPrompt(QString(), 0, clWindowText);

    // The registry's home, or the one the start settled on where the
    // registry names none.
    readparameter(TavrelHome::homeToRead());
    SetTextMeigaraMenu();

    const QString mode = first.toLower();
    if (mode == QLatin1String("usa")) {
        TerminateF = true;
        PageControl1->setCurrentIndex(1);
    } else if (mode == QLatin1String("text")) {
        TerminateF = true;
        PageControl1->setCurrentIndex(0);
    }
    setText(QStringLiteral("meigaraname"), QStringLiteral("All"));
    UsaMeigaraList.clear();
    NowDate = Get4DateForm();
    DecDate(NowDate);
    // The tables are allocated before ReadMeigaraList fills them.
    AllocateMeigaraTables();
    Para.MaxDpacMeigaraNum = ReadMeigaraList(dtFpac, text(QStringLiteral("HomeFolder")));
    SetStartDate();
    // The credit page and the US list are prepared only when a US folder is set. A list error
    // shows on the prompt line for a second and does not stop start-up.
    if (!text(QStringLiteral("UsaFolder")).isEmpty()) {
        SetSinyoTab();
        try {
            loadUsaList();
        } catch (...) {
            ShowPrompt(u8("米国株リストエラー。"), 1000, clRed);
        }
    }
}

void TGetDataForm::loadUsaList() { loadUsaListInto(*this); }

QString TGetDataForm::ReadFolderNameFromRegistry() { return tavrelHomeFromRegistry(); }

void TGetDataForm::readparameter(const QString &Home)
{
    // The saved page index and the investing flag apply only when the settings were found.
    const TavrelSettings settings = readTavrelSettings(*this, Home);
    KessanSourceBox->setCurrentIndex(settings.kessanSourceIndex);
    // With no settings the user is asked for a home folder, and a cancel keeps the proposal. The
    // return leaves the rest at its defaults.
    if (!settings.found) {
        const QString proposal = QStringLiteral("c:\\tavrel");
        const auto answer = Platform::ui().inputBox(u8("TavrelのHomeFolder入力"), QString(), proposal);
        setText(QStringLiteral("HomeFolder"), answer.value_or(proposal));
        return;
    }
    int page = settings.pageIndex;
    // A page whose tab the layout hides is not restored: the user could not
    // get back to it by its tab.
    if (!PageControl1->isTabVisible(page))
        page = 0;
    PageControl1->setCurrentIndex(page);

    UseInvestingF = settings.useInvesting;
    auto *investing = findChild<QPushButton *>(QStringLiteral("UseInvestingBtn"));
    investing->setText(UseInvestingF ? u8("Investing使用") : u8("Investing不使用"));
    setFlagCaption(investing, UseInvestingF);
}

// A home with no settings file counts as saved, so closing is not blocked. Any exception while
// writing counts as a failure.
bool TGetDataForm::writeParameter()
{
    const QString F = GetDrive(text(QStringLiteral("HomeFolder")), QStringLiteral("Tavrel.ini"));
    if (!Platform::fileExists(F))
        return true;
    try {
        IniFile ini(F);
        const struct {
            const char *key;
            const char *control;
        } folders[] = {{"home", "HomeFolder"},     {"chokan", "ToMakeFolder"}, {"sinyo", "SinyoFolder"},
                       {"text", "TextFolder"},     {"usa", "UsaFolder"},       {"gyoseki", "GyosekiFolder"},
                       {"kessanoutfile", "KessanoutFile"}};
        for (const auto &f : folders)
            ini.writeString(kDirectory, QString::fromLatin1(f.key), text(QString::fromLatin1(f.control)));
        // Tavrel's settings know the seven pages before the data page: the
        // data page is saved as the first.
        const int page = PageControl1->currentIndex();
        ini.writeInteger(kData, QStringLiteral("pageindex"), page == kDataPage ? 0 : page);
        ini.writeBool(kData, QStringLiteral("useinvestingf"), UseInvestingF);
        ini.writeString(kData, QStringLiteral("sakkyudate"), text(QStringLiteral("SakkyuDate")));
        ini.writeInteger(kData, QStringLiteral("kessansourcebox"), KessanSourceBox->currentIndex());
        ini.writeString(kData, QStringLiteral("kessanteiseicode1"), text(QStringLiteral("TeiseiCode1")));
        ini.writeString(kData, QStringLiteral("kessanteiseicode2"), text(QStringLiteral("TeiseiCode2")));
        // One character per text row from 1 to 10: rows 1 and 3 checked give "1010000000".
        QString marks;
        for (int row = 1; row <= 10; ++row)
            marks += AddTextGrid->isChecked(row) ? QLatin1Char('1') : QLatin1Char('0');
        ini.writeString(kData, QStringLiteral("addtext"), marks);
        return ini.save();
    } catch (...) {
        return false;
    }
}

QString TGetDataForm::getLastLine(const QString &Fname) { return lastLineOf(Fname); }

void TGetDataForm::SetStartDate() { showStartDates(*this); }

// Row 7 of the jump list always uses its label without the investing source.
void TGetDataForm::SetTextMeigaraMenu()
{
    for (int row = 1; row <= 10; ++row)
        AddTextGrid->setCell(1, row, textRowLabel(row, UseInvestingF));
    AddTextGrid->viewport()->update();

    // Blocks the combo's signals while it is refilled; setCurrentIndex(-1) brings back the
    // placeholder.
    const QSignalBlocker block(HPJampList);
    HPJampList->clear();
    for (int row = 1; row <= 10; ++row)
        HPJampList->addItem(row == 7 ? textRowLabel(row, false) : textRowLabel(row, UseInvestingF));
    HPJampList->setCurrentIndex(-1);

    // Only sets checks, never clears them, and reads no further than the stored string's length.
    const QByteArray marks = Para.AddTextMeigaraNo.bytes();
    for (int k = 1; k <= 10 && k <= marks.size(); ++k) {
        if (marks[k - 1] == '1')
            AddTextGrid->setChecked(k, true);
    }
}

// The stored number counts from 1, the combo index from 0.
void TGetDataForm::SetSinyoTab() { SinyoDataSource->setCurrentIndex(Para.SinyoDataSourceNo - 1); }

void TGetDataForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Each time the window becomes active after construction.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_created)
        guarded([this] { FormActivate(); });
}

void TGetDataForm::FormActivate()
{
    // A run in progress holds RunF, and its inputs are not to be touched.
    if (m_running)
        return;
    // Cleared only when no run is in progress, since a run holds it.
    RunF = false;
    preparePage();
}

void TGetDataForm::preparePage()
{
    // Only the credit page (3) and the results page (2) need preparing.
    switch (PageControl1->currentIndex()) {
    case 3:
        SinyoDataSource->setCurrentIndex(0);
        findChild<QWidget *>(QStringLiteral("ToMakeFolder"))->repaint();
        Para.MaxDpacMeigaraNum = ReadMeigaraList(dtFpac, text(QStringLiteral("HomeFolder")));
        SetLastSinyoDate();
        break;
    case 2:
        SetKessanTab();
        break;
    default:
        break;
    }
}

void TGetDataForm::FormDestroy()
{
    UsaMeigaraList.clear();
    ReleaseMeigaraTables();
    // An after-run shutdown also runs when the window is destroyed.
    if (ShutDownF)
        ShutDown();
}

void TGetDataForm::ShutDown() { Platform::shell().shutDown(); }

// ---------------------------------------------------------------- runs


void TGetDataForm::guarded(const std::function<void()> &command)
{
    // Every error ends here as a message and nothing is rethrown. Library errors show their own
    // display text, memory exhaustion a fixed message, any other std::exception its what() text,
    // and anything else a generic one.
    try {
        command();
    } catch (const DataIOError &e) {
        Platform::showMessage(e.display());
    } catch (const std::bad_alloc &) {
        Platform::showMessage(u8("メモリが足りません。"));
    } catch (const std::exception &e) {
        Platform::showMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        Platform::showMessage(u8("不明なエラーが発生しました。"));
    }
}

void TGetDataForm::startRun(RunKind kind, const std::function<void()> &work)
{
    // A second start while a run is in progress is ignored.
    if (m_running)
        return;
    // A run started elsewhere on the same home (a scheduled one) writes the
    // same files: this one waits for another press. Without a home folder
    // there is nothing to hold the lock in.
    const QString home = text(QStringLiteral("HomeFolder"));
    // The lock lives in m_runLock until runEnded resets it. With no existing home folder, the run
    // goes ahead without one.
    if (!home.isEmpty() && Platform::folderExists(home)) {
        auto lock = std::make_unique<RunLock>(home);
        if (!lock->held()) {
            Platform::showMessage(lock->refusal());
            return;
        }
        m_runLock = std::move(lock);
    }
    // m_runner lives on the worker, so the work posted to it runs there.
    if (!m_worker) {
        // One worker for the window's life: the fetches of one thread share
        // their connections, also from one run to the next.
        m_worker = std::make_unique<QThread>();
        m_worker->setObjectName(QStringLiteral("run"));
        m_runner = std::make_unique<QObject>();
        m_runner->moveToThread(m_worker.get());
        m_worker->start();
    }
    // m_running is set before the inputs are locked, so a handler called meanwhile sees the run.
    m_running = true;
    beginRun();
    lockRunInputs(true);
    // Set here already, so that the after-run toggles refuse from the click
    // on, before the worker has taken the run up.
    if (kind == RunKind::Counted)
        RunF = true;
    // Only counted runs can be stopped; list builds leave RunF false.
    StopBtn->setEnabled(kind == RunKind::Counted);
    QMetaObject::invokeMethod(
        m_runner.get(),
        [this, work] {
            // The outer catch holds anything guarded itself lets through, so runEnded is still
            // queued to the window's thread.
            try {
                guarded(work);
            } catch (...) {
                // Even telling the error failed; the run is over all the same.
            }
            QMetaObject::invokeMethod(this, [this] { runEnded(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TGetDataForm::runEnded()
{
    // Idle state is restored first, so that the handlers below can start or close.
    m_running = false;
    m_runLock.reset();
    RunF = false;
    RunProgress->hide();
    RunFailures->hide();
    StopBtn->setEnabled(false);
    lockRunInputs(false);
    // What the run wrote is on the data page before the run's box shows.
    guarded([this] { m_dataPage->runEnded(); });
    guarded([this] { tellRunEnd(); });
    // A page change made during the run is prepared now, once.
    if (std::exchange(m_pageChangedInRun, false))
        guarded([this] { PageControl1Change(); });
    // Wakes any waitForRun loop.
    emit runFinished();
    // Taken out before it is called, so a close asked for during the run happens once.
    if (const std::function<void()> closing = std::exchange(m_afterRun, {}))
        guarded(closing);
}

void TGetDataForm::tellRunEnd()
{
    const Outcome::Report &account = report();
    // Nothing is told for a run that did not start or had no items.
    if (account.notStarted() || account.items().isEmpty())
        return;
    if (!isActiveWindow())
        Platform::notifyDesktop(windowTitle(), account.counts());
    // No box when the program is about to end (the log and the notification
    // carry the list then), nor while the window closes; an item the user
    // stopped is no news to the user.
    if (programEnding() || m_afterRun)
        return;
    Outcome::Report failed;
    // Items stopped by the user are left out of the failure list.
    for (const Outcome::Item &item : account.items())
        if (item.result == Outcome::Result::Failed && item.reason != u8("中止"))
            failed.add(item);
    QStringList remarks = account.warningLines();
    if (!failed.anyFailed() && remarks.isEmpty())
        return;
    // More than 20 remarks are cut to 20 plus a line with the rest's count: 27 give 20 and a line
    // counting 7.
    if (remarks.size() > 20) {
        const qsizetype more = remarks.size() - 20;
        remarks = remarks.mid(0, 20);
        remarks << u8("他 ") + QString::number(more) + u8("件");
    }
    QString text = failed.anyFailed() ? u8("失敗した項目があります（") + account.counts() + u8("）。\n\n")
                                            + failed.failureList().join(QLatin1Char('\n'))
                                      : u8("確認が必要な項目があります（") + account.counts() + u8("）。");
    if (!remarks.isEmpty())
        text += u8("\n\n") + remarks.join(QLatin1Char('\n'));
    Platform::ui().messageBox(text, QString(), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
}

void TGetDataForm::lockRunInputs(bool locked)
{
    // A name with no control is skipped. The grid's checks are locked separately.
    for (const char *name : kRunInputs)
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->setEnabled(!locked);
    AddTextGrid->setChecksLocked(locked);
}

bool TGetDataForm::waitForRun(int timeoutMs)
{
    // Returns at once with no run. A negative timeout waits until the run ends. The result tells
    // whether it ended.
    if (!m_running)
        return true;
    QEventLoop loop;
    connect(this, &TGetDataForm::runFinished, &loop, &QEventLoop::quit);
    if (timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !m_running;
}

void TGetDataForm::StopBtnClick()
{
    if (!m_running)
        return;
    requestStop();
    // Disabled after one press, so the stop is requested once.
    StopBtn->setEnabled(false);
}

void TGetDataForm::setUpKeys()
{
    const auto shortcut = [this](const QKeySequence &keys, void (TGetDataForm::*press)()) {
        // Window-wide shortcuts. F5 and Ctrl+R press the current page's run button; Esc presses
        // stop, which is disabled outside counted runs.
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, press] { (this->*press)(); });
    };
    shortcut(QKeySequence(Qt::Key_F5), &TGetDataForm::pressPageRunButton);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &TGetDataForm::pressPageRunButton);
    shortcut(QKeySequence(Qt::Key_Escape), &TGetDataForm::pressStopButton);
    for (const char *name : kPageRunButtons)
        if (name)
            findChild<QWidget *>(QString::fromLatin1(name))->setToolTip(u8("F5 または Ctrl+R"));
    StopBtn->setToolTip(u8("Esc"));
}

void TGetDataForm::pressPageRunButton()
{
    const int page = PageControl1->currentIndex();
    // Pages with no entry in kPageRunButtons, such as the data page at 7, have no run button.
    // Neither does a hidden tab.
    if (page < 0 || page >= int(std::size(kPageRunButtons)) || !kPageRunButtons[page]
        || !PageControl1->isTabVisible(page))
        return;
    // A disabled button (a run in progress) does not take the click.
    findChild<QPushButton *>(QString::fromLatin1(kPageRunButtons[page]))->click();
}

void TGetDataForm::pressStopButton() { StopBtn->click(); }

void TGetDataForm::closeAfterRun(const std::function<void()> &closing)
{
    // Asked already: the window closes as soon as the run has ended.
    if (m_askingToClose || m_afterRun)
        return;
    m_askingToClose = true;
    const Platform::MsgAnswer answer =
        Platform::ui().messageBox(u8("データ取得の実行中です。中止して終了しますか？"), QString(),
                                  Platform::MsgIcon::Question, Platform::MsgButtons::YesNo);
    m_askingToClose = false;
    if (answer != Platform::MsgAnswer::Yes)
        return;
    // The run may have ended while the question was shown.
    if (!m_running) {
        closing();
        return;
    }
    // The close is stored and carried out by runEnded once the stop takes effect.
    requestStop();
    StopBtn->setEnabled(false);
    m_afterRun = closing;
}

void TGetDataForm::closeEvent(QCloseEvent *event)
{
    if (!m_running) {
        QWidget::closeEvent(event);
        return;
    }
    // The close is refused while a run is in progress. The stored close() then succeeds once the
    // run has ended.
    event->ignore();
    guarded([this] { closeAfterRun([this] { close(); }); });
}

void TGetDataForm::endWorker()
{
    if (m_running) {
        // A pending close or page change is dropped, so runEnded does nothing more while the
        // window is destroyed.
        m_afterRun = {};
        m_pageChangedInRun = false;
        requestStop();
        // The run may be waiting for the window's thread: its calls are
        // carried out here until it has ended.
        while (m_running)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The thread is stopped and waited for before the runner and the thread are deleted.
    if (m_worker) {
        m_worker->quit();
        m_worker->wait();
        m_runner.reset();
        m_worker.reset();
    }
}

// ---------------------------------------------------------------- commands

void TGetDataForm::DoGetTextDataClick()
{
    // The refusal is checked on the window's thread before any run starts.
    const QString refusal = textRunRefusal(*this);
    if (!refusal.isEmpty()) {
        Platform::showMessage(refusal);
        return;
    }
    startRun(RunKind::Counted, [this] {
        CollectRun(*this, u8("テキストデータ取得"), true, [] { GetTextData(); },
                   {u8("テキストデータ取得 終り"), 1000, true});
        // The next run of the session (the exchange rates') starts from the
        // newest rows now in the files, as after start-up.
        SetStartDate();
    });
}

void TGetDataForm::DoGetUsaDataClick()
{
    const QString refusal = usaRunRefusal(*this);
    if (!refusal.isEmpty()) {
        Platform::showMessage(refusal);
        return;
    }
    startRun(RunKind::Counted, [this] {
        CollectRun(*this, u8("米国株データ取得"), true, [] { GetUsaData(); }, {u8("米国株データ取得 終り"), 1000, false});
        SetStartDate();
    });
}

void TGetDataForm::DoGetKakuteiKessanDataBtnClick()
{
    // An empty end message: the results run ends without one.
    startRun(RunKind::Counted, [this] { CollectRun(*this, u8("決算データ取得"), true, [] { GetKessanZaimuData(); }, {}); });
}

void TGetDataForm::DoIPOBtnClick()
{
    startRun(RunKind::ListBuild, [this] {
        CollectRun(*this, u8("IPO銘柄リスト作成"), false, [] { DoGetIPOData(); }, {u8("IPO銘柄リスト作成 終り"), 0, false});
    });
}

void TGetDataForm::DoETFBtnClick()
{
    startRun(RunKind::ListBuild, [this] {
        CollectRun(*this, u8("ETF銘柄リスト作成"), false, [] { DoGetETFData(); }, {u8("ETF銘柄リスト作成 終り"), 0, false});
    });
}

void TGetDataForm::DoCheckSinyoDataBtnClick()
{
    // Runs directly on the window's thread, outside startRun.
    FileDownLoad(QString(), Sites::url(QStringLiteral("YahooFinance"),
                                       QStringLiteral("/v7/finance/download/%5EDJI?period1=1536755605&period2=1539347605"
                                                      "&interval=1d&events=history&crumb=Kx7/pQ2mLr9")));
}

void TGetDataForm::DoSinyoBtnClick()
{
    // Ends the application only when an after-run flag is set; otherwise the click does nothing.
    if (TerminateF || ShutDownF)
        QCoreApplication::quit();
}

void TGetDataForm::TestBtnClick()
{
    FileDownLoad(QStringLiteral("c:\\tavrel\\line.txt"),
                 Sites::url(QStringLiteral("YahooJapanFinance"), QStringLiteral("/ranking/?kd=1&tm=d&mk=1")));
}

QString TGetDataForm::jumpTarget(int index) const
{
    const bool inv = UseInvestingF;
    const auto site = [](const char *name, const char *path) {
        return Sites::url(QString::fromLatin1(name), QString::fromLatin1(path));
    };
    // index i is text row i + 1, as the jump list was filled. Index 7 without the investing source
    // and any unknown index give an empty string.
    switch (index) {
    case 0: return site("Kabutan", "/stock/kabuka?code=0012");
    case 1: return inv ? site("Investing", "/indices/japan-225-futures-historical-data") : site("Labo225", "/data/");
    case 2: return inv ? site("Investing", "/indices/topix-historical-data") : site("Labo225", "/data/data5/");
    case 3: return site("Labo225", "/data/data2/");
    case 4: return inv ? site("Investing", "/currencies/usd-jpy-historical-data") : site("TFX", "/historical/fx/");
    case 5: return site("NikkeiIndexes", "/nkave/index/profile?idx=nk225vi");
    case 6: return site("Minkabu", "/stock/.SSEC/daily_bar");
    case 7: return inv ? site("Investing", "/commodities/crude-oil-historical-data") : QString();
    case 8: return site("YahooJapanFinance", "/quote/42312195");
    case 9: return site("YahooJapanFinance", "/quote/0231118A");
    default: return QString();
    }
}

void TGetDataForm::HPJampListChange(int index) { Platform::shell().openUrl(jumpTarget(index)); }

void TGetDataForm::pickFolder(const QString &title, QLineEdit *target, AnsiStr<100> *field)
{
    const auto chosen = Platform::ui().pickFolder(title, Platform::dialogFolder(target->text()));
    // A cancelled or empty choice leaves the box unchanged.
    if (!chosen || chosen->isEmpty())
        return;
    // Stored in Windows form, in the box and in the matching Para field.
    const QString folder = Platform::windowsPath(*chosen);
    target->setText(folder);
    target->repaint();
    if (field)
        *field = folder;
}

void TGetDataForm::KessanOutFileBtnClick()
{
    const auto chosen = Platform::ui().pickOpenFile(QString(), u8("決算ファイル(*.kak,*.yos)|*.kak;*.yos"),
                                                    Platform::dialogFolder(Para.GyosekiDrive.toString()), QString());
    if (chosen)
        setText(QStringLiteral("KessanoutFile"), QFileInfo(*chosen).fileName());
}

void TGetDataForm::proposeKessanFile(bool storeNowDate)
{
    const QString today = Get4DateForm();
    // Characters 0-3, 5-6 and 8-9, dropping the separators at 4 and 7.
    const QString T = today.mid(0, 4) + today.mid(5, 2) + today.mid(8, 2);
    const QString proposed = proposedKessanFile(KessanSourceBox->currentText());
    if (!proposed.isEmpty())
        setText(QStringLiteral("KessanoutFile"), proposed);
    if (storeNowDate)
        NowDate = T;
}

void TGetDataForm::KessanSourceBoxChange() { proposeKessanFile(false); }

void TGetDataForm::SetKessanTab() { proposeKessanFile(true); }

void TGetDataForm::SetKessanTeiseiCode(const QString &code)
{
    // A four-character code sets both the start and end boxes to it.
    if (code.size() == 4) {
        setText(QStringLiteral("TeiseiCode1"), code);
        setText(QStringLiteral("TeiseiCode2"), code);
        return;
    }
    if (!meigaraP1)
        return;
    // Finds the first and last nonzero codes from index 1 on. A first code below 1301 is shown as
    // 1301.
    int i = 1;
    while (i < kMaxMeigara && meigaraP1[i].code == 0)
        ++i;
    if (meigaraP1[i].code == 0)
        return;
    const int first = meigaraP1[i].code;
    setText(QStringLiteral("TeiseiCode1"),
            first >= 1301 ? Tostr(static_cast<float>(first)).toString() : QStringLiteral("1301"));
    int j = kMaxMeigara;
    while (j > 1 && meigaraP1[j].code == 0)
        --j;
    if (meigaraP1[j].code == 0)
        return;
    setText(QStringLiteral("TeiseiCode2"), Tostr(static_cast<float>(meigaraP1[j].code)).toString());
}

void TGetDataForm::getNECBtnClick()
{
    // Asks again until a known code is given or the box is cancelled.
    for (;;) {
        // Cancelling ends the command and leaves the boxes as they were.
        const auto answer = Platform::ui().inputBox(u8("取得範囲をコードで指定"), QString(), QString());
        if (!answer)
            return;
        int No = 0;
        if (SearChCode(ShortString(*answer), No)) {
            SetKessanTeiseiCode(*answer);
            return;
        }
        Platform::showMessage(u8("その銘柄はありません。"));
    }
}

void TGetDataForm::Button2Click() { SetKessanTeiseiCode(QString()); }

void TGetDataForm::Button1Click()
{
    // Reports how many processes were stopped.
    const int n = GetAndStopProcess(QStringLiteral("Pelkor.exe"));
    Platform::showMessage(Tostr(static_cast<float>(n)).toString() + u8("個のPelkor.exeプロセスを停止しました。"));
}

void TGetDataForm::setFlagCaption(QPushButton *b, bool set)
{
    b->setChecked(set);
    // Cleared, the caption takes the palette's own colour again, readable
    // in a light theme and a dark one alike.
    QPalette p;
    if (set)
        p.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    b->setPalette(p);
    b->repaint();
}

void TGetDataForm::TerminateBtnClick()
{
    auto *b = findChild<QPushButton *>(QStringLiteral("TerminateBtn"));
    // While RunF is set the click is refused, and setChecked undoes the check that the checkable
    // button already toggled.
    if (RunF) {
        // The click changes nothing, the button's own check state neither.
        b->setChecked(TerminateF);
        Platform::ui().beep();
        return;
    }
    TerminateF = !TerminateF;
    setFlagCaption(b, TerminateF);
}

void TGetDataForm::ShutDownBtnClick()
{
    auto *b = findChild<QPushButton *>(QStringLiteral("ShutDownBtn"));
    if (RunF) {
        b->setChecked(ShutDownF);
        Platform::ui().beep();
        return;
    }
    ShutDownF = !ShutDownF;
    setFlagCaption(b, ShutDownF);
}

void TGetDataForm::UseInvestingBtnClick()
{
    auto *b = findChild<QPushButton *>(QStringLiteral("UseInvestingBtn"));
    UseInvestingF = !UseInvestingF;
    b->setText(UseInvestingF ? u8("Investing使用") : u8("Investing不使用"));
    setFlagCaption(b, UseInvestingF);
    // Relabels the text rows and the jump list for the new source.
    SetTextMeigaraMenu();
}

void TGetDataForm::PageControl1Change() { preparePage(); }

void TGetDataForm::CloseBtnClick()
{
    if (m_running) {
        // After the run this handler runs again, so the settings are still saved.
        closeAfterRun([this] { CloseBtnClick(); });
        return;
    }
    // Settings that could not be saved would be lost with the window: it
    // stays open, and the file it could not write is named. The old file
    // is whole all the same.
    if (!writeParameter()) {
        Platform::showMessage(u8("設定ファイル ")
                              + GetDrive(text(QStringLiteral("HomeFolder")), QStringLiteral("Tavrel.ini"))
                              + u8(" に保存できません（ディスクの空きなど）。ウィンドウは閉じません。"));
        return;
    }
    close();
    if (ShutDownF)
        ShutDown();
}

void TGetDataForm::TextAuditBtnClick()
{
    const QString folder = text(QStringLiteral("TextFolder"));
    // An empty or missing folder is named in the message instead of audited.
    if (folder.isEmpty() || !Platform::folderExists(folder)) {
        Platform::showMessage(u8("テキストフォルダーがありません。") + Platform::shownPath(folder));
        return;
    }
    startAudit(Audit::allTextTargets(folder), u8("テキストデータの点検"));
}

void TGetDataForm::UsaAuditBtnClick()
{
    const QString folder = text(QStringLiteral("UsaFolder"));
    if (folder.isEmpty() || !Platform::folderExists(folder)) {
        Platform::showMessage(u8("米国株フォルダーがありません。") + Platform::shownPath(folder));
        return;
    }
    startAudit(Audit::usaTargets(folder, UsaMeigaraList), u8("米国株データの点検"));
}

void TGetDataForm::startAudit(const QList<Audit::Target> &targets, const QString &title)
{
    // One panel for the window's life; its shown signal enables both audit buttons again.
    if (!m_audit) {
        m_audit = new AuditPanel(this);
        // One audit at a time: both buttons wait for the list.
        connect(m_audit, &AuditPanel::shown, this, [this] {
            for (const char *name : {"TextAuditBtn", "UsaAuditBtn"})
                findChild<QWidget *>(QString::fromLatin1(name))->setEnabled(true);
        });
    }
    // A second audit is refused while one is in progress.
    if (m_audit->busy())
        return;
    for (const char *name : {"TextAuditBtn", "UsaAuditBtn"})
        findChild<QWidget *>(QString::fromLatin1(name))->setEnabled(false);
    m_audit->start(targets, title);
}

void TGetDataForm::CheckAllBtnClick() { AddTextGrid->setAllChecked(true); }

void TGetDataForm::DelAllCheckBTnClick() { AddTextGrid->setAllChecked(false); }
