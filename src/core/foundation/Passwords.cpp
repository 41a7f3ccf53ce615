#include "Passwords.h"

#include "AES.h"
#include "FunctionLibrary.h"

namespace Passwords {

QString PassPhrase()
{
    const QString builtIn = QStringLiteral("Q.V");
    const QString phrase = FunctionLibrary::SysconfigRun()->ReadString(QStringLiteral("BasicConfiguration"),
                                                                       QStringLiteral("PassPhrase"), builtIn);
    return phrase.isEmpty() ? builtIn : phrase;
}

QString Encipher(const QString &password)
{
    return AES::EncryptString(password, PassPhrase(), AES::kb256);
}

QString Decipher(const QString &stored)
{
    return AES::DecryptString(stored, PassPhrase(), AES::kb256);
}

} // namespace Passwords
