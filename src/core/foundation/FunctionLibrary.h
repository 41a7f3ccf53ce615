#pragma once
#include <QChar>
#include <QString>

#include <memory>

#include <sys/types.h>

namespace FunctionLibrary {

// One use of "Sysconfig.ini" in the program folder. Every read looks at the
// file as it is now and every write reaches the file at once, so a value
// written by one window is seen by the next. Section and key names compare
// without case; values are kept without surrounding blanks; text is UTF-8.
class SysconfigFile
{
public:
    explicit SysconfigFile(const QString &fileName);

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // A missing key or a text that is not a whole number gives the default.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Stored as "1"/"0" and read as an integer: any non-zero integer is true.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // False when the file could not be written (read-only file or folder),
    // when it is there but could not be read (see loadFailed), and for a text
    // with a line break, which a value cannot hold (nothing is written then).
    // The file is kept readable by its owner only.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);

    // True when the file is there but could not be read as settings (no
    // read access, a read error, or zero bytes in it as a crash leaves them).
    // Every read then gives its default and every write is refused, so the
    // file is never written over. A missing file is not a failure.
    bool loadFailed() const;

    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

// Opens "Sysconfig.ini" of the program folder for one use.
std::unique_ptr<SysconfigFile> SysconfigRun();

// The rules of what boxes take (InputFilters.h puts them on the boxes).
// Key filter of amount boxes: lets through digits, Backspace and one decimal
// point, and no more than `decimals` digits after the point. A digit or a
// point is judged by the text it leaves: `text` with the characters from
// `from` up to `to` (the selection it replaces; none when both are the
// caret's place) replaced by the key. A refused key is replaced by the null
// character.
void MxFormatKeyPress(const QString &text, qsizetype from, qsizetype to, QChar &key, int decimals);
// The same for a key typed at the end of the text.
inline void MxFormatKeyPress(const QString &text, QChar &key, int decimals)
{
    MxFormatKeyPress(text, text.size(), text.size(), key, decimals);
}
// True when a whole text is one the key filter lets a box reach: digits and
// at most one point, with no more than `decimals` characters after it (no
// limit when `decimals` is 0).
bool numericTextAllowed(const QString &text, int decimals);

// The operator's words for a file or folder the system refused (errno).
QString fileErrorText(int error);

// A file or folder the program has just made while it runs as root (a start
// through sudo after an update) is given to the owner and group of `like`
// (the file it replaces, the folder it is made in, the database it guards),
// so that the shop's user who owns them can still use it. Never a file the
// program found (FolderFile.h): only root's own folder, or root's own plain
// file with no other link to it (EPERM otherwise). Nothing for any other
// user, or when they are the same already. 0, or the error (errno) when it
// cannot be done.
int keepOwner(int fd, const QString &like);
int keepOwner(int fd, uid_t owner, gid_t group);

// How a text box takes what the operator puts into it (flags): UpperCase
// makes a to z capitals, NoBlanks drops blanks.
enum TypedForm { AsTyped = 0, UpperCase = 1, NoBlanks = 2 };
// The text a box keeps of what arrives in it: never a control character or a
// line break, which no key types, and the flags' rules.
QString typedText(const QString &text, int form);

// A mobile number: exactly 11 characters beginning with "1".
bool IsPhoen(const QString &text);

// The user's own date and time formats, read at start.
extern QString GPrevShortDate;
extern QString GPrevLongDate;
extern QString GPrevTimeFormat;
// Reads the user's formats from the system locale into the three variables.
void GetDateTimeFormat();
// Forces the program's own formats inside the program (nothing system-wide).
void SetDateTimeFormat();

} // namespace FunctionLibrary
