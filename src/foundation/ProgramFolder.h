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
// Made at random the first time and never replaced once there. The empty
// text, with the reason in `error`, when the stored value is not 32
// hexadecimal digits or a new id cannot be written to the file.
QString issuerId(QString *error = nullptr);

// Lays out a program folder: the database made from `schemaFile` when it is
// missing (never over an existing file), and every shipped file of
// `shippedDir` that the folder does not have yet (Sysconfig.ini, Report/,
// pictures, help), the folders the program writes to, and the issuer id.
bool layOut(const QString &folder, const QString &shippedDir, const QString &schemaFile, QString *error = nullptr);
}
