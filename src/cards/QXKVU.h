#pragma once
#include "foundation/Session.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Card access: the one reader handle, the checks that make a card this
// installation's member card, the member number, and the layouts of the two
// kinds of card the system writes. Every window that reads or writes a card
// goes through here. All of it runs on the user-interface thread.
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
void KeyRefused(const QByteArray &serial);
// How an issue binds its card (WriteDogID): what it names and asks, and what
// it is told back.
struct Binding
{
    // The operation that binds, as the record of card changes names it.
    QString operation = QStringLiteral("会员发卡");
    // Asked before a card of this installation that holds a balance, times
    // or points (or whose value blocks cannot be read) is bound again while
    // nothing says that its issue stopped: `held` names what it holds
    // ("余额 12.5 元, 余次 3, 积分 20"). True binds it; without the question
    // such a card is refused.
    std::function<bool(const QString &held)> bindOver;
    // Out: the serial of the card looked at (empty without a card).
    QByteArray serial;
    // Out: the key of the record of the binding, which the issue's own
    // transaction ends (PendingCardChange::recorded with one block).
    QString change;
    // Out: the database's refusal to record the binding, in the operator's
    // words; the card was not touched.
    QString refusal;
};
// Marks a blank card (block 1 all zero) as this installation's, in use, and
// gives its hexadecimal serial text; the empty text otherwise, with one beep
// for a card that is not blank. Before the card is touched, the binding is
// recorded in the record of card changes (the issue's own transaction ends
// it), so that a card whose issue stops before its member row is recorded is
// known as one. A card of this installation that is not stopped, no staff
// login card and has no member row under its number is bound again: at once
// when its issue was recorded and not ended or when its value blocks hold
// nothing, otherwise only when `bindOver` says so.
QString WriteDogID(Binding &binding);
// WriteDogID with the binding, asking nothing.
QString WriteDogID();
// The decimal text of a hexadecimal text (blanks around it do not count, a
// foreign character counts 0 but keeps its place, the empty text gives "0").
QString HexToDec(const QString &hex);
// The member number of a card: its first Session::CardUID serial bytes as
// one unsigned big-endian number, in decimal. A CardUID below 1 counts as 1,
// one beyond the serial's length as that length.
QString MemberNumber(const QByteArray &serial);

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

constexpr int SectorOf(int block)
{
    return block / 4;
}

extern const QString InUseText;     // "True"
extern const QString StoppedText;   // "False"
extern const QString StaffCardName; // "系统登录卡"
extern const QString NotForUse;     // "不可使用"

// Money on the card: an amount in yuan rounded to two decimals (ties to even)
// as whole cents, so 0.10 yuan is 10 cents; and cents shown as yuan in the
// shortest decimal text, so 1250 cents show as 12.5.
// Cents refuses (no value) an amount whose cents do not fit the card's value
// block; a window then refuses the operation and writes nothing.
std::optional<qint32> Cents(double yuan);
QString CentsText(qint32 cents);

// A text block: the text's GBK bytes, cut at 16 bytes or zero filled up to
// 16. Read back up to the first zero byte; half a character left at the cut
// is dropped.
QByteArray TextBlock(const QString &text);
QString BlockText(const QByteArray &block);
// Whether a text goes onto a text block whole and reads back as it is: every
// character one GBK holds (no emoji), no zero character, at most 16 bytes.
enum class BlockFit { Fits, TooLong, Unwritable };
BlockFit TextFit(const QString &text);

// Single steps on the card in the reader. A block can be used only after its
// sector has been authenticated; the grant lasts until the next
// authentication or until the card leaves.
bool Authenticate(int sector);
std::optional<QString> ReadText(int block);
bool WriteText(int block, const QString &text);
bool WriteZeros(int block);
std::optional<qint32> ReadValue(int block);
bool InitValue(int block, qint32 value);
bool Increment(int block, qint32 amount);
// Never takes a value block below zero, whatever the reader would do: a
// decrement larger than the value the block holds (or a negative one, or one
// on a block that holds no value) is refused, false, and the card is left
// as it was.
bool Decrement(int block, qint32 amount);
// The consumption password of block 6 (sector 1 granted): the empty text
// when the card has none.
std::optional<QString> ReadPassword();
// An empty password leaves 16 zero bytes.
bool WritePassword(const QString &password);
// One short beep.
void Beep();

