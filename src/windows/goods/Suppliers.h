/*
 * Declares the supplier register dialog, whose list is read on its first show and again after each
 * add, change or delete.
 */
#pragma once
#include <QDialog>

class DataGrid;
class QPushButton;

// The register of the shop's suppliers.
class Suppliers : public QDialog
{
    Q_OBJECT
public:
    explicit Suppliers(QWidget *parent = nullptr);

    QPushButton *btn1;
    QPushButton *btn2;
    QPushButton *btn3;
    QPushButton *btn5;
    DataGrid *DBGridEh1;

public slots:
    void FormShow();
    void btn1Click();
    void btn2Click();
    void btn3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openList();
    bool m_shown = false;
};
