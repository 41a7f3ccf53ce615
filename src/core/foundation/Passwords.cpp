/*
 * Reads the pass phrase from the settings file on every call and hands it, with the 256-bit key
 * size, to AES in both directions.
 */
#include "Passwords.h"

#include "AES.h"
#include "FunctionLibrary.h"

namespace Passwords {

QString passPhrase()
{
    const QString builtIn = QStringLiteral("Q.V");
    const QString phrase = FunctionLibrary::SysconfigRun()->readString(QStringLiteral("BasicConfiguration"),
                                                                       QStringLiteral("PassPhrase"), builtIn);
    // A key set to blanks also gets the built-in phrase.
    return phrase.isEmpty() ? builtIn : phrase;
}

QString encipher(const QString &password)
{
    return AES::EncryptString(password, passPhrase(), AES::kb256);
}

QString decipher(const QString &stored)
{
    return AES::DecryptString(stored, passPhrase(), AES::kb256);
}

} // namespace Passwords