// What a block holds: its 16 bytes, and its value when the reader reads it
// as a value block.
struct BlockData
{
    QByteArray bytes;
    std::optional<qint32> value;
};
// Reads a block (its sector granted); nothing when the read fails.
std::optional<BlockData> ReadBlock(int block);
// Sends a block (its sector granted) that holds `now` what takes it back to
// `was`: a value block the reverse value step (its value written whole when
// the block holds no value or the card refuses the step), any other block
// its bytes when they differ. Nothing is read back.
void SendBack(int block, const BlockData &now, const BlockData &was);
// Opens the block's sector and puts `bytes` back into the block (a value
// block by the reverse value step), checked by reading it back; nothing is
// recorded. Used to settle a change left unrecorded.
bool PutBack(int block, const QByteArray &bytes);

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
MemberCardData ReadMemberCard();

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
QList<int> WriteMemberCard(const MemberCardContent &content);

// Cancels the card checked just before (ReadUID, which left sector 0
// granted): every block the system writes is cleared and the values are 0,
// so the card is blank again and can be issued anew. True when blocks 1 and
// 2 read back as zero bytes: the card is no longer this installation's and
// no window takes it as a member card. A sector that does not open keeps
// its data.
bool BlankCard();
// The blocks BlankCard clears, sector 0 last.
QList<int> BlankedBlocks();
// Stops the card checked just before: "False" in block 2, nothing else.
bool StopCard();

// How a block of a member card is named to the operator ("余额"), and what
// its 16 bytes show ("130.4 元", "\"张三\""): the empty text for a block
// whose bytes are not shown (the password and the identifiers).
QString BlockName(int block);
QString BlockFigure(int block, const QByteArray &bytes);

// A change of the member card on the reader that can be taken back. Each
// step opens the sector of its block, keeps what the block held before the
// first change, and is checked by reading the block back. undo() puts every
// kept block back as it was, on the same card only (value blocks by the
// reverse value step) and checks each by reading it back. The values a step
// leaves are what the card holds after the write: the member row records
// those, never a figure shown before. A block that cannot be read back after
// a change was sent to it (the card left the reader) holds what nobody
// knows: undo() without the card counts it as not put back.
//
// Before each change reaches the card, the edit records in the database
// (committed) what the block holds and what it is about to hold, under the
// card's serial, its member number and `operation`. The operation ends that
// record with recorded() inside the transaction that records it; a checked
// undo() ends it too. A record left behind (the program stopped, the card
// left before the undo, the answer to a write was lost) is settled the next
// time the card is read (SettleCard). A step whose record cannot be stored
// is refused before the card is touched.
class CardEdit
{
public:
    // Notes the card on the reader: undo() touches that card only.
    // `operation` names the change in the record ("会员存款", "收银结算").
    explicit CardEdit(const QString &operation = QStringLiteral("写卡"));

    // Adds `amount` to a value block, or takes it off when negative; 0 only
    // reads the block. A block that holds less than is taken off is refused
    // (shortBlock() names it) and left as it was.
    bool add(int block, qint32 amount);
    bool setValue(int block, qint32 value);
    bool writeText(int block, const QString &text);
    // Keeps what a block holds before a routine of its own changes it; the
    // value of a value block is then known.
    bool keep(int block);
    // BlankCard(), with every kept block read back afterwards (a block that
    // cannot be is unknown, as after any other step); true when the card is
    // blank.
    bool blank();
    // Refuses the change after a look at the card (e.g. a value kept that
    // does not allow it): `note` says why; failedNote() gives it.
    void refuse(const QString &note);

    // What a value block held when last read: after the last step, or as
    // undo() left it.
    std::optional<qint32> value(int block) const;
    // The value block that held less than a step took off; -1 when none.
    int shortBlock() const { return m_short; }

