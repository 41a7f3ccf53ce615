/*
 * Builds a frameless password dialog from three stacked panels (heading, password field, buttons)
 * and checks the typed text against the password kept in Session. An exact match accepts the
 * dialog. A wrong password shows a self-closing note and selects the text for retyping, while an
 * empty field only takes focus back. The dialog filters every panel's events, so a left press on
 * any panel moves the whole window.
 */
#include "VerifyPassword.h"

#include "foundation/Dialogs.h"
#include "foundation/Session.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

VerifyPassword::VerifyPassword(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("VerifyPassword"));
    setWindowTitle(QStringLiteral("Verify Password"));
    auto *layout = new QVBoxLayout(this);
    // Each call makes one panel and appends it to the vertical layout, so panels stack in call
    // order. It also installs the dialog as the panel's event filter, which is what lets that
    // panel drag the window.
    auto panel = [this, layout](const QString &name) {
        auto *frame = new QFrame(this);
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->installEventFilter(this);
        layout->addWidget(frame);
        return frame;
    };
    auto *heading = new QLabel(QStringLiteral("验证会员消费密码"), panel(QStringLiteral("pnl1")));
    heading->setAlignment(Qt::AlignCenter);
    // The heading label is created with its panel as parent, but it only gets centred once the
    // panel has a layout holding it, so the layout is added here after the label exists.
    heading->parentWidget()->setLayout(new QHBoxLayout);
    heading->parentWidget()->layout()->addWidget(heading);

    QFrame *row = panel(QStringLiteral("pnl2"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->addWidget(new QLabel(QStringLiteral("会员消费密码："), row));
    edt1 = new QLineEdit(row);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setMaxLength(12);
    edt1->setEchoMode(QLineEdit::Password);
    rowLayout->addWidget(edt1);

    QFrame *buttons = panel(QStringLiteral("pnl3"));
    auto *buttonLayout = new QHBoxLayout(buttons);
    btn1 = new QPushButton(QStringLiteral("验 证"), buttons);
    btn1->setObjectName(QStringLiteral("btn1"));
    // As the default button, it answers Enter typed in the password field.
    btn1->setDefault(true);
    btn2 = new QPushButton(QStringLiteral("返 回"), buttons);
    btn2->setObjectName(QStringLiteral("btn2"));
    buttonLayout->addWidget(btn1);
    buttonLayout->addWidget(btn2);
    connect(btn1, &QPushButton::clicked, this, &VerifyPassword::btn1Click);
    // Going back rejects the dialog, so the caller sees a cancel and the password is never
    // compared.
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    edt1->setFocus();
}

void VerifyPassword::btn1Click()
{
    // An empty field is neither compared nor reported.
    if (edt1->text().isEmpty()) {
        edt1->setFocus();
        return;
    }
    // The comparison is exact QString equality, so case and spaces count.
    if (edt1->text() == Session::PWStr) {
        accept();
        return;
    }
    // Dialogs::note arms its default self-closing time-out before showing. Selecting the text lets
    // the next keystrokes replace the wrong password.
    Dialogs::note(this, QStringLiteral("会员密码验证失败!"));
    edt1->selectAll();
    edt1->setFocus();
}

bool VerifyPassword::eventFilter(QObject *watched, QEvent *event)
{
    // The borderless window is dragged by any of its panels.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && windowHandle()) {
        // The move is handed to the window system. Returning true keeps the press from reaching
        // the panel. The windowHandle() check skips the move until a native window exists.
        windowHandle()->startSystemMove();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
