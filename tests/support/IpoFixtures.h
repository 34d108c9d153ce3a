// The saved IPO schedule and ETF list pages below drive C, the confirmation
// asked before a list is made from one, and the lists made from the
// fixture pages (tests/fixtures/ipo/). Shared by the lists' test through the
// plain form and their test through the window's buttons.
#pragma once

#include <QString>
#include <QStringList>

inline const QString kIpoPage =
    QString::fromUtf8("ダウンロード/temp/IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html");
inline const QString kEtfPage = QString::fromUtf8("ダウンロード/temp/銘柄一覧（ETF） _ 日本取引所グループ.html");
// The same pages as Windows paths, as the messages name them.
inline const QString kIpoWinPage =
    QString::fromUtf8("C:\\ダウンロード\\temp\\IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html");
inline const QString kEtfWinPage = QString::fromUtf8("C:\\ダウンロード\\temp\\銘柄一覧（ETF） _ 日本取引所グループ.html");
inline const QString kIpoQuestion = kIpoWinPage + QString::fromUtf8("からIPO銘柄を追加します。\r\nいいですか？");
inline const QString kEtfQuestion = kEtfWinPage + QString::fromUtf8("からETF銘柄を追加します。\r\nいいですか？");

inline const QStringList kIpoLines{
    QString::fromUtf8("5588,20250305,4,100,ファーストアカウンティング"),
    QString::fromUtf8("9235,20251220,8,100,株式会社テスト、 Inc."),
    QString::fromUtf8("7777,20250203,11,100,北海道テスト"),
    QString::fromUtf8("3500,20250428,11,100,九州テスト"),
    QString::fromUtf8("4400,20250601,0,100,新市場テスト"),
    QString::fromUtf8("2525,20250707,3,100,ジャスダックテスト"),
    QString::fromUtf8("1111,20250808,1,100,大阪テスト"),
};
inline const QStringList kEtfLines{
    QString::fromUtf8("2090,20250120,0,1,ＮＥＸＴ ＦＵＮＤＳ テスト連動型上場投信"),
    QString::fromUtf8("2091,20250121,0,1,iシェアーズ テスト ETF"),
    QString::fromUtf8("2094,20250204,0,1,テスト ＥＴＦ、 為替ヘッジあり"),
};
