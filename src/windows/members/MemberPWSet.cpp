/*
 * Sets or clears a member card's password through the shared member card window. setup hands the
 * base window its title, auto-close key and card boxes, with readsMemberRow off. The constructor
 * adds a read-only yes/no password box and two masked input boxes. btn1Click checks the two
 * entries, then builds an Operation whose card write and CustomerInfo update are carried out by
 * run.
 */
#include "MemberPWSet.h"

#include "AddMember.h"
#include "foundation/Database.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

MemberCardWindow::Setup setup()
{
    MemberCardWindow::Setup s;
    s.title = QStringLiteral("会员密码修改/清除");
    s.autoCloseKey = QStringLiteral("setpassword");
    s.boxes = MemberCardWindow::CardBoxes;
    s.readsMemberRow = false;
    return s;
}

// The boxes take up to 12 characters, masked, with the default typed-form filter.
QLineEdit *passwordBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(12);
    box->setEchoMode(QLineEdit::Password);
    FunctionLibrary::attachTypedForm(box);
    return box;
}

} // namespace

MemberPWSet::MemberPWSet(QWidget *parent) : MemberCardWindow(parent, setup())
{
    setObjectName(QStringLiteral("MemberPWSet"));

    // The password state beside the member's other card data.
    auto *info = static_cast<QGridLayout *>(grpInfo->layout());
    edtPW = new QLineEdit(grpInfo);
    edtPW->setObjectName(QStringLiteral("edtPW"));
    edtPW->setEnabled(false);
    // rowCount puts the password line below the rows the base window already laid out.
    const int row = info->rowCount();
    info->addWidget(new QLabel(QStringLiteral("会员密码："), grpInfo), row, 0);
    info->addWidget(edtPW, row, 1);

    grpInput->setTitle(QStringLiteral(" 密码修改 "));
    edt2 = passwordBox(grpInput, "edt2");
    edt3 = passwordBox(grpInput, "edt3");
    edt2->installEventFilter(this);
    edt3->installEventFilter(this);
    inputLayout->addWidget(new QLabel(QStringLiteral("请输入新密码："), grpInput), 0, 0);
    inputLayout->addWidget(edt2, 0, 1);
    inputLayout->addWidget(new QLabel(QStringLiteral("* 留空则清除密码!"), grpInput), 0, 2);
    inputLayout->addWidget(new QLabel(QStringLiteral("请再次输入新密码："), grpInput), 1, 0);
    inputLayout->addWidget(edt3, 1, 1);

    btn1 = addOperationButton(QStringLiteral("btn1"), QStringLiteral("修改密码 (&S)"));
    connect(btn1, &QPushButton::clicked, this, &MemberPWSet::btn1Click);
}

// When the card data holds no password field, the box stays empty. An empty password shows "无" and
// any other shows "有".
void MemberPWSet::cardRead(const QXKVU::MemberCardData &card)
{
    // The password itself is never shown.
    edtPW->clear();
    if (card.password)
        edtPW->setText(card.password->isEmpty() ? QStringLiteral("无") : QStringLiteral("有"));
}

void MemberPWSet::resetInputs()
{
    edtPW->clear();
    edt2->clear();
    edt3->clear();
}

QWidget *MemberPWSet::inputBox()
{
    return edt2;
}

// Enter in the first box moves on only when it holds text. Enter in the second box saves only when
// both boxes hold text, so clearing a password has to go through the button. Enter is swallowed in
// both boxes, and other keys go on to the box.
bool MemberPWSet::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched != edt2 && watched != edt3) || event->type() != QEvent::KeyPress)
        return MemberCardWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (watched == edt2 && !edt2->text().isEmpty())
        edt3->setFocus();
    else if (watched == edt3 && !edt2->text().isEmpty() && !edt3->text().isEmpty())
        btn1Click();
    return true;
}

void MemberPWSet::btn1Click()
{
    if (!hasMember())
        return refuse(QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!"), edtMember);
    // An empty first box clears the password, whatever the second holds.
    const QString password = edt2->text();
    // Example: an empty first box with "abc" in the second clears the password, while "12" and
    // "13" are refused and both boxes are emptied.
    if (!password.isEmpty() && password != edt3->text()) {
        refuse(QStringLiteral("对不起, 您输入的二次密码不相同, 请重新输入!"));
        edt2->clear();
        edt3->clear();
        edt2->setFocus();
        return;
    }
    // When AddMember refuses the new password it returns true. The second box is then emptied for
    // another try.
    if (AddMember::refuseCardPassword(this, edt2)) {
        edt3->clear();
        return;
    }
    const QString member = edtTID->text();
    Operation op;
    op.question = QStringLiteral("您正在修改会员 ''") + member + QStringLiteral("'' 的密码，是否继续?");
    op.questionCaption = QStringLiteral("密码修改确认");
    op.mismatch = QStringLiteral("对不起, 修改失败, 读取会员编号不符, 请检查后重新读卡！");
    // Both lambdas capture password and member by reference, so they must be used before btn1Click
    // returns.
    op.change.writeCard = [&](QXKVU::CardEdit &card) { return card.writeText(QXKVU::MemberCard::Password, password); };
    op.change.statements = [&] {
        // The row stores passwordMark of the password, not the typed text.
        Db::exec(QStringLiteral("update CustomerInfo set pass1=? where CardsName1=?"),
                 {AddMember::passwordMark(password), member});
    };
    run(op);
}
