/*
 * Shows a dialog whose only content is a bold, horizontally centred title; the stretch added below
 * it keeps the title at the top.
 */
#include "TradingPosition.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

TradingPosition::TradingPosition(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TradingPosition"));
    setWindowTitle(QStringLiteral("经营状况"));
    resize(800, 500);

    lblTitle = new QLabel(QStringLiteral("经营状况"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont font = lblTitle->font();
    font.setPointSize(26);
    font.setBold(true);
    lblTitle->setFont(font);
    lblTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addStretch();
}
