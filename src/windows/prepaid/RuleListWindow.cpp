/*
 * A dialog frame for editing a list of rules: a large title, a read-only grid fed by reload from a
 * select, and add, delete and back buttons. It also has a hidden add panel whose boxes a subclass
 * puts into panelLayout. Each showing reruns the select, keeping each row's key in the first
 * item's UserRole for selectedKey. btn3Click opens the panel and locks the list; the subclass's
 * btn6/btn7 handlers must call closePanel to unlock it.
 */
#include "RuleListWindow.h"

#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QAbstractItemView>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The height with the add panel closed, used both at construction and by closePanel.
constexpr int kListHeight = 450;

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    // QDialog makes push buttons auto-default, so Enter in a box would press one. Turning that off
    // keeps Enter from triggering these buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

RuleListWindow::RuleListWindow(QWidget *parent, const QString &title, const QString &listTitle,
                               const QString &select, const QList<Column> &columns, int panelHeight,
                               bool gridOffWhilePanelOpen)
    : QDialog(parent), m_select(select), m_columns(columns), m_panelHeight(panelHeight),
      m_gridOff(gridOffWhilePanelOpen)
{
    setWindowTitle(title);
    auto *main = new QVBoxLayout(this);
    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblTitle->setFont(big);
    main->addWidget(lblTitle);

    grpList = new QGroupBox(listTitle, this);
    grpList->setObjectName(QStringLiteral("grpList"));
    auto *list = new QVBoxLayout(grpList);
    // The model has one column per Column entry; the key column from the select gets no grid
    // column.
    model = new QStandardItemModel(0, static_cast<int>(columns.size()), this);
    for (int i = 0; i < columns.size(); ++i)
        model->setHeaderData(i, Qt::Horizontal, columns[i].title);
    DBGridEh1 = new QTableView(grpList);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(model);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    list->addWidget(DBGridEh1);
    main->addWidget(grpList, 1);

    auto *row = new QHBoxLayout;
    btn3 = button(this, "btn3", "添  加(&A)");
    btn5 = button(this, "btn5", "删  除(&D)");
    btn2 = button(this, "btn2", "返  回(&E)");
    row->addStretch(1);
    row->addWidget(btn3);
    row->addWidget(btn5);
    row->addWidget(btn2);
    main->addLayout(row);
    connect(btn3, &QPushButton::clicked, this, &RuleListWindow::btn3Click);
    connect(btn5, &QPushButton::clicked, this, &RuleListWindow::btn5Click);
    // Back simply rejects the dialog; it does not touch the add panel.
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);

    grp4 = new QGroupBox(this);
    grp4->setObjectName(QStringLiteral("grp4"));
    auto *panel = new QVBoxLayout(grp4);
    panelLayout = new QGridLayout;
    panel->addLayout(panelLayout);
    auto *panelButtons = new QHBoxLayout;
    btn6 = button(grp4, "btn6", "添  加(&O)");
    btn7 = button(grp4, "btn7", "取  消(&C)");
    panelButtons->addStretch(1);
    panelButtons->addWidget(btn6);
    panelButtons->addWidget(btn7);
    panel->addLayout(panelButtons);
    connect(btn6, &QPushButton::clicked, this, &RuleListWindow::btn6Click);
    connect(btn7, &QPushButton::clicked, this, &RuleListWindow::btn7Click);
    grp4->hide();
    main->addWidget(grp4);
    resize(520, kListHeight);
}

void RuleListWindow::showEvent(QShowEvent *event)
{
    // Reloading at every showing makes the grid reflect any database changes made since it was
    // last shown.
    QDialog::showEvent(event);
    reload();
    DBGridEh1->setFocus();
}

void RuleListWindow::reload()
{
    // Old rows are removed first, so a failed read shows only the rows read this time.
    model->removeRows(0, model->rowCount());
    try {
        QSqlQuery q = Db::exec(m_select);
        while (q.next()) {
            QList<QStandardItem *> items;
            for (int i = 0; i < m_columns.size(); ++i) {
                // Select column 0 is the key, so grid column i takes select column i+1. For
                // example, "select ID, Amounts1, Times1, Notes1" puts Amounts1 in grid column 0.
                auto *item = new QStandardItem(q.value(i + 1).toString());
                item->setTextAlignment(m_columns[i].alignment | Qt::AlignVCenter);
                items << item;
            }
            items.first()->setData(q.value(0), Qt::UserRole);
            model->appendRow(items);
        }
        Db::checkRead(q); // a rule the database could not read is no end of the rules
    } catch (const Db::Error &error) {
        Dialogs::note(this, error.readFailure()); // the rules read so far stay shown
    }
    // The first row is selected so that selectedKey has a row even before the operator clicks.
    if (model->rowCount() > 0)
        DBGridEh1->selectRow(0);
}

int RuleListWindow::rowCount() const
{
    return model->rowCount();
}

std::optional<QVariant> RuleListWindow::selectedKey() const
{
    // With no current index, nothing is returned. Otherwise the key is read from column 0 of the
    // current row, whichever cell was clicked.
    const QModelIndex current = DBGridEh1->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return model->index(current.row(), 0).data(Qt::UserRole);
}

void RuleListWindow::btn3Click()
{
    grp4->show();
    // Add and delete stay disabled until closePanel, so the panel cannot be reopened and no row
    // can be deleted while it is open.
    btn5->setEnabled(false);
    btn3->setEnabled(false);
    if (m_gridOff)
        DBGridEh1->setEnabled(false);
    resize(width(), m_panelHeight);
    // The focus goes to the widget at panel row 0, column 1, when a subclass put one there.
    if (auto *first = panelLayout->itemAtPosition(0, 1))
        if (first->widget())
            first->widget()->setFocus();
}

void RuleListWindow::closePanel()
{
    grp4->hide();
    btn5->setEnabled(true);
    btn3->setEnabled(true);
    // The grid is enabled unconditionally, which also covers windows that never disabled it.
    DBGridEh1->setEnabled(true);
    resize(width(), kListHeight);
}
