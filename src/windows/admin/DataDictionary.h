#pragma once
#include <QDialog>
#include <QString>

class DataGrid;
class QLabel;
class QPushButton;
class QTreeWidget;

// The value lists that the other windows offer (units of measure, stock-in and
// stock-out modes, departments, duties, income and expense items, shift names):
// the category tree on the left, the values of the listed category on the right.
class DataDictionary : public QDialog
{
    Q_OBJECT
public:
    explicit DataDictionary(QWidget *parent = nullptr);

    // The five values the stock documents rely on; never deleted.
    static bool isBaseValue(const QString &value);
    // Whether a value of a category is in use somewhere.
    static bool inUse(const QString &category, const QString &value);

    // The category whose values are listed.
    QString listedCategory() const { return m_category; }

    QLabel *lblTitle;
    QTreeWidget *tv1;
    QPushButton *btn1;
    QPushButton *btn3;
    QPushButton *btn2;
    QPushButton *btn6;
    DataGrid *DBGridEh1;

public slots:
    void FormShow();
    void btn6Click();
    void tv1Click();
    void btn1Click();
    void btn3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Each false when the database refused the read (told).
    bool loadTree();
    bool openList(const QString &category);
    void note(const QString &text);

    QString m_category;
    bool m_shown = false;
};
