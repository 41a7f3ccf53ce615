/*
 * Shows and saves the shop's own details. The first show reads the UnitInfo row into the five
 * boxes. A save needs all five filled in; it writes them to UnitInfo inside a transaction and
 * afterwards writes the name to the system configuration file. The address box is cut to 255
 * characters however the text arrives.
 */
#include "UnitName.h"

#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/Widgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Widgets::edit;
// Length cap for the address box, applied by the textChanged handler in the constructor.
constexpr int kAddressLimit = 255;

} // namespace

UnitName::UnitName(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UnitName"));
    setWindowTitle(QStringLiteral("单位信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto *title = new QLabel(QStringLiteral("单位信息"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSize(18);
    big.setBold(true);
    title->setFont(big);

    edt1 = edit(this, "edt1", 40);
    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setTabChangesFocus(true);
    mmo1->setFixedHeight(60);
    // The address holds at most 255 characters.
    connect(mmo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = mmo1->toPlainText();
        // A pasted address of 300 characters keeps its first 255; blocking signals stops
        // setPlainText from running this handler again, and the cursor is moved to the end, where
        // the text now stops.
        if (text.length() > kAddressLimit) {
            const QSignalBlocker block(mmo1);
            mmo1->setPlainText(text.left(kAddressLimit));
            mmo1->moveCursor(QTextCursor::End);
        }
    });
    edt2 = edit(this, "edt2", 8);
    edt3 = edit(this, "edt3", 15);
    edt4 = edit(this, "edt4", 50);

    btn1 = new QPushButton(QStringLiteral("保  存 (&S)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setAutoDefault(false);
    btn2 = new QPushButton(QStringLiteral("返  回 (&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("单位名称："), edt1);
    form->addRow(QStringLiteral("单位地址："), mmo1);
    form->addRow(QStringLiteral("负责人："), edt2);
    form->addRow(QStringLiteral("电  话："), edt3);
    form->addRow(QStringLiteral("电子邮箱："), edt4);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(btn1);
    bar->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addLayout(form);
    layout->addLayout(bar);
    // SetFixedSize keeps the dialog at the layout's size hint, in line with the fixed-size window
    // flag.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btn1, &QPushButton::clicked, this, &UnitName::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

void UnitName::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only, so hiding and showing the dialog again keeps what was
    // typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void UnitName::FormShow()
{
    std::optional<QVariantMap> row;
    // When row holds no value, field gives the empty text and every box is cleared.
    Dialogs::readOrTell(this, [&row] { row = Db::row(QStringLiteral("select * from UnitInfo")); });
    const auto field = [&](const char *name) {
        return row ? row->value(QString::fromLatin1(name)).toString() : QString();
    };
    edt1->setText(field("UnitName"));
    mmo1->setPlainText(field("Address"));
    edt2->setText(field("Manager"));
    edt3->setText(field("Tel"));
    // The column is spelled EManil here and in both save statements alike.
    edt4->setText(field("EManil"));
    btn2->setFocus();
}

void UnitName::btn1Click()
{
    const QList<QWidget *> boxes = {edt1, mmo1, edt2, edt3, edt4};
    const QStringList texts = {edt1->text(), mmo1->toPlainText(), edt2->text(), edt3->text(), edt4->text()};
    // Boxes are checked in form order; the first empty one gets the focus and nothing is saved,
    // e.g. with only the telephone blank, edt3 gets the focus.
    for (int i = 0; i < boxes.size(); ++i) {
        if (texts[i].isEmpty()) {
            boxes[i]->setFocus();
            return;
        }
    }
    // The values keep the placeholder order of both statements: name, address, manager, telephone,
    // e-mail.
    const QVariantList values(texts.cbegin(), texts.cend());
    try {
        Db::Transaction transaction;
        // The table holds the one row of the shop; after an initialisation it
        // is empty and the row is made again.
        if (Db::exec(QStringLiteral("update UnitInfo set UnitName=?,Address=?,Manager=?,Tel=?,EManil=?"), values)
                .numRowsAffected()
            == 0)
            Db::exec(QStringLiteral("insert into UnitInfo(UnitName,Address,Manager,Tel,EManil) values(?,?,?,?,?)"),
                     values);
        // An error in either statement skips the commit and is reported through saveFailure, and
        // the configuration file is then left untouched.
        transaction.commit();
    } catch (const Db::Error &e) {
        Dialogs::information(this, e.saveFailure(QStringLiteral("对不起, 单位信息保存失败!")));
        return;
    }
    // The configuration write follows the database commit, so when it fails the database already
    // holds the new name while the configuration keeps the old one.
    if (!FunctionLibrary::SysconfigRun()->writeString(QStringLiteral("BasicConfiguration"), QStringLiteral("UnitName"),
                                                      texts[0])) {
        Dialogs::information(this, QStringLiteral("对不起, 无法写入系统配置文件 Sysconfig.ini, 单位名称未保存!"));
        return;
    }
    Dialogs::note(this, QStringLiteral("保存成功!"));
}
