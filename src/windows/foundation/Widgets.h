#pragma once
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QStringList>

class QLabel;

// Controls made with their object name, as every window names its
// components for the code and the tests that find them.
namespace Widgets {

// The longest text a list's search box takes (member, document and serial
// numbers, pinyin codes): more than any number it is compared with (a member
// number is the decimal of at most a card's whole serial, 25 digits), and far
// within the longest search pattern the database takes (50,000 bytes: a
// longer one is refused as an error of the statement).
constexpr int SearchTextLength = 32;

inline QLineEdit *edit(QWidget *parent, const char *name, int maxLength, const QString &text = QString())
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

// A date picker in the program's date format, with its calendar.
inline QDateEdit *datePicker(QWidget *parent, const char *name, const QDate &date)
{
    auto *d = new QDateEdit(date, parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    d->setCalendarPopup(true);
    return d;
}

inline QComboBox *list(QWidget *parent, const char *name, const QStringList &items = {})
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// Makes a drop-down list one that is only chosen from: typed characters do
// not pick an entry, in the box or in its open list; the keys that open the
// list and move in it still work.
void chooseOnly(QComboBox *list);

// A note that tells the operator what a window needs first (red, wrapped),
// hidden until the window shows it.
QLabel *setupNote(QWidget *parent, const char *name, const QString &text);

// Keeps a box wide enough to show `chars` digits of its font, so that a
// window short of room (with a large font) grows instead of squeezing it.
void keepWidthFor(QLineEdit *box, int chars);

// Makes a shown window as tall as its wrapped lines need at its width: a
// window's own size does not follow the height of wrapped lines.
void fitWrappedLines(QWidget *window);

} // namespace Widgets
