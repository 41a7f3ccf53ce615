/*
 * Checks that passwords are enciphered with AES-256 under the pass phrase read from
 * BasicConfiguration/PassPhrase. A missing, empty or blank setting falls back to the built-in
 * phrase, so stored passwords still match. It also checks that deciphering gives back the password
 * with its surrounding blanks trimmed.
 */
#include "TestProgram.h"

#include "foundation/AES.h"
#include "foundation/Passwords.h"

#include <QFile>

namespace {

using PasswordsTest = ProgramTest;

TEST_F(PasswordsTest, PassPhraseComesFromTheSettingsWithTheBuiltInDefault)
{
    EXPECT_EQ(program.setting("BasicConfiguration", "PassPhrase"), "Q.V"); // shipped
    const QString shipped = Passwords::encipher("580917");
    EXPECT_EQ(shipped, AES::EncryptString("580917", "Q.V", AES::kb256));

    // Missing, empty or blank: the built-in phrase, so stored passwords still match.
    QFile ini(program.file("Sysconfig.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    ini.close();
    // The settings file is rewritten with every line except those starting with PassPhrase, so the
    // setting then reads as null.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray &line : text.split('\n'))
        if (!line.trimmed().startsWith("PassPhrase"))
            ini.write(line + '\n');
    ini.close();
    ASSERT_TRUE(program.setting("BasicConfiguration", "PassPhrase").isNull());
    EXPECT_EQ(Passwords::encipher("580917"), shipped);
    for (const char *unset : {"", "   "}) {
        // An empty or blank setting counts as unset, the same as a missing one.
        program.setting("BasicConfiguration", "PassPhrase", unset);
        EXPECT_EQ(Passwords::passPhrase(), "Q.V");
        EXPECT_EQ(Passwords::encipher("580917"), shipped);
    }

    program.setting("BasicConfiguration", "PassPhrase", "Shop-7");
    const QString own = Passwords::encipher("580917");
    EXPECT_NE(own, shipped);
    EXPECT_EQ(own, AES::EncryptString("580917", "Shop-7", AES::kb256));
    EXPECT_EQ(Passwords::decipher(own), "580917");
}

TEST_F(PasswordsTest, DecipherGivesTheTrimmedPasswordBack)
{
    // The cases include lengths shorter than, equal to and longer than 16 characters, the AES
    // block size, plus blanks and Chinese text. Blanks around a password do not survive the round
    // trip.
    for (const char *password : {"pw", "  密码 123  ", "0123456789abcdef", "an eighteen-char-x"})
        EXPECT_EQ(Passwords::decipher(Passwords::encipher(password)), QString(password).trimmed()) << password;
    // A password made only of blanks enciphers to an empty string.
    EXPECT_TRUE(Passwords::encipher("   ").isEmpty());
}

} // namespace
