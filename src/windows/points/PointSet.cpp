/*
 * Builds the points correction window on the shared member-card base, showing the card's boxes
 * without the times box, adding the note box and reading the member row. cardRead puts the card's
 * points into edtM. btn1Click, reached by the button or by Enter, sends the typed figure through
 * run as a single card value write.
 */
#include "PointSet.h"

#include "foundation/Database.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace {

MemberCardWindow::Setup setup()
{
    MemberCardWindow::Setup s;
    s.title = QStringLiteral("会员积分修改/清零");
    s.autoCloseKey = QStringLiteral("PointSet");
    s.boxes = (MemberCardWindow::CardBoxes & ~MemberCardWindow::Boxes(MemberCardWindow::Times))
              | MemberCardWindow::Note;
    s.readsMemberRow = true;
    return s;
}

} // namespace

PointSet::PointSet(QWidget *parent) : MemberCardWindow(parent, setup())
{
    setObjectName(QStringLiteral("PointSet"));
    grpInput->setTitle(QStringLiteral(" 积分更改 "));
    edtM = new QLineEdit(grpInput);
    edtM->setObjectName(QStringLiteral("edtM"));
    // Twelve digits fit in the box, but btn1Click still refuses any figure above INT32_MAX.
    edtM->setMaxLength(12);
    FunctionLibrary::attachDigitsFilter(edtM);
    edtM->installEventFilter(this);
    inputLayout->addWidget(new QLabel(QStringLiteral("会员积分："), grpInput), 0, 0);
    inputLayout->addWidget(edtM, 0, 1);
    inputLayout->addWidget(new QLabel(QStringLiteral("分"), grpInput), 0, 2);

    btn1 = addOperationButton(QStringLiteral("btn1"), QStringLiteral("修  改 (&S)"));
    connect(btn1, &QPushButton::clicked, this, &PointSet::btn1Click);
}

void PointSet::cardRead(const QXKVU::MemberCardData &card)
{
    // The operator edits the current figure.
    edtM->setText(card.points ? QString::number(*card.points) : QString());
}

void PointSet::resetInputs()
{
    edtM->clear();
}

QWidget *PointSet::inputBox()
{
    return edtM;
}

bool PointSet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtM && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!edtM->text().isEmpty())
                btn1Click();
            // Enter is consumed even when edtM is empty, so an empty Enter does nothing.
            return true;
        }
    }
    return MemberCardWindow::eventFilter(watched, event);
}

void PointSet::btn1Click()
{
    if (!hasMember())
        return refuse(QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!"), edtMember);
    bool ok = false;
    const qint64 figure = edtM->text().toLongLong(&ok);
    // A text that does not parse, a negative figure or one above INT32_MAX (for example
    // 3000000000) is cleared without a message, and the focus goes back to edtM.
    if (!ok || figure < 0 || figure > std::numeric_limits<qint32>::max()) {
        edtM->clear();
        edtM->setFocus();
        return;
    }
    const QString member = edtTID->text();
    const QString points = QString::number(figure);
    Operation op;
    op.question = QStringLiteral("您正在修改会员 ''") + member + QStringLiteral("'' 的积分数，是否继续?");
    op.questionCaption = QStringLiteral("修改确认");
    op.mismatch = QStringLiteral("对不起, 修改失败, 读取会员编号不符, 请检查后重新读卡！");
    op.finishOnMismatch = true;
    op.change.writeCard = [&](QXKVU::CardEdit &card) {
        // setValue replaces the points instead of adding a delta, and no statements are set for
        // this operation. The lambda captures figure by reference, so it is valid only during this
        // call.
        return card.setValue(QXKVU::MemberCard::Points, qint32(figure));
    };
    op.change.figures = QStringLiteral("积分改为: ") + points;
    run(op);
}
