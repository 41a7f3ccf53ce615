#pragma once
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The shop's own data: name, address, manager, telephone and e-mail in the
// one UnitInfo row; the name also in [BasicConfiguration] UnitName, where the
// main window's caption and the receipts take it from.
class UnitName : public QDialog
{
    Q_OBJECT
public:
    explicit UnitName(QWidget *parent = nullptr);

    QLineEdit *edt1;      // name
    QPlainTextEdit *mmo1; // address
    QLineEdit *edt2;      // manager
    QLineEdit *edt3;      // telephone
    QLineEdit *edt4;      // e-mail
    QPushButton *btn1;    // save
    QPushButton *btn2;    // back

public slots:
    void FormShow();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
