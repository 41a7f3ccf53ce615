#include "FunctionLibrary.h"

#include "Clock.h"
#include "Decimal.h"
#include "Dialogs.h"
#include "ProgramFolder.h"

#include <SimpleIni.h>

#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <QSaveFile>
#include <QValidator>

#include <cerrno>
#include <functional>
#include <string>

namespace FunctionLibrary {

QString GPrevShortDate;
QString GPrevLongDate;
QString GPrevTimeFormat;

namespace {

enum class Load { Loaded, Missing, Failed };

Load load(CSimpleIniA &ini, const QString &fileName)
{
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    if (!QFile::exists(fileName))
        return Load::Missing;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return Load::Failed;
    QByteArray data = f.readAll();
    // A zero byte is in no settings text: it is what a crash or a disk
    // fault leaves in a file, and the keys that were there are lost.
    if (f.error() != QFileDevice::NoError || data.contains('\0'))
        return Load::Failed;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return ini.LoadData(data.constData(), static_cast<size_t>(data.size())) >= 0 ? Load::Loaded : Load::Failed;
}

std::string utf8(const QString &s)
{
    return s.toUtf8().toStdString();
}

bool parseInteger(const QString &text, int &value)
{
    bool ok = false;
    int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

} // namespace

SysconfigFile::SysconfigFile(const QString &fileName) : m_fileName(fileName) {}

QString SysconfigFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    CSimpleIniA ini;
    if (load(ini, m_fileName) != Load::Loaded)
        return def;
    const char *v = ini.GetValue(utf8(section).c_str(), utf8(key).c_str(), nullptr);
    if (!v)
        return def;
    return QString::fromUtf8(v).trimmed();
}

int SysconfigFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const QString missing = QStringLiteral("\x01");
    QString text = ReadString(section, key, missing);
    int value = def;
    if (text == missing || !parseInteger(text, value))
        return def;
    return value;
}

bool SysconfigFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool SysconfigFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A value runs to the end of its line: a line break would end it early and
    // let the rest of the text be read as further keys or sections.
    for (const QString &text : {section, key, value})
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(0)))
            return false;
    // A file that is there but could not be read is never written over: the
    // rewrite would hold only this key, and every other setting (the card
    // issuer id among them) would be lost.
    CSimpleIniA ini;
    if (load(ini, m_fileName) == Load::Failed)
        return false;
    ini.SetValue(utf8(section).c_str(), utf8(key).c_str(), utf8(value.trimmed()).c_str());
    std::string out;
    if (ini.Save(out) < 0)
        return false;
    // The file holds secrets (the pass phrase, the gateway key): readable by
    // its owner only. The replacement takes the permissions of the file it
    // replaces, so the file is made owner-only before it is rewritten.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    if (QFile::exists(m_fileName)) {
        QFile::setPermissions(m_fileName, ownerOnly);
    } else {
        QFile created(m_fileName);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            return false;
    }
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()))
        return false;
    if (!f.commit())
        return false;
    return QFile::setPermissions(m_fileName, ownerOnly);
}

bool SysconfigFile::LoadFailed() const
{
    CSimpleIniA ini;
    return load(ini, m_fileName) == Load::Failed;
}

bool SysconfigFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool SysconfigFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::unique_ptr<SysconfigFile> SysconfigRun()
{
    return std::make_unique<SysconfigFile>(ProgramFolder::file(QStringLiteral("Sysconfig.ini")));
}

void MxFormatKeyPress(const QString &text, QChar &key, int decimals)
{
    const QChar backspace(8);
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (key != backspace && key != QLatin1Char('.') && !digit) {
        key = QChar(0);
        return;
    }
    const int point = text.indexOf(QLatin1Char('.'));
    if (key == QLatin1Char('.') && point >= 0) {
        key = QChar(0);
        return;
    }
    if (decimals > 0 && point >= 0) {
        // characters after the first point, wherever the caret stands
        const int after = text.length() - (point + 1);
        if (after >= decimals && key != backspace)
            key = QChar(0);
    }
}

namespace {

class NumericFilter : public QObject
{
public:
    NumericFilter(QLineEdit *edit, int decimals) : QObject(edit), m_decimals(decimals) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        auto *edit = static_cast<QLineEdit *>(watched);
        QChar key;
        if (ke->key() == Qt::Key_Backspace)
            key = QChar(8);
        else if (!ke->text().isEmpty() && ke->text().at(0).isPrint())
            key = ke->text().at(0);
        else
            return false; // navigation, Enter, Delete and short-cuts pass
        MxFormatKeyPress(edit->text(), key, m_decimals);
        return key.isNull();
    }

private:
    int m_decimals;
};

