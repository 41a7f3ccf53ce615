#pragma once
#include "foundation/Session.h"
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Card access: the one reader handle, the checks that make a card this
// installation's member card, the member number, and the layouts of the two
// kinds of card the system writes. Every window that reads or writes a card
// goes through here. All of it runs on the user-interface thread. The
// changes recorded before they reach the card (the binding of a blank card,
// the card edit) are in CardEdit.h, on the record of card changes; nothing
// here records.
namespace QXKVU {

// The reader handle from open_device_kv, 0 before the first open; the first
// argument of every library call.
extern qint32 icdev;
// Status of the last close_device.
extern qint16 st;
// Receives the serial from rf_card and blocks from rf_read.
extern QByteArray sWriteData;
// Hexadecimal text from hex_asc.
extern QString sWriteData1;
// The 16 bytes asc_hex makes for rf_write.
extern QByteArray sWriteData2;
// Text handed to rf_write.
extern QString sdata;
// Receives the value of rf_readval.
extern qint32 val;

// Opens the reader (closing an open handle first); true when it is open.
bool OpenDvr();
void CloseDvr();

// The hexadecimal serial text of a member card of this installation that is
// in use, or the empty text. A card that is there but refused (foreign,
// stopped, cancelled, blank) beeps once; no card is silent.
QString ReadUID();
// What the operator and the log are told about a card that answers but
// refuses this installation's card key ([UserConfiguration] CardKey) at
// sector 0: it was made for another key, or the setting is not the one the
// shop's cards were issued with.
extern const QString KeyMismatchText;
// Logs KeyMismatchText for the card of this serial, once while it lies on
// the reader (a dialog that waits for a card asks again and again).
void keyRefused(const QByteArray &serial);
// The first steps of the card checks (ReadUID and the binding of a blank
// card): `serial` := the serial text of the card in the field (its bytes into
// `serialBytes`), then sWriteData := its block 1 and sWriteData1 := the
// hexadecimal text of that block. False when there is no card or block 1
// cannot be read (silent) or sector 0 does not open (one beep).
bool readIssuerId(QString &serial, QByteArray *serialBytes = nullptr);
// The decimal text of a hexadecimal text (blanks around it do not count, a
// foreign character counts 0 but keeps its place, the empty text gives "0").
QString HexToDec(const QString &hex);
// The member number of a card: its first Session::CardUID serial bytes as
// one unsigned big-endian number, in decimal. A CardUID below 1 counts as 1,
// one beyond the serial's length as that length.
QString memberNumber(const QByteArray &serial);

// Block numbers of a member card (sector = block / 4).
namespace MemberCard {
constexpr int IssuerId = 1;   // the 16 bytes whose hexadecimal form is Session::SDID
constexpr int InUse = 2;      // "True" in use, "False" stopped
constexpr int ActiveDate = 4; // yyyy/MM/dd
constexpr int ValidDate = 5;  // yyyy/MM/dd
constexpr int Password = 6;   // the consumption password as text; zero when none
constexpr int Name = 12;
constexpr int Sex = 13; // "男" or "女"
constexpr int Spare = 20; // only cleared when the card is cancelled
constexpr int CardType = 21;
constexpr int Level = 22;
constexpr int Points = 48;  // value block
constexpr int Times = 49;   // value block: remaining counted times
constexpr int Balance = 50; // value block: balance in cents
} // namespace MemberCard

// Block numbers of a staff login card; its member blocks hold fixed texts and
// its blocks 48 to 50 hold text, no value.
namespace StaffCard {
constexpr int UserName = 32;
constexpr int Password = 33; // the user's password as text
} // namespace StaffCard

constexpr int sectorOf(int block)
{
    return block / 4;
}

extern const QString InUseText;     // "True"
extern const QString StoppedText;   // "False"
extern const QString StaffCardName; // "系统登录卡"
extern const QString NotForUse;     // "不可使用"
// Block 1 of a blank card as hexadecimal text: 32 zeros.
extern const QString BlankIssuerId;

// Money on the card: an amount in yuan rounded to two decimals (ties to even)
// as whole cents, so 0.10 yuan is 10 cents; and cents shown as yuan in the
// shortest decimal text, so 1250 cents show as 12.5.
// cents() refuses (no value) an amount whose cents do not fit the card's value
// block; a window then refuses the operation and writes nothing.
std::optional<qint32> cents(double yuan);
QString centsText(qint32 cents);

// A text block: the text's GBK bytes, cut at 16 bytes or zero filled up to
// 16. Read back up to the first zero byte; half a character left at the cut
// is dropped.
QByteArray textBlock(const QString &text);
QString blockText(const QByteArray &block);
// Whether a text goes onto a text block whole and reads back as it is: every
// character one GBK holds (no emoji), no zero character, at most 16 bytes.
enum class BlockFit { Fits, TooLong, Unwritable };
BlockFit textFit(const QString &text);

// Single steps on the card in the reader. A block can be used only after its
// sector has been authenticated; the grant lasts until the next
// authentication or until the card leaves.
bool authenticate(int sector);
std::optional<QString> readText(int block);
bool writeText(int block, const QString &text);
bool writeZeros(int block);
std::optional<qint32> readValue(int block);
bool initValue(int block, qint32 value);
bool increment(int block, qint32 amount);
// Never takes a value block below zero, whatever the reader would do: a
// decrement larger than the value the block holds (or a negative one, or one
// on a block that holds no value) is refused, false, and the card is left
// as it was.
bool decrement(int block, qint32 amount);
// The consumption password of block 6 (sector 1 granted): the empty text
// when the card has none.
std::optional<QString> readPassword();
// An empty password leaves 16 zero bytes.
bool writePassword(const QString &password);
// One short beep.
void beep();

// What a block holds: its 16 bytes, and its value when the reader reads it
// as a value block.
struct BlockData
{
    QByteArray bytes;
    std::optional<qint32> value;
};
// Reads a block (its sector granted); nothing when the read fails.
std::optional<BlockData> readBlock(int block);
// Sends a block (its sector granted) that holds `now` what takes it back to
// `was`: a value block the reverse value step (its value written whole when
// the block holds no value or the card refuses the step), any other block
// its bytes when they differ. Nothing is read back.
void sendBack(int block, const BlockData &now, const BlockData &was);
// Opens the block's sector and puts `bytes` back into the block (a value
// block by the reverse value step), checked by reading it back; nothing is
// recorded. Used to settle a change left unrecorded.
bool putBack(int block, const QByteArray &bytes);

// A member card as read: each field is there only when its sector opened
// and its own read succeeded, so a window changes only the boxes that were
// read. Value fields are missing on a card whose blocks 48 to 50 hold no value
// block (a staff login card).
struct MemberCardData
{
    std::optional<QString> activeDate, validDate, password;
    std::optional<QString> name, sex;
    std::optional<QString> cardType, level;
    std::optional<qint32> points, times, balance; // balance in cents
};
// Reads sectors 1, 3, 5 and 12 of the card in the reader.
MemberCardData readMemberCard();

// What issuing (or a replacement) writes onto a member card.
struct MemberCardContent
{
    QString activeDate, validDate, password;
    QString name, sex;
    QString cardType, level;
    qint32 points = 0, times = 0, balance = 0; // balance in cents
};
// Writes sectors 1, 3, 5 and 12, each when it opens; a sector that does not
// open is skipped. Gives the sectors whose authentication or any write
// failed: empty when the whole content is on the card.
QList<int> writeMemberCard(const MemberCardContent &content);

// Cancels the card checked just before (ReadUID, which left sector 0
// granted): every block the system writes is cleared and the values are 0,
// so the card is blank again and can be issued anew. True when blocks 1 and
// 2 read back as zero bytes: the card is no longer this installation's and
// no window takes it as a member card. A sector that does not open keeps
// its data.
bool blankCard();
// The blocks blankCard clears, sector 0 last.
QList<int> blankedBlocks();
// Stops the card checked just before: "False" in block 2, nothing else.
bool StopCard();

// How a block of a member card is named to the operator ("余额"), and what
// its 16 bytes show ("130.4 元", "\"张三\""): the empty text for a block
// whose bytes are not shown (the password and the identifiers).
QString blockName(int block);
QString blockFigure(int block, const QByteArray &bytes);
// Whether the bytes of a block are not shown.
bool blockHidden(int block);
// A value block's value as the operator reads it: the balance in yuan
// ("130.4 元"), any other value whole.
QString valueText(int block, qint32 value);

enum class StaffCardWrite { NoCard, NotIssued, NotBlank, NoUserSector, Failed, Written };
// Makes the card on the reader a staff login card for the user: issuer id
// and "True" in sector 0, the fixed texts in the member blocks (each sector
// that opens), user name and password in sector 8. Only a blank card or a
// staff login card of this installation is written: any other card (a member
// card above all) is left as it is (NotBlank). Failed when a write failed;
// `failedSectors` then receives the sectors concerned.
StaffCardWrite writeStaffCard(const QString &userName, const QString &password, QList<int> *failedSectors = nullptr);

struct StaffCardData
{
    std::optional<QString> userName, password;
};
// Sector 8 of the card in the reader; both fields missing when it does not open.
StaffCardData readStaffCard();

} // namespace QXKVU
