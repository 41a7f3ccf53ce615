#pragma once
#include <QString>

// The one place where the system's passwords are enciphered for the database
// and deciphered again (the staff login card). Every caller goes through here,
// so that all of them use the same pass phrase and key size.
namespace Passwords {

// The pass phrase of the password cipher: [BasicConfiguration] PassPhrase,
// "Q.V" when the key is missing or empty. Passwords stored under one phrase
// only match under the same phrase, so an installation keeps it for good.
QString passPhrase();

// The stored form of a password (AES.EncryptString with the pass phrase and
// the 256-bit key): blanks around the text do not count, a blank text gives
// the empty text.
QString encipher(const QString &password);

// The password back from its stored form. Throws AES::EAESError or
// AES::EConvertError when the text is no stored form.
QString decipher(const QString &stored);

} // namespace Passwords