// The same rules for text that arrives other than by a key press (paste,
// drag and drop, an input method's committed text): a change whose result the
// key filter could not have produced is undone by the box.
// A text the program itself put into the box stays acceptable (the box counts
// it as not modified), so Enter still works on it and the next change is
// checked against it; taking characters out of it is allowed too, so a stored
// value with a blank or a dash can still be corrected.
class KeyRuleValidator : public QValidator
{
public:
    KeyRuleValidator(QLineEdit *edit, std::function<bool(const QString &)> allowed)
        : QValidator(edit), m_edit(edit), m_allowed(std::move(allowed)), m_current(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_current = text; });
    }

    State validate(QString &input, int &) const override
    {
        if (!m_edit->isModified() || m_allowed(input) || input == m_current || deletedFromCurrent(input))
            return Acceptable;
        return Invalid;
    }

private:
    // `input` is the current text with one run of characters taken out.
    bool deletedFromCurrent(const QString &input) const
    {
        if (input.size() >= m_current.size())
            return false;
        qsizetype prefix = 0;
        while (prefix < input.size() && input.at(prefix) == m_current.at(prefix))
            ++prefix;
        return m_current.endsWith(QStringView(input).mid(prefix));
    }

    QLineEdit *m_edit;
    std::function<bool(const QString &)> m_allowed;
    QString m_current;
};

bool digitsOnly(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Digit boxes: looks at printable keys only; navigation, Enter, Backspace and
// short-cuts pass.
class DigitsFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->text().isEmpty() || !ke->text().at(0).isPrint())
            return false;
        if ((ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0)
            return false;
        const QChar key = ke->text().at(0);
        return key < QLatin1Char('0') || key > QLatin1Char('9');
    }
};

} // namespace

bool NumericTextAllowed(const QString &text, int decimals)
{
    int point = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            if (point >= 0)
                return false;
            point = i;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return decimals <= 0 || point < 0 || text.size() - (point + 1) <= decimals;
}

void AttachNumericFilter(QLineEdit *edit, int decimals)
{
    edit->installEventFilter(new NumericFilter(edit, decimals));
    edit->setValidator(new KeyRuleValidator(edit, [decimals](const QString &text) {
        return NumericTextAllowed(text, decimals);
    }));
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhFormattedNumbersOnly);
}

void AttachDigitsFilter(QLineEdit *edit)
{
    edit->installEventFilter(new DigitsFilter(edit));
    edit->setValidator(new KeyRuleValidator(edit, digitsOnly));
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhDigitsOnly);
}

QString FileErrorText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("该磁盘只能读取");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EBUSY:
        return QStringLiteral("文件正被使用");
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
        return QStringLiteral("该磁盘或网络共享不支持文件锁");
    default:
        return QStringLiteral("系统错误 %1").arg(error);
    }
}

bool RefuseAmountBeyondRange(QWidget *window, std::initializer_list<QLineEdit *> boxes)
{
    for (QLineEdit *box : boxes) {
        bool number = false;
        const double amount = Decimal::value(box->text(), &number);
        if (!number || Decimal::withinAmountRange(amount))
            continue;
        Dialogs::note(window, Decimal::beyondAmountRange());
        box->setFocus();
        box->selectAll();
        return true;
    }
    return false;
}

QString TypedText(const QString &text, int form)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            continue;
        if ((form & NoBlanks) && c.isSpace())
            continue;
        if ((form & UpperCase) && c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
        kept += c;
    }
    return kept;
}

namespace {

// A typed character goes in in its typed form at once, so the box's text
// changes once per key.
class TypedFormFilter : public QObject
{
public:
    TypedFormFilter(QLineEdit *edit, int form) : QObject(edit), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *edit = static_cast<QLineEdit *>(watched);
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (edit->isReadOnly() || typed.size() != 1 || !typed.at(0).isPrint())
            return false;
        const QString kept = TypedText(typed, m_form);
        if (kept == typed)
            return false;
        if (!kept.isEmpty())
            edit->insert(kept);
        return true;
    }

private:
    int m_form;
};

} // namespace

void AttachTypedForm(QLineEdit *edit, int form)
{
    if (form != AsTyped)
        edit->installEventFilter(new TypedFormFilter(edit, form));
    // Whatever arrives otherwise: the box keeps its typed form.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, form](const QString &text) {
        const QString kept = TypedText(text, form);
        if (kept == text)
            return;
        const int caret = int(TypedText(text.left(edit->cursorPosition()), form).size());
        edit->setText(kept);
        edit->setCursorPosition(caret);
        edit->setModified(true);
    });
}

bool IsPhoen(const QString &text)
{
    if (text.isEmpty())
        return false;
    return text.length() == 11 && text.startsWith(QLatin1Char('1'));
}

void GetDateTimeFormat()
{
    const QLocale locale = QLocale::system();
    GPrevShortDate = locale.dateFormat(QLocale::ShortFormat).left(100);
    GPrevLongDate = locale.dateFormat(QLocale::LongFormat).left(100);
    GPrevTimeFormat = locale.timeFormat(QLocale::LongFormat).left(100);
}

void SetDateTimeFormat()
{
    Clock::ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    Clock::LongDateFormat = QStringLiteral("yyyy'年'M'月'd'日'");
    Clock::TimeFormat = QStringLiteral("HH:mm:ss");
}

} // namespace FunctionLibrary