    // Puts every kept block back; true when the card reads back as before
    // (the record of the change then ends). After settledElsewhere() it does
    // nothing and gives true: the card was put back there and may have been
    // used since.
    bool undo();
    // Ends the record of the change, and every other record left open on
    // this card: called inside the transaction that records the operation,
    // so that both are committed together and nothing recorded before can
    // put the card back afterwards. Throws Db::Error as any statement, and
    // PendingCardChange::SettledElsewhere when the card was read at another
    // terminal meanwhile, which put it back and ended the record: the
    // operation then records nothing.
    void recorded();
    // Whether recorded() found the change put back at another terminal.
    bool settledElsewhere() const { return m_settledElsewhere; }
    // After an undo() that failed: each block not back as it was, with what
    // it holds (as far as it could be read) and what it held; then, as the
    // change was recorded, that the card's next read puts it back.
    QString notRestored() const { return m_notRestored; }

    // The operator's note after a step failed and undo() ran: the block short
    // of value, the refusal, or that the card could not be put back (naming
    // the member and what the card holds); the empty text for a plain write
    // failure with the card back as it was (the caller has its own text).
    // `what` names the operation ("操作", "结算", "消费").
    QString failedNote(const QString &member, const QString &what) const;
    // Whether the database refused to record the change before the card was
    // written: the card holds (after undo()) what it held, the books too.
    bool unrecorded() const { return m_unrecorded; }
    // The note after the database failed (`reason`, in the database layer's
    // words) and undo() put the card back, or after the change was put back
    // at another terminal (settledElsewhere()).
    QString undoneNote(const QString &member, const QString &what, const QString &reason = QString()) const;
    // The note after the database failed (`reason`) and undo() could not put
    // the card back: nothing was recorded, `figures` (a line saying what the
    // operation would have done, or empty), what the card holds now and that
    // its next read puts it back (notRestored()); the operator reads the card
    // again before trying again.
    QString notPutBackNote(const QString &member, const QString &what, const QString &reason,
                           const QString &figures = QString()) const;

private:
    struct Kept
    {
        int block;
        QByteArray bytes;
        std::optional<qint32> value; // a value block's value
    };
    bool open(int block);
    // Reads a block's bytes (and value) into what the edit knows of it.
    bool reread(int block);
    // Reads a block back after a change was sent to it; when that fails the
    // edit no longer knows what the block holds.
    bool readBack(int block);
    // What the block holds is unknown from here on.
    void forget(int block);
    const Kept *kept(int block) const;
    bool restore(const Kept &kept);
    QString describe(const Kept &kept) const;
    // Records what the block is about to hold before the change is sent to
    // the card; false (the step refused) when the database does not take it.
    bool announce(int block, const QByteArray &after);
    void forgetRecord();

    QByteArray m_serial;
    QString m_operation;
    QString m_change; // the key of this edit's record; empty until the first change
    QList<int> m_recorded; // the blocks that have a row in that record
    bool m_settledElsewhere = false; // put back at another terminal before the operation was recorded
    bool m_unrecorded = false; // a record could not be stored: nothing further was sent
    QString m_unrecordedReason; // the database's refusal of that record, in the operator's words
    QList<Kept> m_kept;
    QHash<int, qint32> m_values;
    QHash<int, QByteArray> m_bytes; // what each kept block held when last read
    int m_short = -1;
    QString m_refusal;
    QString m_notRestored;
};

enum class StaffCardWrite { NoCard, NotIssued, NotBlank, NoUserSector, Failed, Written };
// Makes the card on the reader a staff login card for the user: issuer id
// and "True" in sector 0, the fixed texts in the member blocks (each sector
// that opens), user name and password in sector 8. Only a blank card or a
// staff login card of this installation is written: any other card (a member
// card above all) is left as it is (NotBlank). Failed when a write failed;
// `failedSectors` then receives the sectors concerned.
StaffCardWrite WriteStaffCard(const QString &userName, const QString &password, QList<int> *failedSectors = nullptr);

struct StaffCardData
{
    std::optional<QString> userName, password;
};
// Sector 8 of the card in the reader; both fields missing when it does not open.
StaffCardData ReadStaffCard();

} // namespace QXKVU
