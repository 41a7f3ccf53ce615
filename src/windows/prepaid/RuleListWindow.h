#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The frame of the two windows that keep the prepaid rules (deposit bonuses
// and recharge packages): a title, the grid of the rules, the buttons
// "添  加(&A)" btn3, "删  除(&D)" btn5, "返  回(&E)" btn2, and the add panel
// grp4 (hidden until btn3) with "添  加(&O)" btn6 and "取  消(&C)" btn7.
// A window puts its boxes into panelLayout and handles btn6 (add), btn7
// (cancel) and btn5 (delete); the grid rows come from a select whose first
// column is the row's key.
class RuleListWindow : public QDialog
{
    Q_OBJECT
public:
    QLabel *lblTitle;
    QGroupBox *grpList;
    QTableView *DBGridEh1;
    QStandardItemModel *model;
    QPushButton *btn3, *btn5, *btn2;
    QGroupBox *grp4;
    QGridLayout *panelLayout;
    QPushButton *btn6, *btn7;

public slots:
    // Opens the add panel.
    void btn3Click();
    virtual void btn5Click() = 0;
    virtual void btn6Click() = 0;
    virtual void btn7Click() = 0;

protected:
    struct Column
    {
        QString title;
        Qt::Alignment alignment;
    };
    // `select` gives the key column first, then one column per grid column.
    RuleListWindow(QWidget *parent, const QString &title, const QString &listTitle, const QString &select,
                   const QList<Column> &columns, int panelHeight, bool gridOffWhilePanelOpen);

    // Reruns the select into the grid.
    void reload();
    int rowCount() const;
    // The key of the selected row.
    std::optional<QVariant> selectedKey() const;
    // Hides the add panel and makes the list usable again.
    void closePanel();

    void showEvent(QShowEvent *event) override;

private:
    QString m_select;
    QList<Column> m_columns;
    int m_panelHeight;
    bool m_gridOff;
};
