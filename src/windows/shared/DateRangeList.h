#pragma once
#include "foundation/grid/DataGrid.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QAction;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The read-only list window of one history table over a date range, optionally
// narrowed to one member: a header with the caption (when asked for), a filter row (member box,
// two date pickers, card reading on F2, query and close buttons) and the list
// grid with its footers, title sorting, find (Ctrl+F) and spreadsheet export.
//
// A new list is a Description, not a new window class:
//
//     DateRangeList::Description d;
//     d.unit = "MemberPrepaidList";           // object name of the window
//     d.caption = "会员存款明细表";             // window caption and header
//     d.table = "Deposit";                    // what follows "from"
//     d.filter = "Cash >= 0";                 // fixed condition, our own text
//     d.memberColumn = "MemberNO";            // compared with the member box
//     d.dateColumn = "querydate";             // yyyy/MM/dd texts, both ends included
//     d.columns = {{"流水编号", "SerialNO", DataGrid::Text, "总计:"},
//                  {"实收金额", "Cash", DataGrid::Sum}};
//     DateRangeList window(d, parent);
//
// The query is "select <fields> from <table> where <filter> and <member
// test> and <dateColumn> between ? and ? <orderBy>", every typed value bound.
// Optional parts of a description: `fields` (computed columns), `filterValues`
// (values of "?" in `filter`), `memberMatch` (Contains: the member number as a
// substring), no `memberColumn` (no member box), `orderBy`, `queryOnShow`,
// `sortByTitle`, `lazy`, `exportable`, the captions of the controls, and two hooks for
// a window with controls of its own: `setUp` adds them (to filterRow()) when
// the window is built, `extraFilter` adds their conditions to each query.
// A second grid (the lines of the selected row) goes below the list through
// setUp into layout(), and follows the grid's currentRowChanged and the
// window's queried(), emitted after each query (and for a lazy list whose
// first rows came later, again when they are shown).
class DateRangeList : public QDialog
{
    Q_OBJECT
public:
    enum MemberMatch { Exact, Contains };

    struct Description
    {
        QString unit;
        QString caption;
        QString table;
        QString fields = QStringLiteral("*");
        QString filter;
        QVariantList filterValues;
        QString memberColumn;
        MemberMatch memberMatch = Exact;
        QString dateColumn;
        QString orderBy; // e.g. "ID desc"
        QList<DataGrid::Column> columns;
        int frozenColumns = 0;
        bool sortByTitle = true;
        bool lazy = false; // many rows: shown as DataGrid::loadLazily shows them
        // A lazy list's key (DataGrid::loadLazily), when `orderBy` orders by
        // it: the rows are then read in that order, each row's date looked
        // at as it comes, instead of through the date's index (which would
        // have the database sort every row of the range before the first).
        QString key;
        bool queryOnShow = false;
        bool exportable = false;
        bool readCard = true; // F2 and the "读IC卡(F2)" button
        bool captionHeader = false; // the caption repeated in large type above the filter

        QString filterGroup;
        QString memberLabel = QStringLiteral("会员编号：");
        QString memberHint;
        QString dateLabel = QStringLiteral("日期：");
        QString queryButton = QStringLiteral("查 询(&Q)");
        QString closeButton = QStringLiteral("返  回(&E)");
        QString closeName = QStringLiteral("btn2");
        QString listGroup; // a titled group around the grid, when not empty

        std::function<void(DateRangeList &)> setUp;
        std::function<void(const DateRangeList &, QStringList &conditions, QVariantList &values)> extraFilter;
    };

    explicit DateRangeList(const Description &description, QWidget *parent = nullptr);

    // Opens a list modally over `parent` (the window it opens for) and frees
    // it when it returns.
    static void showModal(const Description &description, QWidget *parent);

    // The statement of a query and its values, as btn1Click runs it; with
    // `keysOnly`, the keys alone of the same rows in the same order, read
    // through the indexes (a lazy list with a key; the same values).
    static QString statement(const Description &description, const QString &member, const QDate &from,
                             const QDate &to, QVariantList &values, const QStringList &extraConditions = {},
                             bool keysOnly = false);

    // The header of a report window: its caption centred in a large font
    // (40 pixels), as the label `lblTitle`.
    static QGroupBox *captionHeader(QWidget *parent, const QString &caption, QLabel *&title);

    // From three calendar months before `today` (the last day of that month
    // when it is shorter) to `today`.
    static QDate rangeStart(const QDate &today);

    const Description &description() const { return m_description; }
    // The row of the filter group, for a window's own controls.
    QHBoxLayout *filterRow() const { return m_filterRow; }

    QLabel *lblTitle = nullptr; // with the caption header
    QGroupBox *grpFilter;
    QLineEdit *edt1 = nullptr; // the member box, when the list has one
    QDateEdit *dtp1;
    QDateEdit *dtp2;
    QPushButton *btnReadCard = nullptr;
    QPushButton *btn1;
    QPushButton *btnClose;
    QWidget *grpList; // the titled group, or a plain holder of the grid
    DataGrid *DBGridEh1;
    QAction *act1 = nullptr;
    QAction *E1 = nullptr;

signals:
    void queried();

public slots:
    void FormShow();
    void btn1Click();
    void btnReadCardClick();
    void act1Execute();
    void E1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Description m_description;
    QHBoxLayout *m_filterRow;
    bool m_shown = false;
};
