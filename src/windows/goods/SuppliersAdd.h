#pragma once
#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The dialog that adds a supplier, or changes the one it shows (IsSet).
class SuppliersAdd : public QDialog
{
    Q_OBJECT
public:
    explicit SuppliersAdd(QWidget *parent = nullptr);

    // False: the dialog adds; true: it changes the supplier shown. Set by the
    // caller before every opening.
    static bool IsSet;

    // Change mode: the boxes filled from a supplier row, the code fixed.
    void showSupplier(const QVariantMap &row);

    QLineEdit *edt1;  // code
    QLineEdit *edt2;  // name
    QLineEdit *edt3;  // contact
    QLineEdit *edt4;  // fax
    QLineEdit *edt5;  // telephone
    QLineEdit *edt6;  // e-mail
    QLineEdit *edt7;  // bank name
    QLineEdit *edt8;  // branch
    QLineEdit *edt9;  // account name
    QLineEdit *edt10; // account number
    QLineEdit *edt11; // address
    QLineEdit *edt12; // note
    QPushButton *btn3;
    QPushButton *btn1;
    QPushButton *btn2;
    QCheckBox *chk1;

public slots:
    void FormShow();
    void btn3Click();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QList<QLineEdit *> boxes() const;
    bool m_shown = false;
};
