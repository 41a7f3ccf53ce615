#pragma once
#include "shared/MemberCardWindow.h"

#include <QImage>

class QComboBox;
class QDateEdit;
class QMenu;

// Member data change: personal data, card type, level and photo. Name, sex,
// card type and level go onto the card; everything into the member row,
// with a history row. The dates are shown but not changed here.
class MemberInfoSet : public MemberCardWindow
{
    Q_OBJECT
public:
    explicit MemberInfoSet(QWidget *parent = nullptr);

    // edtUserName and edtNote of the skeleton are editable here.
    QComboBox *cbbSex;
    QDateEdit *dtpBDate;
    QLineEdit *edtTEL, *edtUID, *edtEMail, *edtAdd;
    QLabel *imginfo;
    QMenu *pm1;
    QAction *N1, *N2, *N3;
    QComboBox *cbbCardType, *cbbLevels, *cbbDiscount;
    QDateEdit *dtpActiveCardDate, *dtpValid;
    QPushButton *btn3;

    QImage photo() const { return m_photo; }

public slots:
    void btn3Click();
    void cbbLevelsChange(int index);
    void cbbDiscountChange(int index);
    void imginfoClick();
    void N1Click();
    void N2Click();
    void N3Click();

protected:
    void loadLists() override;
    void resetInputs() override;
    void cardRead(const QXKVU::MemberCardData &card) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPhoto(const QImage &photo);
    // Shows a text in a list without choosing an entry of it.
    static void showText(QComboBox *list, const QString &text);

    QImage m_photo;
    // What the last card read could not fill of what a save writes back
    // (the card's name, sex, card type and level, and the valid-until date
    // the member row takes), as the refusal names it.
    QStringList m_unread;
};
