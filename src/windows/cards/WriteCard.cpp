/*
 * Issues a card through the card dialog, whose check is bind(). bind() hands the operation to
 * QXKVU::WriteDogID with a callback that asks before clearing a card that holds values. A card the
 * operator declines, or one the database refuses, is remembered and skipped until the reader shows
 * another card or none. A successful marking leaves its serial and change key in Serial and
 * Change.
 */
#include "WriteCard.h"

#include "cards/CardEdit.h"
#include "cards/QXKVU.h"
#include "cards/ReaderLibrary.h"
#include "foundation/Dialogs.h"

QString WriteCard::ICUID;
QByteArray WriteCard::Serial;
QString WriteCard::Change;

WriteCard::WriteCard(QWidget *parent, const QString &operation)
    : CardDialog(parent, QStringLiteral("发卡"), QStringLiteral("准备发卡，请读卡"), ICUID, [this] { return bind(); }),
      m_operation(operation)
{
    setObjectName(QStringLiteral("WriteCard"));
}

QString WriteCard::bind()
{
    // While the remembered card is still on the reader, an empty result is returned and the card
    // is not touched. Once the reader shows no card or another serial, the memory is dropped.
    if (!m_leftAlone.isEmpty()) {
        QByteArray serial;
        if (rf_card(QXKVU::icdev, 0, serial) == 0 && serial == m_leftAlone)
            return QString();
        m_leftAlone.clear();
    }

    QXKVU::Binding binding;
    binding.operation = m_operation;
    // binding is captured by reference, so this callback may only run during the WriteDogID call
    // below.
    binding.bindOver = [this, &binding](const QString &held) {
        const bool over = Dialogs::question(
            this,
            QStringLiteral("会员编号 ") + QXKVU::memberNumber(binding.serial)
                + QStringLiteral(" 的卡片是本系统的卡片, 但没有会员资料, 也没有未完成的发卡记录.\n卡内现有: ") + held
                + QStringLiteral("\n使用此卡将清除以上数值, 是否继续?"),
            QStringLiteral("操作确认"));
        if (!over)
            m_leftAlone = binding.serial;
        return over;
    };
    const QString marked = QXKVU::WriteDogID(binding);
    if (!binding.refusal.isEmpty()) {
        m_leftAlone = binding.serial;
        Dialogs::warning(this, QStringLiteral("对不起, 数据库保存失败, 卡片未改动, 未能发卡!\n会员编号: ")
                                   + QXKVU::memberNumber(binding.serial) + QStringLiteral("\n原因: ")
                                   + binding.refusal + QStringLiteral("\n请稍后将卡片重新放到读卡器上."));
    }
    if (!marked.isEmpty()) {
        Serial = binding.serial;
        Change = binding.change;
    }
    return marked;
}
