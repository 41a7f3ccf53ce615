#pragma once
#include <QString>

// The folder that holds everything the program finds beside itself: the
// database, Sysconfig.ini, Report/, the pictures, Log/ and the card folder.
// It is the executable's folder; tests point it at a temporary folder.
namespace ProgramFolder {
QString path();
void setPath(const QString &folder);
// A path inside the program folder ("DataBase/SoftBase.db" and the like).
QString file(const QString &relative);
}

namespace ProgramFolder {
// The installation's card-issuer id: 32 upper-case hexadecimal digits kept in
// Sysconfig.ini ([BasicConfiguration] SDID), read without regard to case.
enum class IssuerIdState { Found, Missing, NotAnId, Unreadable };
// What the settings file holds: Found with the id in upper case; Missing
// when there is none; NotAnId for a value that is not 32 hexadecimal digits;
// Unreadable when the file is there but could not be read.
IssuerIdState storedIssuerId(QString &id);
// 32 hexadecimal digits, either case.
bool isIssuerId(const QString &text);
// Keeps an id (upper case) in the settings file; false when it is not an id
// or the file refuses the write.
bool keepIssuerId(const QString &id);
// Why the start cannot go on: the stored value is not an id, the file cannot
// be read, or (Missing) a new id cannot be kept in it.
QString issuerIdError(IssuerIdState state);
// The stored id, or, when there is none, a new one made at random and kept:
// only for an installation that has issued no card yet. Never replaces a
// stored value. The empty text, with the reason in `error`, when the stored
// value is not an id, the file cannot be read, or a new id cannot be kept.
QString issuerId(QString *error = nullptr);

// Lays out a program folder: the database made from `schemaFile` when it is
// missing (never over an existing file), and every shipped file of
// `shippedDir` that the folder does not have yet (Sysconfig.ini, Report/,
// pictures, help), the folders the program writes to, and, with a database
// made just now, the issuer id.
bool layOut(const QString &folder, const QString &shippedDir, const QString &schemaFile, QString *error = nullptr);
}
