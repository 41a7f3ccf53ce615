// Lays out a program folder: makeprogram FOLDER SHIPPED_DIR SCHEMA_FILE
#include "foundation/ProgramFolder.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name plus exactly three arguments are needed; a wrong count exits with 2.
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: makeprogram FOLDER SHIPPED_DIR SCHEMA_FILE\n";
        return 2;
    }
    QString error;
    // layOut fills error when it fails, and the program then exits with 1.
    if (!ProgramFolder::layOut(args.at(1), args.at(2), args.at(3), &error)) {
        QTextStream(stderr) << "makeprogram: " << error << "\n";
        return 1;
    }
    return 0;
}
