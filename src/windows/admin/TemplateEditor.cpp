/*
 * Edits one receipt template file of the Report folder as plain text beside a rendered preview.
 * The constructor fills the kind box from kKinds and loads the requested file. It connects the
 * signals only after that, so its own setCurrentText call does not reach cbbKindChange. load
 * records the file name in m_loaded and its text in m_saved, and every edit reruns
 * previewDocument. Switching kinds or closing goes through keepChanges, which compares the editor
 * with m_saved and may call btnSaveClick.
 */
#include "TemplateEditor.h"

#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/ProgramFolder.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/Session.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The templates offered in the kind box, in box order; each entry's templateName is both the text
// shown and the file name under Report/.
const ReceiptPrinting::Kind *const kKinds[] = {
    &ReceiptPrinting::AddMemberKind,  &ReceiptPrinting::DepositKind,    &ReceiptPrinting::PrepaidKind,
    &ReceiptPrinting::MConsumerKind,  &ReceiptPrinting::TMConsumerKind, &ReceiptPrinting::TCConsumerKind,
    &ReceiptPrinting::CashierShiftKind};

// Resolves a template name to its file in the Report directory of the program folder.
QString reportPath(const QString &templateName)
{
    return ProgramFolder::file(QStringLiteral("Report/") + templateName);
}

} // namespace

TemplateEditor::TemplateEditor(const QString &templateName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplateEditor"));
    setWindowTitle(QStringLiteral("编辑票据模板"));
    resize(900, 600);

    cbbKind = new QComboBox(this);
    cbbKind->setObjectName(QStringLiteral("cbbKind"));
    for (const ReceiptPrinting::Kind *kind : kKinds)
        cbbKind->addItem(kind->templateName);

    mmoTemplate = new QPlainTextEdit(this);
    mmoTemplate->setObjectName(QStringLiteral("mmoTemplate"));
    mmoTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtPreview = new QTextBrowser(this);
    // The preview width converts 58 mm to inches and then to pixels at the screen's horizontal
    // DPI, plus 24; at 96 dpi that is round(2.283 × 96) = 219, plus 24 = 243 px.
    txtPreview->setObjectName(QStringLiteral("txtPreview"));
    // About the width of the 58 mm roll on the screen.
    txtPreview->setFixedWidth(qRound(58 / 25.4 * txtPreview->logicalDpiX()) + 24);

    btnSave = new QPushButton(QStringLiteral("保  存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("返  回(&E)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("票据模板："), this));
    top->addWidget(cbbKind);
    top->addStretch();
    top->addWidget(btnSave);
    top->addWidget(btnClose);
    auto *body = new QHBoxLayout;
    body->addWidget(mmoTemplate, 1);
    body->addWidget(txtPreview);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // When the name is not among the kinds, the box stays on its first entry while the editor
    // shows the requested file.
    load(templateName);
    cbbKind->setCurrentText(templateName);

    connect(cbbKind, &QComboBox::currentTextChanged, this, &TemplateEditor::cbbKindChange);
    connect(mmoTemplate, &QPlainTextEdit::textChanged, this, &TemplateEditor::mmoTemplateChange);
    connect(btnSave, &QPushButton::clicked, this, &TemplateEditor::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QString TemplateEditor::templateName() const
{
    return m_loaded;
}

void TemplateEditor::load(const QString &templateName)
{
    // m_loaded is set even when the file cannot be read, so a later save creates the file under
    // this name.
    m_loaded = templateName;
    QFile file(reportPath(templateName));
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    else
        Dialogs::information(this, QStringLiteral("无法读取票据模板 Report/%1!").arg(templateName));
    // An unreadable file counts as empty and saved, so closing at once asks nothing.
    m_saved = text;
    // The blocker keeps setPlainText from firing textChanged, and the preview is refreshed once,
    // explicitly, just below.
    const QSignalBlocker block(mmoTemplate);
    mmoTemplate->setPlainText(text);
    mmoTemplateChange();
}

QString TemplateEditor::previewDocument() const
{
    const QString cashier = Session::LoginUser;
    // The shift receipt knows only its own values; every other kind the
    // common variables.
    const bool common = m_loaded != ReceiptPrinting::CashierShiftKind.templateName;
    // Only the member consumption template gets the cart's lines; a database error leaves the list
    // empty, so the preview still renders.
    QList<QVariantMap> lines;
    if (m_loaded == ReceiptPrinting::MConsumerKind.templateName) {
        try {
            lines = ReceiptPrinting::cartLines();
        } catch (const Db::Error &) {
        }
    }
    // The callback answers a variable name with a value; for the shift receipt it always returns
    // false, so those variables stay as typed.
    return ReceiptPrinting::fill(
        mmoTemplate->toPlainText(),
        [&](const QString &name, QString &value) { return common && ReceiptPrinting::commonValue(name, cashier, value); },
        lines);
}

void TemplateEditor::mmoTemplateChange()
{
    txtPreview->setHtml(previewDocument());
}

void TemplateEditor::cbbKindChange()
{
    const QString wanted = cbbKind->currentText();
    // Reselecting the kind already shown does nothing.
    if (wanted == m_loaded)
        return;
    if (!keepChanges()) {
        // When the changes could not be saved, the box is set back without re-entering this slot,
        // and the editor keeps the unsaved text of m_loaded.
        const QSignalBlocker block(cbbKind);
        cbbKind->setCurrentText(m_loaded);
        return;
    }
    load(wanted);
}

bool TemplateEditor::btnSaveClick()
{
    // QSaveFile writes to a temporary file and replaces the template only on commit, so a failed
    // or short write leaves the old file as it was.
    QSaveFile file(reportPath(m_loaded));
    const QByteArray bytes = mmoTemplate->toPlainText().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Dialogs::information(this, QStringLiteral("对不起, 票据模板 Report/%1 保存失败!").arg(m_loaded));
        return false;
    }
    // m_saved moves only after a successful commit, so keepChanges then sees the editor as
    // unchanged.
    m_saved = mmoTemplate->toPlainText();
    Dialogs::note(this, QStringLiteral("保存成功!"));
    return true;
}

bool TemplateEditor::keepChanges()
{
    if (mmoTemplate->toPlainText() == m_saved)
        return true;
    // Answering no discards the edits and lets the caller go on; answering yes returns whatever
    // the save gives.
    if (!Dialogs::question(this, QStringLiteral("票据模板 %1 已修改, 是否保存?").arg(m_loaded),
                           QStringLiteral("编辑票据模板")))
        return true;
    return btnSaveClick();
}

void TemplateEditor::done(int result)
{
    // Each way of closing goes through done (the close button through reject, Esc and the window's
    // close box alike), so a failed save keeps the dialog open.
    if (!keepChanges())
        return;
    QDialog::done(result);
}
